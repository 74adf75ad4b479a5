// The view camera, the projection with its jitter patterns, the current view
// transforms and the conversions between screen and world.
#include "Viewport/Camera.h"
#include "Viewport/Projection.h"
#include "OpenGL/ViewTransforms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tam;

void expectNear(const vec3& a, const vec3& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

ProjectionSettings settingsFor(int width, int height, ProjectionKind projection, float fov)
{
    ProjectionSettings s;
    s.Frame.Width = width;
    s.Frame.Height = height;
    s.Frame.Projection = projection;
    s.Fov = fov;
    return s;
}

class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override { resetViewTransforms(); }
    void TearDown() override { resetViewTransforms(); }
};

TEST(CameraTest, ResetTransformAndMoves)
{
    Camera c;
    EXPECT_EQ(c.Zoom, 1.0);
    EXPECT_TRUE(c.Fresh);
    EXPECT_EQ(c.transform(), mat34());

    c.pan(3, -2, 5);
    c.zoom(1.0f); // doubles the world and the pan
    EXPECT_EQ(c.Zoom, 2.0);
    EXPECT_EQ(c.Pan, vec3(6, -4, 10));
    c.rotate(0, 0, static_cast<float>(kPi / 2));
    const mat34 t = c.transform();
    // Rz(90 deg) maps the X axis onto Y; the zoom scales the axes, not the pan.
    EXPECT_NEAR(t.xAxis().x, 0.0, 1e-6);
    EXPECT_NEAR(t.xAxis().y, 2.0, 1e-6);
    EXPECT_NEAR(t.yAxis().x, -2.0, 1e-6);
    EXPECT_EQ(t.origin(), dvec3(6, -4, 10));

    c.AuxPan = vec3(1, 1, 1);
    c.AuxZoom = 3;
    c.AuxRotation = rotationX(1.0);
    c.reset(true, false);
    EXPECT_EQ(c.Pan, vec3());
    EXPECT_EQ(c.AuxPan, vec3());
    EXPECT_EQ(c.Zoom, 1.0);
    EXPECT_EQ(c.AuxZoom, 0.0);
    EXPECT_NE(c.Rotation, Matrix3<double>()) << "the rotation stays";
    c.reset(false, true);
    EXPECT_EQ(c.Rotation, Matrix3<double>());
    EXPECT_EQ(c.AuxRotation, Matrix3<double>());
}

TEST(CameraTest, RotationsComposeInOrderXYZ)
{
    const double a = 0.3, b = -0.7, cc = 1.1;
    Camera c;
    c.rotate(static_cast<float>(a), static_cast<float>(b), static_cast<float>(cc));
    const Matrix3<double> expected =
        rotationX(static_cast<float>(a)) * rotationY(static_cast<float>(b)) * rotationZ(static_cast<float>(cc));
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(c.Rotation.m[i], expected.m[i], 1e-15);
    // The row convention of the three rotations: Ry turns Z onto X.
    const dvec3 z = dvec3(0, 0, 1) * rotationY(kPi / 2);
    EXPECT_NEAR(z.x, 1.0, 1e-15);
    EXPECT_NEAR(z.z, 0.0, 1e-15);
}

TEST(CameraTest, ZoomStopsAtItsFloorAndZoomAtKeepsThePoint)
{
    Camera c;
    c.Pan = vec3(4, 8, 2);
    EXPECT_EQ(c.zoom(-1.0f), 0.0f);
    EXPECT_EQ(c.Zoom, static_cast<double>(1e-5f));
    EXPECT_EQ(c.Pan, vec3(0, 0, 0));

    Camera d;
    d.Pan = vec3(10, 20, 7);
    const float point[2] = {30, -10};
    EXPECT_EQ(d.zoomAt(point, 1.0f), 14.0f) << "returns the new z of the pan";
    // Pan about the point: (p - q) x 2 + q.
    EXPECT_EQ(d.Pan, vec3(-10, 50, 14));
    EXPECT_EQ(d.Zoom, 2.0);
}

TEST(ProjectionMathTest, FrustumOrthoAndRadicalInverse)
{
    const Matrix4 f = frustumMatrix(-2, 4, -1, 3, -10, -100);
    EXPECT_DOUBLE_EQ(f[0][0], 20.0 / 6);
    EXPECT_DOUBLE_EQ(f[1][1], 20.0 / 4);
    EXPECT_DOUBLE_EQ(f[2][0], 2.0 / -6);
    EXPECT_DOUBLE_EQ(f[2][1], 2.0 / -4);
    EXPECT_DOUBLE_EQ(f[2][2], -110.0 / 90);
    EXPECT_EQ(f[2][3], -1);
    EXPECT_DOUBLE_EQ(f[3][2], 2000.0 / -90);
    EXPECT_EQ(f[3][3], 0);
    // Near and far planes land on -1 and +1.
    EXPECT_NEAR(projectPoint(vec3(0, 0, -10), f).z, -1.0f, 1e-6f);
    EXPECT_NEAR(projectPoint(vec3(0, 0, -100), f).z, 1.0f, 1e-6f);

    const Matrix4 o = orthoMatrix(-2, 4, -1, 3, 5, -5);
    EXPECT_DOUBLE_EQ(o[0][0], 2.0 / 6);
    EXPECT_DOUBLE_EQ(o[1][1], 0.5);
    EXPECT_DOUBLE_EQ(o[2][2], -0.2);
    EXPECT_DOUBLE_EQ(o[3][0], -1.0 / 3);
    EXPECT_DOUBLE_EQ(o[3][1], -0.5);
    EXPECT_DOUBLE_EQ(o[3][2], 0.0);
    EXPECT_EQ(o[3][3], 1);

    const struct {
        int index, base;
        float expected;
    } cases[] = {{0, 2, 0},
                 {-3, 2, 0},
                 {1, 2, 0.5f},
                 {2, 2, 0.25f},
                 {3, 2, 0.75f},
                 {6, 2, 0.375f},
                 {1, 3, 1.0f / 3},
                 {5, 3, 2.0f / 3 + 1.0f / 9},
                 {127, 2, 127.0f / 128}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(radicalInverse(c.index, c.base), c.expected) << c.index << " base " << c.base;
}

TEST(ProjectionMathTest, ApertureSamplesCycleThroughThePentagon)
{
    // Frame 1: triangle k = 1 between the corners at 90 + 72 and 90 + 144
    // degrees, Halton index 127.
    const float hx = radicalInverse(127, 2), hy = radicalInverse(127, 3);
    const float alpha = std::min(hx, hy), beta = 1 - std::max(hx, hy);
    const double phi1 = 2 * kPi / 5 + kPi / 2, phi2 = 4 * kPi / 5 + kPi / 2;
    const vec2 p = dofApertureSample(1.0, true);
    EXPECT_NEAR(p.x, alpha * std::cos(phi1) + beta * std::cos(phi2), 1e-6);
    EXPECT_NEAR(p.y, alpha * std::sin(phi1) + beta * std::sin(phi2), 1e-6);
    const vec2 mirrored = dofApertureSample(1.0, false);
    EXPECT_FLOAT_EQ(mirrored.x, p.x);
    EXPECT_FLOAT_EQ(mirrored.y, -p.y);

    // Every sample lies in the pentagon, inside the wedge of its triangle.
    for (int frame = 0; frame < 40; ++frame) {
        const vec2 s = dofApertureSample(frame, true);
        EXPECT_LE(std::sqrt(s.x * s.x + s.y * s.y), 1.0f + 1e-6f);
        const double angle = std::atan2(s.y, s.x) - kPi / 2;
        const double turn = std::fmod(angle + 4 * kPi, 2 * kPi);
        EXPECT_EQ(static_cast<int>(turn / (2 * kPi / 5)), frame % 5) << "frame " << frame;
    }
    EXPECT_EQ(dofApertureSample(7.0, true), dofApertureSample(7.0, true)) << "deterministic";
}

TEST(ProjectionMathTest, SubPixelJitterStaysInsideItsDisc)
{
    bool moved = false;
    for (int i = 0; i < 50; ++i) {
        const vec2 j = randomSubPixelJitter();
        EXPECT_LE(j.x * j.x + j.y * j.y, 0.36f + 1e-6f);
        moved = moved || j != vec2();
    }
    EXPECT_TRUE(moved);
}

TEST_F(ProjectionTest, PerspectiveOf800By600AtFov90)
{
    const ProjectionSettings s = settingsFor(800, 600, ProjectionKind::pkPerspective, 90);
    const float imagePlane = updateViewTransforms(s, Camera());
    EXPECT_FLOAT_EQ(imagePlane, -400.0f);
    EXPECT_NEAR(ViewToScreen[0][0], 1.0, 1e-6);
    EXPECT_NEAR(ViewToScreen[1][1], 400.0 / 300.0, 1e-6);
    EXPECT_EQ(MinViewSize, 600.0f);
    // The camera is scaled to view pixels and moved onto the image plane.
    EXPECT_EQ(WorldToView.xAxis(), dvec3(600, 0, 0));
    EXPECT_EQ(WorldToView.origin(), dvec3(0, 0, -400));
    EXPECT_NEAR(ViewToScreenOffset[3][2], ViewToScreen[3][2] - 90.0 / 5000, 1e-12);
    EXPECT_EQ(farPlaneZ(s.Frame), -10000.0f);
    EXPECT_EQ(nearPlaneZ(s.Frame), -10.0f);

    // On the image plane one view unit is one pixel: one pixel is 1/600 of a world unit.
    const float depth = imagePlaneDepth(ProjectionKind::pkPerspective, imagePlane);
    expectNear(pixelVectorAt(s.Frame, depth), vec3(1.0f / 600, 0, 0), 1e-6f);
    // The image centre lies on the axis, at the image-plane distance.
    const vec3 centre = screenToWorld(s.Frame, vec2(400, 300), depth);
    expectNear(centre, vec3(0, 0, 0), 1e-5f);
    // The returned depth interpolates the depth limits by the depth value.
    const vec3 q = worldToScreen(s.Frame, vec3(0.25f, -0.1f, 0));
    EXPECT_NEAR(q.x, 400 + 150, 1e-2);
    EXPECT_NEAR(q.y, 300 - 60, 1e-2);
    EXPECT_NEAR(q.z, -10 - 9990 * depth, 1e-1);
    EXPECT_NEAR(depthToViewZ(depth), -400.0f, 1e-2f);
    EXPECT_EQ(MirrorSign, 1.0f);
}

TEST_F(ProjectionTest, OrthographicMapsDepthLinearly)
{
    ProjectionSettings s = settingsFor(800, 600, ProjectionKind::pkOrthographic, 10);
    const float imagePlane = updateViewTransforms(s, Camera());
    EXPECT_LT(imagePlane, 0.0f);
    EXPECT_EQ(ViewToScreen[0][0], 1.0 / 400);
    EXPECT_EQ(ViewToScreen[1][1], 1.0 / 300);
    // NDC z = -z / far.
    EXPECT_FLOAT_EQ(projectPoint(vec3(0, 0, 10000), ViewToScreen).z, -1.0f);
    EXPECT_FLOAT_EQ(projectPoint(vec3(0, 0, 0), ViewToScreen).z, 0.0f);
    EXPECT_FLOAT_EQ(projectPoint(vec3(0, 0, -10000), ViewToScreen).z, 1.0f);
    EXPECT_NEAR(ViewToScreenOffset[3][2], -1.5 / 10000, 1e-15);
    EXPECT_FLOAT_EQ(imagePlaneDepth(ProjectionKind::pkOrthographic, imagePlane), 0.5f);
    EXPECT_EQ(nearPlaneZ(s.Frame), 10000.0f);

    expectNear(pixelVectorAt(s.Frame, 0.5f), vec3(1.0f / 600, 0, 0), 1e-7f);
    // Round trip through the screen, and the linear depth form.
    const vec3 p(0.3f, -0.2f, 0.1f);
    const vec3 q = worldToScreen(s.Frame, p);
    EXPECT_NEAR(q.x, 400 + 0.3 * 600, 1e-3);
    EXPECT_NEAR(q.y, 300 - 0.2 * 600, 1e-3);
    EXPECT_NEAR(q.z, 60.0, 1e-2) << "view z of a world z of 0.1";
    expectNear(screenToWorldLinear(s.Frame, q), p, 1e-5f);

    // A turned camera: directions go through its rotation and back.
    Camera turned;
    turned.rotate(0, 0, static_cast<float>(kPi / 2));
    updateViewTransforms(s, turned);
    expectNear(worldToViewDirection(vec3(2, 0, 0)), vec3(0, 1, 0), 1e-6f);
    expectNear(viewToWorldDirection(vec3(0, 1, 0)), vec3(1, 0, 0), 1e-6f);
    expectNear(worldToViewDirection(vec3(1e-6f, 0, 0)), vec3(0, 1e-6f, 0), 1e-12f);
}

TEST_F(ProjectionTest, JitterShiftsTheImageBySubPixels)
{
    ProjectionSettings s = settingsFor(800, 600, ProjectionKind::pkOrthographic, 10);
    s.Jitter = true;
    s.SubPixel = vec2(0.5f, -0.25f);
    updateViewTransforms(s, Camera());
    // The view origin moves by the jitter, in pixels.
    const vec3 origin = projectPoint(vec3(0, 0, 0), ViewToScreen);
    EXPECT_NEAR(origin.x * 400, -0.5, 1e-6);
    EXPECT_NEAR(origin.y * 300, 0.25, 1e-6);

    s.Frame.Projection = ProjectionKind::pkPerspective;
    s.Fov = 90;
    updateViewTransforms(s, Camera());
    const vec3 onPlane = projectPoint(vec3(0, 0, -400), ViewToScreen);
    EXPECT_NEAR(std::abs(onPlane.x * 400), 0.5, 1e-4);
    EXPECT_NEAR(std::abs(onPlane.y * 300), 0.25, 1e-4);

    // Without Jitter the offset is ignored.
    s.Jitter = false;
    updateViewTransforms(s, Camera());
    EXPECT_NEAR(projectPoint(vec3(0, 0, -400), ViewToScreen).x, 0.0f, 1e-7f);
}

TEST_F(ProjectionTest, DepthOfFieldKeepsTheFocusDepthInPlace)
{
    // Orthographic: the shear leaves points at the focus depth where they were.
    ProjectionSettings s = settingsFor(800, 600, ProjectionKind::pkOrthographic, 10);
    s.Jitter = true;
    s.PostProcess = PostProcessMode::ppDOFJitter;
    s.DofStrength = 1.0f;
    s.FocusDepth = 0.25f;
    s.FrameCount = 3.0;
    updateViewTransforms(s, Camera());
    const float fz = (2 * 0.25f - 1) * -10000.0f;
    const vec3 focused = projectPoint(vec3(100, 50, fz), ViewToScreen);
    EXPECT_NEAR(focused.x * 400, 100, 1e-3);
    EXPECT_NEAR(focused.y * 300, 50, 1e-3);
    const vec3 nearer = projectPoint(vec3(100, 50, fz + 1000), ViewToScreen);
    EXPECT_GT(std::abs(nearer.x * 400 - 100) + std::abs(nearer.y * 300 - 50), 1.0f) << "other depths slide";

    // Perspective: a view taller than wide keeps the aperture horizontal.
    resetViewTransforms();
    s = settingsFor(500, 600, ProjectionKind::pkPerspective, 30);
    s.Jitter = true;
    s.PostProcess = PostProcessMode::ppDOFJitter;
    s.FrameCount = 1.0;
    updateViewTransforms(s, Camera());
    EXPECT_NE(ViewToScreen[2][0], 0.0);
    EXPECT_EQ(ViewToScreen[2][1], 0.0);
    EXPECT_EQ(WorldToView.origin().y, 0.0);

    // Wider than tall: the image moves vertically too, and the camera is
    // shifted against it so that the focus depth stays put.
    s = settingsFor(800, 600, ProjectionKind::pkPerspective, 30);
    s.Jitter = true;
    s.PostProcess = PostProcessMode::ppDOFJitter;
    s.FocusDepth = 0.9f;
    updateViewTransforms(s, Camera()); // a first update gives the focus depth's z
    const float zf = projectPoint(vec3(0, 0, 2 * 0.9f - 1), ScreenToView).z;
    const float imagePlane = updateViewTransforms(s, Camera());
    EXPECT_NE(ViewToScreen[2][1], 0.0);
    const vec3 atFocus(0.05f, 0.02f, (zf - imagePlane) / 600);
    const vec3 beyond(0.05f, 0.02f, (zf - imagePlane) / 600 - 2);
    const vec3 shifted = projectPoint(atFocus, WorldToScreen);
    const vec3 beyondShifted = projectPoint(beyond, WorldToScreen);
    s.Jitter = false;
    updateViewTransforms(s, Camera());
    const vec3 plain = projectPoint(atFocus, WorldToScreen);
    const vec3 beyondPlain = projectPoint(beyond, WorldToScreen);
    EXPECT_NEAR(shifted.x * 400, plain.x * 400, 1e-2);
    EXPECT_NEAR(shifted.y * 300, plain.y * 300, 1e-2);
    EXPECT_GT(std::abs(beyondShifted.x - beyondPlain.x) * 400 + std::abs(beyondShifted.y - beyondPlain.y) * 300, 0.5)
        << "points off the focus depth blur";
}

TEST_F(ProjectionTest, AnotherProjectionKindKeepsTheProjection)
{
    ProjectionSettings s = settingsFor(800, 600, ProjectionKind::pkOrthographic, 10);
    updateViewTransforms(s, Camera());
    const Matrix4 kept = ViewToScreen;
    const mat34 keptView = WorldToView;
    s.Frame.Projection = static_cast<ProjectionKind>(5);
    Camera c;
    c.rotate(0.5f, 0, 0);
    updateViewTransforms(s, c);
    EXPECT_EQ(ViewToScreen, kept);
    EXPECT_EQ(WorldToView, keptView);
    EXPECT_EQ(WorldToScreenRotation, c.Rotation) << "the rest follows the camera";
    EXPECT_EQ(nearPlaneZ(s.Frame), 0.0f);
}

} // namespace
