#pragma once

namespace tam {

// Exact-sign 2D orientation by adaptive-precision floating-point arithmetic:
// a cheap determinant with a forward error bound, refined through expansion
// arithmetic (exact sums and products held as non-overlapping sequences of
// doubles) only when the bound cannot certify the sign.
//
// exactinit computes the machine constants; call it once at start-up before
// any other thread uses the predicates. Calling it again is harmless.
void exactinit();

// Positive when a, b, c turn counter-clockwise, negative when clockwise, zero
// when they are collinear. The sign is always exact; the magnitude is an
// approximation of twice the signed triangle area.
double orient2d(const double a[2], const double b[2], const double c[2]);

// True when p lies in the triangle a, b, c or on its boundary; either winding.
bool pointInTriangle(const double p[2], const double a[2], const double b[2], const double c[2]);

} // namespace tam
