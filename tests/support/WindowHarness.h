#pragma once
// The real window under test, driven as a user drives it.
//
// The program reads its input once per frame: the viewport's event handlers
// only record what arrives (tam::mouseState, the key table), and the frame
// step polls the records, the cursor and the live modifier keys. So a test
// sends each input through the X server (the XTEST extension: the events come
// back through Qt's own event path, the application's event filter and the
// key table, exactly as a user's would), waits until the application has
// them, and then waits for the frames the program draws with it. By default
// the program paces its frames itself, as it does for a person: it draws
// when something changed and rests otherwise, so a fault that stops it from
// drawing fails the test. A test that needs exact frame counts steps the
// frames itself instead (Pacing::Stepped): the viewport's frame timer is held,
// so nothing else draws a frame and the frame counter advances by the frames
// stepped.
//
//     WindowHarness h;                      // the real MainWindow, 640 x 480
//     ASSERT_TRUE(h.ready());
//     ASSERT_TRUE(h.enter({100, 80}));      // the pointer comes in from outside
//     ASSERT_TRUE(h.click({120, 90}, Qt::LeftButton, Qt::ShiftModifier));
//     ASSERT_TRUE(h.keyClick(Qt::Key_Escape));
//     ASSERT_TRUE(h.wheel(-1, Qt::ControlModifier));
//     ASSERT_TRUE(h.stepFrames(3));
//     EXPECT_EQ(h.historyNames(), QStringList{"Retopologize"});
//     EXPECT_TRUE(imagesMatch(h.frameImage(), expected, limits));
//
// Positions are in the viewport's widget units, origin top left. Every input
// call ends after a frame has been drawn with it (press, each move and
// release of a drag each get their frame); calls with modifiers hold the
// modifier keys down around the action, a frame after each key. Calls return
// false after recording a test failure that says what did not happen (a frame
// not drawn, events that did not arrive) within a generous time.
//
// Pen input has no X path: tablet events go to the window through
// QApplication (the window hands them to the widget under the pen), and,
// when the widget leaves them unaccepted, the pen also presses, moves and
// releases the pointer, as Qt does with a real pen.
//
// Each test process has an X server of its own (TestDisplay.h), so pointer,
// focus and keyboard are the test's alone. While the harness lives the
// working directory is a fresh temporary folder (written files land there,
// see path()); when it goes it releases held keys and buttons and restores
// the input records, the key table and the working directory. File dialogs
// are answered by FileDialogScript (FileDialogScript.h); the external
// remesher is the fake one at TAM_FAKE_REMESHER (fake-remesher.sh).
#include "ImageCompare.h"

#include <QByteArray>
#include <QEvent>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

class Communicate;
class GLWidget;
class MainWindow;
class QOpenGLWidget;
class QTemporaryDir;
class QWidget;

namespace tam {
class GLView;
}

namespace tam::test {

class WindowHarness {
public:
    // What is shown: the real main window, or the viewport alone as a window.
    enum class Kind { MainWindow, Viewport };
    // Who draws the frames: the viewport's own frame timer, as in the running
    // program, or the harness alone (stepped).
    enum class Pacing { Program, Stepped };

    static constexpr int TimeoutMs = 30000;

    explicit WindowHarness(Kind kind = Kind::MainWindow, QSize size = QSize(640, 480), Pacing pacing = Pacing::Program);
    ~WindowHarness();
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    // The window is shown, active, the viewport has the focus (or a popup the
    // window opened as it started, the start screen, has it) and has drawn.
    bool ready() const { return ready_; }

    // --- the parts ---
    MainWindow* mainWindow() const { return main_; } // null for Kind::Viewport
    QWidget& window() const;
    GLWidget& viewport() const { return *viewport_; }
    tam::GLView& view() const;
    Communicate& hub() const; // for QSignalSpy on the signal hub

    // --- frames ---
    // The view's frame counter.
    double frames() const;
    // Stepped: draws n frames. Program: waits until the program drew n more
    // frames or came to rest, having drawn every frame it asked for (a test
    // cannot make a resting program draw; input can, and every input call
    // waits for a frame of its own).
    bool stepFrames(int n, int timeoutMs = TimeoutMs);
    // Program pacing: whether the program is at rest, with no frame asked for.
    bool atRest() const;
    // Until the condition holds (a job ends, a popup opens on a timer):
    // stepped, frame by frame; under the program's pacing the event loop runs
    // and the program draws what it asks for meanwhile. False on timeout.
    bool stepUntil(const std::function<bool()>& condition, int timeoutMs = TimeoutMs);

    // --- pointer ---
    // Moves the pointer from outside the window onto the viewport; the other
    // pointer calls do this first when the pointer has not entered yet.
    bool enter(QPoint at);
    // Moves the pointer out of the window.
    bool leave();
    bool moveTo(QPoint at);
    // Moves the pointer there and rests it for two frames, long enough for
    // the idle pick to see what is under it.
    bool hover(QPoint at);
    bool press(Qt::MouseButton button);
    bool release(Qt::MouseButton button);
    bool click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
    // Press at the first point, a move to each further point, release at the last.
    bool drag(const std::vector<QPoint>& path, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = {});
    // A click on another widget of the window (a panel, a list), at a point
    // in that widget's units. Later button and wheel calls act where the
    // pointer is; moveTo and enter bring it back onto the viewport.
    bool clickOn(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {});
    // Moves the pointer onto another widget of the window, at a point in its
    // units; held buttons stay held, so press, moveOn and release drag there,
    // and wheel turns there.
    bool moveOn(QWidget& widget, QPoint at);
    // Wheel notches at the pointer: positive turns away from the user (up).
    bool wheel(int notches, Qt::KeyboardModifiers modifiers = {});

    // --- pen ---
    // QEvent::TabletPress, TabletMove or TabletRelease at a point, pressure 0..1.
    bool pen(QEvent::Type type, QPoint at, qreal pressure);
    // Whether the widget accepted the last pen event.
    bool penAccepted() const { return penAccepted_; }

    // --- keys ---
    bool keyPress(Qt::Key key);
    bool keyRelease(Qt::Key key);
    bool keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    bool holdModifiers(Qt::KeyboardModifiers modifiers);
    bool releaseModifiers(Qt::KeyboardModifiers modifiers);
    // Types the text key by key into the widget with the keyboard focus, with
    // Shift held for the characters the keyboard types with it ("\n" is
    // Return, "\t" Tab); one frame is drawn when all of it has arrived.
    bool typeText(const QString& text);

    // --- other windows ---
    // Gives the keyboard to another top-level window of the program (a dialog
    // it opened), as a desktop's window manager gives it to a new window (the
    // test's X server has none), and waits until that window is the active
    // one. Keys then go to its focus widget; a click with an explicit button
    // on one of its fields moves the focus there, as a person's does.
    bool activate(QWidget& window);

    // --- what the user sees ---
    QString title() const;
    QString statusLine() const;
    // The history panel's lines, "[x] " before an applied entry, "[ ] " before an undone one.
    QStringList historyLines() const;
    // The history's entry names, oldest first.
    QStringList historyNames() const;
    // The scene's object tree, one line per object in tree order, indented by
    // two blanks per level: the tool kind and the element ("plain mesh",
    // "  item curve", "plain group").
    QStringList sceneTree() const;
    // The frame the viewport shows now, RGBA 0..255, read from its frame buffer
    // (row 0 is the bottom row).
    Image frameImage() const;
    // A file in the working folder, and its bytes (empty when missing).
    QString path(const QString& name) const;
    QByteArray readFile(const QString& name) const;

private:
    class XInput;
    class Delivery;
    class InputWatch;

    // Whether the view answers what is sent with a frame of its own: input
    // it sees does; a pointer move that does not move, one over another
    // widget or out of the window from there, and the activation of the
    // window that is active already, do not.
    enum class Answer { Frame, None };

    bool setUp(QSize size);
    bool send(const char* what);
    bool sendAndStep(const char* what, Answer answer = Answer::Frame);
    // Sends what is queued and waits for the view's answer: under program
    // pacing a frame drawn after the last input that arrived since the input
    // watch was cleared (else a frame from now on).
    bool sendAndAnswer(const char* what);
    // Waits for a frame drawn after the frame counter read start.
    bool answerSince(double start, const char* what);
    bool ensureInside(QPoint at);
    // Both false when the pointer was there already.
    bool movePointer(const QWidget& widget, QPoint at);
    bool movePointerTo(QPoint native);
    bool button(Qt::MouseButton button, bool down);
    bool key(Qt::Key key, bool down);
    // Sends the press or release of an X key code and notes what is held.
    void keyCode(unsigned char code, bool down);
    bool modifiers(Qt::KeyboardModifiers modifiers, bool down);
    void holdFrameTimer() const;
    void restoreInput();

    Kind kind_;
    Pacing pacing_;
    bool ready_ = false;
    // Where the pointer is: parked outside the window, over the viewport, or
    // over another widget of the window (clickOn).
    enum class Place { Outside, Viewport, Elsewhere };
    Place place_ = Place::Outside;
    // Where the pointer was sent last, in the screen's pixels.
    QPoint pointer_{-1, -1};
    bool penAccepted_ = false;
    bool penDown_ = false;
    std::vector<int> heldButtons_;
    // X key codes, in the order they went down.
    std::vector<unsigned char> heldKeys_;
    MainWindow* main_ = nullptr;
    QWidget* top_ = nullptr;
    GLWidget* viewport_ = nullptr;
    QOpenGLWidget* previousMainGLWidget_ = nullptr;
    bool previousCapFps_ = true;
    QString previousFolder_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<XInput> x_;
    std::unique_ptr<Delivery> delivery_;
    std::unique_ptr<InputWatch> inputs_;
};

// The widget point of a world point (x, y) of the plane z = 0 under the
// default camera: one world unit is the smaller side of the widget, the
// origin at its centre.
inline QPoint planePoint(const QWidget& w, double x, double y)
{
    const double unit = std::min(w.width(), w.height());
    return QPoint(int(std::lround(w.width() / 2.0 + x * unit)), int(std::lround(w.height() / 2.0 - y * unit)));
}

// Whether the tests run under AddressSanitizer, several times slower: gcc
// says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

// The fewest frames a window that keeps drawing shows while a job of the
// given length runs: one, and one for every two seconds. The program asks
// for a frame eight times a second while a job runs; the margin is for a
// loaded machine, where one frame can take a second. The sanitizer stage runs
// a shard of the window tests on every core, each with its own software
// renderer: there a load of nearly eight seconds has been seen to draw two
// frames, and one frame in four seconds is asked for.
inline double leastFramesDuring(qint64 ms)
{
    constexpr double slowestFrameMs = kSanitizerBuild ? 4000.0 : 2000.0;
    return std::max(1.0, std::floor(double(ms) / slowestFrameMs));
}

} // namespace tam::test
