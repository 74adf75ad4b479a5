#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace tam {

// Allocator for large zero-filled buffers. Memory comes from calloc, which
// hands out fresh zero pages for big blocks without touching them, and
// default construction is a no-op, so a vector of a few hundred MiB costs no
// resident memory until it is written.
template <class T>
struct ZeroPageAllocator {
    using value_type = T;

    ZeroPageAllocator() = default;
    template <class U>
    ZeroPageAllocator(const ZeroPageAllocator<U>&)
    {
    }

    T* allocate(std::size_t n)
    {
        if (void* p = std::calloc(n, sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) { std::free(p); }

    template <class U>
    void construct(U*)
    {
        // calloc already zeroed it, which is the value-initialised state of
        // the trivial types this allocator is used for.
        static_assert(std::is_trivial<U>::value, "zero pages only stand for trivial values");
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const ZeroPageAllocator<U>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const ZeroPageAllocator<U>&) const
    {
        return false;
    }
};

} // namespace tam
