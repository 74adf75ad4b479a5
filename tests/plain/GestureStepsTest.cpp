// The per-frame transforms of the transform drags and the sculptors of a
// stroke, without a view.
#include "Interaction/SculptStroke.h"
#include "Interaction/TransformDrag.h"
#include "math/Rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace tam;

// A frame scaled by 2 and turned a quarter about z, placed at (1, 2, 3).
mat34 turnedFrame()
{
    // The rows are the frame's axes in world coordinates: local (1, 0, 0) goes to (0, 2, 0) and,
    // with the origin added, to (1, 4, 3).
    return mat34(Matrix3<double>(dvec3(0, 2, 0), dvec3(-2, 0, 0), dvec3(0, 0, 2)), dvec3(1, 2, 3));
}

TEST(TransformDragTest, AMoveIsTheWorldTranslationInTheFramesCoordinates)
{
    const mat34 P = turnedFrame();
    mat34 D;
    // The world delta (0.5, -1, 2) is (-0.5, -0.25, 1) in P's coordinates: -0.5 * (0, 2, 0) - 0.25
    // * (-2, 0, 0) + 1 * (0, 0, 2).
    ASSERT_TRUE(moveStep(P, dvec3(0.5, -1, 2), D));
    // Applied in P's coordinates, then P: the world point moves by delta.
    const dvec3 local(0.3, -0.2, 0.7);
    const dvec3 moved = P.transformPoint(D.transformPoint(local));
    const dvec3 expected = P.transformPoint(local) + dvec3(0.5, -1, 2);
    EXPECT_NEAR((moved - expected).length(), 0.0, 1e-12);
    // The zero third row makes the frame singular, so a world delta cannot be converted into its
    // coordinates.
    const mat34 flat(Matrix3<double>(dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, 0)));
    EXPECT_FALSE(moveStep(flat, dvec3(1, 0, 0), D)) << "no step in a flattened frame";
}

TEST(TransformDragTest, ArmsLieInTheScreenPlaneAndSlowTurnsATenth)
{
    const mat34 P(Matrix3<double>(), dvec3(1, 1, 0));
    dvec3 a, b;
    // Relative to the pivot (1, 1, 0) the two points are (1, 0, 5) and (0, 1, -3). Dropping the
    // part along the view direction Z leaves the arms (1, 0, 0) and (0, 1, 0).
    ASSERT_TRUE(dragArms(P, dvec3(2, 1, 5), dvec3(1, 2, -3), dvec3(0, 0, 1), a, b));
    EXPECT_EQ(a, dvec3(1, 0, 0));
    EXPECT_EQ(b, dvec3(0, 1, 0));
    const Matrix3<double> full = rotateStep(a, b, false), slow = rotateStep(a, b, true);
    // The first row is the image of X, so its atan2 is the turn about Z: 90 degrees in full, 9
    // when slow.
    EXPECT_NEAR(std::atan2(full.m[1], full.m[0]), M_PI / 2, 1e-12);
    EXPECT_NEAR(std::atan2(slow.m[1], slow.m[0]), M_PI / 20, 1e-12);
}

TEST(TransformDragTest, ScaleRatioRefusesJumpsAcrossThePivot)
{
    struct Case {
        double a, b, ratio;
    };
    // The ratio b / a is used strictly between 0.5 and 2; at those bounds and beyond the result is
    // 1, no scaling. A first arm of length zero gives 1 as well, which avoids a division by zero.
    // The arms point along X and Y, so their lengths count and not their directions.
    const Case cases[] = {{1, 1.5, 1.5}, {1, 0.6, 0.6}, {1, 2.0, 1.0}, {1, 0.5, 1.0}, {1, 3, 1.0}, {0, 1, 1.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(scaleRatio(dvec3(c.a, 0, 0), dvec3(0, c.b, 0)), c.ratio) << c.a << " " << c.b;
}

TEST(TransformDragTest, PoseTurnsTheArmFromThePreviousToTheCurrentPoint)
{
    const mat34 P = turnedFrame();
    // With these values the arm goes from (1, 0, 0) to (0, 1, 0), a quarter turn about Z.
    const dvec3 c = P.origin() + dvec3(0, 1, 0), delta(-1, 1, 0);
    const Matrix3<double> D = poseStep(P, c, delta);
    // In world terms (P's rotation undone) the arm c - delta - o turns onto c - o.
    const dvec3 from = (c - delta) - P.origin(), to = c - P.origin();
    // The step is expressed in P's own coordinates; placing it between P's inverse and P gives the
    // same turn in world coordinates.
    const Matrix3<double> world = multiply3x3(multiply3x3(inverse3x3(P.linear()), D), P.linear());
    const dvec3 turned = normalized(from) * world;
    EXPECT_NEAR((turned - normalized(to)).length(), 0.0, 1e-12);
}

TEST(SculptStrokeTest, SculptorsStartRunAndFinishWithABrushPointEach)
{
    PickSample s;
    s.Position = vec3(1, 2, 3);
    s.Normal = vec3(0, 0, 2);
    s.ViewDirection = vec3(0, 0, 1);
    s.MirrorSign = 255;
    s.ToLocal = mat34(Matrix3<double>(dvec3(2, 0, 0), dvec3(0, 2, 0), dvec3(0, 0, 2)), dvec3(-1, 0, 0));
    std::unique_ptr<Sculptor> sculptor(startSculptor(s, SculptMode::smAdd));
    EXPECT_TRUE(sculptor->isStarted());
    // A MirrorSign of 255 comes out as -1, the value the same eight bits have as a signed number.
    EXPECT_EQ(sculptor->Sign, -1);
    // The normal was given with length 2, and the axis is a unit vector.
    EXPECT_EQ(sculptor->Axis, vec3(0, 0, 1));
    advanceSculptor(*sculptor, s);
    EXPECT_TRUE(sculptor->isUpdated());
    finishSculptor(*sculptor, s);
    EXPECT_TRUE(sculptor->isFinished());
    // Starting, advancing and finishing add one point each.
    ASSERT_EQ(sculptor->Points.size(), 3u);
    // ToLocal doubles (1, 2, 3) to (2, 4, 6) and then adds its origin (-1, 0, 0).
    EXPECT_EQ(sculptor->Points.back().position, vec3(1, 4, 6)) << "in the element's space";
}

} // namespace
