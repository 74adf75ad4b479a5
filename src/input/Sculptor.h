#pragma once
// The strokes of a sculpt gesture as the sculpting code reads them. The
// view keeps one Sculptor per brush copy (the brush and its mirror images),
// gives each one sample per frame and hands the list to the object under
// the brush.
#include "input/Gesture.h"
#include "input/InteractionTypes.h"
#include "math/Vector3.h"

#include <cstdint>
#include <vector>

namespace tam {

// One stroke sample, in world coordinates.
struct BrushPoint {
    vec3 position;
    vec3 normal;         // unit
    float radius = 0;    // brush radius in world units
    float weight = 1.0f; // the sample's scale factor
};

// One copy of a sculpt stroke.
class Sculptor : public Gesture {
public:
    SculptMode Mode{}; // the sculpt mode when the stroke started (0 before)
    std::vector<BrushPoint> Points;
    int8_t Sign = 1; // -1 for a mirrored copy
    vec3 Axis;       // unit axis stored when the stroke starts
};

} // namespace tam
