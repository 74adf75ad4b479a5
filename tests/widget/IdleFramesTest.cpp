// The viewport draws a frame only when it can differ from the last one: a
// window at rest draws none however often its frame timer ticks, while a
// pointer move, a changed setting or an animation draws again. Frames and
// timer ticks are counted; nothing depends on how long a frame takes.
#include "MainWindow/mainwindow.h"
#include "TestApp.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "WindowHarness.h"

#include <QAction>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using tam::test::waitFor;
using tam::test::WindowHarness;

TEST(IdleFramesTest, AWindowAtRestDrawsOnlyWhenSomethingChanges)
{
    WindowHarness h(WindowHarness::Kind::MainWindow, QSize(400, 300), WindowHarness::Pacing::Program);
    ASSERT_TRUE(h.ready());
    GLWidget& viewport = h.viewport();
    ASSERT_TRUE(viewport.Timer.isActive());
    QSignalSpy ticks(&viewport.Timer, &QTimer::timeout);
    const auto waitForTicks = [&](int n) {
        const int from = ticks.count();
        return waitFor([&] { return ticks.count() >= from + n; }, WindowHarness::TimeoutMs);
    };
    // The frames drawn while the timer ticks n times, once the window rests.
    const auto framesAtRest = [&](int n) {
        EXPECT_TRUE(waitFor([&] { return !viewport.frameWanted(); }, WindowHarness::TimeoutMs))
            << "the window came to rest";
        const double start = h.frames();
        EXPECT_TRUE(waitForTicks(n));
        return h.frames() - start;
    };

    EXPECT_EQ(framesAtRest(30), 0.0) << "after the start";

    // The harness's pointer calls return once the program itself drew.
    ASSERT_TRUE(h.moveTo(QPoint(100, 80)));
    ASSERT_TRUE(h.moveTo(QPoint(140, 90)));
    EXPECT_EQ(framesAtRest(30), 0.0) << "after the pointer stopped";

    const double beforeSetting = h.frames();
    QAction* flat = h.mainWindow()->ui->actionRender_Flat;
    ASSERT_FALSE(flat->isChecked());
    flat->trigger();
    EXPECT_TRUE(waitFor([&] { return h.frames() > beforeSetting; }, WindowHarness::TimeoutMs))
        << "a changed setting draws";
    // A setting may log and restyle the log line a while later, which asks
    // for frames again; the window only has to come to rest.
    EXPECT_TRUE(waitFor([&] { return !viewport.frameWanted(); }, WindowHarness::TimeoutMs));

    // An animation draws on every tick it can.
    h.view().Turntable = true;
    const double turning = h.frames();
    ASSERT_TRUE(waitForTicks(10));
    EXPECT_GE(h.frames(), turning + 3) << "the turntable turns";
    h.view().Turntable = false;
    EXPECT_EQ(framesAtRest(30), 0.0) << "after the turntable stopped";

    // Without the cap the frames run free while wanted; at rest the timer
    // only watches for the next change.
    const double capped = h.frames();
    viewport.setCAP_FPS(false);
    ASSERT_TRUE(waitFor([&] { return h.frames() > capped; }, WindowHarness::TimeoutMs)) << "switching draws once";
    EXPECT_EQ(framesAtRest(30), 0.0) << "uncapped";
    EXPECT_TRUE(viewport.Timer.isActive());
    ASSERT_TRUE(h.moveTo(QPoint(100, 80)));
    EXPECT_EQ(framesAtRest(30), 0.0) << "uncapped, after the pointer stopped";
    viewport.setCAP_FPS(true);
}

} // namespace
