#include "memory/LargeBlock.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tam {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

} // namespace

void* allocateLargeBlock(std::size_t bytes)
{
    if (bytes > SIZE_MAX - kHugePage)
        throw std::bad_alloc();
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block)
        throw std::bad_alloc();
#ifdef __linux__
    // Only advice: where huge pages are off or none is free, the block is
    // backed by small pages as any other.
    madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}

void freeLargeBlock(void* block)
{
    std::free(block);
}

} // namespace tam
