#pragma once
// The transforms of the view being drawn: one process-wide block, written by
// the viewport's projection update and by the tool previews before they draw,
// read by the shaders' uniforms, element drawing, picking and the screen /
// world conversions. Row-vector convention throughout (p x M); a mat34 acts
// as a 4x4 with 0 in its fourth column and 1 in the corner. GUI thread only.
#include "math/Matrix3.h"
#include "math/Matrix4.h"
#include "math/Transform.h"

namespace tam {

// Projection: view space to clip space, and its inverse.
extern Matrix4 ViewToScreen;
extern Matrix4 ScreenToView;
// World to view space, and its affine inverse.
extern mat34 WorldToView;
extern mat34 ViewToWorld;
// The camera's own transform (zoom and rotation, then pan), unscaled.
extern mat34 CameraTransform;
// The camera rotation and its transpose.
extern Matrix3<double> WorldToScreenRotation;
extern Matrix3<double> ScreenToWorldRotation;
// WorldToView x ViewToScreen, and its inverse.
extern Matrix4 WorldToScreen;
extern Matrix4 ScreenToWorld;
// The projection with depth pulled slightly towards the viewer, so that
// lines and points drawn over surfaces win the depth test.
extern Matrix4 ViewToScreenOffset;
extern Matrix4 WorldToScreenOffset;
// -1 when WorldToScreen keeps orientation (positive determinant), else +1.
extern float MirrorSign;
// min(width, height) of the view being drawn.
extern float MinViewSize;

// Puts every matrix back to the identity and the two numbers to 1.
void resetViewTransforms();

// Screen coordinates in 0..1 (x, y and depth, as the passes reading a depth
// texture take them) to clip space's -1..1: c -> 2c - 1, for row vectors.
Matrix4 unitScreenToClip();

} // namespace tam
