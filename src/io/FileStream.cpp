#include "io/FileStream.h"

#include "memory/MemoryPolicy.h"
#include "util/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tam {

IFile::IFile(const void* data, std::size_t size)
    : data_(static_cast<char*>(allocateWholeBuffer(size))), size_(size), end_(size), open_(true)
{
    if (!data_)
        throw std::bad_alloc();
    if (size > 0)
        std::memcpy(data_.get(), data, size);
}

bool IFile::open(const std::string& path)
{
    pos_ = 0;
    end_ = 0;
    failed_ = false;
    open_ = readWholeFile(path, data_, size_);
    end_ = size_;
    return open_;
}

bool readWholeFile(const std::string& path, FileBytes& bytes, std::size_t& size)
{
    bytes.reset();
    size = 0;
    // Only regular files: a directory has no bytes to read, and a device or
    // pipe has no size at all.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info { };
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              uintmax_t(info.st_size) <= uintmax_t(PTRDIFF_MAX);
    const std::size_t total = ok ? std::size_t(info.st_size) : 0;
    if (ok) {
        bytes.reset(static_cast<char*>(allocateWholeBuffer(total)));
        ok = bool(bytes);
    }
    // One huge page of the buffer a piece: a file of a few dozen of them then
    // spreads evenly over the cores instead of leaving one to read a last
    // large piece alone.
    constexpr std::size_t kPiece = std::size_t(2) << 20;
    std::atomic<bool> failed{false};
    if (ok)
        parallelFor((total + kPiece - 1) / kPiece, [&](std::size_t k) {
            std::size_t at = k * kPiece;
            const std::size_t stop = std::min(total, at + kPiece);
            while (at < stop && !failed) {
                const ssize_t n = ::pread(fd, bytes.get() + at, stop - at, off_t(at));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    failed = true;
                else
                    at += std::size_t(n);
            }
        });
    ::close(fd);
    if (!ok || failed) {
        bytes.reset();
        return false;
    }
    size = total;
    return true;
}

std::size_t IFile::limit(std::size_t end)
{
    const std::size_t previous = end_;
    end_ = end < size_ ? end : size_;
    return previous;
}

bool IFile::seek(std::size_t position)
{
    if (!good() || position > end_) {
        failed_ = true;
        return false;
    }
    pos_ = position;
    return true;
}

const uint8_t* IFile::view(std::size_t bytes)
{
    if (!good() || bytes > remaining()) {
        failed_ = true;
        return nullptr;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(data_.get() + pos_);
    pos_ += bytes;
    return p;
}

bool IFile::readBytes(void* out, std::size_t bytes)
{
    if (!good() || bytes > remaining()) {
        failed_ = true;
        std::memset(out, 0, bytes);
        return false;
    }
    std::memcpy(out, data_.get() + pos_, bytes);
    pos_ += bytes;
    return true;
}

namespace {

// Buffered values are written once this many have gathered; larger writes
// go to the file directly.
constexpr std::size_t kBufferBytes = std::size_t(64) << 10;
// Pieces from this size on are handed to the disk once written.
constexpr std::size_t kWritebackBytes = std::size_t(128) << 10;

} // namespace

OFile::~OFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool OFile::open(const std::string& path)
{
    if (fd_ >= 0)
        ::close(fd_);
    buffer_.clear();
    position_ = 0;
    failed_ = false;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

bool OFile::close()
{
    if (fd_ < 0)
        return false;
    flush();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed && !failed_;
}

bool OFile::writeAt(std::size_t at, const void* data, std::size_t bytes)
{
    if (!good())
        return false;
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pwrite(fd_, p + done, bytes - done, off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        done += std::size_t(n);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // Only a start: errors of the transfer are reported by the flush that
    // ends the save. Files that cannot take it (devices) refuse it harmlessly.
    if (bytes >= kWritebackBytes)
        ::sync_file_range(fd_, off_t(at), off_t(bytes), SYNC_FILE_RANGE_WRITE);
#endif
    return true;
}

bool OFile::flush()
{
    if (buffer_.empty())
        return good();
    const bool ok = writeAt(position_ - buffer_.size(), buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

std::size_t OFile::reserve(std::size_t bytes)
{
    flush();
    const std::size_t at = position_;
    position_ += bytes;
    return at;
}

bool OFile::writeBytes(const void* data, std::size_t bytes)
{
    if (!good())
        return false;
    if (buffer_.size() + bytes > kBufferBytes && !flush())
        return false;
    if (bytes >= kBufferBytes)
        return writeAt(reserve(bytes), data, bytes);
    if (buffer_.capacity() < kBufferBytes)
        buffer_.reserve(kBufferBytes);
    const char* p = static_cast<const char*>(data);
    buffer_.insert(buffer_.end(), p, p + bytes);
    position_ += bytes;
    return true;
}

} // namespace tam
