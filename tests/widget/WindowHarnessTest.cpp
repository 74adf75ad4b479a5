// The real main window driven through the X server, frame by frame: what the
// viewport's records and the key table see after each input, and that the
// frame counter advances by exactly the frames stepped.
#include "FakeCommands.h"
#include "MainWindow/mainwindow.h"
#include "MeshBuilders.h"
#include "Scene/Command.h"
#include "Scene/Communicate.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "TestApp.h"
#include "WindowHarness.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

using tam::keyboardState;
using tam::KeyboardState;
using tam::mouseState;
using tam::viewMouseState;
using tam::test::WindowHarness;

using tam::test::NamedCommand;

TEST(WindowHarnessTest, ClicksKeysAndWheelReachTheViewOneFrameEach)
{
    QElapsedTimer clock;
    clock.start();
    // Stepped: it counts the frames and reads transitions that hold for one frame.
    WindowHarness h(WindowHarness::Kind::MainWindow, QSize(640, 480), WindowHarness::Pacing::Stepped);
    ASSERT_TRUE(h.ready());
    ASSERT_NE(h.mainWindow(), nullptr);
    EXPECT_TRUE(h.view().MouseOutside) << "the pointer starts outside the window";
    const float s = h.viewport().ScaleFactor * h.view().RenderScale;

    // The enter event comes first: the view takes the mouse, and the status
    // line shows the viewport's hint.
    double frames = h.frames();
    ASSERT_TRUE(h.enter(QPoint(100, 80)));
    EXPECT_EQ(h.frames(), frames + 1);
    EXPECT_FALSE(h.view().MouseOutside);
    EXPECT_EQ(h.statusLine(), h.viewport().statusTip());
    EXPECT_TRUE(h.statusLine().startsWith(QStringLiteral("mR (pan)")));
    EXPECT_EQ(viewMouseState.Current[0], 100 * s) << "the frame polled the cursor";
    EXPECT_EQ(viewMouseState.Current[1], 80 * s);

    // Press, move and release: each is seen by exactly one frame.
    frames = h.frames();
    ASSERT_TRUE(h.press(Qt::LeftButton));
    EXPECT_TRUE(mouseState.Left);
    EXPECT_TRUE(viewMouseState.Left && !viewMouseState.PreviousLeft) << "went down in this frame";
    ASSERT_TRUE(h.moveTo(QPoint(130, 95)));
    EXPECT_TRUE(viewMouseState.isAnyHeld());
    EXPECT_EQ(viewMouseState.Current[0], 130 * s);
    EXPECT_EQ(viewMouseState.Delta[1], 15 * s);
    ASSERT_TRUE(h.release(Qt::LeftButton));
    EXPECT_TRUE(viewMouseState.PreviousLeft && !viewMouseState.Left) << "went up in this frame";
    EXPECT_EQ(h.frames(), frames + 3);

    // A second button while the first is held, through the same path.
    ASSERT_TRUE(h.press(Qt::RightButton));
    ASSERT_TRUE(h.press(Qt::LeftButton));
    EXPECT_TRUE(viewMouseState.Left && viewMouseState.Right && viewMouseState.isRightHeld());
    ASSERT_TRUE(h.release(Qt::LeftButton));
    ASSERT_TRUE(h.release(Qt::RightButton));
    EXPECT_FALSE(viewMouseState.Left || viewMouseState.Right);

    // A key goes down and up in the polled table, one frame each.
    ASSERT_TRUE(h.keyPress(Qt::Key_Space));
    EXPECT_TRUE(keyboardState.wentDown(32));
    ASSERT_TRUE(h.stepFrames(1));
    EXPECT_TRUE(keyboardState.isDown(32));
    EXPECT_FALSE(keyboardState.wentDown(32)) << "a transition shows for one frame";
    ASSERT_TRUE(h.keyRelease(Qt::Key_Space));
    EXPECT_TRUE(keyboardState.wentUp(32));

    // Held modifiers are the live state of the keyboard, which the table
    // reads every frame.
    ASSERT_TRUE(h.holdModifiers(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(keyboardState.isDown(KeyboardState::Control));
    EXPECT_TRUE(keyboardState.isDown(KeyboardState::Shift));
    ASSERT_TRUE(h.stepFrames(2));
    EXPECT_TRUE(keyboardState.isDown(KeyboardState::Control));
    ASSERT_TRUE(h.releaseModifiers(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(keyboardState.isDown(KeyboardState::Control));
    EXPECT_FALSE(keyboardState.isDown(KeyboardState::Shift));

    // The wheel holds for the one frame after the notch.
    ASSERT_TRUE(h.wheel(1));
    EXPECT_EQ(viewMouseState.Wheel, 120.0f);
    EXPECT_EQ(mouseState.Wheel, 0.0f) << "the view cleared it";
    ASSERT_TRUE(h.wheel(-1));
    EXPECT_EQ(viewMouseState.Wheel, -120.0f);
    ASSERT_TRUE(h.stepFrames(1));
    EXPECT_EQ(viewMouseState.Wheel, 0.0f);

    // Nothing else draws: the counter moves by the frames stepped.
    frames = h.frames();
    ASSERT_TRUE(h.stepFrames(5));
    EXPECT_EQ(h.frames(), frames + 5);

    ASSERT_TRUE(h.leave());
    EXPECT_TRUE(h.view().MouseOutside);
    EXPECT_EQ(h.title(), QStringLiteral("Tamvoral 2.1.3"));
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(WindowHarnessTest, KeysGoThroughTheApplicationsRouting)
{
    WindowHarness h;
    ASSERT_TRUE(h.ready());
    // F12 is the application's own key: routed before any widget.
    ASSERT_TRUE(h.keyClick(Qt::Key_F12));
    EXPECT_TRUE(h.mainWindow()->ShortcutsShown);
    ASSERT_TRUE(h.keyClick(Qt::Key_F12));
    EXPECT_FALSE(h.mainWindow()->ShortcutsShown);

    // Alt is swallowed before the widgets, but the key table sees it.
    ASSERT_TRUE(h.holdModifiers(Qt::AltModifier));
    EXPECT_TRUE(keyboardState.isDown(KeyboardState::Alt));
    ASSERT_TRUE(h.releaseModifiers(Qt::AltModifier));
    EXPECT_FALSE(keyboardState.isDown(KeyboardState::Alt));
}

// A second window of the program gets the keyboard only when the harness
// gives it (no window manager); typed text then reaches the field clicked,
// Shift and all.
TEST(WindowHarnessTest, AnotherWindowTakesTheKeyboardAndTypedText)
{
    WindowHarness h;
    ASSERT_TRUE(h.ready());
    QDialog dialog(&h.window());
    auto* other = new QLineEdit(&dialog);
    auto* field = new QLineEdit(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(other);
    layout->addWidget(field);
    dialog.move(h.window().width() + 20, 0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(h.activate(dialog));
    EXPECT_TRUE(dialog.isActiveWindow());
    ASSERT_TRUE(h.clickOn(*field, QPoint(5, 5)));
    EXPECT_TRUE(field->hasFocus());
    const QString text = QStringLiteral("Ab (x_1) = {y}; /2.");
    ASSERT_TRUE(h.typeText(text));
    EXPECT_EQ(field->text(), text);
    EXPECT_TRUE(other->text().isEmpty());
    // And back: keys go to the main window's viewport again.
    ASSERT_TRUE(h.activate(h.window()));
    EXPECT_TRUE(h.window().isActiveWindow());
}

TEST(WindowHarnessTest, PenEventsReachTheViewAndPressThePointer)
{
    // Stepped: it reads the wheel in the one frame that holds it.
    WindowHarness h(WindowHarness::Kind::MainWindow, QSize(640, 480), WindowHarness::Pacing::Stepped);
    ASSERT_TRUE(h.ready());
    ASSERT_TRUE(h.pen(QEvent::TabletPress, QPoint(60, 70), 0.4));
    EXPECT_FALSE(h.penAccepted()) << "left to Qt, which makes mouse events of it";
    EXPECT_EQ(h.view().TabletState, 2);
    EXPECT_FLOAT_EQ(h.view().Pressure, 0.4f);
    EXPECT_TRUE(viewMouseState.Left) << "the pen pressed the pointer";
    ASSERT_TRUE(h.pen(QEvent::TabletMove, QPoint(80, 70), 0.7));
    EXPECT_FLOAT_EQ(h.view().Pressure, 0.7f);
    EXPECT_EQ(viewMouseState.Current[0], 80 * h.viewport().ScaleFactor);
    // A pressed pen turns the wheel the other way.
    ASSERT_TRUE(h.wheel(1));
    EXPECT_EQ(viewMouseState.Wheel, -120.0f);
    ASSERT_TRUE(h.pen(QEvent::TabletRelease, QPoint(80, 70), 0.0));
    EXPECT_EQ(h.view().TabletState, 1);
    EXPECT_FALSE(viewMouseState.Left);
}

TEST(WindowHarnessTest, AClickOnTheHistoryPanelShowsWhereTheUserLooks)
{
    WindowHarness h(WindowHarness::Kind::MainWindow, QSize(800, 600));
    ASSERT_TRUE(h.ready());
    tam::Scene& scene = tam::Scene::instance();
    ASSERT_NE(scene.RootTool, nullptr);
    auto* mesh = new tam::Mesh;
    tam::test::addCube(*mesh);
    tam::Tool* cube = scene.RootTool->addChild(
        new tam::Tool(tam::Shared<tam::Element>(mesh), tam::mat34(), tam::mat34(), tam::Material()));
    cube->addChild(new tam::Tool(tam::Shared<tam::Element>(), tam::mat34(), tam::mat34(), tam::Material()));
    EXPECT_EQ(h.sceneTree(), (QStringList{"plain mesh", "  plain group"}));

    QSignalSpy updates(&h.hub(), &Communicate::historyUpdate);
    tam::History::instance().push(new NamedCommand("Move"));
    tam::History::instance().push(new NamedCommand("Scale"));
    EXPECT_EQ(updates.count(), 2);
    EXPECT_EQ(h.historyNames(), (QStringList{"Move", "Scale"}));
    EXPECT_EQ(h.historyLines(), (QStringList{"[x] Move", "[x] Scale"}));

    // A click on the applied line at the cursor undoes it.
    MainWindow& window = *h.mainWindow();
    window.ui->tabWidget->setCurrentWidget(window.ui->historyTab);
    QListWidget* list = window.ui->historyList;
    ASSERT_TRUE(h.stepFrames(1));
    ASSERT_TRUE(h.clickOn(*list->viewport(), list->visualItemRect(list->item(1)).center()));
    EXPECT_EQ(h.historyLines(), (QStringList{"[x] Move", "[ ] Scale"}));
    EXPECT_EQ(tam::History::instance().Current, 0);
    EXPECT_TRUE(h.view().MouseOutside) << "the pointer went from the viewport to the panel";

    // Back on the viewport, the view takes the mouse again.
    ASSERT_TRUE(h.moveTo(QPoint(50, 50)));
    EXPECT_FALSE(h.view().MouseOutside);
    EXPECT_EQ(h.statusLine(), h.viewport().statusTip());
}

TEST(WindowHarnessTest, WithTheProgramsPacingTheTimerKeepsDrawing)
{
    WindowHarness h(WindowHarness::Kind::MainWindow, QSize(400, 300), WindowHarness::Pacing::Program);
    ASSERT_TRUE(h.ready());
    EXPECT_TRUE(h.viewport().Timer.isActive());
    // A turning view wants a frame on every tick (a view at rest draws none,
    // IdleFramesTest).
    h.view().Turntable = true;
    const double frames = h.frames();
    ASSERT_TRUE(h.stepFrames(4));
    EXPECT_GE(h.frames(), frames + 4);
    // Without a step the frames come all the same.
    const double later = h.frames();
    EXPECT_TRUE(tam::test::waitFor([&] { return h.frames() >= later + 2; }, WindowHarness::TimeoutMs));
    h.view().Turntable = false;
}

// A key held longer than the server's repeat delay (a frame on a loaded
// machine can take that long) reaches the application once.
TEST(WindowHarnessTest, AHeldKeyDoesNotRepeat)
{
    WindowHarness h;
    ASSERT_TRUE(h.ready());
    int presses = 0;
    auto* action = new QAction(h.mainWindow());
    action->setShortcut(QKeySequence(Qt::Key_K));
    h.mainWindow()->addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++presses; });
    ASSERT_TRUE(h.keyPress(Qt::Key_K));
    QTest::qWait(1500);
    ASSERT_TRUE(h.keyRelease(Qt::Key_K));
    EXPECT_EQ(presses, 1);
}

} // namespace
