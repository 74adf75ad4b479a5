#pragma once
// Where a program of the system is: the first executable of that name on
// $PATH (the system's folders when it is empty), or an empty string.
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace tam::test {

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

} // namespace tam::test
