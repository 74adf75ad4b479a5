/*
 * Builds double-precision rotations from three angles or a pair of directions, and guards the
 * inversion of affine transforms. invertTransform tests its input before dividing and the
 * quotients afterwards, so out receives either a finite inverse or the identity.
 */
#include "math/Frames.h"

#include "math/Rotation.h"

namespace tam {

Matrix3<double> rotationFromAngles(double a, double b, double c)
{
    const double ca = std::cos(a), sa = std::sin(a);
    const double cb = std::cos(b), sb = std::sin(b);
    const double cc = std::cos(c), sc = std::sin(c);
    const Matrix3<double> rx(dvec3(1, 0, 0), dvec3(0, ca, sa), dvec3(0, -sa, ca));
    const Matrix3<double> ry(dvec3(cb, 0, -sb), dvec3(0, 1, 0), dvec3(sb, 0, cb));
    const Matrix3<double> rz(dvec3(cc, sc, 0), dvec3(-sc, cc, 0), dvec3(0, 0, 1));
    // Row vectors meet the leftmost factor first, so the turn about X comes before those about Y
    // and Z.
    return rx * ry * rz;
}

Matrix3<double> rotationTowards(dvec3 a, dvec3 b, double t)
{
    a = normalized(a);
    b = normalized(b);
    const dvec3 axis = cross(a, b);
    const double c = dot(a, b);
    // The squared length is the squared sine of the angle. Within about 1e-5 radians of parallel
    // or opposite the axis is too short to trust, and the sign of c tells the two apart.
    if (axis.lengthSquared() >= double(kSmallLengthSquared)) {
        const double angle = t * std::atan2(axis.length(), c);
        return rotationAboutAxis(normalized(axis), std::sin(angle), std::cos(angle));
    }
    if (c < 0) {
        const double angle = t * kPi;
        return rotationAboutAxis(normalized(cross(a, perpendicular(a))), std::sin(angle), std::cos(angle));
    }
    return Matrix3<double>();
}

bool isInvertibleFrame(const mat34& m)
{
    return invertibleDeterminant(determinant3x3(m.linear()));
}

bool isFiniteTransform(const mat34& m)
{
    for (double v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

bool invertTransform(const mat34& m, mat34& out)
{
    if (isFiniteTransform(m) && isInvertibleFrame(m)) {
        const mat34 inverse = inverseTransform(m);
        // A determinant of a few denormals passes the test above and still
        // overflows the adjugate's quotients.
        if (isFiniteTransform(inverse)) {
            // m is not read after this point, so out may be the same object.
            out = inverse;
            return true;
        }
    }
    out = mat34();
    return false;
}

} // namespace tam
