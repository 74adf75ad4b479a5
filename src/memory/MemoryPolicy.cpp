#include "memory/MemoryPolicy.h"

#include <cstdint>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tam {

// Chosen by measurement against the C library's defaults, jemalloc and
// mimalloc (the two Debian packages, preloaded) on the OBJ import, mesh build
// and boolean union benchmarks. To reproduce, in the build folder:
//   bench/bench_obj_import --memory_policy=program    (these settings)
//   bench/bench_obj_import --memory_policy=system     (the defaults)
//   LD_PRELOAD=libjemalloc.so.2 bench/bench_obj_import --memory_policy=system
// and likewise bench_mesh_build and bench_mesh_booleans; compare the medians
// of the Tamvoral rows.
void keepFreedMemoryForReuse()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // the largest value the library accepts
    mallopt(M_MMAP_MAX, 0);                      // no block is mapped on its own
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Worker threads share the main heap: a thread heap maps every block
    // larger than itself afresh whatever the thresholds say.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void giveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

#ifdef __linux__
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
// Below this, blocks are left to the heap as they are.
constexpr std::size_t kHugeBlockBytes = 4 * kHugePage;

} // namespace
#endif

void adviseHugePages(void* block, std::size_t bytes)
{
#ifdef __linux__
    if (!block || bytes < kHugeBlockBytes)
        return;
    const std::uintptr_t first = (std::uintptr_t(block) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (std::uintptr_t(block) + bytes) & ~(kHugePage - 1);
    if (last > first)
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a page-rounded address
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void* allocateWholeBuffer(std::size_t bytes)
{
#ifdef __linux__
    if (bytes >= kHugeBlockBytes && bytes <= SIZE_MAX - kHugePage) {
        const std::size_t padded = (bytes + kHugePage - 1) & ~std::size_t(kHugePage - 1);
        void* block = nullptr;
        if (posix_memalign(&block, kHugePage, padded) != 0)
            return nullptr;
        adviseHugePages(block, padded);
        return block;
    }
#endif
    return std::malloc(bytes > 0 ? bytes : 1);
}

} // namespace tam
