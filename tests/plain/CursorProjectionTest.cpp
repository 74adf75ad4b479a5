// The geometric projections of the cursor relative to a reference sample, in
// orthographic and perspective views.
#include <gtest/gtest.h>

#include "Interaction/CursorProjections.h"
#include "OpenGL/ViewTransforms.h"

#include <cmath>

using namespace tam;

namespace {

class CursorProjectionTest : public ::testing::Test {
protected:
    CursorView view;
    PickSample reference;

    void SetUp() override { resetViewTransforms(); }
    void TearDown() override { resetViewTransforms(); }

    // An 800 x 600 view of an untouched camera: world (0, 0) at the centre,
    // 600 pixels per world unit, +z towards the viewer.
    void setUpView(ProjectionKind projection, const Camera& camera = Camera())
    {
        ProjectionSettings s;
        s.Frame.Width = 800;
        s.Frame.Height = 600;
        s.Frame.Projection = projection;
        s.Fov = 30;
        view = CursorView();
        view.Frame = s.Frame;
        view.ImagePlaneDistance = -updateViewTransforms(s, camera);
        reference = PickSample();
        reference.Kind = PickSample::Surface;
        reference.Position = vec3(0.1f, 0.05f, 0.1f);
        reference.Normal = vec3(0, 0, 1);
    }

    PickSample project(int projection, float x, float y)
    {
        PickSample out = reference;
        out.Delta = vec3();
        projectCursor(static_cast<PickProjection>(projection), view, x, y, reference, out);
        return out;
    }
    vec3 screenOf(const vec3& p) const { return worldToScreen(view.Frame, p); }
};

TEST_F(CursorProjectionTest, SameDepthPutsThePointUnderTheCursorAtTheReferenceDepth)
{
    for (ProjectionKind projection : {ProjectionKind::pkOrthographic, ProjectionKind::pkPerspective}) {
        SCOPED_TRACE(static_cast<int>(projection));
        setUpView(projection);
        const vec3 s = screenOf(reference.Position);
        const PickSample p = project(1, 500.0f, 250.0f);
        EXPECT_EQ(p.Kind, PickSample::SameDepth);
        const vec3 q = screenOf(p.Position);
        EXPECT_NEAR(q.x, 500.0f, 1e-2f);
        EXPECT_NEAR(q.y, 250.0f, 1e-2f);
        EXPECT_NEAR(q.z, s.z, 1e-2f * std::abs(s.z));
        EXPECT_NEAR((p.Delta - (p.Position - reference.Position)).length(), 0.0f, 1e-6f);
        // The frame runs along the drag.
        const dvec3 x = p.Rotation.row(0);
        EXPECT_NEAR(dot(x, normalized(dvec3(p.Delta))), 1.0, 1e-5);
    }
}

TEST_F(CursorProjectionTest, SameDepthWithGridSnapMovesInWholeGridSteps)
{
    setUpView(ProjectionKind::pkOrthographic);
    view.SnapGrid = true;
    const vec3 s = screenOf(reference.Position);
    // 23 and -41 pixels of offset: one and three steps (-2.56 rounds away to -3).
    const vec3 q = screenOf(project(1, s.x + 23.0f, s.y - 41.0f).Position);
    EXPECT_NEAR(q.x - s.x, 16.0f, 1e-2f);
    EXPECT_NEAR(q.y - s.y, -48.0f, 1e-2f);
    // Eight pixels: half a step rounds away from zero.
    EXPECT_NEAR(screenOf(project(1, s.x + 8.0f, s.y).Position).x - s.x, 16.0f, 1e-2f);
}

TEST_F(CursorProjectionTest, TangentPlaneKeepsThePointInThePlaneUnderTheCursor)
{
    for (ProjectionKind projection : {ProjectionKind::pkOrthographic, ProjectionKind::pkPerspective}) {
        SCOPED_TRACE(static_cast<int>(projection));
        setUpView(projection);
        reference.Normal = normalized(vec3(0.3f, -0.2f, 1.0f));
        const PickSample p = project(4, 470.0f, 260.0f);
        EXPECT_EQ(p.Kind, PickSample::TangentPlane);
        EXPECT_NEAR(dot(p.Delta, reference.Normal), 0.0f, 1e-5f);
        const vec3 q = screenOf(p.Position);
        EXPECT_NEAR(q.x, 470.0f, 0.05f);
        EXPECT_NEAR(q.y, 260.0f, 0.05f);
    }
    // A plane seen edge-on in an orthographic view keeps the reference depth.
    setUpView(ProjectionKind::pkOrthographic);
    reference.Normal = vec3(1, 0, 0.01f);
    EXPECT_EQ(project(4, 470.0f, 260.0f).Kind, PickSample::SameDepth);
}

TEST_F(CursorProjectionTest, NormalPlaneHoldsTheNormalAndChoosesItsAxisOnce)
{
    for (ProjectionKind projection : {ProjectionKind::pkOrthographic, ProjectionKind::pkPerspective}) {
        SCOPED_TRACE(static_cast<int>(projection));
        setUpView(projection);
        reference.Normal = vec3(1, 0, 0);
        const PickSample p = project(3, 520.0f, 400.0f);
        EXPECT_EQ(p.Kind, PickSample::NormalPlane);
        ASSERT_GT(view.PlaneAxis.length(), 0.5f);
        // The plane holds the normal and the chosen axis.
        const vec3 planeNormal = normalized(cross(reference.Normal, view.PlaneAxis));
        EXPECT_NEAR(dot(p.Delta, planeNormal), 0.0f, 1e-4f);
        EXPECT_NEAR(view.PickFrame.origin().x, 0.1, 1e-6);
        const vec3 axis = view.PlaneAxis;
        project(3, 300.0f, 100.0f);
        EXPECT_EQ(view.PlaneAxis.x, axis.x) << "the axis stays for the drag";
    }
    // The normal towards the viewer: the plane is edge-on, the depth is kept.
    setUpView(ProjectionKind::pkOrthographic);
    EXPECT_EQ(project(3, 520.0f, 400.0f).Kind, PickSample::SameDepth);
}

TEST_F(CursorProjectionTest, AlongTheNormalMovesOnlyPastOnePixelAndTwistsSideways)
{
    setUpView(ProjectionKind::pkOrthographic);
    reference.Normal = vec3(1, 0, 0);
    const vec3 s = screenOf(reference.Position);
    const PickSample still = project(5, s.x + 1.0f, s.y);
    EXPECT_EQ(still.Kind, PickSample::AlongNormal);
    EXPECT_EQ(still.Delta.length(), 0.0f);
    const PickSample moved = project(5, s.x + 60.0f, s.y + 30.0f);
    EXPECT_NEAR(moved.Delta.x, 60.0f / 600.0f, 1e-4f);
    EXPECT_NEAR(moved.Delta.y, 0.0f, 1e-6f);
    EXPECT_NEAR(moved.Delta.z, 0.0f, 1e-6f);
    // Sideways motion turns the frame about its X axis: 30 px is 0.15 rad.
    const PickSample straight = project(5, s.x + 60.0f, s.y);
    const double c = dot(moved.Rotation.row(1), straight.Rotation.row(1));
    EXPECT_NEAR(std::acos(std::min(1.0, c)), 0.15, 1e-4);
    // A normal towards the viewer cannot be followed.
    reference.Normal = vec3(0, 0, 1);
    EXPECT_EQ(project(5, s.x + 60.0f, s.y).Kind, PickSample::Surface);
}

} // namespace
