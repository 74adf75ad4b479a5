// The view without a graphics context: construction, sizes, the projection
// wiring, the option setters with their clamps and counts, and the brush
// table they write.
#include "MainWindow/BrushDefaults.h"
#include "input/BrushProperties.h"
#include "Scene/Communicate.h"
#include "Viewport/GLView.h"
#include "input/InteractionTypes.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/Scene.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tam;

// Counts the brush and pick counts of the hub while alive.
struct SignalCounts {
    // Context object for the connections below. Qt drops them when it is destroyed, so the
    // long-lived hub cannot call a lambda whose captured this is gone.
    QObject guard;
    // The counts start at zero when the object is built, so signals sent earlier, such as those of
    // the fixture's own view, are not included.
    int size = 0, strength = 0, brush = 0, unpick = 0;

    SignalCounts()
    {
        Communicate& hub = Communicate::instance();
        QObject::connect(&hub, &Communicate::UpdateUIBrushSize, &guard, [this] { ++size; });
        QObject::connect(&hub, &Communicate::UpdateUIBrushStrength, &guard, [this] { ++strength; });
        QObject::connect(&hub, &Communicate::SetBrushProperties, &guard, [this] { ++brush; });
        QObject::connect(&hub, &Communicate::unpick, &guard, [this] { ++unpick; });
    }
};

// Gives each test a fresh 800 by 600 view in sculpt mode. Mode, interaction, brush radius, brush
// table and input states live outside the view, so they have to be reset around it.
class ViewOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emptied before the defaults go in, so strengths changed by an earlier test are gone.
        BrushTable.clear();
        installBrushDefaults();
        // Set before the view is made, because the constructor picks its brush by the chosen mode:
        // 24 here, 70 in ASSEMBLE.
        GLView::ModeChosen = GLView::Mode = ViewMode::vmSculpt;
        // A known starting radius for the scaling tests. The constructor leaves it alone.
        GLView::BrushRadius = 300.0f;
        view = std::make_unique<GLView>(800, 600);
    }

    void TearDown() override
    {
        // The view goes first, while the mode and transforms it was used with are still in place.
        // Its destruction also clears the scene's root.
        view.reset();
        keyboardState.clear();
        mouseState = MouseState();
        GLView::ModeChosen = GLView::Mode = ViewMode::vmNone;
        resetViewTransforms();
    }

    // Held by pointer so a test can destroy the view and build another one halfway through.
    std::unique_ptr<GLView> view;
};

TEST_F(ViewOptionsTest, ANewViewStartsOrthographicWithTheDeformBrush)
{
    EXPECT_EQ(view->Projection, ProjectionKind::pkOrthographic);
    EXPECT_EQ(view->PostProcess, PostProcessMode::ppAAJitter);
    EXPECT_EQ(view->DofStrength, 0.5f);
    EXPECT_EQ(view->Fov, 10.0f);
    EXPECT_EQ(GLView::BrushId, 24);
    EXPECT_EQ(CurrentBrushId, 24) << "one brush id under both names";
    EXPECT_EQ(GLView::BrushRadius, 300.0f);
    EXPECT_TRUE(view->Ready);
    EXPECT_TRUE(view->Dirty);
    EXPECT_TRUE(view->MouseOutside);
    EXPECT_EQ(view->SculptModeChosen, SculptMode::smDeform);
    EXPECT_EQ(view->SculptorOption, 2);
    // The picking window has a fixed size of 17, while the layers below follow the size of the
    // view.
    EXPECT_EQ(view->SelectionWindow->Width, 17);
    EXPECT_EQ(view->HintsLayer->Width, 800);
    EXPECT_EQ(view->LayersCopy->Height, 600);
    EXPECT_NE(Scene::instance().RootTool, nullptr) << "the scene starts over with an empty root";

    // Pick active in ASSEMBLE when a view is made: it is left with a signal,
    // and the assemble brush is selected.
    view.reset();
    EXPECT_EQ(Scene::instance().RootTool, nullptr);
    // These are static members, so they can be prepared while no view exists and are then found by
    // the next constructor.
    GLView::ModeChosen = ViewMode::vmAssemble;
    GLView::InteractionChosen = InteractionType::itPick;
    GLView::InteractionRemembered = InteractionType::itMove;
    // Created after the first view is gone and just before the second, so it counts only what the
    // second constructor sends.
    SignalCounts counts;
    view = std::make_unique<GLView>(64, 48);
    EXPECT_EQ(counts.unpick, 1);
    // Only a lower bound: the test requires that the brush is announced, not how often.
    EXPECT_GE(counts.brush, 1);
    EXPECT_EQ(GLView::BrushId, 70);
    EXPECT_EQ(GLView::InteractionChosen, InteractionType::itInsert);
    EXPECT_EQ(GLView::LastShapePlacement, InteractionType::itInsert);
    EXPECT_EQ(GLView::InteractionRemembered, InteractionType::itMove) << "left as it was";
}

TEST_F(ViewOptionsTest, ResizeScalesClampsAndMarksChanges)
{
    // A new view starts dirty, so the flag is cleared first to make the next check meaningful.
    view->Dirty = false;
    view->resize(800, 600);
    EXPECT_FALSE(view->Dirty) << "the same size changes nothing";
    EXPECT_TRUE(view->Ready);

    view->resize(101, 75);
    EXPECT_TRUE(view->Dirty);
    EXPECT_EQ(view->Width, 101);
    EXPECT_EQ(view->Accumulation->Width, 101);
    EXPECT_EQ(view->StrokeLayer->Height, 75);
    // Each pyramid level halves the one before and rounds down: 101, 50, 25, 12.
    EXPECT_EQ(view->Pyramid[3]->Width, 12);
    EXPECT_EQ(view->SelectionWindow->Width, 17) << "the picking window keeps its size";

    // A collapsed widget still gives complete buffers.
    view->resize(0, 3);
    EXPECT_EQ(view->Width, 1);
    EXPECT_EQ(view->Height, 3);
    for (FBO* level : view->Pyramid) {
        EXPECT_GE(level->Width, 1);
        EXPECT_GE(level->Height, 1);
    }

    view->RenderScale = 2.0f;
    view->Dirty = false;
    // The arguments are widget sizes and Width and Height are buffer sizes: 50 by 40 at a scale of
    // 2 gives 100 by 80.
    view->resize(50, 40);
    EXPECT_EQ(view->Width, 100);
    EXPECT_EQ(view->HintsLayer->Height, 80);
    EXPECT_TRUE(view->Dirty);
}

TEST_F(ViewOptionsTest, ProjectionUpdateUsesTheViewsSettings)
{
    view->setPerspective(ProjectionKind::pkPerspective);
    view->setFov(90);
    // The matrices checked below are read after this call, which works from the projection kind
    // and field of view set just before.
    view->updateProjection(false);
    // The field of view spans the width: half of 800 divided by the tangent of 45 degrees is 400,
    // and the plane lies on the negative z side.
    EXPECT_FLOAT_EQ(view->ImagePlane, -400.0f);
    EXPECT_NEAR(ViewToScreen[0][0], 1.0, 1e-6);
    // The vertical entry uses half the height, so 400 / 300 keeps pixels square.
    EXPECT_NEAR(ViewToScreen[1][1], 400.0 / 300.0, 1e-6);
    EXPECT_EQ(view->nearPlaneZ(), -10.0f);

    // Locking the pixel size freezes it until unlocked.
    EXPECT_TRUE(view->toggleLockSize());
    // With true the call returns the locked size while a lock is on; with false it returns the
    // current one.
    const vec3 locked = view->pixelVector(true);
    EXPECT_NEAR(locked.x, 1.0f / 600, 1e-6f);
    view->ViewCamera.zoom(1.0f);
    view->updateProjection(true);
    EXPECT_EQ(view->pixelVector(true), locked);
    // Zooming by 1 halves the pixel from 1/600 to 1/1200, and only the unlocked query sees it.
    EXPECT_NEAR(view->pixelVector(false).x, 1.0f / 1200, 1e-6f);
    EXPECT_FALSE(view->toggleLockSize());
    EXPECT_EQ(view->pixelVector(true), view->pixelVector(false));
}

TEST_F(ViewOptionsTest, MouseInsideIsTheViewRectangle)
{
    // A new view starts with this flag set, which would make every position count as outside.
    view->MouseOutside = false;
    const struct {
        float x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {799.5f, 599, true}, {800, 10, false}, {10, 600, false}, {-0.5f, 10, false}};
    for (const auto& c : cases) {
        mouseState.Current[0] = c.x;
        mouseState.Current[1] = c.y;
        EXPECT_EQ(view->isMouseInside(), c.inside) << c.x << ", " << c.y;
    }
    view->MouseOutside = true;
    // The point (5, 5) lies within the rectangle, so the false result comes from MouseOutside
    // alone. TransientInside then outweighs that flag.
    mouseState.Current[0] = mouseState.Current[1] = 5;
    EXPECT_FALSE(view->isMouseInside());
    view->TransientInside = true;
    EXPECT_TRUE(view->isMouseInside());
}

TEST_F(ViewOptionsTest, BrushSettersClampAndSignal)
{
    SignalCounts counts;
    // The radius is kept between 1 and 2000, and a call that ends at a limit still signals.
    view->setBrushSize(0.5f);
    EXPECT_EQ(GLView::BrushRadius, 1.0f);
    view->setBrushSize(5000.0f);
    EXPECT_EQ(GLView::BrushRadius, 2000.0f);
    EXPECT_EQ(counts.size, 2);

    // A reference to the record of the selected brush, so the setters' writes into the table can
    // be read here directly.
    BrushProperties& brush = brushProperties(24);
    view->setBrushStrength(1.5f);
    EXPECT_EQ(brush.Strength, 1.0f);
    view->setBrushStrength(-2.0f);
    EXPECT_EQ(brush.Strength, 0.0f);
    EXPECT_EQ(counts.strength, 2);
    view->setBrushFalloff(-0.1f);
    EXPECT_EQ(brush.Falloff, 0.0f);
    view->setBrushFalloff(0.25f);
    // The record can also be read by index: 4 is the falloff and 5 the elevation.
    EXPECT_EQ(brush[4], 0.25f);
    view->Dirty = false;
    view->setBrushElevation(-3.0f);
    // Elevation may be negative, unlike strength and falloff, and stops at -1.
    EXPECT_EQ(brush[5], -1.0f);
    EXPECT_TRUE(view->Dirty);
    EXPECT_EQ(brush.DefaultStrength, 1.0f) << "defaults never change";
    EXPECT_EQ(counts.strength, 2) << "falloff and elevation do not signal";
    EXPECT_EQ(counts.size, 2);
}

TEST_F(ViewOptionsTest, ScaleBrushChangesTheStampStrengthDuringAStampStroke)
{
    SignalCounts counts;
    view->setSculptMode(SculptMode::smAddStampCenter);
    BrushProperties& stamp = brushProperties(brushIdOf(SculptMode::smAddStampCenter));
    EXPECT_EQ(stamp.Strength, 0.1f);
    // A nonzero InAction means a stroke is running. With a stamp mode, scaling then acts on the
    // strength and leaves the radius alone.
    view->InAction = 1;
    view->scaleBrush(2.0f);
    EXPECT_FLOAT_EQ(stamp.Strength, 0.2f);
    EXPECT_EQ(GLView::BrushRadius, 300.0f);
    EXPECT_TRUE(view->BrushChangePending);
    // 0.2 times 100 would be 20, so the strength stops at its upper limit of 1.
    view->scaleBrush(100.0f);
    EXPECT_EQ(stamp.Strength, 1.0f);
    EXPECT_EQ(counts.strength, 2);
    EXPECT_EQ(counts.size, 0);
    view->flushBrushChange(); // no picked tool: only the flag goes
    EXPECT_FALSE(view->BrushChangePending);

    view->InAction = 0;
    // Outside a stroke the same call scales the radius: 300 becomes 600, and the next factor of 10
    // would give 6000 but stops at 2000.
    view->scaleBrush(2.0f);
    EXPECT_EQ(GLView::BrushRadius, 600.0f);
    view->scaleBrush(10.0f);
    EXPECT_EQ(GLView::BrushRadius, 2000.0f);
    EXPECT_EQ(counts.size, 2);
}

TEST_F(ViewOptionsTest, SculptModeAndInteractionSelectTheBrush)
{
    SignalCounts counts;
    // For this mode the brush id equals the mode's number.
    view->setSculptMode(SculptMode(22));
    EXPECT_EQ(GLView::BrushId, 22);
    EXPECT_EQ(counts.brush, 1);
    view->Dirty = false;
    view->setSculptMode(SculptMode(22));
    EXPECT_EQ(counts.brush, 1) << "same brush: no signal";
    EXPECT_TRUE(view->Dirty);

    view->setMode(ViewMode::vmAssemble);
    // In ASSEMBLE the new sculpt mode is stored, but brush 70 stays selected. The two calls
    // together add just one brush signal.
    view->setSculptMode(SculptMode(23));
    EXPECT_EQ(GLView::BrushId, 70);
    EXPECT_EQ(view->SculptMode, SculptMode(23));
    EXPECT_EQ(counts.brush, 2);

    view->setInteraction(InteractionType::itPick, true);
    EXPECT_EQ(counts.brush, 3) << "ASSEMBLE re-selects its brush";
    // Read while Pick is active, to show that leaving Pick does not overwrite it.
    const InteractionType remembered = GLView::InteractionRemembered;
    view->setInteraction(InteractionType::itMove, true);
    EXPECT_EQ(GLView::InteractionRemembered, remembered) << "Pick is never remembered";
    EXPECT_EQ(counts.unpick, 1);
    // Two placements in a row separate the two memories: LastPlacement takes the latest, Draw,
    // while LastShapePlacement stays at PlaceEnds because Draw does not count as a shape
    // placement.
    view->setInteraction(InteractionType::itPlaceEnds, false);
    view->setInteraction(InteractionType::itDraw, false);
    EXPECT_EQ(GLView::LastPlacement, InteractionType::itDraw);
    EXPECT_EQ(GLView::LastShapePlacement, InteractionType::itPlaceEnds);
    view->setInteraction(InteractionType::itPick, true);
    EXPECT_EQ(GLView::InteractionRemembered, InteractionType::itDraw);
    // Returns from Pick to the remembered Draw and sets both the current and the chosen
    // interaction, without the unpick signal that setInteraction sends.
    view->restoreInteraction();
    EXPECT_EQ(GLView::Interaction, InteractionType::itDraw);
    EXPECT_EQ(GLView::InteractionChosen, InteractionType::itDraw);
    EXPECT_EQ(counts.unpick, 1) << "restoring never counts unpick";
}

TEST_F(ViewOptionsTest, ViewSettersMarkOnlyRealChanges)
{
    view->Dirty = false;
    view->setFov(45);
    EXPECT_EQ(view->Fov, 45.0f);
    EXPECT_FALSE(view->Dirty) << "the field of view does not show in orthographic projection";
    // This and the next two calls repeat the values a new view starts with, so they are not
    // changes.
    view->setPerspective(ProjectionKind::pkOrthographic);
    view->setPostProcess(PostProcessMode::ppAAJitter);
    view->setDofStrength(0.5f);
    view->setAnimate(true);
    view->setPivotMode(PivotMode::pvObjectPivot);
    EXPECT_FALSE(view->Dirty);
    // The symmetry is stored, as the next checks show, but does not by itself ask for a redraw.
    view->setSymmetry({{true, false, true}, {false, true, false}, 5});
    EXPECT_FALSE(view->Dirty);
    EXPECT_TRUE(view->Symmetry.Mirror[2]);
    EXPECT_EQ(view->Symmetry.Rotations, 5);
    view->setPerspective(ProjectionKind::pkPerspective);
    EXPECT_TRUE(view->Dirty);
    view->Dirty = false;
    // The same setter that left the view unmarked in orthographic projection marks it now that
    // perspective is on.
    view->setFov(30);
    EXPECT_TRUE(view->Dirty);
    view->Dirty = false;
    view->setSnapGrid(view->SnapGrid);
    EXPECT_TRUE(view->Dirty) << "drawing options always mark";
}

TEST_F(ViewOptionsTest, TreeFrameAndLinkQueries)
{
    view->TreeMode = TreeTarget::ttWorld;
    view->FrameMode = FrameKind::fkScreen;
    // The world tree target overrides the chosen screen frame; with the child target below,
    // FrameMode applies again.
    EXPECT_EQ(view->transformFrame(), FrameKind::fkWorld);
    EXPECT_EQ(view->treeMode(false), TreeTarget::ttScene);
    EXPECT_EQ(view->treeMode(true), TreeTarget::ttParent);
    view->TreeMode = TreeTarget::ttChild;
    EXPECT_EQ(view->transformFrame(), FrameKind::fkScreen);
    EXPECT_EQ(view->treeMode(false), TreeTarget::ttChild);

    uint8_t keys[256] = {};
    // The high bit of a key's byte marks it as held. Changes to the array take effect only through
    // the next update call.
    keys[KeyboardState::Alt] = 0x80;
    keyboardState.update(keys);
    EXPECT_TRUE(view->isLinkedMode());
    view->CopyVariant = true;
    EXPECT_FALSE(view->isLinkedMode());
    view->CopyVariant = false;
    keys[KeyboardState::Shift] = 0x80;
    keyboardState.update(keys);
    // Set to false by hand, although Alt is held, so that any write by the Shift query would be
    // seen.
    view->LinkedCache = false;
    EXPECT_FALSE(view->addOnLinked());
    EXPECT_FALSE(view->LinkedCache) << "Shift leaves the cache alone";
    keys[KeyboardState::Shift] = 0;
    keyboardState.update(keys);
    // With Alt alone the answer is true and goes into the cache. This has to happen before
    // InAction is set, since the last check relies on that stored answer after Alt is released.
    EXPECT_TRUE(view->addOnLinked());
    // While an interaction runs the cached answer stands.
    view->InAction = 1;
    keys[KeyboardState::Alt] = 0;
    keyboardState.update(keys);
    EXPECT_TRUE(view->isLinkedMode());
}

// Runs without the fixture, so it fills the global table itself and empties it at the end.
TEST(BrushTableTest, GroupsShareOneRecordAndKeepTheFirstValues)
{
    BrushTable.clear();
    installBrushDefaults();
    for (int id = 0; id <= 70; ++id)
        EXPECT_TRUE(BrushTable[id]) << id;
    // Written through one id and read through the other, which works only if both ids point to the
    // same record.
    brushProperties(20).Strength = 0.7f;
    EXPECT_EQ(brushProperties(21).Strength, 0.7f);
    EXPECT_EQ(brushProperties(31).Strength, 0.3f);
    EXPECT_EQ(brushProperties(32).Strength, 0.3f);
    // These compare the table entries themselves, not their values: 14 and 15 share one record, 16
    // and 19 another.
    EXPECT_EQ(BrushTable[16], BrushTable[19]);
    EXPECT_EQ(BrushTable[14], BrushTable[15]);
    EXPECT_NE(BrushTable[15], BrushTable[16]);
    EXPECT_FLOAT_EQ(brushProperties(12).Elevation, 0.3f);
    EXPECT_EQ(brushProperties(34).DefaultElevation, 0.05f);
    // Brushes 33 and 34 have separate records, so the change to one leaves the other at 1.
    brushProperties(33).Strength = 0.2f;
    EXPECT_EQ(brushProperties(34).Strength, 1.0f);

    // Both ids already have a record, so the 0.5 values are not applied and the strength stays at
    // 1.
    setBrushGroup({5, 6}, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(BrushTable[5], BrushTable[6]);
    EXPECT_EQ(brushProperties(6).Strength, 1.0f) << "an existing record wins";
    // A new id gets neutral values.
    EXPECT_EQ(brushProperties(200).Strength, 1.0f);
    EXPECT_EQ(brushProperties(200).Falloff, 0.0f);
    BrushTable.clear();
}

} // namespace
