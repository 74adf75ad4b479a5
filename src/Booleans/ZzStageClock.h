/*
 * Times the enclosing scope and prints its milliseconds to stderr if the B2_CLOCK environment
 * variable is set, even to nothing.
 */
#pragma once
// SCRATCH stage timer; never committed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
namespace tam::scratch {
inline bool on() { static bool v = std::getenv("B2_CLOCK") != nullptr; return v; }
struct Clock {
    const char* name;
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    explicit Clock(const char* n) : name(n) { }
    ~Clock() { if (on()) std::fprintf(stderr, "  %-22s %8.1f ms\n", name, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()); }
};
}
// The second level lets __LINE__ expand before pasting, so clocks on different lines get distinct
// names.
#define B2_CAT2(a, b) a##b
#define B2_CAT(a, b) B2_CAT2(a, b)
#define B2_CLOCK(n) ::tam::scratch::Clock B2_CAT(b2clock_, __LINE__)(n)
