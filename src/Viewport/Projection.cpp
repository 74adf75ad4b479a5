/*
 * Builds the view's projection and camera matrices and converts points between world, view and
 * screen with them. Points are row vectors, so a product applies its left factor first.
 * updateViewTransforms writes the shared ViewToScreen, WorldToView and ViewToScreenOffset, from
 * which deriveViewTransforms computes the inverses and products. The conversions read that shared
 * state, so they hold for the latest update and need the frame it was given.
 */
#include "Viewport/Projection.h"

#include "OpenGL/ViewTransforms.h"
#include "math/Random.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tam {

namespace {

Matrix4 zeroMatrix()
{
    Matrix4 r;
    for (double& v : r.m)
        v = 0;
    return r;
}

} // namespace

// n and f are signed view z values, not distances: z = n lands on -1 and z = f on 1, with w = -z.
// On the plane z = n the screen centre falls at x = -(l + r) / 2, a sign the lens shift in
// updateViewTransforms relies on.
Matrix4 frustumMatrix(double l, double r, double b, double t, double n, double f)
{
    Matrix4 m = zeroMatrix();
    m[0][0] = -2 * n / (r - l);
    m[1][1] = -2 * n / (t - b);
    m[2][0] = (l + r) / (l - r);
    m[2][1] = (b + t) / (b - t);
    m[2][2] = (n + f) / (n - f);
    m[2][3] = -1;
    m[3][2] = 2 * n * f / (f - n);
    return m;
}

Matrix4 orthoMatrix(double l, double r, double b, double t, double n, double f)
{
    Matrix4 m = zeroMatrix();
    m[0][0] = 2 / (r - l);
    m[1][1] = 2 / (t - b);
    m[2][2] = 2 / (f - n);
    m[3][0] = (l + r) / (l - r);
    m[3][1] = (b + t) / (b - t);
    m[3][2] = (n + f) / (n - f);
    m[3][3] = 1;
    return m;
}

// Mirrors the digits of index behind the point: 6 is 110 in base 2, giving 0.25 + 0.125 = 0.375.
// Base 1 would loop forever and base 0 divide by zero, hence the early return.
float radicalInverse(int index, int base)
{
    if (index <= 0 || base < 2)
        return 0.0f;
    const float inverseBase = 1.0f / static_cast<float>(base);
    float weight = inverseBase;
    float sum = 0.0f;
    while (index > 0) {
        sum += static_cast<float>(index % base) * weight;
        index /= base;
        weight *= inverseBase;
    }
    return sum;
}

// A w of zero, in perspective a point level with the eye, gives infinite or NaN coordinates, which
// Hints::point filters out.
vec3 projectPoint(const vec3& p, const Matrix4& m)
{
    const double x = p.x, y = p.y, z = p.z;
    double out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
    return vec3(static_cast<float>(out[0] / out[3]), static_cast<float>(out[1] / out[3]),
                static_cast<float>(out[2] / out[3]));
}

// The z at which one view unit covers one pixel: width 1000 and 90 degrees give 500, negated when
// Far is positive.
float imagePlaneZ(int width, float fov, float farDistance)
{
    const float m = static_cast<float>(width) * 0.5f;
    const double s = farDistance > 0 ? -1.0 : 1.0;
    return static_cast<float>(s * m / std::tan(static_cast<double>(fov) * kPi / 180.0 * 0.5));
}

vec2 randomSubPixelJitter()
{
    std::random_device source;
    std::mt19937 generator(source());
    const float theta = 2.0f * static_cast<float>(kPi) * uniformFloat(generator);
    // The root spreads samples evenly by area: a draw of 0.25 gives radius 0.3, which encloses a
    // quarter of the disc.
    const float r = 0.6f * std::sqrt(uniformFloat(generator));
    return vec2(r * std::cos(theta), r * std::sin(theta));
}

mat34 scaledCamera(const Camera& camera, double scale)
{
    mat34 t = camera.transform();
    // The origin is left unscaled, so the camera's translation counts in view units.
    for (int i = 0; i < 9; ++i)
        t.m[i] *= scale;
    return t;
}

// Has to run after the three matrices are set, and after the perspective branch has read the
// previous ScreenToView. The transpose serves as inverse as long as camera.Rotation is a pure
// rotation.
void deriveViewTransforms(const Camera& camera)
{
    ScreenToView = ViewToScreen.inverse();
    ViewToWorld = inverseTransform(WorldToView);
    CameraTransform = camera.transform();
    WorldToScreenRotation = camera.Rotation;
    ScreenToWorldRotation = transposed(camera.Rotation);
    WorldToScreen = transformTimesMatrix4(WorldToView, ViewToScreen);
    ScreenToWorld = WorldToScreen.inverse();
    WorldToScreenOffset = transformTimesMatrix4(WorldToView, ViewToScreenOffset);
    MirrorSign = WorldToScreen.determinant() > 0 ? -1.0f : 1.0f;
}

vec2 dofApertureSample(double frameCount, bool perspective)
{
    const int k = static_cast<int>(frameCount) % 5;
    const int q = static_cast<int>(frameCount / 5 + 127);
    const float hx = radicalInverse(q, 2), hy = radicalInverse(q, 3);
    const float alpha = std::min(hx, hy), beta = 1.0f - std::max(hx, hy);
    vec2 corner[2];
    for (int i = 0; i < 2; ++i) {
        const float phi =
            static_cast<float>(k + i) * 2.0f * static_cast<float>(kPi) / 5.0f + static_cast<float>(kPi) / 2.0f;
        corner[i] = vec2(std::cos(phi), perspective ? std::sin(phi) : -std::sin(phi));
    }
    return corner[0] * alpha + corner[1] * beta;
}

float updateViewTransforms(const ProjectionSettings& settings, const Camera& camera)
{
    const ViewFrame& frame = settings.Frame;
    const float m = static_cast<float>(frame.Width) * 0.5f;
    const float h = static_cast<float>(frame.Height) * 0.5f;
    const float imagePlane = imagePlaneZ(frame.Width, settings.Fov, frame.Far);
    MinViewSize = static_cast<float>(std::min(frame.Width, frame.Height));

    const bool jitter = settings.Jitter;
    const float jx = jitter ? settings.SubPixel.x : 0.0f;
    const float jy = jitter ? settings.SubPixel.y : 0.0f;
    // The frustum takes the sub-pixel shift whenever Jitter is set, the orthographic branch only
    // in these two modes.
    const bool dof = jitter && settings.PostProcess == PostProcessMode::ppDOFJitter;
    const bool aa = jitter && settings.PostProcess == PostProcessMode::ppAAJitter;

    if (frame.Projection == ProjectionKind::pkOrthographic) {
        const double F = frame.Far;
        if (aa || dof) {
            ViewToScreen = orthoMatrix(jx - m, jx + m, jy - h, jy + h, F, -F);
            if (dof) {
                const vec2 P = dofApertureSample(settings.FrameCount, false);
                const float psi = std::atan2(P.y, P.x);
                const float tilt = std::atan2(std::sqrt(P.x * P.x + P.y * P.y) * settings.DofStrength, 30.0f);
                const double e = std::tan(static_cast<double>(tilt));
                // View z of the focus depth: 0 gives F, 1 gives -F. The shear moves a point by e *
                // (z - fz), so the focus plane stays put.
                const double fz = (2.0 * settings.FocusDepth - 1.0) * -F;
                Matrix4 shear;
                shear[2][0] = e * std::cos(psi);
                shear[2][1] = e * std::sin(psi);
                shear[3][0] = -e * std::cos(psi) * fz;
                shear[3][1] = -e * std::sin(psi) * fz;
                ViewToScreen = multiply(shear, ViewToScreen);
            }
        } else {
            ViewToScreen = zeroMatrix();
            ViewToScreen[0][0] = 1.0 / m;
            ViewToScreen[1][1] = 1.0 / h;
            ViewToScreen[2][2] = -1.0 / F;
            ViewToScreen[3][3] = 1.0;
        }
        WorldToView = scaledCamera(camera, MinViewSize);
        ViewToScreenOffset = ViewToScreen;
        // Pulls depth 1.5 view units towards the viewer, whatever the distance.
        ViewToScreenOffset[3][2] -= 1.5 / F;
    } else if (frame.Projection == ProjectionKind::pkPerspective) {
        const float n = -frame.Near, f = -frame.Far;
        const float kn = n / imagePlane;
        float ax = 0.0f, ay = 0.0f;
        if (dof) {
            const vec2 P = dofApertureSample(settings.FrameCount, true);
            // The truncated integer ratio: a view taller than wide keeps the
            // aperture on the horizontal.
            const int aspect = frame.Width / std::max(frame.Height, 1);
            ax = P.x * settings.DofStrength * 100.0f;
            ay = P.y * settings.DofStrength * 100.0f * static_cast<float>(aspect);
        }
        ViewToScreen =
            frustumMatrix((ax + jx - m) * kn, (ax + jx + m) * kn, (ay + jy - h) * kn, (ay + jy + h) * kn, n, f);
        double tx = 0, ty = 0;
        if (dof) {
            // The focus depth as the previous update saw it keeps its screen
            // position while the lens moves over the aperture.
            const float zf = projectPoint(vec3(0, 0, 2.0f * settings.FocusDepth - 1.0f), ScreenToView).z;
            const float sigma = zf / imagePlane;
            tx = -sigma * ax;
            ty = -sigma * ay;
        }
        WorldToView = scaledCamera(camera, MinViewSize);
        // Puts the camera's origin on the image plane, where a view unit is one pixel, as in the
        // orthographic view.
        WorldToView.setOrigin(WorldToView.origin() + dvec3(tx, ty, imagePlane));
        ViewToScreenOffset = ViewToScreen;
        // The later division by w weakens this pull with distance: Fov 50 subtracts 0.01, which is
        // 0.00001 at z = -1000.
        ViewToScreenOffset[3][2] -= settings.Fov / 5000.0;
    }

    deriveViewTransforms(camera);
    return imagePlane;
}

float nearPlaneZ(const ViewFrame& frame)
{
    if (frame.Projection == ProjectionKind::pkOrthographic)
        return frame.Far;
    if (frame.Projection == ProjectionKind::pkPerspective)
        return -frame.Near;
    return 0.0f;
}

float farPlaneZ(const ViewFrame& frame)
{
    return -frame.Far;
}

vec3 screenToWorld(const ViewFrame& frame, const vec2& pixel, float depth)
{
    return projectPoint(vec3(2.0f * pixel.x / static_cast<float>(frame.Width) - 1.0f,
                             2.0f * pixel.y / static_cast<float>(frame.Height) - 1.0f, 2.0f * depth - 1.0f),
                        ScreenToWorld);
}

vec3 screenToWorldLinear(const ViewFrame& frame, const vec3& p)
{
    const float zNear = nearPlaneZ(frame), zFar = farPlaneZ(frame);
    const float t = (p.z - zNear) / (zFar - zNear);
    return screenToWorld(frame, vec2(p.x, p.y), t);
}

// The z is depth spread evenly between the planes, which screenToWorldLinear undoes. In
// perspective it differs from the view z: with Near 1 and Far 101, depth 0.5 gives -51 here but
// about -1.98 from depthToViewZ.
vec3 worldToScreen(const ViewFrame& frame, const vec3& p)
{
    const vec3 q = projectPoint(p, WorldToScreen);
    const float zNear = nearPlaneZ(frame), zFar = farPlaneZ(frame);
    return vec3((q.x + 1.0f) / 2.0f * static_cast<float>(frame.Width),
                (q.y + 1.0f) / 2.0f * static_cast<float>(frame.Height), zNear + (zFar - zNear) * (q.z + 1.0f) / 2.0f);
}

vec3 worldToViewDirection(const vec3& d)
{
    return normalized(vec3(dvec3(d) * WorldToScreenRotation));
}

vec3 viewToWorldDirection(const vec3& d)
{
    return normalized(vec3(dvec3(d) * ScreenToWorldRotation));
}

float depthToViewZ(float depth)
{
    return projectPoint(vec3(0, 0, 2.0f * depth - 1.0f), ScreenToView).z;
}

float imagePlaneDepth(ProjectionKind projection, float imagePlane)
{
    // The orthographic range is symmetric about z = 0, so its result is 0.5.
    const float z = projection == ProjectionKind::pkPerspective ? imagePlane : 0.0f;
    return (projectPoint(vec3(0, 0, z), ViewToScreen).z + 1.0f) / 2.0f;
}

// The world step of one pixel to the right. Its length times a pixel count gives a world size, as
// the gizmo does with 150; in perspective it grows with distance.
vec3 pixelVectorAt(const ViewFrame& frame, float depth)
{
    return screenToWorld(frame, vec2(1, 0), depth) - screenToWorld(frame, vec2(0, 0), depth);
}

} // namespace tam
