// The viewport's frame loop in a real main window: frame-rate measurement and
// pacing, input into the mouse record, the hint line, the undo and redo
// actions while an interaction runs, and the rendered frame.
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "input/InteractionTypes.h"
#include "OpenGL/Rendering.h"
#include "Scene/Command.h"
#include "Scene/Element.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "TestApp.h"
#include "ToneCurve.h"
#include "WindowHarness.h"
#include "MainWindow/mainwindow.h"
#include "platform/MouseState.h"

#include <QAction>
#include <QCursor>
#include <QSignalSpy>
#include <QtTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>

namespace {

using tam::GLView;
using tam::History;
using tam::mouseState;
using tam::viewMouseState;
using tam::test::toneMapped;
using tam::test::WindowHarness;

class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FPS_MAX = 120.0;
        History::instance().clear();
        // The frame timer and the cap are the program's own here: some tests
        // measure its pacing, one ends in undo and redo.
        h = std::make_unique<WindowHarness>(WindowHarness::Kind::MainWindow, QSize(400, 300),
                                            WindowHarness::Pacing::Program);
        ASSERT_TRUE(h->ready());
        window = h->mainWindow();
        ASSERT_NE(window, nullptr);
        // The window starts in the MatCap style; these tests begin in the
        // physically based one.
        window->ui->actionRender_PBR->trigger();
        viewport = &h->viewport();
        ASSERT_NE(viewport->View, nullptr);
        ASSERT_TRUE(stepFrames(2));
    }

    void TearDown() override
    {
        // The harness clears the history, deletes the window and puts back
        // the mouse records and the cap.
        h.reset();
        GLView::Interaction = GLView::InteractionChosen = tam::InteractionType::itInsert;
        CAP_FPS = true;
        FPS_MAX = 120.0;
        // The viewport's destructor checked that the scene left nothing alive.
        EXPECT_EQ(tam::Tool::COUNT, 0);
        EXPECT_EQ(tam::Element::COUNT, 0);
    }

    double frames() const { return viewport->View->FrameCount; }

    // Runs the event loop until n more frames were stepped, asking for them:
    // a viewport at rest draws only when asked.
    bool stepFrames(int n, int timeoutMs = 10000)
    {
        const double target = frames() + n;
        return tam::test::waitFor(
            [&] {
                viewport->update();
                return frames() >= target;
            },
            timeoutMs);
    }

    // Frames stepped while the event loop runs for ms milliseconds: the
    // pacing is a rate, so this one wait is a measured span, not a delay.
    double framesDuring(int ms)
    {
        const double start = frames();
        QTest::qWait(ms);
        return frames() - start;
    }

    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at)
    {
        QMouseEvent event(type, at, viewport->mapToGlobal(at.toPoint()), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }

    void sendWheel(int delta, QPointF at)
    {
        QWheelEvent event(at, viewport->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }

    bool sendTablet(QEvent::Type type, qreal pressure)
    {
        const QPointF at(20, 20);
        QTabletEvent event(type, at, viewport->mapToGlobal(at.toPoint()), QTabletEvent::Stylus, QTabletEvent::Pen,
                           pressure, 0, 0, 0, 0, 0, Qt::NoModifier, 1, Qt::LeftButton,
                           type == QEvent::TabletPress ? Qt::LeftButton : Qt::NoButton);
        QApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    }

    std::unique_ptr<WindowHarness> h;
    MainWindow* window = nullptr;
    GLWidget* viewport = nullptr;
};

TEST_F(ViewportTest, FrameLoopMeasuresTheRateAndShowsTheBackground)
{
    ASSERT_TRUE(stepFrames(12));
    const std::vector<double>& times = viewport->FrameTimes;
    ASSERT_EQ(times.size(), 10u);
    const double sum = std::accumulate(times.begin(), times.end(), 0.0);
    EXPECT_LT(sum, 9.0) << "ten real frame times replaced the start values of 1 s";
    // The rate shown is that of the ring as it was after the last frame.
    EXPECT_GT(tam::Rendering::instance().FPS, 1.0f);
    EXPECT_FLOAT_EQ(tam::Rendering::instance().FPS, static_cast<float>(10.0 / sum));
    EXPECT_GT(viewport->TotalTime, 0.0);

    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        EXPECT_NE(viewport->devicePixelRatioF(), 1.0) << "the scale factor reached the widget";
    }
    EXPECT_EQ(viewport->ScaleFactor, static_cast<float>(viewport->devicePixelRatioF()));
    EXPECT_EQ(viewport->ViewportWidth, static_cast<int>(viewport->width() * viewport->devicePixelRatioF()));
    EXPECT_EQ(viewport->View->Width, viewport->ViewportWidth);
    EXPECT_EQ(viewport->View->Height, viewport->ViewportHeight);
    EXPECT_NE(viewport->View->Output, nullptr);
    EXPECT_TRUE(viewport->View->Ready);
    EXPECT_FALSE(viewport->View->Dirty) << "the render clears it";

    // An empty scene shows the background colour through the tone map.
    const tam::Rendering& r = tam::Rendering::instance();
    ASSERT_EQ(r.RenderStyle, tam::RenderStyle::rsPBR);
    const float shown = 255.0f * float(toneMapped(r.linearColor(r.BackgroundColor)[0] * r.Exposure, r.Gamma));
    const QImage image = viewport->grabFramebuffer();
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_NEAR(centre.red(), shown, 1.5);
    EXPECT_NEAR(centre.green(), shown, 1.5);
    EXPECT_NEAR(centre.blue(), shown, 1.5);
    const QColor corner = image.pixelColor(1, 1);
    EXPECT_EQ(corner, centre) << "the whole view is drawn";
}

TEST_F(ViewportTest, TheCapPacesFramesWithItsTimer)
{
    // A turning view wants every frame it can get.
    viewport->View->Turntable = true;
    EXPECT_TRUE(viewport->Timer.isActive());
    EXPECT_EQ(viewport->Timer.interval(), 8) << "120 frames per second: 8 ms";

    viewport->setFPS_MAX(60.0f);
    EXPECT_EQ(FPS_MAX, 60.0);
    EXPECT_TRUE(tam::test::waitFor([this] { return viewport->Timer.interval() == 16; }, 1000));
    const double paced = framesDuring(600);
    EXPECT_GE(paced, 3.0);
    EXPECT_LE(paced, 600.0 / 16 + 4) << "at most one frame per tick";

    // Off: no timer, and the frames keep coming on their own.
    viewport->setCAP_FPS(false);
    EXPECT_FALSE(CAP_FPS);
    EXPECT_FALSE(viewport->Timer.isActive());
    EXPECT_GE(framesDuring(500), 3.0);

    // A new limit while off touches no timer, however many frames pass;
    // switching on uses it.
    viewport->setFPS_MAX(100.0f);
    ASSERT_TRUE(stepFrames(3));
    EXPECT_FALSE(viewport->Timer.isActive());
    viewport->setCAP_FPS(true);
    EXPECT_TRUE(viewport->Timer.isActive());
    EXPECT_EQ(viewport->Timer.interval(), 10);
    EXPECT_GE(framesDuring(300), 2.0);
}

TEST_F(ViewportTest, ButtonsWheelAndPenReachTheMouseRecord)
{
    const float s = viewport->ScaleFactor * viewport->View->RenderScale;
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPointF(30, 40));
    EXPECT_TRUE(mouseState.Left);
    EXPECT_FALSE(mouseState.PreviousLeft);
    EXPECT_EQ(mouseState.Current[0], 30 * s);
    EXPECT_EQ(mouseState.Current[1], 40 * s);
    ASSERT_TRUE(stepFrames(1));
    EXPECT_TRUE(viewMouseState.Left);

    // A second button while the first is held: both in one update.
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, QPointF(30, 40));
    EXPECT_TRUE(mouseState.Left && mouseState.Right);
    EXPECT_TRUE(mouseState.PreviousLeft);
    ASSERT_TRUE(stepFrames(2));
    EXPECT_TRUE(viewMouseState.isAnyHeld());
    EXPECT_TRUE(viewMouseState.isRightHeld());

    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::RightButton, QPointF(30, 40));
    EXPECT_FALSE(mouseState.Left);
    EXPECT_TRUE(mouseState.Right);
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPointF(30, 40));
    ASSERT_TRUE(stepFrames(2));
    EXPECT_FALSE(viewMouseState.isAnyHeld());

    // The wheel holds for one frame; the view clears it.
    sendWheel(120, QPointF(12.7, 8.2));
    EXPECT_EQ(mouseState.Wheel, 120.0f);
    EXPECT_EQ(mouseState.Current[0], 12 * s) << "wheel positions are truncated";
    ASSERT_TRUE(stepFrames(1));
    EXPECT_EQ(mouseState.Wheel, 0.0f);

    // A pressed pen reverses the wheel; the pen events stay unaccepted so
    // that Qt also delivers them as mouse events.
    EXPECT_FALSE(sendTablet(QEvent::TabletPress, 0.4));
    EXPECT_EQ(viewport->View->TabletState, 2);
    EXPECT_FLOAT_EQ(viewport->View->Pressure, 0.4f);
    sendWheel(120, QPointF(10, 10));
    EXPECT_EQ(mouseState.Wheel, -120.0f);
    sendTablet(QEvent::TabletMove, 0.7);
    EXPECT_FLOAT_EQ(viewport->View->Pressure, 0.7f);
    sendTablet(QEvent::TabletRelease, 0.0);
    EXPECT_EQ(viewport->View->TabletState, 1);
    EXPECT_EQ(viewport->View->Pressure, 0.0f);
    viewport->View->PressureSize = false;
    sendTablet(QEvent::TabletPress, 0.4);
    EXPECT_EQ(viewport->View->Pressure, 1.0f) << "without pressure sizing the pen presses fully";
    sendTablet(QEvent::TabletRelease, 0.0);
}

// Frames are far apart under software rendering, and a click is quicker:
// the frames poll the buttons, so a press and its release that both come
// between two frames must still be seen, down in one frame and up in the next.
TEST_F(ViewportTest, AClickBetweenTwoFramesIsSeenDownThenUp)
{
    // Exact frames: only those the test asks for (the frame timer would draw
    // the frames the events ask for at any time).
    viewport->Timer.stop();
    ASSERT_TRUE(stepFrames(1));
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPointF(30, 40));
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPointF(30, 40));
    ASSERT_TRUE(stepFrames(1));
    EXPECT_TRUE(viewMouseState.Left && !viewMouseState.PreviousLeft) << "the frame after the click sees the press";
    ASSERT_TRUE(stepFrames(1));
    EXPECT_TRUE(!viewMouseState.Left && viewMouseState.PreviousLeft) << "and the next frame the release";
    ASSERT_TRUE(stepFrames(1));
    EXPECT_FALSE(viewMouseState.Left || viewMouseState.PreviousLeft);

    // A release after a frame saw the press is taken at once.
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPointF(30, 40));
    ASSERT_TRUE(stepFrames(1));
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPointF(30, 40));
    EXPECT_FALSE(mouseState.Right);
}

TEST_F(ViewportTest, TheCursorIsPolledIntoTheViewsPixels)
{
    const QPoint inside(50, 60);
    QCursor::setPos(viewport->mapToGlobal(inside));
    ASSERT_TRUE(tam::test::waitFor([this] { return !viewport->View->MouseOutside; }, 3000));
    ASSERT_TRUE(stepFrames(2));
    const float s = viewport->ScaleFactor;
    EXPECT_EQ(viewMouseState.Current[0], inside.x() * s);
    EXPECT_EQ(viewMouseState.Current[1], inside.y() * s);
    EXPECT_EQ(viewport->View->MouseX, static_cast<int>(inside.x() * s));
    EXPECT_EQ(viewport->View->MouseY, viewport->View->Height - 1 - static_cast<int>(inside.y() * s));
    EXPECT_TRUE(viewport->View->isMouseInside());

    // Hi-res: image pixels double, and with them the brush, pan and depth limits.
    GLView& view = *viewport->View;
    const float radius = GLView::BrushRadius;
    view.ViewCamera.Pan = tam::vec3(3, 4, 5);
    viewport->setRenderScale(2.0f);
    EXPECT_EQ(GLView::BrushRadius, 2 * radius);
    EXPECT_EQ(view.ViewCamera.Pan, tam::vec3(6, 8, 10));
    EXPECT_EQ(view.Near, 20.0f);
    EXPECT_EQ(view.Far, 20000.0f);
    ASSERT_TRUE(stepFrames(2));
    EXPECT_EQ(view.Width, 2 * viewport->ViewportWidth);
    EXPECT_EQ(viewMouseState.Current[0], inside.x() * s * 2);
    viewport->setRenderScale(1.0f);
    EXPECT_EQ(GLView::BrushRadius, radius);
    EXPECT_EQ(view.Far, 10000.0f);
    ASSERT_TRUE(stepFrames(2));
    EXPECT_EQ(view.Width, viewport->ViewportWidth);

    // Over the history panel the view stops taking the mouse.
    QCursor::setPos(viewport->mapToGlobal(QPoint(viewport->width() + 20, 20)));
    ASSERT_TRUE(tam::test::waitFor([this] { return viewport->View->MouseOutside; }, 3000));
    EXPECT_FALSE(viewport->View->isMouseInside());
}

TEST_F(ViewportTest, UndoAndRedoWaitForTheInteraction)
{
    History& history = History::instance();
    history.push(new tam::Command());
    history.push(new tam::Command());
    history.undo();
    ASSERT_TRUE(stepFrames(1));
    QAction* undo = window->ui->actionUndo;
    QAction* redo = window->ui->actionRedo;
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());

    QSignalSpy spy(viewport, &GLWidget::setInAction);
    viewport->View->InAction = 1;
    ASSERT_TRUE(stepFrames(3));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    ASSERT_EQ(spy.count(), 1) << "once at the start";
    EXPECT_TRUE(spy.at(0).at(0).toBool());

    viewport->View->InAction = 0;
    ASSERT_TRUE(stepFrames(3));
    EXPECT_TRUE(undo->isEnabled());
    ASSERT_EQ(spy.count(), 2) << "once at the end";
    EXPECT_FALSE(spy.at(1).at(0).toBool());

    history.redo();
    ASSERT_TRUE(stepFrames(1));
    EXPECT_FALSE(redo->isEnabled()) << "nothing left to redo";
    history.Enabled = false;
    ASSERT_TRUE(stepFrames(1));
    EXPECT_FALSE(undo->isEnabled());
    history.Enabled = true;
}

TEST_F(ViewportTest, TheHintLineFollowsTheInteraction)
{
    const QString shortHint =
        QStringLiteral("mR (pan) \t \t mR+L (rotate) \t \t mW (zoom) \t \t Ctrl+mR (menu) \t \t L (pick Opaque)");
    EXPECT_EQ(viewport->statusTip(), shortHint);

    GLView::Interaction = tam::InteractionType::itDraw;
    ASSERT_TRUE(stepFrames(1));
    const QString drawHint = viewport->statusTip();
    // The keys as a control point takes them: Ctrl an arc, Shift a sharp
    // corner, neither a Bezier point.
    EXPECT_TRUE(drawHint.startsWith(shortHint + QStringLiteral(" \t \t \t \t | \t \t \t \tCtrl (arc) \t \t "
                                                               "Shift (sharp) \t \t no key (Bezier)")));
    EXPECT_FALSE(drawHint.contains(QStringLiteral("Alt"))) << "Alt chooses no point kind";
    EXPECT_TRUE(drawHint.endsWith(QStringLiteral("Enter (finish) \t \t Esc (cancel)")));
    EXPECT_EQ(drawHint.count(QLatin1Char('|')), 2);

    GLView::Interaction = tam::InteractionType::itInsert;
    ASSERT_TRUE(stepFrames(1));
    EXPECT_EQ(viewport->statusTip(), shortHint);
}

} // namespace
