// What a person sees of the overlays in the real window: the footprint of an
// insert under the resting cursor, the axes of the object a transform drags
// and the path of a tube being drawn appear in the frames while their gesture
// runs and are gone from the frames after it.
#include "MeshBuilders.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "SceneWindowTest.h"
#include "Viewport/ToolSlot.h"
#include "WindowHarness.h"
#include "input/BrushProperties.h"
#include "input/CreationKind.h"

#include <gtest/gtest.h>

#include <QRect>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using namespace tam;
using tam::test::Image;
using tam::test::ImageLimits;
using tam::test::toolAt;
using tam::test::WindowHarness;
using IT = InteractionType;

using PixelTest = std::function<bool(const float* rgba)>;

// A pixel of exactly this colour, give or take the rounding of the buffers
// it went through (bytes).
PixelTest colour(int r, int g, int b)
{
    return [=](const float* p) {
        return std::abs(p[0] - float(r)) <= 3.0f && std::abs(p[1] - float(g)) <= 3.0f &&
               std::abs(p[2] - float(b)) <= 3.0f;
    };
}

// A hint seen through an object: the object's colour tinted towards green.
bool greenTinted(const float* p)
{
    return p[1] > p[0] + 20.0f && p[1] > p[2] + 20.0f;
}

// Green, or a fifth of green over a lit warm surface (a hint behind it):
// the surface's red lead over green all but gone.
bool greenOrThroughWarm(const float* p)
{
    return greenTinted(p) || (p[0] > 60.0f && p[1] > p[0] - 25.0f && p[1] > p[2] + 40.0f);
}

// A cube of the given edge about the origin.
Tool* cubeTool(double size)
{
    return toolAt(test::centredCube(size), 0, 0);
}

class OverlaysWidgetTest : public tam::test::SceneWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        // Summing jittered frames hides the overlays; a slow machine would
        // start it between two stepped frames.
        view().PostProcess = PostProcessMode::ppNone;
        // The heads-up lines name the interaction type; the frames compared
        // differ in the type only.
        view().DisplayInfo = false;
    }

    void TearDown() override
    {
        SceneWindowTest::TearDown();
        GLView::ModeChosen = GLView::Mode = savedMode;
        GLView::InteractionChosen = GLView::Interaction = savedType;
        brushProperties(brushIdOf(SculptMode::smDeform)) = savedDeform;
    }

    // The pixels of the frame inside a box of widget units that pass a test.
    int count(const Image& frame, const QRect& box, const PixelTest& test) const
    {
        const QWidget& w = h->viewport();
        const double sx = double(frame.width) / w.width(), sy = double(frame.height) / w.height();
        int n = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const QPoint widget(int(x / sx), int((frame.height - 1 - y) / sy));
                n += box.contains(widget) && test(frame.pixel(x, y)) ? 1 : 0;
            }
        return n;
    }

    Tool* addCube(double size) { return test::addTo(root(), cubeTool(size)); }

    ViewMode savedMode = GLView::ModeChosen;
    IT savedType = GLView::InteractionChosen;
    BrushProperties savedDeform = brushProperties(brushIdOf(SculptMode::smDeform));
};

// Resting in Insert, the footprint circles the cursor in the hint colour;
// it follows the cursor, and it goes with the press that inserts and with a
// type that inserts nothing.
TEST_F(OverlaysWidgetTest, TheInsertFootprintFollowsTheRestingCursor)
{
    slotTool = cubeTool(0.1);
    mainSlot().SlotTool = slotTool;
    creationKind = CreationKind::tcSimple;
    GLView::BrushRadius = 40;
    assemble(IT::itInsert);
    const PixelTest hint = colour(0x33, 0xDD, 0xFF);
    const QPoint left = at(-0.25, 0), right = at(0.25, 0);
    const QRect leftBox(left - QPoint(80, 80), QSize(161, 161)), rightBox(right - QPoint(80, 80), QSize(161, 161));

    ASSERT_TRUE(hover(left));
    Image frame = h->frameImage();
    EXPECT_GT(count(frame, leftBox, hint), 30) << "the footprint at the cursor";
    EXPECT_EQ(count(frame, rightBox, hint), 0);

    ASSERT_TRUE(hover(right));
    frame = h->frameImage();
    EXPECT_EQ(count(frame, leftBox, hint), 0) << "it moved with the cursor";
    EXPECT_GT(count(frame, rightBox, hint), 30);

    ASSERT_TRUE(h->press(Qt::LeftButton));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(count(h->frameImage(), rightBox, hint), 0) << "the button is held";
    ASSERT_TRUE(h->release(Qt::LeftButton));
    ASSERT_TRUE(h->stepFrames(1));

    assemble(IT::itBase);
    ASSERT_TRUE(hover(right + QPoint(2, 0)));
    EXPECT_EQ(count(h->frameImage(), QRect(QPoint(0, 0), h->viewport().size()), hint), 0)
        << "a pose drag inserts nothing";
}

// Over an object in Move the gizmo shows its red and green axes 150 pixels
// long from the pivot, before and while the drag; a pose drag shows none,
// and the frame is then the frame the object alone makes.
TEST_F(OverlaysWidgetTest, TheTransformGizmoShowsOnTheObjectUnderTheCursorAndWhileItIsDragged)
{
    Tool* cube = addCube(0.2);
    const PixelTest red = colour(0xFF, 0x44, 0x44), green = colour(0x44, 0xFF, 0x44);
    const QWidget& w = h->viewport();
    const QRect all(QPoint(0, 0), w.size());
    assemble(IT::itBase);
    ASSERT_TRUE(hover(at(0.02, 0.02)));
    const Image plain = h->frameImage();
    ASSERT_EQ(count(plain, all, red), 0);
    ASSERT_EQ(count(plain, all, green), 0);

    assemble(IT::itMove);
    ASSERT_TRUE(hover(at(0.02, 0.02)));
    const Image idle = h->frameImage();
    // The x axis runs right from the pivot at the centre, y up.
    const QPoint o = at(0, 0);
    EXPECT_GT(count(idle, QRect(o + QPoint(20, -3), QSize(110, 7)), red), 60) << "x axis";
    EXPECT_GT(count(idle, QRect(o + QPoint(-3, -130), QSize(7, 110)), green), 60) << "y axis";
    EXPECT_EQ(count(idle, QRect(o + QPoint(165, -20), QSize(60, 40)), red), 0) << "150 pixels long";
    // The gizmo is drawn over the image: away from it and from the object
    // (outlined when a transform would take it) the image is the plain one.
    const ImageLimits same{2.0};
    const QRect gizmo(o - QPoint(50, 175), QSize(235, 225));
    const auto outside = [&](int x, int y) {
        return !gizmo.contains(QPoint(x * w.width() / idle.width, (idle.height - 1 - y) * w.height() / idle.height));
    };
    EXPECT_TRUE(imagesMatch(idle, plain, same, outside, "idle"));

    ASSERT_TRUE(h->press(Qt::LeftButton));
    ASSERT_TRUE(h->moveTo(at(0.06, 0.02)));
    ASSERT_TRUE(h->moveTo(at(0.1, 0.02)));
    ASSERT_TRUE(h->stepFrames(1));
    const Image dragging = h->frameImage();
    const QPoint moved = at(cube->Offset.origin().x, cube->Offset.origin().y);
    EXPECT_GT(moved.x(), o.x() + 8) << "the object follows the drag";
    EXPECT_GT(count(dragging, QRect(moved + QPoint(20, -3), QSize(110, 7)), red), 60) << "x axis while dragged";
    ASSERT_TRUE(h->release(Qt::LeftButton));
    ASSERT_TRUE(h->stepFrames(1));
    History::instance().undo();

    // The gesture over, a pose drag shows no axes: away from the object
    // (where it was and where it is) the frame is the plain one again.
    assemble(IT::itBase);
    ASSERT_TRUE(hover(at(0.02, 0.02)));
    const Image after = h->frameImage();
    EXPECT_EQ(count(after, all, red), 0);
    EXPECT_EQ(count(after, all, green), 0);
    const QPoint now = at(cube->Offset.origin().x, cube->Offset.origin().y);
    const QRect was(o - QPoint(50, 50), QSize(101, 101)), is(now - QPoint(50, 50), QSize(101, 101));
    const auto away = [&](int x, int y) {
        const QPoint p(x * w.width() / after.width, (after.height - 1 - y) * w.height() / after.height);
        return !was.contains(p) && !is.contains(p);
    };
    EXPECT_TRUE(imagesMatch(after, plain, same, away, "after"));
}

// While a tube is drawn its path shows in green, faintly through the tube
// that lies over it; once the stroke is released and the tube added, no
// green is left.
TEST_F(OverlaysWidgetTest, ADrawnTubeShowsItsPathWhileTheStrokeRuns)
{
    const Shared<Curve> axis(new Curve({vec3(0, 0, 0), vec3(0.1f, 0, 0)}, false, BoundsMode::BoxOnly));
    slotTool = new Tool(Shared<Element>(new Tube(axis, Shared<Curve>(createPolygonCurve(8, false)), mat34())), mat34(),
                        mat34(), Material());
    mainSlot().SlotTool = slotTool;
    creationKind = CreationKind::tcTubeDraw;
    GLView::DrawStyle = 0;
    GLView::BrushRadius = 12;
    assemble(IT::itDraw);
    std::vector<QPoint> path;
    for (int i = 0; i <= 10; ++i)
        path.push_back(at(-0.3 + 0.06 * i, 0.05));
    const QRect along(at(-0.25, 0.05) - QPoint(0, 12), at(0.25, 0.05) + QPoint(0, 12));

    ASSERT_TRUE(hover(path.front()));
    ASSERT_TRUE(h->press(Qt::LeftButton));
    for (size_t i = 1; i < path.size(); ++i)
        ASSERT_TRUE(h->moveTo(path[i]));
    ASSERT_TRUE(h->stepFrames(2));
    EXPECT_GT(count(h->frameImage(), along, greenOrThroughWarm), 100) << "the path along the stroke";
    ASSERT_TRUE(h->release(Qt::LeftButton));
    ASSERT_TRUE(h->stepFrames(2));
    ASSERT_EQ(Scene::instance().RootTool->Children.size(), 1u) << "the tube was added";
    EXPECT_EQ(count(h->frameImage(), along, greenOrThroughWarm), 0) << "the path is gone";
}

// Resting over an object in SCULPT the brush shows as a circle of its
// radius with a dotted circle of its falloff inside; Deform, which reshapes
// what lies under the cursor, shows nothing while its stroke runs, and the
// circle is back once the stroke ends.
TEST_F(OverlaysWidgetTest, TheBrushCirclesFollowTheCursorInSculptAndGiveWayToADeformStroke)
{
    addCube(0.5);
    view().setMode(ViewMode::vmSculpt);
    view().setSculptMode(SculptMode::smDeform);
    brushProperties(brushIdOf(SculptMode::smDeform)).Falloff = 0.5f;
    GLView::BrushRadius = 60; // a circle of 30 pixels
    const PixelTest hint = colour(0x33, 0xDD, 0xFF);
    const QPoint c = at(0, 0);
    // Rings about the cursor: the brush circle at 30 pixels, the falloff at 15.
    const auto ring = [&](const Image& frame, int inner, int outer) {
        const QWidget& w = h->viewport();
        int n = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const double dx = x * double(w.width()) / frame.width - c.x();
                const double dy = (frame.height - 1 - y) * double(w.height()) / frame.height - c.y();
                const double r = std::hypot(dx, dy);
                n += r >= inner && r <= outer && hint(frame.pixel(x, y)) ? 1 : 0;
            }
        return n;
    };

    ASSERT_TRUE(hover(c));
    Image frame = h->frameImage();
    EXPECT_GT(ring(frame, 26, 34), 100) << "the brush circle";
    EXPECT_GT(ring(frame, 12, 18), 20) << "the falloff circle";
    EXPECT_EQ(ring(frame, 40, 200), 0);

    ASSERT_TRUE(h->press(Qt::LeftButton));
    ASSERT_TRUE(h->moveTo(c + QPoint(6, 0)));
    ASSERT_TRUE(h->moveTo(c + QPoint(12, 0)));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(ring(h->frameImage(), 0, 200), 0) << "nothing while Deform reshapes";
    ASSERT_TRUE(h->release(Qt::LeftButton));
    ASSERT_TRUE(h->stepFrames(2));
    EXPECT_GT(ring(h->frameImage(), 0, 200), 100) << "the circle is back";
}

} // namespace
