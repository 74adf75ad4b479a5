#pragma once
#include <algorithm>
#include <cmath>
#include <utility>

namespace tam {

// (w, h) of a texture holding n records row by row, record i at
// (i mod w, i div w): w = floor(sqrt(n)) made even (at least 2),
// h = ceil(n / w).
inline std::pair<int, int> recordTextureSize(int n)
{
    int w = int(std::floor(std::sqrt(double(std::max(n, 0)))));
    if (w % 2 == 1)
        ++w;
    if (w == 0)
        w = 2;
    return {w, (std::max(n, 0) + w - 1) / w};
}

} // namespace tam
