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

// One stroke sample as the sculpting and drawing code read it: the picked
// sample carried into the space of the element under the brush.
struct BrushPoint {
    // Of a drawn point: 0 free, 1 sharp, 2 arc, 3 Bezier.
    int32_t kind = 0;
    // The cursor pixel (y from the bottom) and 0.
    vec3 pixel;
    vec3 position;
    vec3 normal;         // unit, or zero for a sample without a normal
    float radius = 0;    // brush radius in the units of position
    float weight = 1.0f; // the sample's strength factor
    BrushMaterialValues material;
    int32_t materialMask = 0xFFFF;
    int32_t objectId = 0;
    int32_t faceId = 0;
    int32_t subFace = 0;
    int32_t componentId = 0;
    int32_t patchId = 0;

    BrushPoint() = default;
    // The sample's point carried through its ToLocal, then its
    // PostTransform; the radius is half the brush diameter measured by the
    // sample's pixel vector in that space.
    explicit BrushPoint(const PickSample& sample);
};

// One copy of a sculpt stroke.
class Sculptor : public Gesture {
public:
    SculptMode Mode{}; // the sculpt mode when the stroke started (0 before)
    // The view's choices when the stroke started: which part of the element
    // the stroke may change, the sculptor option and the sculptor flag.
    ComponentSelection Selection = ComponentSelection::csElement;
    int Option = 0;
    uint8_t Flag = 0;
    std::vector<BrushPoint> Points;
    int8_t Sign = 1; // -1 for a mirrored copy
    vec3 Axis;       // unit axis stored when the stroke starts
};

} // namespace tam
