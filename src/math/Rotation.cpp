#include "math/Rotation.h"

#include "math/Frames.h"

#include <cmath>

namespace tam {

namespace {

template <class T>
bool allComponentsTiny(const Vector3<T>& v)
{
    const T small = T(kSmallLengthSquared);
    return std::abs(v.x) < small && std::abs(v.y) < small && std::abs(v.z) < small;
}

// Scales (cosine, sine) onto the unit circle unless both are negligible.
template <class T>
void normalizeSineCosine(T& sine, T& cosine)
{
    const T l2 = cosine * cosine + sine * sine;
    if (l2 > T(kSmallLengthSquared)) {
        const T inv = T(1) / std::sqrt(l2);
        sine *= inv;
        cosine *= inv;
    }
}

// Row-vector Rodrigues matrix. For row vectors p x K = axis x p, and the
// column-vector matrix of the same rotation stored by columns is the same
// array of numbers, so both the double and float forms share this.
template <class T>
Matrix3<T> rodrigues(const Vector3<T>& a, T sine, T cosine)
{
    const T t = T(1) - cosine;
    // K = [[0, z, -y], [-z, 0, x], [y, -x, 0]], K^2 = a a^T - I.
    Matrix3<T> r;
    r.m[0] = T(1) + t * (a.x * a.x - T(1));
    r.m[1] = sine * a.z + t * a.x * a.y;
    r.m[2] = -sine * a.y + t * a.x * a.z;
    r.m[3] = -sine * a.z + t * a.y * a.x;
    r.m[4] = T(1) + t * (a.y * a.y - T(1));
    r.m[5] = sine * a.x + t * a.y * a.z;
    r.m[6] = sine * a.y + t * a.z * a.x;
    r.m[7] = -sine * a.x + t * a.z * a.y;
    r.m[8] = T(1) + t * (a.z * a.z - T(1));
    return r;
}

// Both arguments are normalised in place. Opposite directions get a half
// turn about an axis perpendicular to `from`, with pi in the precision of T.
template <class T>
Matrix3<T> rotationBetweenOf(Vector3<T>& from, Vector3<T>& to)
{
    from = normalized(from);
    to = normalized(to);
    const Vector3<T> a = cross(from, to);
    T c = dot(from, to);
    const T a2 = a.lengthSquared();
    if (a2 >= T(kSmallLengthSquared)) {
        T s = std::sqrt(a2);
        const Vector3<T> axis = a * (T(1) / s);
        normalizeSineCosine(s, c);
        return rodrigues(axis, s, c);
    }
    if (c < 0) {
        const T pi = T(kPi);
        const Vector3<T> axis = normalized(cross(from, perpendicular(from)));
        return rodrigues(axis, std::sin(pi), std::cos(pi));
    }
    return Matrix3<T>();
}

} // namespace

Matrix3<double> rotationAboutAxis(const dvec3& axis, double sine, double cosine)
{
    return rodrigues(axis, sine, cosine);
}

Matrix3<double> rotationBetween(dvec3& from, dvec3& to)
{
    return rotationBetweenOf(from, to);
}

double rotationAngleAbout(mat34 m, dvec3& axis)
{
    axis = normalized(axis);

    // Divide out a uniform scale. A singular 3x3 part has no scale to remove;
    // dividing by zero there would turn the angle into NaN, and the direction
    // the measurement needs is unaffected by a positive factor anyway.
    Matrix3<double> linear = m.linear();
    const double scale = std::pow(std::abs(determinant3x3(linear)), 1.0 / 3.0);
    if (scale > 0 && std::isfinite(scale))
        for (double& v : linear.m)
            v /= scale;

    Matrix3<double> frame;
    dvec3 n = axis;
    frameFromNormal(frame, n);
    const dvec3 u = frame.row(0);

    dvec3 r = u * linear;
    r = normalized(r - dot(r, axis) * axis);

    const dvec3 ur = cross(u, r);
    const double s = dot(axis, ur) < 0 ? -1.0 : 1.0;
    return std::atan2(ur.length() * s, dot(u, r));
}

namespace {

struct RowPair {
    int row = -1;
    int ref = -1;
    double sign = 1;
};

// Best aligned (row of rotation, row of reference) pair over the allowed
// rows; ties keep the earlier pair.
RowPair bestAlignedPair(const Matrix3<double>& rotation, const Matrix3<double>& reference, int skipRow, int skipRef)
{
    RowPair best;
    double bestDot = 0;
    double bestAbs = 0;
    for (int i = 0; i < 3; ++i) {
        if (i == skipRow)
            continue;
        for (int j = 0; j < 3; ++j) {
            if (j == skipRef)
                continue;
            const double d = dot(rotation.row(i), reference.row(j));
            // The first candidate is always taken so that NaN input cannot
            // leave the pair unset.
            if (best.row < 0 || std::abs(d) > bestAbs) {
                bestAbs = std::abs(d);
                bestDot = d;
                best.row = i;
                best.ref = j;
            }
        }
    }
    best.sign = bestDot < 0 ? -1.0 : 1.0;
    return best;
}

void alignRow(Matrix3<double>& rotation, const Matrix3<double>& reference, const RowPair& pair)
{
    dvec3 from = rotation.row(pair.row);
    dvec3 to = reference.row(pair.ref) * pair.sign;
    multiply3x3InPlace(rotation, rotationBetween(from, to));
}

} // namespace

Matrix3<double> snapRotation(const Matrix3<double>& rotation, const Matrix3<double>& reference)
{
    Matrix3<double> r = rotation;
    const RowPair first = bestAlignedPair(r, reference, -1, -1);
    alignRow(r, reference, first);
    const RowPair second = bestAlignedPair(r, reference, first.row, first.ref);
    alignRow(r, reference, second);
    return r;
}

void frameFromNormal(Matrix3<double>& out, dvec3& normal, bool byColumns)
{
    out = frameFromNormal<double>(normal, byColumns);
    if (!nearZero(normal))
        normal = normalized(normal);
}

void rotationMatrix(Matrix3<float>& out, const vec3& unitAxis, float sine, float cosine)
{
    out = rodrigues(unitAxis, sine, cosine);
}

void rotationBetween(Matrix3<float>& out, vec3& from, vec3& to)
{
    out = rotationBetweenOf(from, to);
}

void scaledRotationBetween(Matrix3<float>& out, const vec3& from, const vec3& to)
{
    const float stretch = std::sqrt(to.lengthSquared() / from.lengthSquared());

    Matrix3<float> s;
    if (!allComponentsTiny(from)) {
        const vec3 d = normalized(from);
        const float k = stretch - 1.0f;
        s = Matrix3<float>(vec3(1, 0, 0) + k * d.x * d, vec3(0, 1, 0) + k * d.y * d, vec3(0, 0, 1) + k * d.z * d);
    }

    vec3 f = from, t = to;
    Matrix3<float> r;
    rotationBetween(r, f, t);
    out = multiply3x3(s, r);
}

} // namespace tam
