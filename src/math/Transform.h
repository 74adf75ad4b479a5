#pragma once
#include "math/Matrix3.h"

namespace tam {

// Affine placement: X axis, Y axis, Z axis, origin as 12 doubles. A point p
// maps to p.x X + p.y Y + p.z Z + origin (row vectors). This exact layout is
// what files store and what the first-nine-values-are-the-3x3 code relies on.
// A default-built transform is the identity.
struct mat34 {
    double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

    constexpr mat34() = default;
    // Not explicit: a 3x3 matrix is a transform with zero origin.
    mat34(const Matrix3<double>& linear, const dvec3& origin = dvec3())
    {
        setLinear(linear);
        setOrigin(origin);
    }

    static mat34 identity() { return mat34(); }
    static mat34 translation(const dvec3& t) { return mat34(Matrix3<double>(), t); }

    double& operator[](int i) { return m[i]; }
    const double& operator[](int i) const { return m[i]; }
    double* data() { return m; }
    const double* data() const { return m; }

    dvec3 axis(int i) const { return dvec3(m[3 * i], m[3 * i + 1], m[3 * i + 2]); }
    dvec3 xAxis() const { return axis(0); }
    dvec3 yAxis() const { return axis(1); }
    dvec3 zAxis() const { return axis(2); }
    dvec3 origin() const { return axis(3); }
    void setAxis(int i, const dvec3& v)
    {
        m[3 * i] = v.x;
        m[3 * i + 1] = v.y;
        m[3 * i + 2] = v.z;
    }
    void setOrigin(const dvec3& v) { setAxis(3, v); }

    Matrix3<double> linear() const { return Matrix3<double>(axis(0), axis(1), axis(2)); }
    void setLinear(const Matrix3<double>& a)
    {
        for (int i = 0; i < 9; ++i)
            m[i] = a.m[i];
    }

    dvec3 transformPoint(const dvec3& p) const { return p.x * axis(0) + p.y * axis(1) + p.z * axis(2) + origin(); }
};

static_assert(sizeof(mat34) == 96, "mat34 is 12 packed doubles");

// All 12 values compare equal: NaN is never equal, 0 equals -0.
bool operator==(const mat34& a, const mat34& b);
inline bool operator!=(const mat34& a, const mat34& b)
{
    return !(a == b);
}

inline double determinant3x3(const mat34& a)
{
    return determinant3x3(a.linear());
}

// a applied first, then b.
mat34 composeTransforms(const mat34& a, const mat34& b);
// a = composeTransforms(a, b); returns a.
mat34& composeTransformsInPlace(mat34& a, const mat34& b);
// Axes and origin of a multiplied by m; no translation added.
mat34 rotateTransform(const mat34& a, const Matrix3<double>& m);
// 3x3 part a x b, origin b's.
mat34 composeRotation(const mat34& a, const mat34& b);
// Affine inverse; like inverse3x3 there is no test for a singular 3x3 part.
mat34 inverseTransform(const mat34& m);

inline dvec3 transformPoint(const dvec3& p, const mat34& m)
{
    return m.transformPoint(p);
}

// A row-major 4 x 4 float matrix whose first three rows hold the axes and
// the origin column by column (the older files' layout).
inline mat34 fromRowMajor4x4(const float f[16])
{
    mat34 m;
    for (int axis = 0; axis < 4; ++axis)
        m.setAxis(axis, dvec3(f[axis], f[axis + 4], f[axis + 8]));
    return m;
}

// Grows box (min x, y, z, max x, y, z) to hold p; NaN coordinates leave it
// unchanged.
inline void extendBox(double box[6], const dvec3& p)
{
    for (int i = 0; i < 3; ++i) {
        if (p[i] < box[i])
            box[i] = p[i];
        if (p[i] > box[i + 3])
            box[i + 3] = p[i];
    }
}

// Grows box by the points mapped through m; an exact identity m skips the
// mapping. The box is not reset first (a fresh box starts at +FLT_MAX /
// -FLT_MAX).
template <class Points>
void extendBounds(const Points& points, double box[6], const mat34& m)
{
    const bool raw = m == mat34::identity();
    for (const dvec3& point : points)
        extendBox(box, raw ? point : m.transformPoint(point));
}

} // namespace tam
