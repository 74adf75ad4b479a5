// The interaction step on a real scene drawn by the real renderer (a cube at
// the centre of an orthographic view, 120 pixels to the world unit): the pick
// kinds the frame finds under the cursor, a curve in front of the cube, the
// frames of the drag placement by tree and relative mode with symmetry copies,
// the place-by-centre and place-by-ends poses of the hover step, the stroke
// samples of SCULPT, and the ends that an unknown interaction type or creation
// kind, or a frame without an inverse, come to.
#include "LogCapture.h"
#include "MeshBuilders.h"
#include "RenderFixture.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/ToolSlot.h"
#include "input/CreationKind.h"
#include "math/Frames.h"
#include "math/Rotation.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"
#include "util/Log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tam;
using namespace tam::test;
using M3 = Matrix3<double>;

constexpr int W = 160, H = 120;
// World units per pixel: the smaller side spans one world unit.
constexpr double kPixel = 1.0 / H;

void expectNear(const mat34& a, const mat34& b, double tolerance, const char* what)
{
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << what << ", entry " << i;
}

bool finite(const mat34& m)
{
    for (double v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

class ViewInteractionGLTest : public ViewTest {
protected:
    Tool* cube = nullptr;
    std::unique_ptr<Tool> slotTool;
    double time = 1.0;

    void SetUp() override
    {
        ViewTest::SetUp();
        Scene::instance().clear(false);
        view = std::make_unique<GLView>(W, H);
        view->resize(W, H);
        view->DisplayInfo = false;
        view->PostProcess = PostProcessMode::ppNone;
        view->Animate = false;
        view->MouseOutside = false;
        view->setMode(ViewMode::vmAssemble);
        view->setInteraction(InteractionType::itInsert, false);
        keyboardState.clear();
    }

    void TearDown() override
    {
        mainSlot().SlotTool = nullptr;
        Scene::instance().clearPreview();
        Scene::instance().clear(false);
        creationKind = CreationKind::tcNone;
        keyboardState.clear();
        ViewTest::TearDown();
    }

    // A cube of side 0.4 centred at the origin (48 pixels), under parent
    // (the scene's root when null) with the parent's frame undone.
    Tool* addCube(Tool* parent = nullptr, const mat34& parentWorld = mat34())
    {
        auto* mesh = new Mesh;
        test::addCube(*mesh);
        mat34 frame(diagonalMatrix3(dvec3(0.4, 0.4, 0.4)), dvec3(-0.2, -0.2, -0.2));
        mat34 undo;
        EXPECT_TRUE(invertTransform(parentWorld, undo));
        frame = composeTransforms(frame, undo);
        cube = new Tool(Shared<Element>(mesh), frame, mat34(), Material());
        (parent ? parent : static_cast<Tool*>(Scene::instance().RootTool))->addChild(cube);
        return cube;
    }
    void fillSlot()
    {
        auto* mesh = new Mesh;
        test::addCube(*mesh);
        slotTool = std::make_unique<Tool>(Shared<Element>(mesh), mat34(), mat34(), Material());
        mainSlot().SlotTool = slotTool.get();
    }

    // One frame with the cursor on the view pixel (x, y from the bottom).
    void frameAt(int x, int y, bool left = false)
    {
        mouseState.Current[0] = float(x);
        mouseState.Current[1] = float(H - 1 - y);
        mouseState.Left = left;
        time += 0.02;
        ASSERT_NE(view->tick(time, 0.02), nullptr);
    }
    const PickSample& hover() const { return view->PickedSample; }
    const PickSample& target() const { return view->HoverSample; }
};

TEST_F(ViewInteractionGLTest, EveryKindTheFrameFindsUnderTheCursor)
{
    addCube();
    frameAt(80, 60);
    EXPECT_EQ(hover().Kind, PickSample::Surface);
    EXPECT_TRUE(hover().Hit);
    EXPECT_EQ(hover().Instance, cube);
    EXPECT_EQ(hover().Object, cube);
    EXPECT_EQ(hover().Ids[0], 1) << "the first instance of the scene";
    EXPECT_NEAR(hover().Normal.z, 1.0f, 1e-4f) << "the face towards the viewer";
    EXPECT_NEAR(hover().Position.x, 0.0f, float(kPixel));
    EXPECT_NEAR(hover().Position.y, 0.0f, float(kPixel));
    EXPECT_NEAR(hover().Position.z, 0.2f, 1e-3f);
    EXPECT_EQ(Scene::instance().PickedInstance, cube);

    // The background: a point on the image plane, nothing picked.
    frameAt(10, 10);
    EXPECT_EQ(hover().Kind, PickSample::ImagePlane);
    EXPECT_FALSE(hover().Hit);
    EXPECT_EQ(hover().Instance, nullptr);
    EXPECT_EQ(Scene::instance().PickedInstance, nullptr);

    // The navigation circle answers first, also over the cube's corner.
    frameAt(140, 100);
    EXPECT_EQ(hover().Kind, PickSample::AxisCube);
    frameAt(102, 82);
    EXPECT_EQ(hover().Kind, PickSample::AxisCube);

    // Relative to the press on the cube, 12 pixels to the right.
    frameAt(80, 60);
    const PickSample press = hover();
    view->MouseX = 92;
    const PickSample same = view->pickAtMouse(PickProjection::pjSameDepth, &press);
    EXPECT_EQ(same.Kind, PickSample::SameDepth);
    EXPECT_NEAR(same.Delta.x, 12 * kPixel, 1e-4);
    EXPECT_NEAR(same.Delta.z, 0.0f, 1e-5f);
    const PickSample on = view->pickAtMouse(PickProjection::pjOnObject, &press);
    EXPECT_EQ(on.Kind, PickSample::Surface);
    EXPECT_EQ(on.Instance, cube) << "the reference's pick is kept";
    EXPECT_NEAR(on.Delta.x, 12 * kPixel, 1e-4);
    EXPECT_EQ(view->pickAtMouse(PickProjection::pjTangentPlane, &press).Kind, PickSample::TangentPlane);
    PickSample sideways = press;
    sideways.Normal = vec3(1, 0, 0);
    EXPECT_EQ(view->pickAtMouse(PickProjection::pjNormalPlane, &sideways).Kind, PickSample::NormalPlane);
    EXPECT_EQ(view->pickAtMouse(PickProjection::pjOnNormal, &sideways).Kind, PickSample::AlongNormal);
    // Off the cube a pick on the object keeps the reference's kind.
    view->MouseX = 20;
    PickSample planar = press;
    planar.Kind = PickSample::NormalPlane;
    EXPECT_EQ(view->pickAtMouse(PickProjection::pjOnObject, &planar).Kind, PickSample::NormalPlane);
}

TEST_F(ViewInteractionGLTest, AThinCurveInFrontOfTheCubeWinsNearTheCursor)
{
    addCube();
    Rendering::instance().ShowCurves = 1;
    // A vertical curve six pixels right of the centre, in front of the face.
    const float x = float(6.5 * kPixel);
    auto* curve = new Curve(std::vector<vec3>{vec3(x, -0.15f, 0.3f), vec3(x, 0.0f, 0.3f), vec3(x, 0.15f, 0.3f)}, false,
                            BoundsMode::BoxOnly);
    Tool* line = Scene::instance().RootTool->addChild(new Tool(Shared<Element>(curve), mat34(), mat34(), Material()));

    frameAt(80, 60);
    EXPECT_EQ(hover().Instance, line) << "the curve within eight pixels is nearer than the face";
    EXPECT_EQ(hover().Pixel[0], 86) << "snapped onto the curve";
    EXPECT_NEAR(hover().Position.z, 0.3f, 2e-3f);

    view->setSnapCurves(false);
    frameAt(80, 60);
    EXPECT_EQ(hover().Instance, line);
    EXPECT_EQ(hover().Pixel[0], 80) << "the cursor's pixel at the curve's depth";
    EXPECT_NEAR(hover().Position.x, 0.0f, float(kPixel));
    EXPECT_NEAR(hover().Position.z, 0.3f, 2e-3f);

    // Nine pixels away the curve is out of reach.
    frameAt(77, 60);
    EXPECT_EQ(hover().Instance, cube);
}

TEST_F(ViewInteractionGLTest, TheDragPlacementFramesFollowTheTreeAndRelativeModes)
{
    // A group moved and turned, with the cube under it where the plain cube
    // would be; picks reach into groups.
    Rendering::instance().Groups = 0;
    Tool* group = Scene::instance().RootTool->addChild(
        new Tool(Shared<Element>(), mat34(rotationAboutAxis(dvec3(0, 0, 1), 0.6, 0.8), dvec3(0.05, 0.02, 0)), mat34(),
                 Material()));
    group->Offset = mat34(M3(), dvec3(0.0, 0.03, 0.0));
    addCube(group, group->matrix());
    frameAt(80, 60);
    ASSERT_EQ(hover().Instance, cube);
    ASSERT_EQ(hover().Object, group);
    const mat34 instanceFrame = composeTransforms(cube->matrix(), hover().InstanceTransform);
    const mat34 instancePlacement = composeTransforms(cube->Offset, hover().InstanceTransform);
    const mat34 objectFrame = composeTransforms(group->matrix(), hover().ObjectTransform);
    const mat34 objectPlacement = composeTransforms(group->Offset, hover().ObjectTransform);
    const mat34 screen(view->ScreenAxes);

    struct Case {
        TreeTarget tree;
        FrameKind frame;
        PlaceMode relative;
        mat34 parent, transform;
    };
    const Case cases[] = {
        {TreeTarget::ttScene, FrameKind::fkElement, PlaceMode::plRelativeToChild, mat34(), instanceFrame},
        {TreeTarget::ttParent, FrameKind::fkElement, PlaceMode::plMatchHierarchy, objectFrame, objectFrame},
        {TreeTarget::ttChild, FrameKind::fkObject, PlaceMode::plRelativeToChild, instanceFrame, instancePlacement},
        {TreeTarget::ttChild, FrameKind::fkObject, PlaceMode::plMatchHierarchy, instanceFrame, objectPlacement},
        {TreeTarget::ttParent, FrameKind::fkWorld, PlaceMode::plRelativeToChild, objectFrame, mat34()},
        {TreeTarget::ttScene, FrameKind::fkScreen, PlaceMode::plMatchHierarchy, mat34(), screen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tree " << int(c.tree) << ", frame " << int(c.frame) << ", relative "
                                        << int(c.relative));
        view->TreeMode = c.tree;
        view->FrameMode = c.frame;
        view->PlacementMode = c.relative;
        frameAt(80, 60);
        expectNear(view->ParentFrame, c.parent, 1e-9, "parent frame");
        expectNear(view->TransformFrame, c.transform, 1e-9, "transform frame");
        ASSERT_EQ(view->Placements.size(), 1u);
        mat34 toParent;
        ASSERT_TRUE(invertTransform(c.parent, toParent));
        expectNear(view->Placements[0], composeTransforms(view->WorldPlacements[0], toParent), 1e-9,
                   "copies in the parent's coordinates");
    }

    // The pose: at the picked point, its Z along the picked normal, one
    // brush radius (in world units at that depth) large.
    const double w = double(hover().PixelVector.length()) * double(GLView::BrushRadius);
    EXPECT_NEAR(w, GLView::BrushRadius * kPixel, 1e-5 * w);
    const mat34& pose = view->Placement;
    EXPECT_NEAR((pose.origin() - dvec3(hover().Position)).length(), 0.0, 1e-9);
    EXPECT_NEAR(pose.zAxis().z, w, 1e-4 * w);
    for (const dvec3& axis : {pose.xAxis(), pose.yAxis(), pose.zAxis()})
        EXPECT_NEAR(axis.length(), w, 1e-6 * w);
    // A brush twice as large places the object twice as large.
    const float radius = GLView::BrushRadius;
    view->setBrushSize(2 * radius);
    frameAt(80, 60);
    EXPECT_NEAR(view->Placement.zAxis().length(), 2 * w, 1e-6 * w);
    view->setBrushSize(radius);

    // Mirror in X: the pose and its mirror image, the mirror left-handed.
    SymmetrySwitches mirror;
    mirror.Mirror[0] = true;
    view->setSymmetry(mirror);
    view->FrameMode = FrameKind::fkWorld;
    frameAt(80, 60);
    ASSERT_EQ(view->WorldPlacements.size(), 2u);
    EXPECT_GT(determinant3x3(view->WorldPlacements[0]), 0.0);
    EXPECT_LT(determinant3x3(view->WorldPlacements[1]), 0.0);
    EXPECT_NEAR(view->WorldPlacements[1].origin().x, -view->WorldPlacements[0].origin().x, 1e-9);
    view->setSymmetry(SymmetrySwitches());

    // Over nothing, the element and object frames give way to the screen's.
    view->ViewCamera.Rotation = rotationAboutAxis(dvec3(0, 1, 0), std::sin(0.3), std::cos(0.3));
    for (FrameKind m : {FrameKind::fkElement, FrameKind::fkObject}) {
        view->FrameMode = m;
        frameAt(10, 10);
        ASSERT_EQ(hover().Kind, PickSample::ImagePlane);
        expectNear(view->TransformFrame, mat34(view->ScreenAxes), 1e-12, "screen frame over nothing");
    }
}

TEST_F(ViewInteractionGLTest, ADragPlacementWithoutAnInvertibleParentIsRefused)
{
    addCube();
    fillSlot();
    frameAt(80, 60);
    // A press sample on a tool flattened to nothing (its frame has no inverse),
    // added to as a child: there is no parent space to carry the copies into.
    Tool flat(Shared<Element>(), mat34(diagonalMatrix3(dvec3(1, 0, 1)), dvec3()), mat34(), Material());
    PickSample press = hover();
    press.Instance = press.Object = &flat;
    view->TreeMode = TreeTarget::ttChild;
    view->FrameMode = FrameKind::fkElement;
    view->InAction = 1;
    Scene::instance().clearPreview();

    EXPECT_FALSE(view->updateDrag(&press));
    EXPECT_TRUE(view->Placements.empty());
    EXPECT_EQ(Scene::instance().Preview.size(), 0) << "nothing is previewed";
    for (const mat34& m : {view->Placement, view->PlacementOffset, view->TransformFrame, view->ParentFrame})
        EXPECT_TRUE(finite(m));
    // The singular transform frame alone still gives the pose, finite.
    view->TreeMode = TreeTarget::ttScene;
    EXPECT_TRUE(view->updateDrag(&press));
    ASSERT_EQ(view->Placements.size(), 1u);
    EXPECT_TRUE(finite(view->Placements[0]));
    EXPECT_GT(Scene::instance().Preview.size(), 0);
    for (const mat34& t : Scene::instance().Preview.Transforms)
        EXPECT_TRUE(finite(t));
    view->InAction = 0;
}

TEST_F(ViewInteractionGLTest, PlacingByCentreAndByEndsScalesTheSlotToolByTheDrag)
{
    addCube();
    fillSlot();
    struct Case {
        InteractionType type;
        dvec3 offset;
    };
    for (const Case& c : {Case{InteractionType::itPlaceCenterRadius, dvec3(0, 0, 0)},
                          Case{InteractionType::itPlaceEnds, dvec3(0.5, 0, 0)}}) {
        SCOPED_TRACE(interactionTypeName(c.type));
        view->setInteraction(c.type, false);
        frameAt(80, 60);
        ASSERT_EQ(hover().Kind, PickSample::Surface);
        view->InAction = 1;
        // Not moved yet: nothing to show.
        EXPECT_FALSE(view->updateHover());
        EXPECT_EQ(target().Kind, PickSample::None);

        frameAt(104, 60);
        EXPECT_EQ(target().Kind, PickSample::SameDepth);
        const dvec3 a(hover().Position), b(target().Position);
        const double L = (b - a).length();
        EXPECT_NEAR(L, 24 * kPixel, 1e-4);
        const mat34& pose = view->Placement;
        EXPECT_NEAR((pose.origin() - a).length(), 0.0, 1e-9) << "the pose hangs at the press point";
        // X along the drag, Z along the press normal (here also the viewer's direction).
        EXPECT_NEAR(pose.xAxis().x, L, 1e-6);
        EXPECT_NEAR(pose.zAxis().z, L, 1e-6);
        EXPECT_NEAR(determinant3x3(pose), L * L * L, 1e-9);
        expectNear(view->PlacementOffset, mat34(M3(), c.offset), 1e-9, "offset");
        EXPECT_GT(Scene::instance().Preview.size(), 0) << "shown while the interaction runs";
        view->InAction = 0;
        Scene::instance().clearPreview();
    }

    // With nothing in the slot there is nothing to place.
    mainSlot().SlotTool = nullptr;
    view->setInteraction(InteractionType::itPlaceCenterRadius, false);
    frameAt(80, 60);
    view->InAction = 1;
    frameAt(104, 60);
    EXPECT_FALSE(view->updateHover());
    EXPECT_EQ(target().Kind, PickSample::None);
    view->InAction = 0;
}

TEST_F(ViewInteractionGLTest, SculptStrokeSamplesFollowTheCursorWithTheirMirrorCopies)
{
    addCube();
    view->setMode(ViewMode::vmSculpt);
    SymmetrySwitches mirror;
    mirror.Mirror[0] = true;
    view->setSymmetry(mirror);
    frameAt(90, 60);
    ASSERT_EQ(hover().Kind, PickSample::Surface);
    const mat34 E = composeTransforms(cube->elementWorldTransform(), hover().InstanceTransform);
    expectNear(view->ParentFrame, E, 1e-12, "the picked element's world transform");
    mat34 toLocal;
    ASSERT_TRUE(invertTransform(E, toLocal));
    expectNear(hover().ToLocal, toLocal, 1e-9, "world to the element");

    const std::vector<PickSample>& samples = view->CursorSamples;
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].MirrorSign, 1);
    EXPECT_EQ(samples[1].MirrorSign, 255);
    EXPECT_NEAR((samples[0].Position - hover().Position).length(), 0.0f, 1e-5f);
    EXPECT_NEAR(samples[0].Normal.z, 1.0f, 1e-5f);
    // The copy is the mirror image in the symmetry frame's YZ plane.
    mat34 fromFrame;
    ASSERT_TRUE(invertTransform(view->TransformFrame, fromFrame));
    const dvec3 p0 = fromFrame.transformPoint(dvec3(samples[0].Position));
    const dvec3 p1 = fromFrame.transformPoint(dvec3(samples[1].Position));
    EXPECT_NEAR(p1.x, -p0.x, 1e-5);
    EXPECT_NEAR(p1.y, p0.y, 1e-5);
    EXPECT_NEAR(p1.z, p0.z, 1e-5);

    // During the stroke the press stays, the copies go with the cursor.
    const PickSample press = hover();
    view->InAction = 1;
    frameAt(96, 64);
    EXPECT_EQ(hover().Position.x, press.Position.x);
    ASSERT_TRUE(target().isHit());
    ASSERT_EQ(samples.size(), 2u);
    const vec3 moved = target().Position - press.Position;
    EXPECT_NEAR(moved.x, float(6 * kPixel), 1e-4f);
    EXPECT_NEAR((samples[0].Position - (press.Position + moved)).length(), 0.0f, 1e-5f);
    const dvec3 q1 = fromFrame.transformPoint(dvec3(samples[1].Position));
    const dvec3 q0 = fromFrame.transformPoint(dvec3(samples[0].Position));
    EXPECT_NEAR(q1.x, -q0.x, 1e-5);
    view->InAction = 0;
    view->setSymmetry(SymmetrySwitches());
}

// A tube is sculpted through its axis curve: the brush of a pick on its
// surface is placed on the axis.
TEST_F(ViewInteractionGLTest, SculptingATubePlacesTheBrushOnItsAxis)
{
    const Shared<Curve> axis(new Curve({vec3(-0.3f, 0, 0), vec3(0.3f, 0, 0)}, false, BoundsMode::BoxOnly));
    // A section of radius 0.1: the polygon's radius 0.5, scaled by 0.2.
    auto* tube = new Tube(axis, Shared<Curve>(createPolygonCurve(8, false)),
                          mat34(diagonalMatrix3(dvec3(0.2, 0.2, 0.2)), dvec3()));
    Scene::instance().RootTool->addChild(new Tool(Shared<Element>(tube), mat34(), mat34(), Material()));
    view->setMode(ViewMode::vmSculpt);
    frameAt(86, 60);
    ASSERT_EQ(hover().Kind, PickSample::Surface);
    EXPECT_GT(hover().Position.z, 0.08f) << "the pick is on the surface";
    const std::vector<PickSample>& samples = view->CursorSamples;
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_NEAR(samples[0].Position.x, hover().Position.x, 1e-3f);
    EXPECT_NEAR(samples[0].Position.y, 0.0f, 1e-3f);
    EXPECT_NEAR(samples[0].Position.z, 0.0f, 1e-3f);
    EXPECT_NEAR(view->Placement.origin().z, 0.0, 1e-3);
    tube->endEdit();
}

TEST_F(ViewInteractionGLTest, AnUnknownInteractionTypeOrCreationKindIsLoggedAndEndsTheInteraction)
{
    addCube();
    LogCapture log;
    const auto unknown = static_cast<InteractionType>(95);
    GLView::InteractionChosen = GLView::Interaction = unknown;

    // The press: logged, nothing starts, and the release brings the mode back.
    frameAt(80, 60);
    frameAt(80, 60, true);
    ASSERT_EQ(log.logs.size(), 1);
    EXPECT_EQ(log.logs[0], QStringLiteral("Interaction type 95 is unknown: the press is ignored."));
    EXPECT_EQ(log.levels[0], int(LogLevel::Error));
    EXPECT_EQ(view->InAction, 0);
    frameAt(80, 60);
    EXPECT_EQ(GLView::Mode, ViewMode::vmAssemble);

    // The release of a running one: logged, ended, the chosen state back.
    log.logs.clear();
    view->InAction = 1;
    view->finishInteraction(true);
    ASSERT_EQ(log.logs.size(), 1);
    EXPECT_EQ(log.logs[0], QStringLiteral("Interaction type 95 is unknown: the interaction ends without a change."));
    EXPECT_EQ(view->InAction, 0);
    EXPECT_EQ(GLView::Mode, ViewMode::vmAssemble);

    // A drawing whose creation kind left the table: logged, the drawing reset.
    log.logs.clear();
    view->setInteraction(InteractionType::itDraw, false);
    creationKind = static_cast<CreationKind>(999);
    GLView::Interaction = InteractionType::itDraw;
    view->InAction = 2;
    view->finishInteraction(true);
    ASSERT_EQ(log.logs.size(), 1);
    EXPECT_EQ(log.logs[0], QStringLiteral("Creation kind 999 is unknown: the drawing ends without a change."));
    EXPECT_EQ(view->InAction, 0);
    EXPECT_TRUE(view->Recorder.empty());
    EXPECT_EQ(Tool::DrawTool, nullptr);
    // The program goes on drawing frames.
    frameAt(80, 60);
    EXPECT_EQ(hover().Instance, cube);
}

} // namespace
