/*
 * Reduces a depth image to its covered part and rescales it: coveredBox finds the bounds and the
 * depth range, which cropDepthImage then uses in a second pass over the same buffer.
 */
#include "Interaction/DepthImage.h"

#include <algorithm>
#include <cstddef>

namespace tam {

namespace {

struct CoveredBox {
    int x0, y0, x1, y1;
    float nearest, farthest;
};

bool coveredBox(const float* depth, int width, int height, CoveredBox& box)
{
    bool any = false;
    // The box starts inside out, so the first covered pixel sets all four edges.
    box = {width, height, -1, -1, 1.0f, 0.0f};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float d = depth[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            if (!(d < 1.0f))
                continue;
            any = true;
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x);
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y);
            box.nearest = std::min(box.nearest, d);
            box.farthest = std::max(box.farthest, d);
        }
    return any;
}

} // namespace

void cropDepthImage(float* depth, int& width, int& height)
{
    CoveredBox box{};
    if (width <= 0 || height <= 0 || !coveredBox(depth, width, height, box))
        return;
    const float c = box.nearest, d = box.farthest;
    if (d - c < 1e-10f)
        return;
    // Rows are written at or before where they are read: in place is safe.
    std::size_t out = 0;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x) {
            const float v = depth[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            // With nearest 0.2 and farthest 0.6, a depth of 0.3 becomes (0.3 - 0.6) / (0.2 - 0.6)
            // = 0.75.
            depth[out++] = v == 1.0f ? 0.0f : (v - d) / (c - d);
        }
    // The size changes only now, because the loop still reads with the old width as its stride.
    width = box.x1 - box.x0 + 1;
    height = box.y1 - box.y0 + 1;
}

} // namespace tam
