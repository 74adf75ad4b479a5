#pragma once
#include <cstdint>
#include <cstring>

#include "math/Vector3.h"

namespace tam {

// IEEE 754 binary16 (1 sign, 5 exponent bits with bias 15, 10 mantissa bits).

// Exact: every half value, subnormals, infinities and NaN payloads included,
// has a float of the same value.
float halfToFloat(uint16_t h);

// Infinity or NaN for a float magnitude beyond the largest finite half.
uint16_t halfBeyondRange(uint16_t sign, uint32_t magnitude);

// Truncates toward zero rather than rounding, so a stored value never grows
// in magnitude. Finite values above 65504 become infinity; a NaN stays a NaN
// even when its payload lives only in the dropped low bits. In line: the
// normals and centres of a mesh are converted by the million.
inline uint16_t floatToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const auto sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t magnitude = bits & 0x7fffffffu;
    constexpr uint32_t minNormal = 0x38800000u; // 2^-14
    constexpr uint32_t maxFinite = 0x477fe000u; // 65504
    if (magnitude >= minNormal && magnitude <= maxFinite)
        return uint16_t(sign | ((magnitude - (uint32_t(127 - 15) << 23)) >> 13));
    if (magnitude > maxFinite)
        return halfBeyondRange(sign, magnitude);
    // A subnormal half: |f| x 2^24 truncated, the significand shifted by
    // 126 less the exponent; a float subnormal shifts out entirely.
    const uint32_t shift = 126 - (magnitude >> 23);
    return uint16_t(sign | (shift >= 24 ? 0u : ((magnitude & 0x7fffffu) | 0x800000u) >> shift));
}

vec3 halfToVector3(uint16_t x, uint16_t y, uint16_t z);

} // namespace tam
