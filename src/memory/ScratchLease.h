#pragma once
#include "memory/ScratchpadMemory.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace tam {

// Working memory for one operation: the scratch pad `Pad` when it is free and
// large enough, otherwise a heap block of its own. The pads are shared by
// the GUI thread and background jobs, so a lease holds the pad exclusively
// for its lifetime; a second user (another thread, or a nested operation on
// the same pad) gets heap memory instead of overwriting the first user's.
// Pad contents are whatever the previous user left; heap blocks start zeroed.
template <class Pad>
class ScratchLease {
public:
    explicit ScratchLease(std::size_t bytes) : lock_(padMutex(), std::try_to_lock), size_(bytes)
    {
        if (lock_.owns_lock() && bytes <= Pad::instance().memory.size()) {
            data_ = Pad::instance().memory.data();
        } else {
            if (lock_.owns_lock())
                lock_.unlock();
            heap_.resize(bytes);
            data_ = heap_.data();
        }
    }

    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    char* data() const { return data_; }
    template <class T>
    T* as() const
    {
        return reinterpret_cast<T*>(data_);
    }
    std::size_t size() const { return size_; }
    bool onPad() const { return lock_.owns_lock(); }

private:
    static std::mutex& padMutex()
    {
        static std::mutex m;
        return m;
    }

    std::unique_lock<std::mutex> lock_;
    std::size_t size_;
    std::vector<char> heap_;
    char* data_ = nullptr;
};

} // namespace tam
