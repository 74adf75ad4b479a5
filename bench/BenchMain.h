#pragma once
// The mains of the benchmarks: every side is measured under the same memory
// policy, after a warm-up, over several repetitions, and each run ends with
// the ratios of our side to the peer it is measured against, the figure the
// comparison is about. Each program runs under three memory policies in
// turn (see MemoryPolicy) and ends with every ratio under each; a report
// file named by --benchmark_out=F is written per policy, as F.reuse,
// F.system and F.program.
#include "memory/MemoryPolicy.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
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

// The allocator behaviour both sides of every comparison run under; every
// program runs its benchmarks once under each, in a process of its own.
enum class MemoryPolicy {
    // Freed memory stays with the process and is reused, so neither side pays
    // in its measurement for fresh pages (a new page costs microseconds on
    // virtual machines, more than the work measured) nor for handing them
    // back. Large blocks come from the heap instead of being mapped afresh,
    // and worker threads share the main heap, since glibc maps blocks larger
    // than a thread heap afresh whatever the thresholds say.
    Reuse,
    // The C library's defaults: large blocks are mapped afresh and handed
    // back when freed, so every large list costs its first touch of each page.
    System,
    // What the program itself applies at start-up, through its own function,
    // so that the benchmarks cannot drift from it.
    Program,
};

constexpr MemoryPolicy kPolicies[] = {MemoryPolicy::Reuse, MemoryPolicy::System, MemoryPolicy::Program};

inline const char* policyName(MemoryPolicy policy)
{
    switch (policy) {
    case MemoryPolicy::Reuse:
        return "reuse";
    case MemoryPolicy::System:
        return "system";
    case MemoryPolicy::Program:
        return "program";
    }
    return "?";
}

inline void applyMemoryPolicy(MemoryPolicy policy)
{
    switch (policy) {
    case MemoryPolicy::Reuse:
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // the largest value glibc accepts
        mallopt(M_MMAP_MAX, 0);                      // no block is mapped on its own
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_ARENA_MAX, 1);
#endif
        break;
    case MemoryPolicy::System:
        break;
    case MemoryPolicy::Program:
        keepFreedMemoryForReuse();
        break;
    }
}

// Minor page faults of the whole process so far (every thread): each is a
// page touched for the first time.
inline long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Page faults of the measured work only: resumed and paused along with the
// timing, reported per iteration as the counter "faults".
class FaultMeter {
public:
    void resume() { since_ = minorFaults(); }
    void pause()
    {
        if (since_ >= 0)
            total_ += minorFaults() - since_;
        since_ = -1;
    }
    void report(benchmark::State& state)
    {
        pause();
        state.counters["faults"] = benchmark::Counter(double(total_), benchmark::Counter::kAvgIterations);
    }

private:
    long total_ = 0;
    long since_ = -1;
};

namespace detail {

constexpr const char* kPolicyFlag = "--memory_policy=";

// One run of this program under policy, its standard output passed through;
// its ratio lines are kept in ratios. False when it could not run or failed.
inline bool runUnderPolicy(char** argv, MemoryPolicy policy, std::vector<std::string>& ratios)
{
    std::vector<std::string> words{argv[0], std::string(kPolicyFlag) + policyName(policy)};
    for (char** a = argv + 1; *a; ++a) {
        std::string w = *a;
        // Each run writes a report file of its own.
        if (w.rfind("--benchmark_out=", 0) == 0)
            w += std::string(".") + policyName(policy);
        words.push_back(w);
    }
    std::vector<char*> pointers;
    for (std::string& w : words)
        pointers.push_back(w.data());
    pointers.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return false;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv("/proc/self/exe", pointers.data());
        _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char* line = nullptr;
    std::size_t size = 0;
    while (in && getline(&line, &size, in) > 0) {
        std::fputs(line, stdout);
        if (std::strncmp(line, "ratio ", 6) == 0)
            ratios.push_back(line + 6);
    }
    std::free(line);
    if (in)
        std::fclose(in);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "<names>: <ratio> (median of <n>)" split at its last ": ".
inline std::pair<std::string, std::string> splitRatio(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    const std::size_t colon = line.rfind(": ");
    if (colon == std::string::npos)
        return {line, ""};
    return {line.substr(0, colon), line.substr(colon + 2)};
}

// Every ratio next to its twins from the other policies; ratios[p] holds
// the lines of kPolicies[p].
inline void printAllRatios(const std::vector<std::string> (&ratios)[std::size(kPolicies)])
{
    std::vector<std::string> names;
    for (const auto& lines : ratios)
        for (const std::string& line : lines) {
            const std::string n = splitRatio(line).first;
            if (std::find(names.begin(), names.end(), n) == names.end())
                names.push_back(n);
        }
    if (names.empty())
        return;
    std::printf("\nratios under every memory policy (reuse: freed memory kept by the benchmark's own settings; "
                "system: the C library's defaults; program: what the program applies at start-up):\n");
    for (const std::string& n : names) {
        std::string text = "ratio " + n + ":";
        for (std::size_t p = 0; p < std::size(kPolicies); ++p) {
            std::string value = "-";
            for (const std::string& line : ratios[p])
                if (splitRatio(line).first == n)
                    value = splitRatio(line).second;
            text += std::string(p ? ", " : " ") + policyName(kPolicies[p]) + " " + value;
        }
        std::printf("%s\n", text.c_str());
    }
    std::fflush(stdout);
}

} // namespace detail

// Picks the memory policy of this process. The command line may name one
// ("--memory_policy=reuse", "=system" or "=program"), which is applied and
// taken off the command line. Without one (or with "=all"), the program runs
// itself once under each policy, prints every ratio under each, and ends
// here with the exit status; nothing the caller set up before is used. Call
// it first in main.
inline void choosePolicy(int& argc, char** argv)
{
    static bool chosen = false;
    if (chosen)
        return;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.rfind(detail::kPolicyFlag, 0) != 0)
            continue;
        const std::string name = word.substr(std::strlen(detail::kPolicyFlag));
        const MemoryPolicy* policy = std::find_if(std::begin(kPolicies), std::end(kPolicies),
                                                  [&](MemoryPolicy p) { return name == policyName(p); });
        if (policy == std::end(kPolicies) && name != "all") {
            std::fprintf(stderr, "%s: unknown memory policy '%s' (reuse, system, program or all)\n", argv[0],
                         name.c_str());
            std::exit(1);
        }
        std::copy(argv + i + 1, argv + argc + 1, argv + i);
        --argc;
        if (policy == std::end(kPolicies))
            break;
        chosen = true;
        applyMemoryPolicy(*policy);
        std::printf("memory policy: %s\n", policyName(*policy));
        std::fflush(stdout);
        return;
    }
    std::vector<std::string> ratios[std::size(kPolicies)];
    bool ok = true;
    for (std::size_t p = 0; p < std::size(kPolicies) && ok; ++p)
        ok = detail::runUnderPolicy(argv, kPolicies[p], ratios[p]);
    detail::printAllRatios(ratios);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
}

// The memory policy, then Google Benchmark's own initialisation with
// defaults the command line can still override (later flags win): a warm-up
// before each benchmark's measured runs, so that neither side is measured
// cold while the other is warm, and five repetitions for the medians.
// Returns false when the command line holds arguments neither knows.
inline bool initialize(int& argc, char**& argv)
{
    choosePolicy(argc, argv);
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
