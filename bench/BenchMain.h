#pragma once
// The mains of the benchmarks: each run ends with the ratios of our side to
// the peer it is measured against, the figure the comparison is about.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tam {
namespace bench {

// Names of two benchmarks: ours, then the one it is compared with.
using RatioPairs = std::vector<std::pair<std::string, std::string>>;

// The console report, and then a line per pair whose two sides both ran:
// "ratio <ours> / <peer>: <real time quotient>".
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(RatioPairs pairs)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), pairs_(std::move(pairs))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            Mean& m = times_[run.run_name.function_name];
            m.sum += run.GetAdjustedRealTime() * unitSeconds(run.time_unit);
            ++m.count;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [ours, peer] : pairs_) {
            const auto a = times_.find(ours), b = times_.find(peer);
            if (a == times_.end() || b == times_.end() || b->second.sum <= 0.0)
                continue;
            std::printf("ratio %s / %s: %.2f\n", ours.c_str(), peer.c_str(),
                        (a->second.sum / a->second.count) / (b->second.sum / b->second.count));
        }
        std::fflush(stdout);
    }

private:
    struct Mean {
        double sum = 0.0;
        int count = 0;
    };
    static double unitSeconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-9;
        case benchmark::kMicrosecond:
            return 1e-6;
        case benchmark::kMillisecond:
            return 1e-3;
        default:
            return 1.0;
        }
    }

    RatioPairs pairs_;
    std::map<std::string, Mean> times_;
};

// Runs the benchmarks the command line selects and prints the ratios of
// pairs. keepFreedMemory: freed memory stays with the process between
// iterations; on virtual machines handing it back and faulting it in again
// costs more than the work measured, for both sides alike.
inline int runWithRatios(int argc, char** argv, const RatioPairs& pairs, bool keepFreedMemory = false)
{
#ifdef __GLIBC__
    if (keepFreedMemory)
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
#else
    (void)keepFreedMemory;
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

inline int runKeepingFreedMemory(int argc, char** argv, const RatioPairs& pairs)
{
    return runWithRatios(argc, argv, pairs, true);
}

} // namespace bench
} // namespace tam
