#pragma once
#include "math/Matrix3.h"
#include "math/Transform.h"

namespace tam {

// All matrices follow the row-vector convention: row i is the image of unit
// axis i and v is turned as v x M.

// I + sine K + (1 - cosine) K^2 with p x K = axis x p: turns points
// counter-clockwise about the unit axis when it points at the viewer.
Matrix3<double> rotationAboutAxis(const dvec3& axis, double sine, double cosine);

// The rotation turning the direction of from into that of to. Both arguments
// are normalised in place. Opposite directions give a half turn about
// from x perpendicular(from); equal directions or a zero vector the identity.
Matrix3<double> rotationBetween(dvec3& from, dvec3& to);

// Signed angle (radians) by which the 3x3 part of m turns vectors about the
// axis, with a uniform scale of m divided out. The axis is normalised in
// place.
double rotationAngleAbout(mat34 m, dvec3& axis);

// rotation turned in two steps so that its rows line up with rows of the
// reference (up to sign): first the best aligned pair, then the best pair
// among the remaining rows.
Matrix3<double> snapRotation(const Matrix3<double>& rotation, const Matrix3<double>& reference);

// An orthonormal frame whose third axis is the normal (rows u, v, normal, or
// columns with byColumns). normal is normalised in place; a normal with all
// components below 1e-10 gives the identity and is left alone.
void frameFromNormal(Matrix3<double>& out, dvec3& normal, bool byColumns = false);

// Float forms used by the overlay drawing.

// Like the double rotationBetween; both arguments are normalised in place.
void rotationBetween(Matrix3<float>& out, vec3& from, vec3& to);
// Right-handed rotation about the unit axis.
void rotationMatrix(Matrix3<float>& out, const vec3& unitAxis, float sine, float cosine);
// The linear map carrying from onto to: the rotation between their
// directions after a stretch along from. The arguments are not changed.
void scaledRotationBetween(Matrix3<float>& out, const vec3& from, const vec3& to);

} // namespace tam
