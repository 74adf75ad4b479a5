// The camera and the effective state of the real main window, driven through
// the X server one frame at a time: orbit, turn, roll and pan with the mouse,
// zoom and brush size with the wheel, the axis snap of the navigation circle,
// the effective modes while keys are held and released, and what the hover
// finds under the cursor as it moves.
#include "MainWindow/mainwindow.h"
#include "MeshBuilders.h"
#include "OpenGL/Rendering.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/Camera.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Viewport/ToolSlot.h"
#include "WindowHarness.h"
#include "input/BrushProperties.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using namespace tam;
using tam::test::Image;
using tam::test::WindowHarness;
using M3 = Matrix3<double>;

// The camera takes its angles as floats.
void expectRotation(const M3& actual, const M3& expected, const char* what)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-6) << what << ", entry " << i;
}

class ViewNavigationTest : public ::testing::Test {
protected:
    explicit ViewNavigationTest(WindowHarness::Pacing pacing = WindowHarness::Pacing::Program)
        : h(WindowHarness::Kind::MainWindow, QSize(640, 480), pacing)
    {
    }

    WindowHarness h;
    Tool* cube = nullptr;
    std::unique_ptr<Tool> slotTool;
    float savedRadius = 300;
    float savedStrength = 1;
    bool savedHistoryOn = true;

    void SetUp() override
    {
        ASSERT_TRUE(h.ready());
        GLView& v = view();
        v.setMode(ViewMode::vmAssemble);
        v.setInteraction(InteractionType::itInsert, false);
        keyboardState.clear();
        savedRadius = GLView::BrushRadius;
        savedStrength = brushProperties(brushIdOf(SculptMode::smAdd)).Strength;
        // Esc takes a stroke back only through a recording history; a test
        // before this one may have closed a window, which stops it.
        savedHistoryOn = History::instance().Enabled;
        History::instance().Enabled = true;
    }

    void TearDown() override
    {
        // The settings a test changed are the process's: the tests after it
        // start from the same ones.
        GLView::BrushRadius = savedRadius;
        brushProperties(brushIdOf(SculptMode::smAdd)).Strength = savedStrength;
        History::instance().Enabled = savedHistoryOn;
        mainSlot() = ToolSlotRecord();
        slotTool.reset();
        Scene& scene = Scene::instance();
        if (cube) {
            scene.RootTool->Children.erase(
                std::remove(scene.RootTool->Children.begin(), scene.RootTool->Children.end(), cube),
                scene.RootTool->Children.end());
            scene.PickedInstance = nullptr;
            view().PickedSample = PickSample();
            view().HoverSample = PickSample();
            delete cube;
        }
    }

    GLView& view() const { return h.view(); }
    const Camera& camera() const { return h.view().ViewCamera; }
    // Device pixels of one widget unit.
    float scale() const { return float(h.viewport().ScaleFactor) * view().RenderScale; }
    // The widget point over a view pixel (y from the bottom).
    QPoint widgetAt(float px, float py) const
    {
        return QPoint(int(std::lround(px / scale())), int(std::lround((float(view().Height) - 1.0f - py) / scale())));
    }
    QPoint centre() const { return widgetAt(0.5f * float(view().Width), 0.5f * float(view().Height)); }
    // The navigation circle: centre and radius in view pixels.
    float circleRadius() const { return 0.9f * 0.5f * view().axisCubeSize(); }
    QPoint onCircle(float u, float v) const
    {
        const float L = 0.5f * view().axisCubeSize();
        return widgetAt(float(view().Width) - L + u * 0.9f * L, float(view().Height) - L + v * 0.9f * L);
    }

    // A cube of a fifth of the view's smaller side at the centre of the world.
    // The pixels of the middle of the view that differ between two frames.
    int pixelsApartAroundTheCentre(const Image& a, const Image& b) const
    {
        const GLView& v = view();
        int apart = 0;
        const int x0 = v.Width / 2 - v.Height / 8, x1 = v.Width / 2 + v.Height / 8;
        for (int y = v.Height / 4; y < 3 * v.Height / 4; ++y)
            for (int x = x0; x <= x1; ++x)
                for (int c = 0; c < 3; ++c)
                    if (std::abs(a.at(x, y, c) - b.at(x, y, c)) > 8.0f) {
                        ++apart;
                        break;
                    }
        return apart;
    }

    void addCentredCube()
    {
        auto* mesh = new Mesh;
        test::addCube(*mesh);
        const double side = 0.2;
        cube = new Tool(Shared<Element>(mesh),
                        mat34(diagonalMatrix3(dvec3(side, side, side)), dvec3(-0.5 * side, -0.5 * side, -0.5 * side)),
                        mat34(), Material());
        Scene::instance().RootTool->addChild(cube);
    }
};

TEST_F(ViewNavigationTest, MiddleDragOrbitsAboutThePointUnderThePress)
{
    const QPoint start = centre() + QPoint(40, 30);
    ASSERT_TRUE(h.enter(start));
    ASSERT_TRUE(h.stepFrames(1));
    const M3 r0 = camera().Rotation;

    ASSERT_TRUE(h.press(Qt::MiddleButton));
    EXPECT_EQ(GLView::Mode, ViewMode::vmInside) << "the middle button navigates";
    EXPECT_EQ(view().InAction, 1);
    EXPECT_TRUE(M3(camera().Rotation) == r0) << "the press frame does not move the camera";
    // The world point under the press, at the depth the frame found there.
    const vec2 pressPixel(float(view().MouseX), float(view().MouseY));
    const vec3 anchor = view().screenToWorld(pressPixel, Rendering::instance().Mouse.z);

    ASSERT_TRUE(h.moveTo(start + QPoint(30, 20)));
    const double s = scale();
    M3 expected = r0 * rotationX(20 * s / 100) * rotationY(30 * s / 100);
    expectRotation(camera().Rotation, expected, "first drag frame");
    view().updateProjection(true);
    const vec3 seen = view().worldToScreen(anchor);
    EXPECT_NEAR(seen.x, pressPixel.x, 0.01f) << "the orbit keeps the point under the press in place";
    EXPECT_NEAR(seen.y, pressPixel.y, 0.01f);

    ASSERT_TRUE(h.moveTo(start + QPoint(30, -10)));
    expected = expected * rotationX(-30 * s / 100) * rotationY(0);
    expectRotation(camera().Rotation, expected, "second drag frame");

    ASSERT_TRUE(h.release(Qt::MiddleButton));
    expectRotation(camera().Rotation, expected, "the release");
    EXPECT_EQ(GLView::Mode, ViewMode::vmAssemble) << "the chosen mode is back";
    EXPECT_EQ(view().InAction, 0);
}

// A press in the frame right after the cursor arrived (a quick click as the
// pointer comes in, a pen touching down as it comes into range): the first
// drag frame turns by the motion after the arrival only, not by the way from
// where the view last saw the cursor before it came in.
// Stepped: the press must come in the very frame after the one that saw the cursor arrive.
class ViewNavigationSteppedTest : public ViewNavigationTest {
protected:
    ViewNavigationSteppedTest() : ViewNavigationTest(WindowHarness::Pacing::Stepped) { }
};

TEST_F(ViewNavigationSteppedTest, APressRightAfterTheCursorCameInDoesNotJump)
{
    const QPoint start = centre() + QPoint(40, 30);
    ASSERT_TRUE(h.enter(start));
    ASSERT_NE(viewMouseState.Previous[0], viewMouseState.Current[0]) << "the cursor came from elsewhere";
    const M3 r0 = camera().Rotation;
    ASSERT_TRUE(h.press(Qt::MiddleButton));
    ASSERT_TRUE(h.moveTo(start + QPoint(3, 0)));
    expectRotation(camera().Rotation, r0 * rotationX(0) * rotationY(3 * double(scale()) / 100), "first drag frame");
    ASSERT_TRUE(h.release(Qt::MiddleButton));
}

TEST_F(ViewNavigationTest, LeftDragOffObjectsTurnsTheCameraAltRollsAndShiftSlows)
{
    // Move needs an object under the press: over empty space it navigates.
    view().setInteraction(InteractionType::itMove, false);
    const QPoint start = centre();
    ASSERT_TRUE(h.enter(start));
    ASSERT_TRUE(h.stepFrames(1));
    const double s = scale();
    struct Case {
        Qt::KeyboardModifiers modifiers;
        const char* what;
    };
    const Case cases[] = {{{}, "turn"}, {Qt::AltModifier, "roll"}, {Qt::ShiftModifier, "slow turn"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const M3 r0 = camera().Rotation;
        ASSERT_TRUE(h.holdModifiers(c.modifiers));
        ASSERT_TRUE(h.press(Qt::LeftButton));
        EXPECT_EQ(GLView::Mode, ViewMode::vmInside);
        ASSERT_TRUE(h.moveTo(start + QPoint(25, -15)));
        const double dx = 25 * s, dy = -15 * s;
        M3 expected;
        if (c.modifiers & Qt::AltModifier)
            expected = r0 * rotationX(0) * rotationY(0) * rotationZ(dx / 100);
        else if (c.modifiers & Qt::ShiftModifier)
            expected = r0 * rotationX(dy / 1000) * rotationY(dx / 1000);
        else
            expected = r0 * rotationX(dy / 100) * rotationY(dx / 100);
        expectRotation(camera().Rotation, expected, c.what);
        ASSERT_TRUE(h.release(Qt::LeftButton));
        ASSERT_TRUE(h.releaseModifiers(c.modifiers));
        EXPECT_EQ(GLView::Mode, ViewMode::vmAssemble);
        EXPECT_EQ(GLView::Interaction, InteractionType::itMove);
        ASSERT_TRUE(h.moveTo(start));
    }
}

TEST_F(ViewNavigationTest, RightDragPansOnceTheDragPassesFourPixels)
{
    const QPoint start = centre();
    ASSERT_TRUE(h.enter(start));
    ASSERT_TRUE(h.stepFrames(1));
    const vec3 pan0 = camera().Pan;
    const M3 r0 = camera().Rotation;
    const float s = scale();

    ASSERT_TRUE(h.press(Qt::RightButton));
    EXPECT_EQ(GLView::Mode, ViewMode::vmInside);
    ASSERT_TRUE(h.moveTo(start + QPoint(3, 0)));
    EXPECT_EQ(camera().Pan.x, pan0.x) << "three pixels are not yet a drag";
    ASSERT_TRUE(h.moveTo(start + QPoint(10, 6)));
    EXPECT_NEAR(camera().Pan.x, pan0.x + 7 * s, 1e-4f);
    EXPECT_NEAR(camera().Pan.y, pan0.y - 6 * s, 1e-4f) << "screen y grows downwards, view y upwards";
    ASSERT_TRUE(h.moveTo(start + QPoint(4, 10)));
    EXPECT_NEAR(camera().Pan.x, pan0.x + 1 * s, 1e-4f);
    EXPECT_NEAR(camera().Pan.y, pan0.y - 10 * s, 1e-4f);
    EXPECT_EQ(camera().Pan.z, pan0.z);
    EXPECT_TRUE(M3(camera().Rotation) == r0) << "a pan does not turn";

    ASSERT_TRUE(h.release(Qt::RightButton));
    EXPECT_FALSE(objectMenuOpen) << "a dragged right button opens no menu";
    EXPECT_EQ(GLView::Mode, ViewMode::vmAssemble);
    EXPECT_EQ(view().InAction, 0);
}

TEST_F(ViewNavigationTest, TheWheelZoomsSizesTheBrushAndResetsPanAndZoom)
{
    ASSERT_TRUE(h.enter(centre()));
    ASSERT_TRUE(h.stepFrames(1));
    Camera& cam = view().ViewCamera;
    cam.Pan = vec3(50, -20, 0);
    const M3 turned = rotationX(0.4) * rotationY(0.2);
    cam.Rotation = turned;
    const double zoom0 = cam.Zoom;
    const float radius0 = GLView::BrushRadius;

    // One notch away from the user is 120: the zoom shrinks by 12 %, and the
    // pan with it (the zoom is about the view's centre).
    ASSERT_TRUE(h.wheel(1));
    EXPECT_NEAR(cam.Zoom, zoom0 * 0.88, 1e-6);
    EXPECT_NEAR(cam.Pan.x, 50 * 0.88f, 1e-3f);
    ASSERT_TRUE(h.wheel(-1));
    EXPECT_NEAR(cam.Zoom, zoom0 * 0.88 * 1.12, 1e-6);
    // Shift makes the step ten times finer.
    const double z1 = cam.Zoom;
    ASSERT_TRUE(h.wheel(1, Qt::ShiftModifier));
    EXPECT_NEAR(cam.Zoom, z1 * 0.988, 1e-6);
    EXPECT_EQ(GLView::BrushRadius, radius0);

    // Ctrl while idle: the brush radius, not the camera.
    const double z2 = cam.Zoom;
    ASSERT_TRUE(h.wheel(1, Qt::ControlModifier));
    EXPECT_NEAR(GLView::BrushRadius, radius0 * 0.88f, 1e-3f);
    EXPECT_EQ(cam.Zoom, z2);

    // With the middle button held the wheel does nothing.
    ASSERT_TRUE(h.press(Qt::MiddleButton));
    const float radius1 = GLView::BrushRadius;
    ASSERT_TRUE(h.wheel(1));
    ASSERT_TRUE(h.wheel(1, Qt::ControlModifier));
    EXPECT_EQ(cam.Zoom, z2);
    EXPECT_EQ(GLView::BrushRadius, radius1);
    ASSERT_TRUE(h.release(Qt::MiddleButton));

    // Ctrl and Shift while idle: pan and zoom back to the start, the turn kept.
    ASSERT_TRUE(h.wheel(1, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(cam.Zoom, 1.0);
    EXPECT_EQ(cam.Pan.x, 0.0f);
    EXPECT_EQ(cam.Pan.y, 0.0f);
    expectRotation(cam.Rotation, turned, "reset keeps the rotation");
    EXPECT_EQ(GLView::BrushRadius, radius1);
}

// While an interaction runs the wheel serves it: an Insert zooms about the
// cursor, Ctrl with Shift sizes the brush ten times finer, and Ctrl during a
// sculpt stroke changes the brush strength. Esc ends each without a change.
TEST_F(ViewNavigationTest, TheWheelDuringAnInteractionZoomsAtTheCursorOrSetsTheBrush)
{
    addCentredCube();
    GLView& v = view();
    Camera& cam = v.ViewCamera;
    auto* slotMesh = new Mesh;
    test::addCube(*slotMesh);
    slotTool.reset(new Tool(Shared<Element>(slotMesh), mat34(), mat34(), Material()));
    mainSlot().SlotTool = slotTool.get();
    mainSlot().Transform = mat34();
    const float radius0 = GLView::BrushRadius;
    const float strength0 = savedStrength;

    const QPoint onCube = centre() + QPoint(20, 10);
    ASSERT_TRUE(h.enter(onCube));
    ASSERT_TRUE(h.stepFrames(2));
    cam.Pan = vec3(30, -10, 0);
    ASSERT_TRUE(h.press(Qt::LeftButton));
    ASSERT_EQ(v.InAction, 1);
    ASSERT_EQ(GLView::Mode, ViewMode::vmAssemble) << "an Insert runs";
    const double zoom0 = cam.Zoom;
    const vec3 pan0 = cam.Pan;
    const float px = viewMouseState.Current[0] - 0.5f * float(v.Width);
    const float py = -(viewMouseState.Current[1] - 0.5f * float(v.Height));
    ASSERT_TRUE(h.wheel(1));
    EXPECT_NEAR(cam.Zoom, zoom0 * 0.88, 1e-6);
    EXPECT_NEAR(cam.Pan.x, (pan0.x - px) * 0.88f + px, 1e-3f) << "the point under the cursor stays";
    EXPECT_NEAR(cam.Pan.y, (pan0.y - py) * 0.88f + py, 1e-3f);
    const double zoom1 = cam.Zoom;
    ASSERT_TRUE(h.wheel(1, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_NEAR(GLView::BrushRadius, radius0 * 0.988f, 1e-3f);
    EXPECT_EQ(cam.Zoom, zoom1);
    ASSERT_TRUE(h.keyClick(Qt::Key_Escape));
    ASSERT_TRUE(h.release(Qt::LeftButton));
    EXPECT_EQ(v.InAction, 0);
    EXPECT_EQ(Scene::instance().RootTool->Children.size(), 1u) << "the cancelled Insert added nothing";
    mainSlot() = ToolSlotRecord();

    v.setMode(ViewMode::vmSculpt);
    v.setSculptMode(SculptMode::smAdd);
    ASSERT_TRUE(h.stepFrames(2));
    const int entries = History::instance().count();
    ASSERT_TRUE(h.press(Qt::LeftButton));
    ASSERT_EQ(v.InAction, 1);
    ASSERT_EQ(GLView::Mode, ViewMode::vmSculpt) << "a stroke runs";
    const float radius1 = GLView::BrushRadius;
    ASSERT_TRUE(h.wheel(1, Qt::ControlModifier));
    EXPECT_NEAR(brushProperties(brushIdOf(SculptMode::smAdd)).Strength, strength0 * 0.88f, 1e-6f);
    EXPECT_EQ(GLView::BrushRadius, radius1);
    EXPECT_EQ(cam.Zoom, zoom1);
    ASSERT_TRUE(h.keyClick(Qt::Key_Escape));
    ASSERT_TRUE(h.release(Qt::LeftButton));
    EXPECT_EQ(History::instance().count(), entries) << "the cancelled stroke leaves no entry";
}

TEST_F(ViewNavigationTest, AClickOnTheNavigationCircleTurnsTheNearestAxisToTheViewer)
{
    ASSERT_TRUE(h.enter(centre()));
    ASSERT_TRUE(h.stepFrames(1));
    view().ViewCamera.Rotation = rotationX(0.5) * rotationY(-0.7) * rotationZ(0.2);
    struct Click {
        float u, v;
    };
    // Towards the viewer, to the right, up, left and down on the gizmo.
    const Click clicks[] = {{0.1f, 0.05f}, {0.85f, 0.1f}, {0.0f, 0.9f}, {-0.8f, -0.2f}, {0.2f, -0.85f}};
    for (const Click& c : clicks) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << ", v " << c.v);
        ASSERT_TRUE(h.moveTo(onCircle(c.u, c.v)));
        EXPECT_EQ(view().PickedSample.Kind, PickSample::AxisCube) << "the cursor is over the circle";
        // The clicked direction of the gizmo's sphere, in world space.
        const M3 r0 = camera().Rotation;
        const double u = view().NavigationOffset[0], v = view().NavigationOffset[1];
        const dvec3 d(u, v, std::sqrt(1.0 - u * u - v * v));
        const dvec3 w(dot(r0.row(0), d), dot(r0.row(1), d), dot(r0.row(2), d));
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (std::abs(w[i]) > std::abs(w[k]))
                k = i;

        ASSERT_TRUE(h.press(Qt::LeftButton));
        EXPECT_TRUE(M3(camera().Rotation) == r0) << "the press alone changes nothing";
        ASSERT_TRUE(h.release(Qt::LeftButton));
        const M3& r = camera().Rotation;
        // An axis view: every entry -1, 0 or 1, a proper rotation, and the
        // world axis nearest to the clicked direction faces the viewer.
        for (double e : r.m)
            EXPECT_TRUE(e == 0.0 || e == 1.0 || e == -1.0) << e;
        EXPECT_EQ(determinant3x3(r), 1.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(r.row(i)[2], i == k ? (w[k] > 0 ? 1.0 : -1.0) : 0.0) << "row " << i;
        EXPECT_EQ(GLView::Mode, ViewMode::vmAssemble);
        EXPECT_EQ(view().InAction, 0);
    }

    // A drag that starts on the circle turns the camera instead.
    const M3 r0 = camera().Rotation;
    ASSERT_TRUE(h.moveTo(onCircle(0, 0)));
    ASSERT_TRUE(h.drag({onCircle(0, 0), onCircle(0, 0) + QPoint(-12, 0)}));
    expectRotation(camera().Rotation, r0 * rotationX(0) * rotationY(-12 * double(scale()) / 100),
                   "drag from the circle");
}

TEST_F(ViewNavigationTest, TheEffectiveStateFollowsTheHeldKeysFrameByFrame)
{
    GLView& v = view();
    ASSERT_TRUE(h.enter(centre()));
    v.setInteraction(InteractionType::itMove, false);
    ASSERT_TRUE(h.stepFrames(1));
    EXPECT_EQ(GLView::Interaction, InteractionType::itMove);

    // ASSEMBLE: Ctrl copies, the digits pick the neighbouring transform.
    ASSERT_TRUE(h.holdModifiers(Qt::ControlModifier));
    EXPECT_EQ(GLView::Interaction, InteractionType::itCopyMove);
    EXPECT_EQ(GLView::InteractionChosen, InteractionType::itMove);
    ASSERT_TRUE(h.releaseModifiers(Qt::ControlModifier));
    EXPECT_EQ(GLView::Interaction, InteractionType::itMove);
    ASSERT_TRUE(h.keyPress(Qt::Key_2));
    EXPECT_EQ(GLView::Interaction, InteractionType::itRotate);
    ASSERT_TRUE(h.keyRelease(Qt::Key_2));
    EXPECT_EQ(GLView::Interaction, InteractionType::itMove);
    v.setInteraction(InteractionType::itInsert, false);
    ASSERT_TRUE(h.holdModifiers(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(GLView::Interaction, InteractionType::itPick) << "Ctrl and Shift pick in the placement types";
    ASSERT_TRUE(h.releaseModifiers(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(GLView::Interaction, InteractionType::itInsert);

    // The right button navigates for the one gesture, then the chosen mode is back.
    ASSERT_TRUE(h.press(Qt::RightButton));
    EXPECT_EQ(GLView::Mode, ViewMode::vmInside);
    ASSERT_TRUE(h.release(Qt::RightButton));
    EXPECT_EQ(GLView::Mode, ViewMode::vmAssemble);
    EXPECT_FALSE(objectMenuOpen) << "nothing under the cursor: no menu";

    // SCULPT: Ctrl swaps to the opposite brush, Shift smooths.
    v.setMode(ViewMode::vmSculpt);
    v.setSculptMode(SculptMode::smAdd);
    ASSERT_TRUE(h.stepFrames(1));
    EXPECT_EQ(v.SculptMode, SculptMode::smAdd);
    ASSERT_TRUE(h.holdModifiers(Qt::ControlModifier));
    EXPECT_EQ(v.SculptMode, SculptMode::smSub);
    EXPECT_EQ(v.SculptModeChosen, SculptMode::smAdd);
    ASSERT_TRUE(h.releaseModifiers(Qt::ControlModifier));
    EXPECT_EQ(v.SculptMode, SculptMode::smAdd);
    ASSERT_TRUE(h.holdModifiers(Qt::ShiftModifier));
    EXPECT_EQ(v.SculptMode, SculptMode::smSmooth);
    ASSERT_TRUE(h.releaseModifiers(Qt::ShiftModifier));
    EXPECT_EQ(v.SculptMode, SculptMode::smAdd);

    // While the left button is held the keys do not change the brush; a
    // SCULPT press off the object navigates, and on release the held key
    // takes effect.
    ASSERT_TRUE(h.press(Qt::LeftButton));
    EXPECT_EQ(GLView::Mode, ViewMode::vmInside);
    ASSERT_TRUE(h.holdModifiers(Qt::ControlModifier));
    EXPECT_EQ(v.SculptMode, SculptMode::smAdd);
    ASSERT_TRUE(h.release(Qt::LeftButton));
    EXPECT_EQ(GLView::Mode, ViewMode::vmSculpt);
    EXPECT_EQ(v.SculptMode, SculptMode::smSub);
    ASSERT_TRUE(h.releaseModifiers(Qt::ControlModifier));
    EXPECT_EQ(v.SculptMode, SculptMode::smAdd);
}

TEST_F(ViewNavigationTest, TheHoverFindsWhatIsUnderTheCursorAndFollowsIt)
{
    addCentredCube();
    GLView& v = view();
    // A still view would start summing frames after half a second (a slow
    // machine takes that long between steps), and then draws no outline.
    v.setPostProcess(PostProcessMode::ppNone);
    ASSERT_TRUE(h.enter(centre()));
    ASSERT_TRUE(h.stepFrames(1));
    EXPECT_EQ(v.PickedSample.Kind, PickSample::Surface);
    EXPECT_TRUE(v.PickedSample.Hit);
    EXPECT_EQ(v.PickedSample.Instance, cube);
    EXPECT_NEAR(v.PickedSample.Normal.z, 1.0f, 1e-4f) << "the face towards the viewer";
    const Image onCube = h.frameImage();

    // Across the face the hover follows the cursor pixel by pixel, at the
    // face's depth.
    const vec3 first = v.PickedSample.Position;
    const float pixel = v.PickedSample.PixelVector.length();
    for (int step = 1; step <= 3; ++step) {
        ASSERT_TRUE(h.moveTo(centre() + QPoint(6 * step, -4 * step)));
        const PickSample& s = v.PickedSample;
        EXPECT_EQ(s.Kind, PickSample::Surface);
        EXPECT_EQ(s.Instance, cube);
        EXPECT_EQ(s.Pixel[0], v.MouseX);
        EXPECT_EQ(s.Pixel[1], v.MouseY);
        EXPECT_NEAR(s.Position.x - first.x, 6 * step * scale() * pixel, 1.5f * pixel);
        EXPECT_NEAR(s.Position.y - first.y, 4 * step * scale() * pixel, 1.5f * pixel);
        EXPECT_NEAR(s.Position.z, first.z, 1e-3f);
    }

    // Off the cube: a point on the image plane; in the gizmo's circle: kind 7.
    ASSERT_TRUE(h.moveTo(widgetAt(10, 10)));
    EXPECT_EQ(v.PickedSample.Kind, PickSample::ImagePlane);
    EXPECT_FALSE(v.PickedSample.Hit);
    EXPECT_EQ(v.PickedSample.Instance, nullptr);
    const Image offCube = h.frameImage();
    ASSERT_TRUE(h.moveTo(onCircle(0.2f, -0.3f)));
    EXPECT_EQ(v.PickedSample.Kind, PickSample::AxisCube);

    // What the person sees: the hovered cube is outlined, and the outline
    // goes with the cursor.
    EXPECT_GT(pixelsApartAroundTheCentre(onCube, offCube), 0)
        << "the hovered cube looks different from the one not hovered";
}

// The pointer leaves the view and comes back where it left (the toolkit then
// reports the arrival alone, no move): the cube under it is outlined again
// once the program rests.
TEST_F(ViewNavigationTest, ThePointerComingBackWhereItLeftOutlinesTheCubeAgain)
{
    addCentredCube();
    view().setPostProcess(PostProcessMode::ppNone);
    ASSERT_TRUE(h.enter(centre()));
    ASSERT_TRUE(h.stepFrames(10));
    ASSERT_TRUE(h.atRest());
    const Image hovered = h.frameImage();
    ASSERT_TRUE(h.leave());
    ASSERT_TRUE(h.stepFrames(10));
    const Image away = h.frameImage();
    ASSERT_GT(pixelsApartAroundTheCentre(hovered, away), 20) << "the outline goes with the pointer";

    ASSERT_TRUE(h.enter(centre()));
    ASSERT_TRUE(h.stepFrames(10));
    EXPECT_TRUE(h.atRest());
    EXPECT_EQ(pixelsApartAroundTheCentre(h.frameImage(), hovered), 0) << "the outline is back";
}

} // namespace
