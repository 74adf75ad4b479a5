/*
 * Settles on the processor which layer pixel a pick reads, in two steps: curveWindowAround sizes
 * the rectangle and, once its Curve and Depth arrays are filled, nearestCurvePixel scans it with
 * the same x, y and radius.
 */
#include "Interaction/CurveSearch.h"

#include <algorithm>
#include <cstddef>

namespace tam {

CurveWindow curveWindowAround(int x, int y, int radius, int layerWidth, int layerHeight)
{
    CurveWindow w;
    // The layer must be at least one pixel each way, since std::clamp needs ordered bounds. At x 2
    // with radius 5 and a layer 100 wide, X0 is 0 and Width is 7 - 0 + 1 = 8.
    w.X0 = std::clamp(x - radius, 0, layerWidth - 1);
    w.Y0 = std::clamp(y - radius, 0, layerHeight - 1);
    w.Width = std::clamp(x + radius, 0, layerWidth - 1) - w.X0 + 1;
    w.Height = std::clamp(y + radius, 0, layerHeight - 1) - w.Y0 + 1;
    return w;
}

PickPixel nearestCurvePixel(const CurveWindow& window, int x, int y, int radius)
{
    // Clamping to the window is clamping to the layer: the window is the
    // search square already clamped to it.
    auto index = [&](int px, int py) {
        const int cx = std::clamp(px, window.X0, window.X0 + window.Width - 1) - window.X0;
        const int cy = std::clamp(py, window.Y0, window.Y0 + window.Height - 1) - window.Y0;
        return std::size_t(cy) * std::size_t(window.Width) + std::size_t(cx);
    };
    PickPixel result{x, y};
    float depth = window.Depth[index(x, y)];
    for (int i = -radius; i <= radius; ++i)
        for (int j = -radius; j <= radius; ++j) {
            const std::size_t k = index(x + i, y + j);
            if (window.Curve[k] && window.Depth[k] < depth) {
                depth = window.Depth[k];
                result = {x + i, y + j};
            }
        }
    return result;
}

} // namespace tam
