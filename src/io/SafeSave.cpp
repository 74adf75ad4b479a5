#include "io/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tam {

namespace {

const char* const kMarker = ".saving-";
constexpr int kRandomLetters = 6;
// The system's own bound on links followed in a row.
constexpr int kMaxLinks = 40;

// Leftovers of earlier saves of this target that were killed before their
// rename. Only names of exactly the pattern go, so no file of the user's can.
void removeStaleTemporaries(const QFileInfo& target)
{
    const QString prefix = target.fileName() + QLatin1String(kMarker);
    const QRegularExpression exact(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(prefix) + QStringLiteral("[A-Za-z0-9]{%1}").arg(kRandomLetters)));
    const QDir folder = target.absoluteDir();
    // Every name is matched here: wildcards would misread brackets in the target's name.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (name.startsWith(prefix) && exact.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
}

// Flushes the file's data from the system's caches to the disk.
bool syncToDisk(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// A reference to the file under the target's name, taken without opening it
// for reading or writing (so a device or pipe is not disturbed); -1 when
// there is none. Held across the rename, it keeps the replaced file alive.
int holdReplaced(const std::string& target)
{
#if defined(O_PATH) && defined(O_NOFOLLOW)
    return ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
    (void)target;
    return -1;
#endif
}

// Letting go of the replaced file frees its blocks and cached pages, which
// for a large file takes as long as a good part of the save: it is done
// on a thread of its own, after the new file is in place. Nothing else
// waits for it, and the process ending lets go of it as well.
void releaseReplaced(int held)
{
#ifndef _WIN32
    if (held < 0)
        return;
    try {
        std::thread([held] { ::close(held); }).detach();
    } catch (const std::system_error&) {
        ::close(held);
    }
#else
    (void)held;
#endif
}

// Flushes the folder's entries, so that the rename itself survives a power
// cut. The new file is in place by then: a failure here changes nothing on
// disk that could be undone, and is not reported.
void syncFolder(const std::string& temporary)
{
#if defined(O_DIRECTORY)
    // The temporary file's name is absolute and lies in the target's folder.
    const std::filesystem::path folder = std::filesystem::u8path(temporary).parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)temporary;
#endif
}

// The saved file gets the mode of the file it replaces: its permission bits,
// not what this user may do with it (as the super-user that would make every
// file writable), and, where the system allows it, its owner and group. A
// new file gets the usual rw-r--r--.
void takeModeOf(const std::string& target, const std::string& temporary)
{
#ifdef _WIN32
    const QFileInfo info(QString::fromStdString(target));
    QFile::setPermissions(QString::fromStdString(temporary),
                          info.exists() ? info.permissions()
                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                              QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
#else
    struct stat replaced { };
    if (::stat(target.c_str(), &replaced) != 0) {
        ::chmod(temporary.c_str(), 0644);
        return;
    }
    // Giving a file away takes privileges; keeping only the group may still
    // be allowed. Either way the mode below follows the old file.
    if (::chown(temporary.c_str(), replaced.st_uid, replaced.st_gid) != 0) {
        const int groupKept = ::chown(temporary.c_str(), uid_t(-1), replaced.st_gid);
        (void)groupKept;
    }
    ::chmod(temporary.c_str(), replaced.st_mode & 07777);
#endif
}

bool mayFollow(const std::filesystem::path& link)
{
#ifdef _WIN32
    (void)link;
    return true;
#else
    struct stat own { };
    if (::lstat(link.c_str(), &own) != 0)
        return false;
    if (own.st_uid == ::geteuid())
        return true;
    const std::filesystem::path parent = link.has_parent_path() ? link.parent_path() : std::filesystem::path(".");
    struct stat folder { };
    return ::stat(parent.c_str(), &folder) == 0 && folder.st_uid == own.st_uid;
#endif
}

} // namespace

std::string followLinks(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path current = fs::u8path(path);
    for (int links = 0; links <= kMaxLinks; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)) || !mayFollow(current))
            return current.u8string();
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            return current.u8string();
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::string();
}

void startWriteBack(int fileHandle, long long offset, long long length)
{
#if defined(__linux__)
    // A hint: if it fails, the flush of commit() does the whole work.
    (void)::sync_file_range(fileHandle, off64_t(offset), off64_t(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)fileHandle;
    (void)offset;
    (void)length;
#endif
}

bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
#ifdef _WIN32
    // There a rename never replaces an existing file.
    return std::rename(from.c_str(), to.c_str()) == 0;
#else
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
#endif
    // File systems without that rename: a hard link fails on a taken name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
#endif
}

std::string SafeSave::temporaryPattern(const std::string& target)
{
    return target + kMarker + std::string(kRandomLetters, '?');
}

SafeSave::SafeSave(const std::string& target) : target_(followLinks(target))
{
    if (target_.empty())
        return;
    const QFileInfo info(QString::fromStdString(target_));
    removeStaleTemporaries(info);
    // Same folder as the target, so that the final rename stays within one
    // file system and replaces the target in one step.
    QTemporaryFile file(info.absoluteFilePath() + QLatin1String(kMarker) + QString(kRandomLetters, QLatin1Char('X')));
    file.setAutoRemove(false);
    if (file.open()) {
        temporary_ = file.fileName().toStdString();
        file.close();
    }
}

SafeSave::~SafeSave()
{
    if (!committed_ && !temporary_.empty())
        QFile::remove(QString::fromStdString(temporary_));
}

bool SafeSave::commit()
{
    if (temporary_.empty() || committed_)
        return false;
    const QString temporary = QString::fromStdString(temporary_);
    // A power cut after the rename must not leave an empty file under the
    // target's name: the data reaches the disk first.
    if (!syncToDisk(temporary))
        return false;
    // Temporary files are private to their owner.
    takeModeOf(target_, temporary_);
    const int replaced = holdReplaced(target_);
    std::error_code error;
    std::filesystem::rename(std::filesystem::u8path(temporary_), std::filesystem::u8path(target_), error);
    releaseReplaced(replaced);
    if (error)
        return false;
    syncFolder(temporary_);
    committed_ = true;
    return true;
}

} // namespace tam
