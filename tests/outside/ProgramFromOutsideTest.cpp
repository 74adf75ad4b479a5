// The built program driven from another process, as a person drives it: a
// desktop of its own (X server and window manager), real X events for mouse
// and keyboard, and the server's own pixels for what the window shows. The
// tests inside the program's process cannot see what the window manager and
// the window's composition do with the frames; this one fails when the window
// stops showing them (a stroke, then Ctrl+Z, once froze the window for good).
#include "Desktop.h"
#include "ScreenLayout.h"
#include "ScreenWatch.h"
#include "SystemCalls.h"

#include "Scene/FileVersions.h"
#include "Scene/SceneFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tam::test {

namespace {

constexpr ScreenSize Screen{1280, 800};

// Upper bounds of the waits (generous: frames take up to half a second under
// software rendering, much more on a loaded machine).
constexpr int StartMs = 60000;  // start until the start screen shows
constexpr int AnswerMs = 20000; // an input until the screen answers
constexpr int StillMs = 30000;  // until the screen stops changing
constexpr int ExitMs = 20000;   // the close until the program has ended

// A pixel counts as changed when a channel moved by more than this (0..255).
constexpr int ChangeTolerance = 16;
// A stroke, and a turn of the view, change at least this share of the ball's
// pixels (a stroke across the ball changes about a fifth of them).
constexpr double MinChangedShare = 0.05;
// After Ctrl+Z the ball shows what it showed before the stroke: every channel
// within this difference (0..255), but for a few outliers, and on average
// within MaxUndoMean.
constexpr double MaxUndoDifference = 8.0;
constexpr double MaxUndoOutlierShare = 0.002;
constexpr double MaxUndoMean = 0.5;
// A saved clay ball takes megabytes; an empty scene takes a few bytes.
constexpr long MinSceneFileBytes = 100000;
// How far around a point the view must be empty for a drag that turns it.
constexpr int EmptyReach = 4;
// The blinking text cursor of a dialog's field.
constexpr long CursorPixels = 200;

long minChanged(const View& view)
{
    return long(MinChangedShare * double(view.ball.area()));
}

long fileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? long(in.tellg()) : -1;
}

// The first two words of a file (little-endian, as the scene writer writes them).
std::vector<uint32_t> leadingWords(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char bytes[8] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return {};
    auto word = [&](int i) {
        return uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
               uint32_t(bytes[i + 3]) << 24;
    };
    return {word(0), word(4)};
}

class ProgramFromOutside : public ::testing::Test {
protected:
    void SetUp() override
    {
        started_ = monotonicMs();
        desktop_ = std::make_unique<Desktop>(Screen);
        ASSERT_EQ(desktop_->error(), "") << "the test's desktop did not start";
        watch_ = std::make_unique<ScreenWatch>(x());
    }

    XSession& x() { return desktop_->x(); }
    ScreenWatch& watch() { return *watch_; }

    // The course of the test, for the log of a failed or slow run.
    void note(const std::string& what) const
    {
        std::printf("[%6.1f s] %s (quiet time %d ms)\n", double(monotonicMs() - started_) / 1000.0, what.c_str(),
                    watch_->quietMs());
        std::fflush(stdout);
    }

    // A failure that says what did not happen, with the screen at that moment
    // and the end of the program's output.
    ::testing::AssertionResult failure(const std::string& what)
    {
        const std::string shot = saveScreen(x().capture(), "ProgramFromOutside-failure");
        const std::optional<ExitStatus> ended = desktop_->program().waitForExit(0);
        return ::testing::AssertionFailure()
               << what << "\nThe program " << (ended ? "had ended with " + ended->describe() : "was running")
               << "\nThe screen then: " << shot << "\nThe program's output:\n"
               << desktop_->programOutput();
    }

    // Waits until the region shows something else than reference, then until
    // it is still; the still screen.
    ::testing::AssertionResult answered(const ScreenImage& reference, const Rect& region, const std::string& action,
                                        ScreenImage& result)
    {
        if (!watch().changed(reference, region, AnswerMs))
            return failure("after " + action + " the screen showed no change within " +
                           std::to_string(AnswerMs / 1000) + " s: the window shows no new frame");
        return settled(region, action, result);
    }

    ::testing::AssertionResult settled(const Rect& region, const std::string& action, ScreenImage& result,
                                       long ignored = 0)
    {
        std::optional<ScreenImage> still = watch().still(region, StillMs, ignored);
        if (!still)
            return failure("after " + action + " the screen did not come to rest within " +
                           std::to_string(StillMs / 1000) + " s");
        result = std::move(*still);
        note("at rest after " + action);
        return ::testing::AssertionSuccess();
    }

    // Starts the program and waits for its start screen; where it shows.
    ::testing::AssertionResult startScreen(Rect& popup)
    {
        if (std::string why = desktop_->startProgram(TAM_PROGRAM); !why.empty())
            return failure("the program did not start: " + why);
        const long long end = monotonicMs() + StartMs;
        std::optional<Rect> shown;
        while (!(shown = x().popupRect({StartScreenMinimum}))) {
            if (!desktop_->program().running())
                return failure("the program ended before it showed the start screen");
            if (monotonicMs() > end)
                return failure("no start screen within " + std::to_string(StartMs / 1000) + " s");
            sleepMs(50);
        }
        popup = *shown;
        ScreenImage ignored;
        return settled(popup, "the start screen opened", ignored);
    }

    // Clicks the sphere tile and waits until the view shows the ball at rest.
    ::testing::AssertionResult startSphere(const Rect& popup, View& view)
    {
        x().movePointer(sphereTile(popup));
        x().button(MouseButton::Left, true);
        x().button(MouseButton::Left, false);
        std::optional<View> found;
        if (!watch().until([&](const ScreenImage& s) { return bool(found = findView(s)); }, StillMs))
            return failure("no ball in the view within " + std::to_string(StillMs / 1000) +
                           " s of a click on the sphere tile");
        ScreenImage still;
        if (auto r = settled(found->watched, "the ball appeared", still); !r)
            return r;
        found = findView(still);
        if (!found)
            return failure("the ball left the view");
        view = *found;
        return ::testing::AssertionSuccess();
    }

    // The pointer rests over empty space of the view, left of the ball and
    // above it, where it is for every image the test compares.
    ::testing::AssertionResult park(const View& view, ScreenImage& result)
    {
        x().movePointer(parking(view));
        return settled(view.watched, "the pointer was parked", result);
    }

    static Point parking(const View& view) { return view.ball.at(-1.15, -0.95); }

    // A left drag along the points. The view gets a frame for each input
    // (hold a click until the view answers): each waits until the view shows
    // a change, or for the quiet time when the input shows nothing (the first
    // move of a stroke only anchors it).
    ::testing::AssertionResult drag(const View& view, const std::vector<Point>& path, const std::string& what,
                                    ScreenImage& result)
    {
        ScreenImage shown;
        x().movePointer(path.front());
        if (auto r = settled(view.watched, what + ": the pointer moved to its start", shown); !r)
            return r;
        x().button(MouseButton::Left, true);
        frameFor(view, shown);
        for (std::size_t i = 1; i < path.size(); ++i) {
            x().movePointer(path[i]);
            frameFor(view, shown);
        }
        x().button(MouseButton::Left, false);
        frameFor(view, shown);
        return park(view, result);
    }

    void frameFor(const View& view, ScreenImage& shown)
    {
        if (std::optional<ScreenImage> next = watch().changed(shown, view.watched, watch().quietMs()))
            shown = std::move(*next);
    }

    // A straight line of n + 1 points from `from` to `to`.
    static std::vector<Point> line(Point from, Point to, int n)
    {
        std::vector<Point> points;
        for (int i = 0; i <= n; ++i)
            points.push_back({from.x + (to.x - from.x) * i / n, from.y + (to.y - from.y) * i / n});
        return points;
    }

    ::testing::AssertionResult changedEnough(const View& view, const ScreenImage& before, const ScreenImage& after,
                                             const std::string& what)
    {
        const long changed = changedPixels(before, after, view.ball.bounds(), view.inside(), ChangeTolerance);
        if (changed >= minChanged(view))
            return ::testing::AssertionSuccess() << changed << " pixels changed";
        saveScreen(before, "ProgramFromOutside-before " + what);
        saveScreen(after, "ProgramFromOutside-after " + what);
        return ::testing::AssertionFailure()
               << what << " changed " << changed << " pixels of the ball, fewer than " << minChanged(view) << " ("
               << MinChangedShare * 100 << " % of it); images saved in " << testImageFolder();
    }

    ::testing::AssertionResult sameBall(const View& view, const ScreenImage& actual, const ScreenImage& expected)
    {
        const Rect box = view.ball.bounds().within(actual.bounds());
        const PointMask inside = view.inside();
        ImageLimits limits;
        limits.maxDiff = MaxUndoDifference;
        limits.meanDiff = MaxUndoMean;
        limits.outliers = long(MaxUndoOutlierShare * double(view.ball.area()) * 3);
        return imagesMatch(
            imageOf(actual, box), imageOf(expected, box), limits,
            [&](int x, int y) {
                return inside({box.x + x, box.y + y});
            },
            "undo");
    }

    // Waits until the window manager gives the keyboard to a window other than
    // `other`; that window.
    ::testing::AssertionResult newActiveWindow(uint32_t other, const std::string& what, uint32_t& window)
    {
        const long long end = monotonicMs() + AnswerMs;
        while ((window = x().activeWindow()) == other || window == 0) {
            if (!desktop_->program().running())
                return failure("the program ended instead of showing " + what);
            if (monotonicMs() > end)
                return failure(what + " did not get the keyboard within " + std::to_string(AnswerMs / 1000) + " s");
            sleepMs(50);
        }
        return ::testing::AssertionSuccess();
    }

    // Waits until the window shows over what the screen showed before, and rests.
    ::testing::AssertionResult windowShown(uint32_t window, const ScreenImage& before, const std::string& what)
    {
        const std::optional<Rect> rect = x().windowRect(window);
        if (!rect)
            return failure(what + " has no place on the screen");
        ScreenImage ignored;
        if (!watch().changed(before, *rect, AnswerMs, Answer::Other))
            return failure(what + " got the keyboard but did not show within " + std::to_string(AnswerMs / 1000) +
                           " s");
        return settled(*rect, what + " showed", ignored, CursorPixels);
    }

    // Waits until the file exists and the keyboard is back with the main window.
    ::testing::AssertionResult saved(const std::string& path, uint32_t mainWindow)
    {
        const long long end = monotonicMs() + AnswerMs;
        while (fileSize(path) <= 0 || x().activeWindow() != mainWindow) {
            if (monotonicMs() > end)
                return failure("no file " + path + " and the main window back within " +
                               std::to_string(AnswerMs / 1000) + " s of Return in the save dialog");
            sleepMs(50);
        }
        return ::testing::AssertionSuccess();
    }

    // Waits until the program has ended or asks a question; the question's
    // window, or 0 when it ended without one.
    ::testing::AssertionResult endedOrAsks(uint32_t mainWindow, uint32_t& question)
    {
        const long long end = monotonicMs() + ExitMs;
        question = 0;
        while (desktop_->program().running()) {
            const uint32_t active = x().activeWindow();
            if (active != 0 && active != mainWindow) {
                question = active;
                break;
            }
            if (monotonicMs() > end)
                return failure("after Alt+F4 the program neither ended nor asked within " +
                               std::to_string(ExitMs / 1000) + " s");
            sleepMs(50);
        }
        return ::testing::AssertionSuccess();
    }

    // A point of empty space beside the ball, where a left drag turns the
    // view, and a point over the ball to drag it to.
    ::testing::AssertionResult emptySpaceBeside(const View& view, const ScreenImage& screen, Point& from, Point& to)
    {
        for (double side : {1.25, -1.25})
            for (double down : {0.0, 0.4, -0.4}) {
                from = view.ball.at(side, down);
                to = view.ball.at(side * 0.4, down - 0.3);
                if (emptyAround(screen, from, view.background))
                    return ::testing::AssertionSuccess();
            }
        return failure("no empty space beside the ball to turn the view from");
    }

    static bool emptyAround(const ScreenImage& screen, Point p, uint32_t background)
    {
        for (int dy = -EmptyReach; dy <= EmptyReach; ++dy)
            for (int dx = -EmptyReach; dx <= EmptyReach; ++dx) {
                const Point q{p.x + dx, p.y + dy};
                if (!screen.bounds().contains(q) || !nearColour(screen.at(q), background))
                    return false;
            }
        return true;
    }

    // --- the phases of the test ---

    // The start screen, then its sphere tile: a ball of clay in the view.
    void startSculptScene(View& view)
    {
        Rect popup;
        ASSERT_TRUE(startScreen(popup));
        ASSERT_TRUE(startSphere(popup, view));
        ASSERT_TRUE(nearColour(x().capture().at(parking(view)), view.background)) << "the parking place is not empty";
    }

    // A stroke across the ball, then Ctrl+Z; the screen after the undo.
    void strokeAndUndo(const View& view, ScreenImage& afterUndo)
    {
        const Disc& ball = view.ball;
        ScreenImage beforeStroke, afterStroke;
        ASSERT_TRUE(park(view, beforeStroke));
        ASSERT_TRUE(drag(view, line(ball.at(-0.6, 0.2), ball.at(0.55, 0.2), 6), "the first stroke", afterStroke));
        EXPECT_TRUE(changedEnough(view, beforeStroke, afterStroke, "the first stroke"));
        // The freeze showed here: the program went on drawing, the window did not.
        ASSERT_TRUE(x().chord({keysym::ControlLeft, 'z'}));
        ASSERT_TRUE(answered(afterStroke, view.watched, "Ctrl+Z", afterUndo));
        EXPECT_TRUE(sameBall(view, afterUndo, beforeStroke)) << "Ctrl+Z did not bring back the ball before the stroke";
    }

    // A second stroke, then a left drag from empty space that turns the view.
    void strokeAndTurn(const View& view, const ScreenImage& before)
    {
        const Disc& ball = view.ball;
        ScreenImage afterSecond, afterTurn;
        ASSERT_TRUE(drag(view, line(ball.at(0.25, -0.6), ball.at(0.25, 0.5), 6), "the second stroke", afterSecond));
        EXPECT_TRUE(changedEnough(view, before, afterSecond, "the second stroke"));
        Point from, to;
        ASSERT_TRUE(emptySpaceBeside(view, afterSecond, from, to));
        ASSERT_TRUE(drag(view, line(from, to, 4), "the turn of the view", afterTurn));
        EXPECT_TRUE(changedEnough(view, afterSecond, afterTurn, "the turn of the view"));
    }

    // Ctrl+S, the path typed into the save dialog, Return: a scene file.
    void saveAs(const std::string& scene)
    {
        mainWindow_ = x().activeWindow();
        ASSERT_NE(mainWindow_, 0u) << "the main window does not have the keyboard";
        const ScreenImage beforeDialog = x().capture();
        ASSERT_TRUE(x().chord({keysym::ControlLeft, 's'}));
        uint32_t dialog = 0;
        ASSERT_TRUE(newActiveWindow(mainWindow_, "the save dialog", dialog));
        ASSERT_TRUE(windowShown(dialog, beforeDialog, "the save dialog"));
        ASSERT_TRUE(x().type(scene)) << "the keyboard cannot type " << scene;
        ASSERT_TRUE(x().chord({keysym::Return}));
        ASSERT_TRUE(saved(scene, mainWindow_));
        const std::vector<uint32_t> header = leadingWords(scene);
        ASSERT_EQ(header.size(), 2u) << scene << " is shorter than a scene file's first record";
        EXPECT_EQ(header[0], uint32_t(ftVERSION)) << "the file does not start with the scene format's version record";
        EXPECT_EQ(header[1], uint32_t(fvCurrent));
        EXPECT_GE(fileSize(scene), MinSceneFileBytes);
    }

    // Alt+F4 (the window manager asks the window to close), Return to the
    // question whether to exit when the program asks it: the program ends.
    void closeWindow()
    {
        const ScreenImage beforeClose = x().capture();
        ASSERT_TRUE(x().chord({keysym::AltLeft, keysym::F4}));
        uint32_t question = 0;
        ASSERT_TRUE(endedOrAsks(mainWindow_, question));
        if (question != 0) {
            ASSERT_TRUE(windowShown(question, beforeClose, "the exit question"));
            ASSERT_TRUE(x().chord({keysym::Return}));
        }
        const std::optional<ExitStatus> status = desktop_->program().waitForExit(ExitMs);
        ASSERT_TRUE(status)
            << failure("the program did not end within " + std::to_string(ExitMs / 1000) + " s of the close").message();
        EXPECT_TRUE(status->exited && status->code == 0) << "the program ended with " << status->describe() << "\n"
                                                         << desktop_->programOutput();
        // The program keeps its settings in the folder it was started from.
        EXPECT_GT(fileSize(desktop_->pathInWork("Tamvoral.xml")), 0) << "no settings in the working folder";
    }

    long long started_ = 0;
    uint32_t mainWindow_ = 0;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<ScreenWatch> watch_;
};

TEST_F(ProgramFromOutside, SculptUndoTurnSaveAndClose)
{
    View view;
    ASSERT_NO_FATAL_FAILURE(startSculptScene(view));
    ScreenImage afterUndo;
    ASSERT_NO_FATAL_FAILURE(strokeAndUndo(view, afterUndo));
    ASSERT_NO_FATAL_FAILURE(strokeAndTurn(view, afterUndo));
    ASSERT_NO_FATAL_FAILURE(saveAs(desktop_->pathInWork("sculpted.tmv")));
    ASSERT_NO_FATAL_FAILURE(closeWindow());
}

} // namespace

} // namespace tam::test
