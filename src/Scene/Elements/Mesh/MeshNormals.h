#pragma once
#include "math/Vector3.h"

namespace tam {

// Unit normal of the polygon p[0] .. p[n-1] (fan of cross products from
// p[0], summed): zero for fewer than three points, for a degenerate polygon
// and for one too large to measure; a short normal is returned unscaled.
vec3 polygonNormal(const vec3* points, int n);
Vector3<double> polygonNormalDouble(const Vector3<double>* points, int n);

} // namespace tam
