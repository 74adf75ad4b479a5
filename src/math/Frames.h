#pragma once
// Orientations built from one or two directions: the frames of picked points,
// placements, transform drags, booleans, curves and brush samples all come
// from here, in float or double. A frame is a 3x3 matrix whose rows are its X,
// Y and Z axes (row vectors, see Matrix3.h); with swap the same axes are
// stored by columns. flip negates the Y axis (a mirrored copy).
//
// "Near zero" means every component below 1e-10 in magnitude; a vector is
// normalised only when its squared length exceeds 1e-10.
#include "math/Matrix3.h"
#include "math/Transform.h"
#include "math/Vector3.h"

#include <cmath>

namespace tam {

template <class T>
inline bool nearZero(const Vector3<T>& v)
{
    const T small = T(kSmallLengthSquared);
    return std::abs(v.x) < small && std::abs(v.y) < small && std::abs(v.z) < small;
}

// Rows x, y, z, or the same axes as columns with swap.
template <class T>
inline Matrix3<T> frameOfAxes(const Vector3<T>& x, const Vector3<T>& y, const Vector3<T>& z, bool swap)
{
    const Matrix3<T> f(x, y, z);
    return swap ? transposed(f) : f;
}

// Z = n normalised, X = perpendicular(n) normalised, Y = Z x X; the identity
// for n near zero.
template <class T>
Matrix3<T> frameFromNormal(Vector3<T> n, bool swap)
{
    if (nearZero(n))
        return Matrix3<T>();
    n = normalized(n);
    const Vector3<T> p = normalized(perpendicular(n));
    return frameOfAxes(p, cross(n, p), n, swap);
}

// X = v normalised, Y = perpendicular(v) normalised, Z = X x Y; the identity
// for v near zero.
template <class T>
Matrix3<T> oneVectorFrame(Vector3<T> v, bool swap)
{
    if (nearZero(v))
        return Matrix3<T>();
    v = normalized(v);
    const Vector3<T> p = normalized(perpendicular(v));
    return frameOfAxes(v, p, cross(v, p), swap);
}

namespace frames_detail {
// Inputs closer to parallel than this leave too short a remainder to
// orthogonalise.
constexpr double kParallelCosine = 0.95;

template <class T>
Matrix3<T> zKeptFrame(Vector3<T> a, Vector3<T> b, bool swap, bool flip)
{
    a = normalized(a);
    b = normalized(b);
    const T c = dot(a, b);
    if (std::abs(c) > T(kParallelCosine))
        return frameFromNormal<T>(b, swap);
    const Vector3<T> x = a - c * b;
    if (nearZero(x))
        return frameFromNormal<T>(b, swap);
    const Vector3<T> X = normalized(x);
    const Vector3<T> Y = cross(b, X);
    return frameOfAxes(X, flip ? -Y : Y, b, swap);
}
} // namespace frames_detail

// Z = b normalised, X = a made orthogonal to Z, Y = Z x X. a equal to b or a
// near zero: the frame of b alone; b near zero: oneVectorFrame(a); nearly
// parallel inputs (|cos| > 0.95): the frame of b alone.
template <class T>
Matrix3<T> frameFromVectors(const Vector3<T>& a, const Vector3<T>& b, bool swap, bool flip)
{
    if (nearZero(a - b) || nearZero(a))
        return frameFromNormal<T>(b, swap);
    if (nearZero(b))
        return oneVectorFrame<T>(a, swap);
    return frames_detail::zKeptFrame<T>(a, b, swap, flip);
}

// X = a normalised, Z = b made orthogonal to X, Y = Z x X. a equal to b:
// oneVectorFrame(b); b near zero: the identity; a near zero: the frame of b;
// nearly parallel inputs: oneVectorFrame(a) (unswapped when only the
// orthogonalised b vanished).
template <class T>
Matrix3<T> frameFromVectorsX(Vector3<T> a, Vector3<T> b, bool swap, bool flip)
{
    if (nearZero(a - b))
        return oneVectorFrame<T>(b, swap);
    if (nearZero(b))
        return Matrix3<T>();
    if (nearZero(a))
        return frameFromNormal<T>(b, swap);
    a = normalized(a);
    b = normalized(b);
    const T c = dot(a, b);
    if (std::abs(c) > T(frames_detail::kParallelCosine))
        return oneVectorFrame<T>(a, swap);
    const Vector3<T> z = b - c * a;
    if (nearZero(z))
        return oneVectorFrame<T>(a, false);
    const Vector3<T> Z = normalized(z);
    const Vector3<T> Y = cross(Z, a);
    return frameOfAxes(a, flip ? -Y : Y, Z, swap);
}

// As frameFromVectors, except for b near zero: Y = a normalised, Z a unit
// vector orthogonal to a, X = Y x Z.
template <class T>
Matrix3<T> frameFromVectorsZ(const Vector3<T>& a, const Vector3<T>& b, bool swap, bool flip)
{
    if (nearZero(a - b) || nearZero(a))
        return frameFromNormal<T>(b, swap);
    if (!nearZero(b))
        return frames_detail::zKeptFrame<T>(a, b, swap, flip);
    const Vector3<T> Y = normalized(a);
    Vector3<T> t;
    if (std::abs(a.y) > std::abs(a.x) && std::abs(a.x) < std::abs(a.z))
        t = Vector3<T>(0, -a.z, a.y);
    else if (std::abs(a.y) <= std::abs(a.x) && std::abs(a.y) < std::abs(a.z))
        t = Vector3<T>(a.z, 0, -a.x);
    else
        t = Vector3<T>(-a.y, a.x, 0);
    const Vector3<T> Z = normalized(t);
    return frameOfAxes(cross(Y, Z), Y, Z, swap);
}

// I - 2 n n^T for n normalised: the mirror about the plane through the
// origin with normal n; the identity for n near zero (no plane to mirror in).
template <class T>
Matrix3<T> reflectionMatrix(Vector3<T> n)
{
    if (nearZero(n))
        return Matrix3<T>();
    n = normalized(n);
    Matrix3<T> r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[3 * i + j] = (i == j ? T(1) : T(0)) - T(2) * n[i] * n[j];
    return r;
}

// Rx(a) Ry(b) Rz(c), each turning row vectors about its axis.
Matrix3<double> rotationFromAngles(double a, double b, double c);

// The rotation by t times the angle from a to b about a x b; opposite inputs
// turn by t half turns about a x perpendicular(a); equal or zero inputs give
// the identity.
Matrix3<double> rotationTowards(dvec3 a, dvec3 b, double t);

// The 3x3 part can be divided by: its determinant is non-zero and finite.
bool isInvertibleFrame(const mat34& m);

// Every value is a finite number.
bool isFiniteTransform(const mat34& m);
template <class T>
bool isFiniteFrame(const Matrix3<T>& m)
{
    for (T v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The affine inverse of m into out, true when it exists; otherwise out is
// the identity and the result false. Callers refuse their step on false, so
// that no inverse of a singular frame reaches a tool.
bool invertTransform(const mat34& m, mat34& out);

} // namespace tam
