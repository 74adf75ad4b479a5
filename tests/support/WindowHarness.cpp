/*
 * Drives a real window with input faked at the X server and waits for the frames that answer it.
 * Setup enters a temporary folder, connects to the server, installs the event watchers, then shows
 * the window and waits for focus and its first frames. Input requests are queued on the
 * connection; send() puts a numbered marker behind them and waits until the application has read
 * it, after which a drawn frame is awaited. The pointer's place and the held buttons and keys are
 * remembered between calls, so that teardown can release them before it deletes the window and
 * restores the process-wide state.
 */
#include "WindowHarness.h"

#include "MainWindow/mainwindow.h"
#include "OpenGL/GLAtom.h"
#include "QApp.h"
#include "Scene/Command.h"
#include "Scene/Communicate.h"
#include "Scene/Element.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "TestApp.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "platform/KeySnapshot.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QStatusBar>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstring>

namespace tam::test {

namespace {

// X keysyms of the keys tests press; 0 when the key has none here.
uint32_t keysymOf(Qt::Key key)
{
    // Letters map to their lower-case keysyms, so Key_C gives 'a' + 2 = 'c'. keycode() then finds
    // them in the column of the key alone, and a capital needs Shift held separately.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return uint32_t('a' + (key - Qt::Key_A));
    // Qt's codes for the digits are their ASCII codes, which are the X keysyms too.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return uint32_t(key);
    // The function keys are consecutive in both numberings: Key_F5 gives 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return uint32_t(0xffbe + (key - Qt::Key_F1));
    // The main Return key and the keypad's Enter have keysyms of their own, as they are separate
    // keys in Qt. The modifiers use the left-hand key of each pair.
    switch (key) {
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Shift:
        return 0xffe1;
    case Qt::Key_Control:
        return 0xffe3;
    case Qt::Key_CapsLock:
        return 0xffe5;
    case Qt::Key_Alt:
        return 0xffe9;
    case Qt::Key_Meta:
        return 0xffeb;
    case Qt::Key_Minus:
        return 0x2d;
    case Qt::Key_Equal:
        return 0x3d;
    case Qt::Key_Comma:
        return 0x2c;
    case Qt::Key_Period:
        return 0x2e;
    case Qt::Key_Slash:
        return 0x2f;
    case Qt::Key_Semicolon:
        return 0x3b;
    case Qt::Key_Apostrophe:
        return 0x27;
    case Qt::Key_BracketLeft:
        return 0x5b;
    case Qt::Key_BracketRight:
        return 0x5d;
    case Qt::Key_Backslash:
        return 0x5c;
    case Qt::Key_QuoteLeft:
        return 0x60;
    default:
        return 0;
    }
}

// X counts the wheel directions as buttons 4 to 7, so the back and forward buttons start at 8. The
// result 0 means that the button is not mapped, and button() reports it as a failure.
int xButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    case Qt::BackButton:
        return 8;
    case Qt::ForwardButton:
        return 9;
    default:
        return 0;
    }
}

// The order here is the order of pressing; modifiers() reverses it for the release. Control with
// Shift gives Shift, Control going down and Control, Shift coming up.
std::vector<Qt::Key> modifierKeys(Qt::KeyboardModifiers modifiers)
{
    std::vector<Qt::Key> keys;
    if (modifiers & Qt::ShiftModifier)
        keys.push_back(Qt::Key_Shift);
    if (modifiers & Qt::ControlModifier)
        keys.push_back(Qt::Key_Control);
    if (modifiers & Qt::AltModifier)
        keys.push_back(Qt::Key_Alt);
    if (modifiers & Qt::MetaModifier)
        keys.push_back(Qt::Key_Meta);
    return keys;
}

// These words are part of the lines sceneTree() returns, so changing one changes what a comparison
// with such a line sees. A kind not listed gives "kind" instead of a failure.
const char* toolKindName(ToolKind kind)
{
    switch (kind) {
    case ToolKind::tkPlain:
        return "plain";
    case ToolKind::tkItem:
        return "item";
    case ToolKind::tkItemAxis:
        return "item-axis";
    case ToolKind::tkArray:
        return "array";
    case ToolKind::tkSnake:
        return "snake";
    case ToolKind::tkEnder:
        return "ender";
    case ToolKind::tkRoot:
        return "root";
    default:
        return "kind";
    }
}

const char* elementName(ElementType type)
{
    switch (type) {
    case ElementType::etMESH:
        return "mesh";
    case ElementType::etCLAY:
        return "clay";
    case ElementType::etCLOTH:
        return "cloth";
    case ElementType::etCURVE:
        return "curve";
    case ElementType::etUCURVE:
        return "resampled-curve";
    case ElementType::etREVOLUTON:
        return "revolution";
    case ElementType::etTUBE:
        return "tube";
    case ElementType::etSOLIDTUBE:
        return "solid-tube";
    case ElementType::etSPRITE:
        return "sprite";
    case ElementType::etSPRITE3D:
        return "sprite3d";
    default:
        return "element";
    }
}

// Walks depth first and writes a tool's line before those of its children, indented by two spaces
// per level. The tool passed in gets no line itself. A tool without an element is called a group:
// an item at depth 1 holding a mesh gives "  item mesh".
void describeChildren(const Tool& tool, int depth, QStringList& lines)
{
    for (const Tool* child : tool.Children) {
        const Element* element = child->element();
        lines << QString(depth * 2, QLatin1Char(' ')) + QLatin1String(toolKindName(child->type())) + QLatin1Char(' ') +
                     QLatin1String(element ? elementName(element->type()) : "group");
        describeChildren(*child, depth + 1, lines);
    }
}

} // namespace

// A connection of our own to the X server, through which the input is faked:
// the server then sends the events to the application as it would a user's.
class WindowHarness::XInput {
public:
    // A failure here is left as text in error, and the constructor returns early. setUp() reads
    // that text before it uses the connection for anything else.
    XInput()
    {
        // xcb_connect() stores the number of the display's default screen here. It returns an
        // object even when the connection fails, so the error has to be asked for and the pointer
        // cannot tell.
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) {
            error = "cannot connect to the X display";
            return;
        }
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        // The setup lists the screens one after another, so the default one is reached by stepping
        // to its index. Its root window is what motion() gives its coordinates against.
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        root_ = screens.data->root;
        screen = QSize(screens.data->width_in_pixels, screens.data->height_in_pixels);

        // This reply belongs to xcb's own cache and must not be freed, unlike the other replies in
        // this class.
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
        if (!xtest || !xtest->present) {
            error = "the X server has no XTEST extension";
            return;
        }
        const char* name = "_TAMVORAL_TEST_DELIVERED";
        // The 0 asks the server to create the atom if it does not exist yet. Both sides use the
        // number: marker() writes it into its message and Delivery recognises the message by it.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
        if (atom) {
            markerAtom = atom->atom;
            free(atom);
        }
        readKeyboardMapping(setup);

        // A key held across a frame that a loaded machine makes slow must not
        // repeat: the server's auto-repeat would press it again.
        if (xcb_get_keyboard_control_reply_t* control =
                xcb_get_keyboard_control_reply(connection_, xcb_get_keyboard_control(connection_), nullptr)) {
            repeating_ = control->global_auto_repeat != XCB_AUTO_REPEAT_MODE_OFF;
            free(control);
        }
        setAutoRepeat(false);
    }

    ~XInput()
    {
        if (connection_) {
            // Auto-repeat is a setting of the server and not of this connection, so it would stay
            // off for the whole display after the disconnect.
            setAutoRepeat(repeating_);
            xcb_disconnect(connection_);
        }
    }

    void setAutoRepeat(bool on)
    {
        const uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
        // No key is named in the request, so the mode applies to the keyboard as a whole. The
        // flush is needed because no reply is awaited that would push the request out.
        xcb_change_keyboard_control(connection_, XCB_KB_AUTO_REPEAT_MODE, &mode);
        xcb_flush(connection_);
    }

    void motion(QPoint native)
    {
        // The detail 0 makes the position absolute, in native pixels from the root window's
        // corner. Like button() and key(), this only queues the request; marker() later sends the
        // queue in the order it was filled.
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(native.x()),
                            int16_t(native.y()), 0);
    }

    void button(int number, bool down)
    {
        // A button event carries no position of its own and happens wherever the pointer is, so
        // the move has to be queued before it.
        xcb_test_fake_input(connection_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(number),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    void key(xcb_keycode_t code, bool down)
    {
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
    }

    // The key that types keysym without modifiers (else in any column); 0 when
    // none. The column is 0 for the key alone, 1 with Shift.
    xcb_keycode_t keycode(uint32_t keysym, int* columnFound = nullptr) const
    {
        // The column is the outer loop so that a key typing the symbol alone wins over an earlier
        // key that needs Shift for it. The table holds perKeycode_ entries for each key: with 7
        // per key and a lowest code of 8, entry 210 is column 0 of row 30, which is keycode 38.
        for (int column = 0; column < perKeycode_; ++column)
            for (size_t code = 0; code * size_t(perKeycode_) < keysyms_.size(); ++code)
                if (keysyms_[code * size_t(perKeycode_) + size_t(column)] == keysym) {
                    if (columnFound)
                        *columnFound = column;
                    return xcb_keycode_t(minKeycode_ + code);
                }
        return 0;
    }

    // Waits until the server has handled everything sent so far, then asks
    // it to send the application a marker behind the events that caused.
    void marker(uint32_t window, uint32_t serial)
    {
        // The focus itself is of no interest. The server handles one connection's requests in
        // order, so this reply proves that the input queued before it has been processed; without
        // the round trip the marker could overtake the events it should follow.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = markerAtom;
        event.data.data32[0] = serial;
        // With an empty event mask the server delivers the message to the client that created the
        // window, which is the application, whether or not it selected such events.
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    std::string error;
    QSize screen;
    xcb_atom_t markerAtom = XCB_NONE;

private:
    void readKeyboardMapping(const xcb_setup_t* setup)
    {
        minKeycode_ = setup->min_keycode;
        // Both ends are included: codes 8 to 255 make 248 keys, which still fits the request's
        // 8-bit count.
        const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        // Without a mapping perKeycode_ stays 0, the search in keycode() runs over no columns, and
        // it finds no key for any symbol.
        if (!mapping)
            return;
        perKeycode_ = mapping->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        // The symbols lie inside the reply, so they are copied before it is freed.
        keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping));
        free(mapping);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    int minKeycode_ = 8;
    int perKeycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
    // The server's auto-repeat before the harness switched it off.
    bool repeating_ = true;
};

// Notes the markers as the application reads them from the X server; all
// events the server sent before a marker have then been read too.
class WindowHarness::Delivery : public QAbstractNativeEventFilter {
public:
    explicit Delivery(uint32_t atom) : atom_(atom) { }

    bool nativeEventFilter(const QByteArray& type, void* message, long*) override
    {
        // Qt passes this type name for events from its xcb platform plugin. The message may be
        // read as an xcb event only after this check.
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events made with a send request, as the markers are. Masking it off
        // leaves the plain event type to compare.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type != atom_)
            return false;
        // Serials only grow, so the largest one seen says that all markers up to it have arrived.
        // Returning true keeps the marker from Qt's own handling.
        seen = std::max(seen, client->data.data32[0]);
        return true;
    }

    // sent is the serial given out last and seen the highest one read back. send() waits until
    // seen has caught up with its own serial.
    uint32_t sent = 0;
    uint32_t seen = 0;

private:
    uint32_t atom_;
};

// Notes the frame counter when the application receives an input event, so
// that a frame counts as the answer to an input only when it was drawn after
// it. It watches the application object from the front: the program takes
// some keys (F12, Tab, Alt, any key while a job blocks the view) before any
// event filter sees them.
class WindowHarness::InputWatch {
public:
    explicit InputWatch(const WindowHarness& h)
    {
        // The observer holds this object and the harness by address, which is why the class cannot
        // be copied and the destructor has to clear the observer. A later input overwrites the
        // count, so the last one decides: if it arrives at frame 40, frame 41 is the first that
        // can answer it.
        setEventObserver([this, &h](QObject*, QEvent* event) {
            if (isInput(event->type())) {
                seen = true;
                frameAtInput = h.frames();
            }
        });
    }
    ~InputWatch() { setEventObserver({}); }
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

    bool seen = false;
    double frameAtInput = 0;

private:
    static bool isInput(QEvent::Type type)
    {
        // Paint, timer and layout events are left out. Counting them would move frameAtInput
        // forward without any input, and a frame that did answer would then look too old.
        switch (type) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        // A key that triggers a shortcut arrives as this query alone.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::WindowActivate:
            return true;
        default:
            return false;
        }
    }
};

// A failed setup leaves ready_ false and the object partly built. The destructor therefore checks
// what exists before it takes it down.
WindowHarness::WindowHarness(Kind kind, QSize size, Pacing pacing) : kind_(kind), pacing_(pacing)
{
    ready_ = setUp(size);
}

bool WindowHarness::setUp(QSize size)
{
    // Taken before the folder changes, as the destructor returns to it.
    previousFolder_ = QDir::currentPath();
    folder_ = std::make_unique<QTemporaryDir>();
    if (!folder_->isValid() || !QDir::setCurrent(folder_->path())) {
        ADD_FAILURE() << "WindowHarness: no temporary working folder";
        return false;
    }
    x_ = std::make_unique<XInput>();
    if (!x_->error.empty()) {
        ADD_FAILURE() << "WindowHarness: " << x_->error;
        return false;
    }
    // The filter needs the atom from the X connection and has to be installed before the first
    // send(), which would otherwise wait for a marker nobody notes.
    delivery_ = std::make_unique<Delivery>(x_->markerAtom);
    QCoreApplication::instance()->installNativeEventFilter(delivery_.get());
    inputs_ = std::make_unique<InputWatch>(*this);
    // The pointer waits in the screen's far corner, outside the window.
    movePointerTo(QPoint(x_->screen.width() - 1, x_->screen.height() - 1));

    // A closed main window leaves the history switched off for the rest of
    // the process (the program ends there); every window here starts as a
    // program does, recording.
    History::instance().Enabled = true;
    History::instance().Notify = true;
    // The destructor puts back this pointer and the frame cap, so they are read before the new
    // window is made.
    previousMainGLWidget_ = mainGLWidget;
    previousCapFps_ = CAP_FPS;
    // With the cap the viewport's frames come from its timer alone, which
    // stepped pacing holds.
    CAP_FPS = true;
    // With the viewport alone main_ is not set here. The status line and the history lines, which
    // belong to the main window, then come back empty.
    if (kind_ == Kind::MainWindow) {
        main_ = new MainWindow(nullptr);
        top_ = main_;
        viewport_ = main_->viewport;
    } else {
        viewport_ = new GLWidget(nullptr);
        top_ = viewport_;
    }
    // The window sits in the corner opposite to where the pointer waits, which keeps the pointer
    // off it as long as the window is smaller than the screen.
    top_->move(0, 0);
    top_->resize(size);
    top_->show();
    if (!QTest::qWaitForWindowExposed(top_, TimeoutMs)) {
        ADD_FAILURE() << "WindowHarness: the window was not shown within " << TimeoutMs << " ms";
        return false;
    }
    top_->activateWindow();
    viewport_->setFocus();
    // A popup the window opens as it starts (the start screen) takes the
    // keyboard until it closes; the viewport has it back then.
    if (!waitFor(
            [this] {
                // Two things have to agree before keys reach the viewport: the platform's focus
                // window and the widget focus inside it. An open popup is accepted in place of
                // both.
                return (QGuiApplication::focusWindow() == top_->windowHandle() && viewport_->hasFocus()) ||
                       QApplication::activePopupWidget() != nullptr;
            },
            TimeoutMs)) {
        ADD_FAILURE() << "WindowHarness: the window did not get the keyboard focus within " << TimeoutMs << " ms";
        return false;
    }
    if (auto* app = qobject_cast<QApp*>(QCoreApplication::instance()))
        app->mainWindow = main_;
    // The first frames come from the viewport's own start; then the harness
    // holds its timer.
    if (!waitFor([this] { return frames() >= 2; }, TimeoutMs)) {
        ADD_FAILURE() << "WindowHarness: the viewport drew no frame within " << TimeoutMs << " ms";
        return false;
    }
    holdFrameTimer();
    if (!send("the start"))
        return false;
    // The viewport may be at rest by now; the first step asks for its frame.
    viewport_->update();
    return stepFrames(1);
}

WindowHarness::~WindowHarness()
{
    // Releasing input ends in send(), which needs a working connection and the window's id. A
    // setup that stopped before either existed skips it.
    if (x_ && x_->error.empty() && top_)
        restoreInput();
    if (delivery_)
        QCoreApplication::instance()->removeNativeEventFilter(delivery_.get());
    // The observer calls frames(), which reads the viewport, so it goes before the window is
    // deleted; events sent during the deletion would otherwise reach it.
    inputs_.reset();
    if (auto* app = qobject_cast<QApp*>(QCoreApplication::instance()); app && app->mainWindow == main_)
        app->mainWindow = nullptr;
    if (top_) {
        // The viewport checks at its end that the scene and the history left
        // nothing alive; erased objects live on in their commands.
        History::instance().clear();
        delete top_;
    }
    // The earlier viewport is made current again only when the deletion left no main viewport. One
    // that is already set is kept.
    if (!mainGLWidget && previousMainGLWidget_)
        setMainGLWidget(previousMainGLWidget_);
    CAP_FPS = previousCapFps_;
    // These states belong to the process and not to the window. A button or key left marked as
    // down here would be down for the next window as well.
    mouseState = MouseState();
    viewMouseState = MouseState();
    keyboardState.clear();
    platform::releaseAllKeys();
    // The folder is left before the members are destroyed, since QTemporaryDir removes its
    // directory at that point.
    if (!previousFolder_.isEmpty())
        QDir::setCurrent(previousFolder_);
}

void WindowHarness::restoreInput()
{
    // Buttons come up first, then the keys, with the last one pressed released first. Modifiers
    // pressed before a key thus stay down until that key is up.
    for (int button : heldButtons_)
        x_->button(button, false);
    for (auto it = heldKeys_.rbegin(); it != heldKeys_.rend(); ++it)
        x_->key(*it, false);
    heldButtons_.clear();
    heldKeys_.clear();
    movePointerTo(QPoint(x_->screen.width() - 1, x_->screen.height() - 1));
    place_ = Place::Outside;
    // This waits for the releases to be read but asks for no frame, as the window is about to go.
    send("the release of held input");
}

QWidget& WindowHarness::window() const
{
    return *top_;
}

GLView& WindowHarness::view() const
{
    return *viewport_->View;
}

Communicate& WindowHarness::hub() const
{
    return Communicate::instance();
}

double WindowHarness::frames() const
{
    // Reads as 0 while there is no viewport or view yet. The input watcher is installed before the
    // window is made and may ask that early.
    return viewport_ && viewport_->View ? viewport_->View->FrameCount : 0.0;
}

void WindowHarness::holdFrameTimer() const
{
    if (pacing_ == Pacing::Stepped)
        viewport_->Timer.stop();
}

bool WindowHarness::stepFrames(int n, int timeoutMs)
{
    if (!viewport_)
        return false;
    // In this pacing the program decides when to draw, so a view that has nothing left to draw
    // ends the wait too. For 2 frames from a count of 10 it returns at 12, or at 10 or 11 when the
    // view has come to rest.
    if (pacing_ == Pacing::Program) {
        const double start = frames();
        if (waitFor([&] { return frames() >= start + n || atRest() || !viewport_->isVisible(); }, timeoutMs))
            return true;
        ADD_FAILURE() << "WindowHarness: the viewport drew " << frames() - start << " of " << n << " frames within "
                      << timeoutMs << " ms and did not come to rest";
        return false;
    }
    // The frames are asked for one at a time because Qt merges several update() calls into a
    // single paint; asking for n at once could give one frame.
    for (int i = 0; i < n; ++i) {
        // A window that input closed draws no more frames: nothing to wait for.
        if (!viewport_->isVisible())
            return true;
        // Anything that restarted the timer (a new frame-rate limit) is held again.
        holdFrameTimer();
        // Read before the request, so the wait ends with a frame drawn after this point.
        const double before = frames();
        viewport_->update();
        if (!waitFor([&] { return frames() > before; }, timeoutMs)) {
            ADD_FAILURE() << "WindowHarness: frame " << i + 1 << " of " << n << " was not drawn within " << timeoutMs
                          << " ms (frame counter " << before << ")";
            return false;
        }
    }
    return true;
}

bool WindowHarness::stepUntil(const std::function<bool()>& condition, int timeoutMs)
{
    if (pacing_ == Pacing::Program)
        return waitFor(condition, timeoutMs);
    // The condition is tested before a step is taken, so one that holds already costs no frame.
    // The limit is checked between steps, and a step that fails ends the loop at once.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs || !stepFrames(1))
            return false;
    }
    return true;
}

bool WindowHarness::atRest() const
{
    if (!viewport_ || viewport_->frameWanted())
        return false;
    // An update already asked for (an expose, a resize) is drawn on the next
    // pass of the event loop: the frame counter must not move across one.
    const double before = frames();
    // Running the event loop may draw a pending update or start new work, hence both checks
    // afterwards: a count going from 12 to 13 means the view was not at rest.
    QCoreApplication::processEvents();
    return frames() == before && !viewport_->frameWanted();
}

bool WindowHarness::send(const char* what)
{
    // The marker is sent on the same connection as the input and after it, so reading the marker
    // means the input has been read. A serial per call keeps a late marker of an earlier call from
    // ending this wait.
    const uint32_t serial = ++delivery_->sent;
    x_->marker(uint32_t(top_->winId()), serial);
    if (!waitFor([&] { return delivery_->seen >= serial; }, TimeoutMs)) {
        ADD_FAILURE() << "WindowHarness: the events of " << what << " did not reach the application within "
                      << TimeoutMs << " ms";
        return false;
    }
    // The toolkit hands what it read to the widgets on its next passes.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return true;
}

// The count has to go beyond start: from 40, the wait ends at 41. On a timeout the message tells a
// view that wanted a frame but got none from one that never saw a reason to draw.
bool WindowHarness::answerSince(double start, const char* what)
{
    // A window that input closed draws no more frames: nothing to wait for.
    if (waitFor([&] { return frames() > start || !viewport_->isVisible(); }, TimeoutMs))
        return true;
    ADD_FAILURE() << "WindowHarness: the viewport drew no frame after " << what << " within " << TimeoutMs << " ms ("
                  << (viewport_->frameWanted() ? "it wanted a frame" : "it was at rest") << ", its frame timer "
                  << (viewport_->Timer.isActive() ? "running" : "stopped") << (viewport_->isVisible() ? "" : ", hidden")
                  << ")";
    return false;
}

bool WindowHarness::sendAndStep(const char* what, Answer answer)
{
    // Stepped pacing requests its own frame after the input, whatever answer is expected. The
    // expected answer matters only when the program paces itself.
    if (pacing_ == Pacing::Stepped)
        return send(what) && stepFrames(1);
    // Where the view may have nothing to draw, stepFrames() is used because it also accepts a view
    // at rest; answerSince() would wait until the timeout.
    if (answer == Answer::None)
        return send(what) && stepFrames(1);
    // Forgets earlier input, so that a frame drawn in answer to that is not taken for this one.
    // The queued events reach the application in the event loop that send() runs, which is still
    // to come.
    inputs_->seen = false;
    return sendAndAnswer(what);
}

bool WindowHarness::sendAndAnswer(const char* what)
{
    if (!send(what))
        return false;
    if (pacing_ == Pacing::Stepped)
        return stepFrames(1);
    // The answer is a frame the program drew after it received the input.
    const double received = inputs_->seen ? inputs_->frameAtInput : frames();
    return answerSince(received, what);
}

bool WindowHarness::movePointer(const QWidget& widget, QPoint at)
{
    // Qt's global position is in logical pixels while X wants native ones. At a ratio of 1.5, the
    // point (100, 50) becomes (150, 75).
    const QPointF global = widget.mapToGlobal(at);
    const qreal ratio = top_->windowHandle() ? top_->windowHandle()->devicePixelRatio() : 1.0;
    return movePointerTo(QPoint(qRound(global.x() * ratio), qRound(global.y() * ratio)));
}

bool WindowHarness::movePointerTo(QPoint native)
{
    x_->motion(native);
    // The server reports no motion for a pointer that stays where it is. moveTo() uses the result
    // to decide whether a frame can be expected.
    const bool moved = native != pointer_;
    pointer_ = native;
    return moved;
}

bool WindowHarness::enter(QPoint at)
{
    // Coming from another widget, the pointer first goes out of the window, so the viewport gets a
    // full entry from outside.
    if (place_ != Place::Outside && !leave())
        return false;
    place_ = Place::Viewport;
    movePointer(*viewport_, at);
    if (!sendAndStep("the pointer's entry", Answer::Frame))
        return false;
    // The events arrived, but something may lie over the viewport and have taken them. Failing
    // here names the cause before later clicks go to the wrong widget.
    if (!viewport_->underMouse()) {
        ADD_FAILURE() << "WindowHarness: the pointer at (" << at.x() << ", " << at.y()
                      << ") is not over the viewport (another widget or window covers it)";
        return false;
    }
    return true;
}

bool WindowHarness::leave()
{
    // Only the view answers the pointer leaving it; leaving another widget
    // of the window (a tool bar after a menu) gives the view nothing to draw.
    movePointerTo(QPoint(x_->screen.width() - 1, x_->screen.height() - 1));
    // The old place decides the expected answer, so it is read before it is overwritten.
    const Answer answer = place_ == Place::Viewport ? Answer::Frame : Answer::None;
    place_ = Place::Outside;
    return sendAndStep("the pointer's exit", answer);
}

bool WindowHarness::ensureInside(QPoint at)
{
    // A pointer on another widget of the window counts as inside. This keeps a press that follows
    // clickOn()'s move on that widget instead of moving it to the viewport's centre.
    return place_ != Place::Outside || enter(at);
}

bool WindowHarness::moveTo(QPoint at)
{
    if (place_ != Place::Viewport)
        return enter(at);
    // Where the pointer already is, nothing happens that the view could answer.
    const bool moved = movePointer(*viewport_, at);
    return sendAndStep("a pointer move", moved ? Answer::Frame : Answer::None);
}

bool WindowHarness::hover(QPoint at)
{
    return moveTo(at) && stepFrames(2);
}

bool WindowHarness::clickOn(QWidget& widget, QPoint at, Qt::MouseButton b, Qt::KeyboardModifiers held)
{
    // The viewport goes through click(), so that its moves are expected to be answered by a frame
    // and place_ stays Viewport.
    if (&widget == viewport_)
        return click(at, b, held);
    movePointer(widget, at);
    place_ = Place::Elsewhere;
    if (!sendAndStep("a pointer move onto a widget", Answer::None))
        return false;
    return modifiers(held, true) && press(b) && release(b) && modifiers(held, false);
}

bool WindowHarness::moveOn(QWidget& widget, QPoint at)
{
    if (&widget == viewport_)
        return moveTo(at);
    movePointer(widget, at);
    place_ = Place::Elsewhere;
    return sendAndStep("a pointer move on a widget", Answer::None);
}

bool WindowHarness::button(Qt::MouseButton button, bool down)
{
    const int number = xButtonOf(button);
    if (number == 0) {
        ADD_FAILURE() << "WindowHarness: no X button for Qt button " << int(button);
        return false;
    }
    // A held button is released where the pointer is, also outside the window.
    const bool held = std::find(heldButtons_.begin(), heldButtons_.end(), number) != heldButtons_.end();
    // A press outside the window would go to whatever lies there, so the pointer is brought in
    // first. The release of a held button skips this, because a move would change where a drag
    // ends.
    if (!(held && !down) && !ensureInside(viewport_->rect().center()))
        return false;
    x_->button(number, down);
    // Removing the number before adding it keeps one entry per button, even if it is pressed twice
    // without a release.
    heldButtons_.erase(std::remove(heldButtons_.begin(), heldButtons_.end(), number), heldButtons_.end());
    if (down)
        heldButtons_.push_back(number);
    return sendAndStep(down ? "a button press" : "a button release");
}

bool WindowHarness::press(Qt::MouseButton b)
{
    return button(b, true);
}

bool WindowHarness::release(Qt::MouseButton b)
{
    return button(b, false);
}

bool WindowHarness::click(QPoint at, Qt::MouseButton b, Qt::KeyboardModifiers held)
{
    // The chain stops at the first step that fails. What is down by then stays listed as held, and
    // the destructor releases it.
    return moveTo(at) && modifiers(held, true) && press(b) && release(b) && modifiers(held, false);
}

bool WindowHarness::drag(const std::vector<QPoint>& path, Qt::MouseButton b, Qt::KeyboardModifiers held)
{
    if (path.empty())
        return true;
    // The button goes down at the first point. A path of three points thus gives a move, the
    // press, two moves with the button held and the release; a path of one point is a plain click.
    if (!moveTo(path.front()) || !modifiers(held, true) || !press(b))
        return false;
    for (size_t i = 1; i < path.size(); ++i)
        if (!moveTo(path[i]))
            return false;
    return release(b) && modifiers(held, false);
}

bool WindowHarness::wheel(int notches, Qt::KeyboardModifiers held)
{
    if (!ensureInside(viewport_->rect().center()) || !modifiers(held, true))
        return false;
    // X reports a notch as a click of button 4 (up) or 5 (down).
    const int number = notches > 0 ? 4 : 5;
    // Each notch is sent and stepped by itself, so the view handles them one after another: -3
    // gives three separate clicks of button 5. With 0 the loop is skipped, and just the modifiers
    // go down and up.
    for (int i = 0; i < std::abs(notches); ++i) {
        x_->button(number, true);
        x_->button(number, false);
        if (!sendAndStep("a wheel notch"))
            return false;
    }
    return modifiers(held, false);
}

bool WindowHarness::pen(QEvent::Type type, QPoint at, qreal pressure)
{
    if (type != QEvent::TabletPress && type != QEvent::TabletMove && type != QEvent::TabletRelease) {
        ADD_FAILURE() << "WindowHarness: pen() takes a tablet press, move or release";
        return false;
    }
    if (place_ != Place::Viewport && !enter(at))
        return false;
    // The pointer follows the pen.
    movePointer(*viewport_, at);
    if (!send("a pen move of the pointer"))
        return false;
    const QPointF global = viewport_->mapToGlobal(at);

    // The tablet event is built here and given to the native window, so its local position is
    // relative to that window and not to the viewport. Qt passes it on to the widget below the
    // point.
    QWindow* window = top_->windowHandle();
    const QPointF local = window->mapFromGlobal(global.toPoint());
    // A press sets the state, a release clears it, and a move keeps what was there. The event
    // carries both the buttons down after it and the button that changed, which for a move is
    // none.
    penDown_ = type == QEvent::TabletPress || (penDown_ && type != QEvent::TabletRelease);
    const Qt::MouseButtons buttons = penDown_ ? Qt::LeftButton : Qt::NoButton;
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, local, global, QTabletEvent::Stylus, QTabletEvent::Pen, pressure, 0, 0, 0, 0, 0,
                       QGuiApplication::queryKeyboardModifiers(), 1, button, buttons);
    // Events start out accepted, so the flag is cleared first. sendEvent() returns after the
    // delivery, and the flag then tells whether a receiver took the event.
    event.setAccepted(false);
    QApplication::sendEvent(window, &event);
    penAccepted_ = event.isAccepted();
    // A move needs no substitute, because the real pointer was already moved above. A press or
    // release becomes the left button, X number 1, and is listed as held like any other.
    if (!penAccepted_ && type != QEvent::TabletMove) {
        // What the widget leaves, the pen does as a mouse.
        const bool down = type == QEvent::TabletPress;
        x_->button(1, down);
        heldButtons_.erase(std::remove(heldButtons_.begin(), heldButtons_.end(), 1), heldButtons_.end());
        if (down)
            heldButtons_.push_back(1);
    }
    return sendAndStep("a pen event");
}

bool WindowHarness::key(Qt::Key k, bool down)
{
    // The column is not asked for, so a symbol found only with Shift presses the bare key. Shift
    // has to be held by the caller, through the modifiers.
    const xcb_keycode_t code = x_->keycode(keysymOf(k));
    if (code == 0) {
        ADD_FAILURE() << "WindowHarness: no X key for Qt key 0x" << std::hex << int(k);
        return false;
    }
    keyCode(code, down);
    return sendAndStep(down ? "a key press" : "a key release");
}

void WindowHarness::keyCode(unsigned char code, bool down)
{
    x_->key(code, down);
    // Keeps a code once and in the order of the latest press, which the release in reverse order
    // relies on. Nothing is sent here, so several keys can be queued behind a single marker.
    heldKeys_.erase(std::remove(heldKeys_.begin(), heldKeys_.end(), code), heldKeys_.end());
    if (down)
        heldKeys_.push_back(code);
}

bool WindowHarness::keyPress(Qt::Key k)
{
    return key(k, true);
}

bool WindowHarness::keyRelease(Qt::Key k)
{
    return key(k, false);
}

bool WindowHarness::keyClick(Qt::Key k, Qt::KeyboardModifiers held)
{
    return modifiers(held, true) && keyPress(k) && keyRelease(k) && modifiers(held, false);
}

bool WindowHarness::modifiers(Qt::KeyboardModifiers held, bool down)
{
    std::vector<Qt::Key> keys = modifierKeys(held);
    if (!down)
        std::reverse(keys.begin(), keys.end());
    // A modifier that fails ends the loop with the earlier ones still down; they stay in heldKeys_
    // until they are released.
    for (Qt::Key k : keys)
        if (!key(k, down))
            return false;
    return true;
}

bool WindowHarness::typeText(const QString& text)
{
    const xcb_keycode_t shift = x_->keycode(keysymOf(Qt::Key_Shift));
    // Cleared once for the whole text, so the frame awaited at the end has to follow the last
    // input event received, not the first character.
    inputs_->seen = false;
    for (const QChar c : text) {
        // Latin-1 characters are their own keysyms.
        const uint32_t keysym = c == QLatin1Char('\n')                       ? keysymOf(Qt::Key_Return)
                                : c == QLatin1Char('\t')                     ? keysymOf(Qt::Key_Tab)
                                : c.unicode() >= 0x20 && c.unicode() <= 0xff ? uint32_t(c.unicode())
                                                                             : 0;
        int column = 0;
        const xcb_keycode_t code = keysym ? x_->keycode(keysym, &column) : 0;
        // Column 0 is the key alone and column 1 the key with Shift. Higher columns need modifiers
        // this function does not press, so their characters are refused.
        if (code == 0 || column > 1 || shift == 0) {
            ADD_FAILURE() << "WindowHarness: no key types the character U+" << std::hex << int(c.unicode());
            return false;
        }
        // A capital 'A' is typically found in column 1 and becomes Shift down, key down, key up,
        // Shift up; 'a' in column 0 is the middle two alone.
        if (column == 1)
            keyCode(shift, true);
        keyCode(code, true);
        keyCode(code, false);
        if (column == 1)
            keyCode(shift, false);
        if (!send("a typed character"))
            return false;
    }
    return sendAndAnswer("the typed text");
}

bool WindowHarness::activate(QWidget& other)
{
    QWidget* target = other.window();
    // Qt's active window and the platform's focus window can change at different moments, so both
    // have to name the target.
    const auto active = [&] {
        return target->isActiveWindow() && QGuiApplication::focusWindow() == target->windowHandle();
    };
    // A window that has the keyboard already (a modal dialog is given it as
    // it opens) sees no change.
    if (active())
        return sendAndStep("the activation of the active window", Answer::None);
    // Cleared before the request, because the activation event arrives during the wait below and
    // has to count as the input.
    inputs_->seen = false;
    target->raise();
    target->activateWindow();
    // The server's focus change comes back as an event; frames go on meanwhile.
    if (!waitFor(active, TimeoutMs)) {
        ADD_FAILURE() << "WindowHarness: the window " << target->windowTitle().toStdString()
                      << " did not get the keyboard within " << TimeoutMs << " ms";
        return false;
    }
    // The activation arrived while the harness waited for it.
    return sendAndAnswer("the activation of a window");
}

bool WindowHarness::holdModifiers(Qt::KeyboardModifiers held)
{
    return modifiers(held, true);
}

bool WindowHarness::releaseModifiers(Qt::KeyboardModifiers held)
{
    return modifiers(held, false);
}

QString WindowHarness::title() const
{
    return top_ ? top_->windowTitle() : QString();
}

QString WindowHarness::statusLine() const
{
    return main_ ? main_->statusBar()->currentMessage() : QString();
}

QStringList WindowHarness::historyLines() const
{
    QStringList lines;
    if (!main_)
        return lines;
    // These lines come from the list the user sees, with the check mark of each row, while
    // historyNames() reads the history itself and works without a main window.
    const QListWidget* list = main_->ui->historyList;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        lines << (item->checkState() == Qt::Checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + item->text();
    }
    return lines;
}

QStringList WindowHarness::historyNames() const
{
    QStringList names;
    for (const Command* command : History::instance().Commands)
        names << QString::fromStdString(command->name());
    return names;
}

QStringList WindowHarness::sceneTree() const
{
    QStringList lines;
    // A scene without a root gives an empty list.
    if (const Root* root = Scene::instance().RootTool)
        describeChildren(*root, 0, lines);
    return lines;
}

Image WindowHarness::frameImage() const
{
    // The widget draws into a framebuffer of its own, so its context has to be current and that
    // framebuffer bound before the read. The pixels come from there and not from the screen, so
    // windows lying on top do not show.
    viewport_->makeCurrent();
    QOpenGLFunctions* f = viewport_->context()->functions();
    f->glBindFramebuffer(GL_FRAMEBUFFER, viewport_->defaultFramebufferObject());
    const int width = viewport_->ViewportWidth, height = viewport_->ViewportHeight;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // Rows have to be packed without padding to fit the buffer: 3 pixels are 12 bytes, which an
    // alignment of 8 would stretch to 16. OpenGL delivers the bottom row first.
    f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    f->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    viewport_->doneCurrent();
    return Image::fromBytes(width, height, pixels);
}

QString WindowHarness::path(const QString& name) const
{
    // Without a temporary folder the name is returned unchanged.
    return folder_ ? folder_->filePath(name) : name;
}

QByteArray WindowHarness::readFile(const QString& name) const
{
    QFile file(path(name));
    // A file that cannot be opened and a file with no content both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tam::test
