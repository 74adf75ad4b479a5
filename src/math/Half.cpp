/*
 * Widens halves to floats by moving their bit fields, and finishes floatToHalf for magnitudes past
 * the largest finite half. Bits pass between float and integer through memcpy, because a pointer
 * cast would break the aliasing rules.
 */
#include "math/Half.h"

#include <cmath>
#include <cstring>

namespace tam {

namespace {

uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float bitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

constexpr uint32_t kFloatInfinity = 0x7f800000u;

} // namespace

float halfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1fu;
    const uint32_t mantissa = h & 0x3ffu;

    if (exponent == 0) {
        // Zero and subnormals: mantissa x 2^-24, exact in float.
        const float magnitude = std::ldexp(float(mantissa), -24);
        return bitsFloat(floatBits(magnitude) | sign);
    }
    if (exponent == 0x1f)
        return bitsFloat(sign | kFloatInfinity | (mantissa << 13));
    // Rebiases the exponent from 15 to 127: 0x3c00 holds exponent 15, which becomes 127 and gives
    // 1.0.
    return bitsFloat(sign | ((exponent + (127 - 15)) << 23) | (mantissa << 13));
}

uint16_t halfBeyondRange(uint16_t sign, uint32_t magnitude)
{
    if (magnitude > kFloatInfinity) {
        uint16_t payload = uint16_t((magnitude >> 13) & 0x3ffu);
        // A zero payload would read as infinity: 0x7f800001 shifts down to 0, so it becomes
        // 0x7c01.
        if (payload == 0)
            payload = 1;
        return uint16_t(sign | 0x7c00u | payload);
    }
    return uint16_t(sign | 0x7c00u);
}

vec3 halfToVector3(uint16_t x, uint16_t y, uint16_t z)
{
    return vec3(halfToFloat(x), halfToFloat(y), halfToFloat(z));
}

} // namespace tam
