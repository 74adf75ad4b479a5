#pragma once
// The main of benchmarks whose iterations allocate large blocks.
#include <benchmark/benchmark.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tam {
namespace bench {

// Freed memory stays with the process between iterations: on virtual
// machines handing it back and faulting it in again costs more than the
// work measured, for both sides alike.
inline int runKeepingFreedMemory(int argc, char** argv)
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
} // namespace tam
