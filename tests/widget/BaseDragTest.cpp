// The Base interaction in the real main window: a drag on a jointed chain of
// objects turns the joints above the pressed one so that the pressed point
// follows the cursor, each joint within its rotation constraint.
#include "MeshBuilders.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "SceneWindowTest.h"
#include "math/Frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace tam;
using tam::test::worldOf;

// A tool's pivot in the world: the origin of its Offset in its parent's space.
dvec3 pivotOf(const Tool* t)
{
    return t->Parent->isRoot() ? t->Offset.origin() : worldOf(t->Parent).transformPoint(t->Offset.origin());
}

dvec3 toD(const vec3& v)
{
    return dvec3(v.x, v.y, v.z);
}

// A cube of the given edge about its own origin.
Shared<Element> cubeElement(double size)
{
    return Shared<Element>(test::centredCube(size));
}

class BaseDragTest : public tam::test::SceneWindowTest { };

TEST_F(BaseDragTest, TheJointsAboveThePressedObjectTurnSoThatItFollowsTheCursor)
{
    // A group at the top; under it the upper joint, whose pivot is at
    // (-0.2, 0, 0), and under that the lower joint, pivot at the origin and
    // its cube at (0.1, 0, 0). Every joint carries a small cube.
    Tool* top = test::addTo(root(), new Tool(Shared<Element>(), mat34(), mat34(), Material()));
    Tool* upper =
        top->addChild(new Tool(cubeElement(0.06), mat34(), mat34::translation(dvec3(-0.2, 0, 0)), Material()));
    Tool* lower = upper->addChild(new Tool(cubeElement(0.06), mat34::translation(dvec3(0.1, 0, 0)),
                                           mat34::translation(dvec3(0.2, 0, 0)), Material()));
    upper->RotationConstraint = vec3(0, 0, 1);
    const mat34 topBefore = top->matrix();
    const dvec3 upperPivot = pivotOf(upper);
    const dvec3 lowerPivot0 = pivotOf(lower);
    const double upperLength = (lowerPivot0 - upperPivot).length();

    assemble(InteractionType::itBase);
    ASSERT_TRUE(hover(at(0.1, 0)));
    ASSERT_TRUE(h->view().PickedSample.Hit);
    ASSERT_EQ(h->view().PickedSample.Instance, lower);
    const dvec3 pressed = toD(h->view().PickedSample.Position);
    // Where the pressed point sits on the lower joint's element.
    mat34 toLower;
    ASSERT_TRUE(invertTransform(worldOf(lower), toLower));
    const dvec3 local = toLower.transformPoint(pressed);

    std::vector<QPoint> path;
    for (int i = 0; i <= 6; ++i)
        path.push_back(at(0.1 - 0.004 * i, 0.01 * i));
    ASSERT_TRUE(h->drag(path));
    const dvec3 target(0.1 - 0.024, 0.06, pressed.z);
    const dvec3 reached = worldOf(lower).transformPoint(local);

    EXPECT_LT((reached - target).length(), 0.25 * (pressed - target).length())
        << "the pressed point follows the cursor: from (" << pressed.x << ", " << pressed.y << ") to (" << reached.x
        << ", " << reached.y << ") for (" << target.x << ", " << target.y << ")";
    EXPECT_GT(reached.y, 0.03);
    // The joints turn about their pivots: the upper pivot stays, the lower
    // one keeps its distance, and the group above the chain is untouched.
    const dvec3 lowerPivot = pivotOf(lower);
    EXPECT_NEAR((pivotOf(upper) - upperPivot).length(), 0.0, 1e-9);
    EXPECT_NEAR((lowerPivot - upperPivot).length(), upperLength, 1e-4);
    EXPECT_TRUE(top->matrix() == topBefore);
    // The upper joint is held to turns about Z: its pivot-to-pivot arm stays
    // in the plane z = 0.
    EXPECT_NEAR(lowerPivot.z, 0.0, 1e-6);
    const Matrix3<double> r = upper->Frame.linear();
    EXPECT_NEAR(r.m[8], 1.0, 1e-6) << "Z stays Z";
    EXPECT_EQ(h->view().InAction, 0);
    EXPECT_EQ(GLView::Mode, ViewMode::vmAssemble);
}

} // namespace
