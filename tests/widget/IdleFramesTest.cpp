// The viewport draws a frame only when it can differ from the last one, and
// the window around it repaints only what changed: a window at rest draws
// next to nothing however often its frame timer ticks, while a pointer move,
// a changed setting or an animation draws again. Frames, window paints and
// timer ticks are counted; nothing depends on how long a frame takes. On a
// loaded machine a stray queued call may still ask for its few frames, so a
// window at rest may draw a little, but one that draws on every tick (or
// repaints its panels on every turn of the event loop) is far past the bound.
#include "MainWindow/mainwindow.h"
#include "Scene/Communicate.h"
#include "TestApp.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "WindowHarness.h"
#include "input/ActionBlock.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using tam::test::waitFor;
using tam::test::WindowHarness;

// Counts the paint events of the main window itself (its panels, tool bars
// and tabs are painted with it whenever it repaints as a whole).
class WindowPaints : public QObject {
public:
    explicit WindowPaints(QWidget* window) : window_(window) { window_->installEventFilter(this); }
    ~WindowPaints() override { window_->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QWidget* window_;
};

// Timer ticks counted at rest; a window that drew or repainted on each of
// them would reach this many, one that rests stays far below the bound.
constexpr int TicksAtRest = 60;
constexpr double RestBound = TicksAtRest / 4;

TEST(IdleFramesTest, AWindowAtRestDrawsOnlyWhenSomethingChanges)
{
    // Tall, so that the side panels' scroll areas are taller than the pages
    // in them, as in a maximised window.
    WindowHarness h(WindowHarness::Kind::MainWindow, QSize(480, 1000), WindowHarness::Pacing::Program);
    ASSERT_TRUE(h.ready());
    GLWidget& viewport = h.viewport();
    ASSERT_TRUE(viewport.Timer.isActive());
    WindowPaints paints(h.mainWindow());
    QSignalSpy ticks(&viewport.Timer, &QTimer::timeout);
    const auto waitForTicks = [&](int n) {
        const int from = ticks.count();
        return waitFor([&] { return ticks.count() >= from + n; }, WindowHarness::TimeoutMs);
    };
    // Once the window came to rest, the frames drawn and the window's paints
    // while the frame timer ticks TicksAtRest times stay within the bound.
    const auto expectRest = [&](const char* when) {
        EXPECT_TRUE(waitFor([&] { return !viewport.frameWanted(); }, WindowHarness::TimeoutMs))
            << "the window came to rest " << when;
        const double frames = h.frames();
        const int painted = paints.count;
        EXPECT_TRUE(waitForTicks(TicksAtRest)) << when;
        EXPECT_LE(h.frames() - frames, RestBound) << "frames drawn at rest " << when;
        EXPECT_LE(paints.count - painted, RestBound) << "window paints at rest " << when;
    };

    expectRest("after the start");

    // The harness's pointer calls return once the program itself drew.
    ASSERT_TRUE(h.moveTo(QPoint(100, 80)));
    ASSERT_TRUE(h.moveTo(QPoint(140, 90)));
    expectRest("after the pointer stopped");

    const double beforeSetting = h.frames();
    QAction* flat = h.mainWindow()->ui->actionRender_Flat;
    ASSERT_FALSE(flat->isChecked());
    flat->trigger();
    EXPECT_TRUE(waitFor([&] { return h.frames() > beforeSetting; }, WindowHarness::TimeoutMs))
        << "a changed setting draws";
    expectRest("after a setting");

    // An animation draws without any input, as long as it runs.
    h.view().Turntable = true;
    const double turning = h.frames();
    EXPECT_TRUE(waitFor([&] { return h.frames() >= turning + 2 * RestBound; }, WindowHarness::TimeoutMs))
        << "the turntable turns";
    h.view().Turntable = false;
    expectRest("after the turntable stopped");

    // Without the cap the frames run free while wanted; at rest the timer
    // only watches for the next change.
    const double capped = h.frames();
    viewport.setCAP_FPS(false);
    ASSERT_TRUE(waitFor([&] { return h.frames() > capped; }, WindowHarness::TimeoutMs)) << "switching draws once";
    expectRest("uncapped");
    EXPECT_TRUE(viewport.Timer.isActive());
    ASSERT_TRUE(h.moveTo(QPoint(100, 80)));
    expectRest("uncapped, after the pointer stopped");
    viewport.setCAP_FPS(true);
}

// While a job runs the view shows its name with dots that change eight times
// a second, and nothing else changes: those frames draw the text over the
// image of the last full frame instead of rendering the scene again. The
// frames the block itself asks for render; after them, over a second and a
// half (twelve changes of the dots), at most one stray queued call's frames
// do. That holds too for a job that starts just after a change, when the
// still view would otherwise begin summing its samples: those renders would
// compete with the job.
TEST(IdleFramesTest, WhileAJobRunsOnlyItsDotsAreDrawnAgain)
{
    WindowHarness h(WindowHarness::Kind::MainWindow, QSize(480, 400), WindowHarness::Pacing::Program);
    ASSERT_TRUE(h.ready());
    GLWidget& viewport = h.viewport();
    tam::GLView& view = h.view();
    ASSERT_NE(view.PostProcess, tam::PostProcessMode::ppNone) << "a view that sums its samples when still";
    // An animated scene never sums; a still one does.
    QAction* animate = h.mainWindow()->ui->actionAnimate;
    const bool animated = animate->isChecked();
    if (animated)
        animate->trigger();
    ASSERT_FALSE(view.Animate);

    enum class Start { AtRest, JustAfterAChange };
    for (const Start start : {Start::AtRest, Start::JustAfterAChange}) {
        const char* when = start == Start::AtRest ? "at rest" : "just after a change";
        ASSERT_TRUE(waitFor([&] { return !viewport.frameWanted(); }, WindowHarness::TimeoutMs)) << when;
        if (start == Start::JustAfterAChange) {
            const double before = h.frames();
            h.mainWindow()->ui->actionRender_Flat->trigger();
            ASSERT_TRUE(waitFor([&] { return h.frames() > before; }, WindowHarness::TimeoutMs));
        }

        const uint64_t renderedAtStart = view.RenderedFrames, dotsAtStart = view.JobLineFrames;
        Q_EMIT Communicate::instance().BlockAllActions(true, std::string("Loading"));
        ASSERT_TRUE(allActionsBlocked);
        ASSERT_TRUE(waitFor([&] { return view.JobLineFrames > dotsAtStart; }, WindowHarness::TimeoutMs))
            << "no frame drew the dots alone " << when;
        const uint64_t rendered = view.RenderedFrames, dots = view.JobLineFrames;
        QElapsedTimer clock;
        clock.start();
        waitFor([&] { return clock.elapsed() >= 1500; }, WindowHarness::TimeoutMs);
        EXPECT_GE(view.JobLineFrames - dots, 4u) << "the dots kept moving " << when;
        EXPECT_LE(view.RenderedFrames - rendered, uint64_t(GLWidget::FramesPerChange))
            << "scene renders while only the dots changed " << when;
        EXPECT_LE(rendered - renderedAtStart, uint64_t(2 * GLWidget::FramesPerChange))
            << "scene renders before the dots " << when;

        // The job's end renders the scene again, with the status lines.
        const uint64_t beforeEnd = view.RenderedFrames;
        Q_EMIT Communicate::instance().BlockAllActions(false, std::string());
        ASSERT_FALSE(allActionsBlocked);
        EXPECT_TRUE(waitFor([&] { return view.RenderedFrames > beforeEnd; }, WindowHarness::TimeoutMs)) << when;
        EXPECT_EQ(view.JobDotsShown, -1) << "the status lines are back " << when;
    }
    h.mainWindow()->ui->actionRender_Flat->trigger();
    if (animated)
        animate->trigger();
}

} // namespace
