#pragma once
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace tam {

// A file's bytes, in a block that a large file fills on whole huge pages.
struct FreeFileBytes {
    void operator()(char* p) const noexcept { std::free(p); }
};
using FileBytes = std::unique_ptr<char[], FreeFileBytes>;

// The whole of a regular file in a buffer of its own size, read in pieces
// side by side on the cores (a large file is mostly in the page cache, where
// one reader is bound by the copy); the buffer is not zero-filled first.
// False, with bytes empty, when it is no regular file or cannot be read.
bool readWholeFile(const std::string& path, FileBytes& bytes, std::size_t& size);

// Binary input of the scene formats: values are raw little-endian memory
// images. The whole file is read at open, so every read is checked against
// the bytes actually present; a read past the end fails, leaves the value
// zeroed and makes the stream fail from then on (readers test good()).
class IFile {
public:
    IFile() = default;
    explicit IFile(const std::string& path) { open(path); }
    // A stream over bytes already in memory (tests, fuzzing, embedded data).
    IFile(const void* data, std::size_t size);

    bool open(const std::string& path);
    bool isOpen() const { return open_; }
    bool good() const { return open_ && !failed_; }
    bool eof() const { return pos_ >= end_; }

    std::size_t size() const { return size_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return pos_ < end_ ? end_ - pos_ : 0; }
    // Moves to an absolute position; beyond the end fails.
    bool seek(std::size_t position);
    bool skip(std::size_t bytes) { return seek(pos_ + bytes); }

    // Bounds reading to the bytes before `end` (clamped to the file), so that
    // a record's body cannot run into the next record: reads, seeks and
    // remaining() treat it as the end of the file. Returns the previous end,
    // which the caller restores once the record is read.
    std::size_t limit(std::size_t end);
    // Forgets a failed read, so that reading can go on at the next record.
    void recover() { failed_ = false; }

    // The format version of the file the bytes come from, which versioned
    // records take their layout from. A stream holds the newest layout until
    // its reader meets the file's version.
    static constexpr int kNewestVersion = INT_MAX;
    int version() const { return version_; }
    void setVersion(int version) { version_ = version; }

    bool readBytes(void* out, std::size_t bytes);
    // The next bytes in place, for parsing without a copy; moves past them.
    // Null, failing the stream as a short read does, when fewer remain.
    const uint8_t* view(std::size_t bytes);

    template <class T>
    bool read(T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "raw memory images only");
        return readBytes(&value, sizeof(T));
    }

    template <class T>
    T get()
    {
        T value{};
        read(value);
        return value;
    }

private:
    // Not zero-filled first: the file's bytes are written over all of it.
    FileBytes data_;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::size_t end_ = 0; // reading limit, at most size_
    int version_ = kNewestVersion;
    bool open_ = false;
    bool failed_ = false;
};

// Binary output of the scene formats. Small values gather in a buffer; large
// lists are written in pieces straight to their place in the file, side by
// side from several threads (reserve, then writeAt). Every piece of some
// size is handed to the disk as soon as it is written, so that the flush to
// the disk that ends a save has little left to wait for.
class OFile {
public:
    OFile() = default;
    explicit OFile(const std::string& path) { open(path); }
    ~OFile();
    OFile(const OFile&) = delete;
    OFile& operator=(const OFile&) = delete;

    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    bool good() const { return fd_ >= 0 && !failed_; }
    // Writes what is buffered and closes; false when anything failed on the
    // way.
    bool close();
    std::size_t position() const { return position_; }

    bool writeBytes(const void* data, std::size_t bytes);

    template <class T>
    bool write(const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "raw memory images only");
        return writeBytes(&value, sizeof(T));
    }

    // Room for `bytes` at the current position, which moves past it; the
    // caller fills all of it with writeAt. Returns where the room starts.
    std::size_t reserve(std::size_t bytes);
    // Writes at an absolute position without moving the current one; safe
    // from several threads at once. A failure fails the stream.
    bool writeAt(std::size_t at, const void* data, std::size_t bytes);

private:
    bool flush();

    int fd_ = -1;
    std::size_t position_ = 0;
    // Bytes not yet written, which belong at position_ - buffer_.size().
    std::vector<char> buffer_;
    std::atomic<bool> failed_{false};
};

} // namespace tam
