#pragma once
// The mains of the benchmarks: every side is measured under the same memory
// policy, after a warm-up, over several repetitions, and each run ends with
// the ratios of our side to the peer it is measured against, the figure the
// comparison is about.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tam {
namespace bench {

// Names of two benchmarks: ours, then the one it is compared with. Either
// side may join several names with '+': their medians are added, for a
// ratio of combined work (saving and loading, say).
using RatioPairs = std::vector<std::pair<std::string, std::string>>;

// The console report, and then a line per pair whose sides all ran:
// "ratio <ours> / <peer>: <quotient of median real times> (median of <n>)".
// The median, not the mean, so that one disturbed repetition on a loaded
// machine does not decide the figure.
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
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            times_[name].push_back(run.GetAdjustedRealTime() * unitSeconds(run.time_unit));
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [ours, peer] : pairs_) {
            Median a, b;
            if (!median(ours, a) || !median(peer, b) || b.seconds <= 0.0)
                continue;
            std::printf("ratio %s / %s: %.2f (median of %d)\n", ours.c_str(), peer.c_str(), a.seconds / b.seconds,
                        std::min(a.repetitions, b.repetitions));
        }
        std::fflush(stdout);
    }

private:
    struct Median {
        double seconds = 0.0;
        int repetitions = 0; // the fewest any of the summed names had
    };

    // The median time of a name, or the sum of the medians of names joined by '+'.
    bool median(const std::string& names, Median& out) const
    {
        std::istringstream in(names);
        std::string name;
        out = Median{0.0, 1 << 30};
        while (std::getline(in, name, '+')) {
            const auto it = times_.find(name);
            if (it == times_.end() || it->second.empty())
                return false;
            std::vector<double> t = it->second;
            std::sort(t.begin(), t.end());
            const std::size_t n = t.size();
            out.seconds += n % 2 ? t[n / 2] : 0.5 * (t[n / 2 - 1] + t[n / 2]);
            out.repetitions = std::min(out.repetitions, int(n));
        }
        return true;
    }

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
    std::map<std::string, std::vector<double>> times_;
};

// The same allocator behaviour for both sides of every comparison: freed
// memory stays with the process and is reused, so neither side pays in its
// measurement for fresh pages (a new page costs microseconds on virtual
// machines, more than the work measured) nor for handing them back.
// Large blocks come from the heap instead of being mapped afresh, and worker
// threads share the main heap, since glibc maps blocks larger than a thread
// heap afresh whatever the thresholds say.
inline void applyMemoryPolicy()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // the largest value glibc accepts
    mallopt(M_MMAP_MAX, 0);                      // no block is mapped on its own
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_ARENA_MAX, 1);
#endif
}

// The memory policy, then Google Benchmark's own initialisation with
// defaults the command line can still override (later flags win): a warm-up
// before each benchmark's measured runs, so that neither side is measured
// cold while the other is warm, and five repetitions for the medians.
// Returns false when the command line holds arguments neither knows.
inline bool initialize(int& argc, char**& argv)
{
    applyMemoryPolicy();
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    words.assign(argv, argv + argc);
    words.insert(words.begin() + 1, {"--benchmark_min_warmup_time=0.2", "--benchmark_repetitions=5"});
    pointers.clear();
    for (std::string& w : words)
        pointers.push_back(w.data());
    pointers.push_back(nullptr);
    argc = int(words.size());
    argv = pointers.data();
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// Runs the benchmarks the command line selects and prints the ratios of pairs.
inline int runWithRatios(int argc, char** argv, const RatioPairs& pairs)
{
    if (!initialize(argc, argv))
        return 1;
    RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
} // namespace tam
