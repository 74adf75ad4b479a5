#pragma once
#include <cstdint>

#include "math/Vector3.h"

namespace tam {

// IEEE 754 binary16 (1 sign, 5 exponent bits with bias 15, 10 mantissa bits).

// Exact: every half value, subnormals, infinities and NaN payloads included,
// has a float of the same value.
float halfToFloat(uint16_t h);

// Truncates toward zero rather than rounding, so a stored value never grows
// in magnitude. Finite values above 65504 become infinity; a NaN stays a NaN
// even when its payload lives only in the dropped low bits.
uint16_t floatToHalf(float f);

vec3 halfToVector3(uint16_t x, uint16_t y, uint16_t z);

} // namespace tam
