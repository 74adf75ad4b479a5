#pragma once
// The search that lets a thin curve near the cursor win over the surface
// under it, answered on the processor from one small read-back of the layer
// around the cursor.
#include <cstdint>
#include <vector>

namespace tam {

// A rectangle of layer pixels, row by row from the bottom: whether each
// carries the curve flag, and its depth.
struct CurveWindow {
    int X0 = 0, Y0 = 0, Width = 0, Height = 0;
    std::vector<uint8_t> Curve;
    std::vector<float> Depth;
};

// The rectangle of the layer (of size layerWidth x layerHeight) that a search
// of the given radius about (x, y) reads: the square about the cursor,
// clamped to the layer; never empty.
CurveWindow curveWindowAround(int x, int y, int radius, int layerWidth, int layerHeight);

struct PickPixel {
    int X = 0, Y = 0;
};

// The layer pixel the pick reads for a cursor at (x, y): the curve pixel
// nearest the viewer among the (2 radius + 1)^2 offsets about the cursor,
// when it lies strictly nearer than the pixel under the cursor; else the
// cursor itself. Equal depths keep the first offset found: the smaller x
// offset, then the smaller y offset. Offsets past the layer's edge read the
// edge pixel but keep their own position, as the search always has.
PickPixel nearestCurvePixel(const CurveWindow& window, int x, int y, int radius);

} // namespace tam
