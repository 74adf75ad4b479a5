#pragma once
// Lists of enumeration values as the tables of the design write them.

#include <set>
#include <sstream>
#include <string>

namespace tam::test {

// "0-5, 61" -> {0, 1, 2, 3, 4, 5, 61}; "" -> {}
inline std::set<int> valueList(const std::string& list)
{
    std::set<int> out;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item.find_first_not_of(' ') == std::string::npos)
            continue;
        const std::size_t dash = item.find('-');
        const int low = std::stoi(item.substr(0, dash));
        const int high = dash == std::string::npos ? low : std::stoi(item.substr(dash + 1));
        for (int v = low; v <= high; ++v)
            out.insert(v);
    }
    return out;
}

// The values in [low, high] for which the predicate holds.
template <typename Enum, typename Predicate>
std::set<int> valuesWhere(Predicate is, int low, int high)
{
    std::set<int> found;
    for (int v = low; v <= high; ++v)
        if (is(static_cast<Enum>(v)))
            found.insert(v);
    return found;
}

} // namespace tam::test
