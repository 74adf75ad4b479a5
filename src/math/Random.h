#pragma once
#include <cmath>
#include <random>

namespace tam {

// Uniform float in [0, 1) from one 32-bit draw. The canonical generator
// divides the draw by 2^32, and rounding to float can reach 1.0 for draws near
// the top; those are pulled back to the largest float below 1.
inline float uniformFloat(std::mt19937& g)
{
    const float r = std::generate_canonical<float, 24>(g);
    return r < 1.0f ? r : std::nextafter(1.0f, 0.0f);
}

} // namespace tam
