#pragma once
// The 3x3 frames of brush samples: stroke direction, side axis and surface
// normal. Shared by the clay brush passes, the processor deformers and the
// curve brushes, so it depends on nothing but the vector math.
#include "math/Vector3.h"

namespace tam {

// Nine floats, column by column (the layout of a GLSL mat3 uploaded without
// transposition). Column 0 is the stroke direction, 1 the side axis and 2 the
// surface normal; a transposed frame holds the same vectors as rows.
struct BrushFrame {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    vec3 column(int i) const { return vec3(m[3 * i], m[3 * i + 1], m[3 * i + 2]); }
    vec3 row(int i) const { return vec3(m[i], m[i + 3], m[i + 6]); }
    // The axes of an untransposed frame.
    vec3 X() const { return column(0); }
    vec3 Y() const { return column(1); }
    vec3 Z() const { return column(2); }

    // Columns (a, b, c), or rows with transpose.
    static BrushFrame fromVectors(const vec3& a, const vec3& b, const vec3& c, bool transpose);

    friend bool operator==(const BrushFrame& a, const BrushFrame& b)
    {
        for (int i = 0; i < 9; ++i)
            if (!(a.m[i] == b.m[i]))
                return false;
        return true;
    }
    friend bool operator!=(const BrushFrame& a, const BrushFrame& b) { return !(a == b); }
};

static_assert(sizeof(BrushFrame) == 36, "nine packed floats");

// Every component below 1e-10 in magnitude: no usable direction.
inline bool isZeroVector(const vec3& v)
{
    return std::abs(v.x) < 1e-10f && std::abs(v.y) < 1e-10f && std::abs(v.z) < 1e-10f;
}

// The cross product of n with the unit axis of its smallest component.
inline vec3 perpendicularOf(const vec3& n)
{
    return perpendicular(n);
}

// Columns (u, n x u, n) for the unit normal n and a perpendicular u; the
// identity for a zero normal.
BrushFrame frameFromNormal(vec3 n, bool transpose);
// Columns (d, u, d x u) for the unit direction d and a perpendicular u; the
// identity for a zero direction.
BrushFrame frameFromDirection(vec3 d, bool transpose);
// Columns (dir, side, up) that keep up exact: dir is made orthogonal to it.
// flip mirrors the side axis (a mirrored brush copy). Degenerate or nearly
// parallel input falls back to frameFromNormal(up), or frameFromDirection(dir)
// without up.
BrushFrame frameFromVectors(vec3 dir, vec3 up, bool transpose, bool flip);
// The same keeping dir exact: up is made orthogonal to it. Degenerate input
// falls back to frameFromDirection(dir), or frameFromNormal(up) without dir.
BrushFrame frameFromVectorsKeepDirection(vec3 dir, vec3 up, bool transpose, bool flip);

} // namespace tam
