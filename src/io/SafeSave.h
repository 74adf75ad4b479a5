#pragma once
#include <string>

namespace tam {

// Writing a file without risking the previous one: the new content goes to
// a fresh temporary file in the target's folder, which replaces the target
// only when commit() is called after everything was written; otherwise it
// is removed and the target stays as it was.
//
// The temporary file is named after the target, "<name>.saving-XXXXXX" with
// six random letters or digits. A save that was killed leaves one of these
// behind; the next save of the same target removes it.
class SafeSave {
public:
    explicit SafeSave(const std::string& target);
    ~SafeSave();
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    // The temporary file to write; empty when none could be made (the
    // folder is missing or not writable).
    const std::string& temporaryPath() const { return temporary_; }
    // Flushes the written file to the disk and moves it over the target,
    // keeping the target's permissions when it existed. false (and the
    // target untouched) when that fails.
    bool commit();

    // The name pattern of the temporary files of a target, as a file-name
    // wildcard ("<name>.saving-??????").
    static std::string temporaryPattern(const std::string& target);

private:
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
};

} // namespace tam
