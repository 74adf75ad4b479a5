/*
 * Turns a wheel delta into a bounded multiplier: 120 gives 0.88, or 0.988 with fine.
 */
#include "Widgets/WheelZoom.h"

#include <algorithm>

float wheelZoomFactor(float delta, bool fine)
{
    const float d = fine ? delta / 10.0f : delta;
    return std::min(std::max(1.0f - d / 1000.0f, MinWheelZoomFactor), MaxWheelZoomFactor);
}
