#pragma once
// Small services of the system for the tests that start programs of their own.
#include <cstdlib>
#include <ctime>
#include <string>

#include <unistd.h>

namespace tam::test {

// Where a program of the system is: the first executable of that name on
// $PATH (the system's folders when it is empty), or an empty string.
inline std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path && *path ? path : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(begin, end - begin) + "/" + name;
        if (end > begin && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return {};
}

// Milliseconds of a clock that only moves forward.
inline long long monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

inline void sleepMs(int ms)
{
    const timespec t{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

} // namespace tam::test
