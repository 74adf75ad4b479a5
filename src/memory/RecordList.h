#pragma once
#include "memory/MemoryPolicy.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace tam {

// Allocator whose argument-less construction leaves records of a trivially
// copyable type unwritten, so growing a list by millions of records that the
// caller is about to write whole costs no pass over them. Such records start
// to live with their storage; running even a default constructor would not
// do, as members with default values (a position's zeroed coordinates) turn
// it into a serial pass that writes, and first touches, every page.
template <class T>
struct UnwrittenAllocator {
    using value_type = T;

    UnwrittenAllocator() = default;
    template <class U>
    UnwrittenAllocator(const UnwrittenAllocator<U>&)
    {
    }

    T* allocate(std::size_t n)
    {
        T* block = static_cast<T*>(::operator new(n * sizeof(T)));
        adviseHugePages(block, n * sizeof(T));
        return block;
    }
    void deallocate(T* p, std::size_t) { ::operator delete(p); }

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value)
    {
        if constexpr (!(std::is_trivially_copyable<U>::value && std::is_trivially_destructible<U>::value))
            ::new (static_cast<void*>(p)) U;
        else
            (void)p;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const UnwrittenAllocator<U>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const UnwrittenAllocator<U>&) const
    {
        return false;
    }
};

// A contiguous list of records that behaves as a std::vector (growth by
// resize, by count or by an empty emplace_back gives value-initialised,
// zeroed records), plus resizeUnwritten for bulk builders that write every
// field of every new record straight after growing the list. Whole lists
// are copied as bytes: the standard library copies those of an allocator
// other than its own one record at a time.
template <class T>
class RecordList : public std::vector<T, UnwrittenAllocator<T>> {
    using Base = std::vector<T, UnwrittenAllocator<T>>;
    static_assert(std::is_trivially_copyable<T>::value, "records are copied as bytes");

public:
    using size_type = typename Base::size_type;
    using reference = typename Base::reference;
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;

    using Base::Base;
    RecordList() = default;
    explicit RecordList(size_type n) : Base(n, T()) { }
    RecordList(const RecordList& other) : Base() { copyFrom(other.data(), other.size()); }
    RecordList(RecordList&&) noexcept = default;
    RecordList& operator=(const RecordList& other)
    {
        if (this != &other)
            copyFrom(other.data(), other.size());
        return *this;
    }
    RecordList& operator=(RecordList&&) noexcept = default;

    using Base::assign;
    template <class It>
    void assign(It first, It last)
    {
        if constexpr (std::is_same<It, iterator>::value || std::is_same<It, const_iterator>::value)
            copyFrom(first == last ? nullptr : &*first, size_type(last - first));
        else
            Base::assign(first, last);
    }

    using Base::resize;
    void resize(size_type n) { Base::resize(n, T()); }
    // Grown records hold whatever the memory held: the caller writes them.
    void resizeUnwritten(size_type n) { Base::resize(n); }

    template <class... Args>
    reference emplace_back(Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            return Base::emplace_back(T());
        else
            return Base::emplace_back(std::forward<Args>(args)...);
    }

private:
    // The range may lie in this list: clearing and regrowing within the
    // capacity leaves the bytes where they are.
    void copyFrom(const T* first, size_type n)
    {
        Base::clear();
        resizeUnwritten(n);
        if (n)
            std::memmove(static_cast<void*>(this->data()), first, n * sizeof(T));
    }
};

} // namespace tam
