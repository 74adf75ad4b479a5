#include "memory/MemoryPolicy.h"

#include <cstdint>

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

void adviseHugePages(void* block, std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (!block || bytes < 4 * kHugePage)
        return;
    const std::uintptr_t first = (std::uintptr_t(block) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (std::uintptr_t(block) + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace tam
