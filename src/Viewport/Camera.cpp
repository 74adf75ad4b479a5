/*
 * Keeps a view's rotation, zoom and pan and converts them to and from a single transform. Vectors
 * are rows multiplied from the left, so a point is rotated and zoomed first and Pan is added last,
 * which is why zooming has to scale Pan too.
 */
#include "Viewport/Camera.h"

#include "math/Frames.h"

#include <cmath>

namespace tam {

void Camera::reset(bool position, bool rotation)
{
    if (position) {
        Pan = vec3(0, 0, 0);
        AuxPan = vec3(0, 0, 0);
        Zoom = 1.0;
        AuxZoom = 0.0;
    }
    if (rotation) {
        Rotation = Matrix3<double>();
        AuxRotation = Matrix3<double>();
    }
}

mat34 Camera::transform() const
{
    return mat34(diagonalMatrix3(dvec3(Zoom, Zoom, Zoom)) * Rotation, dvec3(Pan));
}

void Camera::setTransform(const mat34& m)
{
    const double det = determinant3x3(m);
    // A uniform scale of 2 has the determinant 8, whose cube root gives back 2; the sign is dealt
    // with below.
    Zoom = std::cbrt(std::abs(det));
    Matrix3<double> r = frameFromVectors(m.xAxis(), m.zAxis(), false, false);
    if (det < 0)
        r.setRow(1, -r.row(1));
    Rotation = r;
    const dvec3 o = m.origin();
    Pan = vec3(float(o.x), float(o.y), float(o.z));
}

Matrix3<double> rotationX(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return Matrix3<double>(dvec3(1, 0, 0), dvec3(0, c, s), dvec3(0, -s, c));
}

Matrix3<double> rotationY(double b)
{
    const double c = std::cos(b), s = std::sin(b);
    return Matrix3<double>(dvec3(c, 0, -s), dvec3(0, 1, 0), dvec3(s, 0, c));
}

Matrix3<double> rotationZ(double c)
{
    const double co = std::cos(c), s = std::sin(c);
    return Matrix3<double>(dvec3(co, s, 0), dvec3(-s, co, 0), dvec3(0, 0, 1));
}

void Camera::rotate(float a, float b, float c)
{
    // Multiplying on the right turns about the view's axes, not the world's, X first.
    Rotation = Rotation * rotationX(a) * rotationY(b) * rotationZ(c);
}

void Camera::pan(float dx, float dy, float dz)
{
    Pan += vec3(dx, dy, dz);
}

float Camera::zoom(float amount)
{
    const float f = 1.0f + amount;
    Zoom *= f;
    if (Zoom < MinZoom)
        Zoom = MinZoom;
    Pan *= f;
    return Pan.x;
}

float Camera::zoomAt(const float* point, float amount)
{
    // Measures the pan from the point while scaling, which keeps that point still: pan 30, point
    // 10 and amount 0.5 give 20 * 1.5 + 10 = 40.
    Pan.x -= point[0];
    Pan.y -= point[1];
    zoom(amount);
    Pan.x += point[0];
    Pan.y += point[1];
    return Pan.z;
}

} // namespace tam
