#pragma once
// The incremental transforms of the transform drags, one frame at a time.
// Each is expressed in the axes of the frame P the drag measures in (the
// tool's matrix or Offset, followed by its parent's world transform), about
// P's origin. A frame that cannot be inverted gives no step (false).
#include "math/Transform.h"
#include "math/Vector3.h"

namespace tam {

// The world translation by delta, in P's coordinates.
bool moveStep(const mat34& P, const dvec3& delta, mat34& out);

// The two drag points (the previous one s and the cursor c) seen from P's
// origin, flattened onto the screen plane (view the direction towards the
// viewer) and put in P's axes.
bool dragArms(const mat34& P, const dvec3& s, const dvec3& c, const dvec3& view, dvec3& a, dvec3& b);

// The rotation turning arm a into arm b; slow turns a tenth of the angle.
Matrix3<double> rotateStep(dvec3 a, dvec3 b, bool slow);

// The world rotation between the previous and the current cursor point (c -
// delta and c) about P's origin, as a rotation in P's axes.
Matrix3<double> poseStep(const mat34& P, const dvec3& c, const dvec3& delta);

// The ratio of the arms' lengths; 1 when one is more than twice the other,
// so that dragging across the pivot never makes the object jump.
double scaleRatio(const dvec3& a, const dvec3& b);

} // namespace tam
