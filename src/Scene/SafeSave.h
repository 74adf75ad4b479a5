#pragma once
#include <string>

namespace tam {

// Writing a file without risking the previous one: the new content goes to
// a fresh temporary file in the target's folder, which replaces the target
// only when commit() is called after everything was written; otherwise it
// is removed and the target stays as it was.
class SafeSave {
public:
    explicit SafeSave(const std::string& target);
    ~SafeSave();
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    // The temporary file to write; empty when none could be made (the
    // folder is missing or not writable).
    const std::string& temporaryPath() const { return temporary_; }
    // Moves the written file over the target, keeping the target's
    // permissions when it existed. false (and the target untouched) when that
    // fails.
    bool commit();

private:
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
};

} // namespace tam
