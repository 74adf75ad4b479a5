#pragma once
// The camera of a view: a plain record, also held by the tool previews.
#include "math/Matrix3.h"
#include "math/Transform.h"
#include "math/Vector3.h"

namespace tam {

class Camera {
public:
    // The smallest zoom: the float 1e-5 widened, so float and double code
    // agree on where the zoom stops.
    static constexpr double MinZoom = static_cast<double>(1e-5f);

    // Translation added after rotation and zoom, in view pixels.
    vec3 Pan{0, 0, 0};
    // Cleared with the position; the view's transform does not use it.
    vec3 AuxPan{0, 0, 0};
    // Rotation of world directions into the view: d x Rotation.
    Matrix3<double> Rotation;
    // Cleared with the rotation; the view's transform does not use it.
    Matrix3<double> AuxRotation;
    // Scale of the world; never below MinZoom.
    double Zoom = 1.0;
    // Cleared with the position.
    double AuxZoom = 0.0;
    bool Fresh = true;

    // With position: pan and zoom back to the start; with rotation: both
    // rotations back to the identity.
    void reset(bool position, bool rotation);
    // Axes Zoom x Rotation, origin Pan.
    mat34 transform() const;
    // The inverse of transform: Zoom the cube root of the axes' |determinant|,
    // Rotation rebuilt orthonormal from the X and Z axes, Pan the origin. A
    // mirrored m (negative determinant) gives a mirrored Rotation: the Y
    // axis is flipped after the rebuild, so a mirrored tool slot keeps its
    // mirror through undo, redo and saved files. AuxRotation is kept.
    void setTransform(const mat34& m);

    // Rotation = Rotation x Rx(a) x Ry(b) x Rz(c), in double.
    void rotate(float a, float b, float c);
    void pan(float dx, float dy, float dz);
    // Scales the world and the pan by 1 + amount; returns the new pan x.
    float zoom(float amount);
    // The same about a point given in pan units (x, y); returns the new pan z.
    float zoomAt(const float* point, float amount);
};

// The rotations of rotate (row-vector convention).
Matrix3<double> rotationX(double a);
Matrix3<double> rotationY(double b);
Matrix3<double> rotationZ(double c);

} // namespace tam
