#pragma once
// The view's projection and the conversions between screen, view and world
// space, as plain arithmetic over the current view transforms (no GL). The
// view wraps these with its own size and settings.
#include "Viewport/Camera.h"
#include "math/Matrix4.h"
#include "math/Vector2.h"

#include <array>

namespace tam {

enum class ProjectionKind : int { pkOrthographic = 0, pkPerspective = 1 };
enum class PostProcessMode : int { ppNone = 0, ppAAJitter = 1, ppDOFJitter = 2 };

// The size and depth limits of a view.
struct ViewFrame {
    int Width = 1;
    int Height = 1;
    ProjectionKind Projection = ProjectionKind::pkOrthographic;
    float Near = 10.0f;
    float Far = 10000.0f;
};

// Everything one projection update reads besides the camera.
struct ProjectionSettings {
    ViewFrame Frame;
    float Fov = 10.0f;
    PostProcessMode PostProcess = PostProcessMode::ppAAJitter;
    float DofStrength = 0.5f;
    double FrameCount = 1.0;
    // Depth-buffer value (0..1) that stays sharp under depth of field.
    float FocusDepth = 0.5f;
    // Use the sub-pixel jitter and the aperture sample (accumulating frames).
    bool Jitter = false;
    // Sub-pixel offset of this frame, in pixels.
    vec2 SubPixel;
};

// Perspective and orthographic projections for row vectors; n and f are
// signed view-space z values.
Matrix4 frustumMatrix(double l, double r, double b, double t, double n, double f);
Matrix4 orthoMatrix(double l, double r, double b, double t, double n, double f);

// Van der Corput radical inverse of index in the given base; 0 for index <= 0.
float radicalInverse(int index, int base);

// (p, 1) x m divided by its fourth component.
vec3 projectPoint(const vec3& p, const Matrix4& m);

// Signed view-space z of the plane on which one view unit covers one pixel:
// negative for the usual positive far distance.
float imagePlaneZ(int width, float fov, float farDistance);

// A point of the unit disc of radius 0.6 pixel, drawn from a generator
// seeded anew from the hardware random source, so that successive frames
// jitter independently.
vec2 randomSubPixelJitter();

// The depth-of-field aperture sample of a frame: a point of a regular
// pentagon of circumradius 1, cycling through its five triangles as the frame
// count grows and moving to the next Halton point every fifth frame. The
// orthographic projection mirrors it vertically.
vec2 dofApertureSample(double frameCount, bool perspective);

// The camera transform with its axes scaled to view pixels.
mat34 scaledCamera(const Camera& camera, double scale);

// Fills the rest of the current view transforms from ViewToScreen,
// ViewToScreenOffset and WorldToView: the inverses, the world-to-screen
// products, the camera's own transform and rotations, and MirrorSign.
void deriveViewTransforms(const Camera& camera);

// Recomputes the whole block of current view transforms (ViewTransforms.h)
// for the camera; returns the image-plane z. A projection kind other than
// orthographic or perspective keeps the projection, WorldToView and the offset
// projection as they were and recomputes the rest.
float updateViewTransforms(const ProjectionSettings& settings, const Camera& camera);

// View-space z of the near and far limits.
float nearPlaneZ(const ViewFrame& frame);
float farPlaneZ(const ViewFrame& frame);

// Pixel (x, y from the bottom) and depth-buffer value to a world point.
vec3 screenToWorld(const ViewFrame& frame, const vec2& pixel, float depth);
// The same with p.z a view-space z between the near and far limits.
vec3 screenToWorldLinear(const ViewFrame& frame, const vec3& p);
// World point to (pixel x, pixel y, view-space z).
vec3 worldToScreen(const ViewFrame& frame, const vec3& p);
// Directions between world and view space, normalised unless tiny.
vec3 worldToViewDirection(const vec3& d);
vec3 viewToWorldDirection(const vec3& d);
// View-space z of a depth-buffer value.
float depthToViewZ(float depth);
// Depth-buffer value of the image plane (z = imagePlane in perspective, 0 otherwise).
float imagePlaneDepth(ProjectionKind projection, float imagePlane);
// World-space size of one pixel at a depth-buffer value.
vec3 pixelVectorAt(const ViewFrame& frame, float depth);

} // namespace tam
