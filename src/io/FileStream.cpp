#include "io/FileStream.h"

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <new>
#include <system_error>

namespace tam {

IFile::IFile(const void* data, std::size_t size) : data_(new char[size]), size_(size), end_(size), open_(true)
{
    if (size > 0)
        std::memcpy(data_.get(), data, size);
}

bool IFile::open(const std::string& path)
{
    data_.reset();
    size_ = 0;
    pos_ = 0;
    end_ = 0;
    failed_ = false;
    open_ = false;
    // Only regular files: a directory opens as a stream whose end lies far
    // beyond any real size, and a device or pipe has no size at all.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0 || std::uintmax_t(end) > std::uintmax_t(PTRDIFF_MAX))
        return false;
    in.seekg(0, std::ios::beg);
    // Plain new[] leaves the bytes as they are: they are all read below.
    data_.reset(new (std::nothrow) char[std::size_t(end)]);
    if (!data_)
        return false;
    if (end > 0 && !in.read(data_.get(), end)) {
        data_.reset();
        return false;
    }
    size_ = std::size_t(end);
    end_ = size_;
    open_ = true;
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

bool OFile::open(const std::string& path)
{
    out_.open(path, std::ios::binary | std::ios::trunc);
    return out_.is_open();
}

bool OFile::close()
{
    if (!out_.is_open())
        return false;
    out_.flush();
    const bool ok = out_.good();
    out_.close();
    return ok && !out_.fail();
}

bool OFile::writeBytes(const void* data, std::size_t bytes)
{
    if (!good())
        return false;
    out_.write(static_cast<const char*>(data), std::streamsize(bytes));
    return out_.good();
}

} // namespace tam
