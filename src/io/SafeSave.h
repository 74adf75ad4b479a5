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
//
// A target that is a symbolic link is written through (see followLinks): the
// file it leads to is replaced and the link stays as it is.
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
    // keeping the target's permission bits (and, where allowed, its owner
    // and group) when it existed. false (and the target untouched) when
    // that fails.
    bool commit();

    // The name pattern of the temporary files of a target, as a file-name
    // wildcard ("<name>.saving-??????").
    static std::string temporaryPattern(const std::string& target);

private:
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
};

// The file a path leads to once symbolic links are followed (a relative link
// is taken from the link's folder); the path itself when it is no link. A
// link whose target is missing gives that target. A link is followed only
// when it belongs to this user or to the owner of its folder: a stranger's
// link in a shared folder must not steer a write elsewhere; such a link is
// the file itself. Empty for a loop of links.
std::string followLinks(const std::string& path);

// Asks the system to start writing a range of an open file to the disk and
// returns at once. A long save that calls it as it goes finds most of its
// bytes on the disk already when commit() flushes the file, instead of
// waiting there for all of them. Durability still comes from commit() alone.
void startWriteBack(int fileHandle, long long offset, long long length);

// Renames a file without replacing anything under the new name; false when
// that name is taken or the rename fails.
bool renameWithoutReplacing(const std::string& from, const std::string& to);

} // namespace tam
