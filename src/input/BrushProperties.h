#pragma once
// The adjustable values of the brushes. Variants of one brush (add and
// subtract, the four stamps, pinch and grow) share one record through the
// table, so changing one changes its partners. The brush radius is not part
// of it: it is one value for all brushes (GLView::BrushRadius).
#include "memory/Shared.h"

#include <unordered_map>
#include <vector>

namespace tam {

struct BrushProperties {
    // What a right click on a field restores.
    float DefaultStrength = 1.0f;
    float DefaultFalloff = 0.0f;
    float DefaultElevation = 0.0f;
    // Current values: strength and falloff 0..1, elevation -1..1.
    float Strength = 1.0f;
    float Falloff = 0.0f;
    float Elevation = 0.0f;

    BrushProperties() = default;
    BrushProperties(float strength, float falloff, float elevation)
        : DefaultStrength(strength), DefaultFalloff(falloff), DefaultElevation(elevation), Strength(strength),
          Falloff(falloff), Elevation(elevation)
    {
    }

    // The six values in order (0..2 the defaults, 3..5 the current values).
    float& operator[](int i) { return (&DefaultStrength)[i]; }
    const float& operator[](int i) const { return (&DefaultStrength)[i]; }
};

static_assert(sizeof(BrushProperties) == 6 * sizeof(float), "six packed floats");

// Brush id to its (possibly shared) record. GUI thread only.
extern std::unordered_map<int, Shared<BrushProperties>> BrushTable;
// The id of the brush in use: the sculpt mode in SCULPT, 70 in ASSEMBLE.
extern int CurrentBrushId;

// Makes every id of the list hold the one record of the first id that has
// one, or a new record of the given values when none has.
void setBrushGroup(const std::vector<int>& ids, float strength, float falloff, float elevation);
// The record of the id, created with the neutral values {1, 0, 0} when missing.
BrushProperties& brushProperties(int id);
// The record of CurrentBrushId.
inline BrushProperties& currentBrush()
{
    return brushProperties(CurrentBrushId);
}

} // namespace tam
