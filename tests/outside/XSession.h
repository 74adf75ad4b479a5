#pragma once
// The test's own connection to the X server it started: what a person does
// with mouse and keyboard, faked in the server (XTEST) so that the program
// gets the very events a person's devices make, and what the person sees:
// the server's pixels of the whole screen, and which windows the window
// manager shows and focuses.
#include "ScreenImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;
struct xcb_screen_t;

namespace tam::test {

// X keysyms of the keys the test presses; letters, digits and punctuation
// are their ASCII codes.
namespace keysym {
constexpr uint32_t Return = 0xff0d;
constexpr uint32_t F4 = 0xffc1;
constexpr uint32_t ShiftLeft = 0xffe1;
constexpr uint32_t ControlLeft = 0xffe3;
constexpr uint32_t AltLeft = 0xffe9;
} // namespace keysym

enum class MouseButton { Left = 1, Middle = 2, Right = 3 };

class XSession {
public:
    explicit XSession(const std::string& display);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Empty when connected and able to fake input and read pixels.
    const std::string& error() const { return error_; }
    Rect screen() const { return screen_; }

    // --- what the person sees ---
    ScreenImage capture();
    // A window manager has announced itself on the screen.
    bool windowManagerRunning();
    // The window the window manager gave the keyboard (0 for none).
    uint32_t activeWindow();
    // Where a window lies on the screen, its frame excluded.
    std::optional<Rect> windowRect(uint32_t window);
    // The largest shown popup (a window placed by the program itself, past the
    // window manager) at least minimum in both sides.
    std::optional<Rect> popupRect(Point minimum);

    // --- what the person does ---
    void movePointer(Point to);
    void button(MouseButton button, bool down);
    // Presses the keys in order and releases them in reverse order; false
    // (nothing sent) when the keyboard has no key for one of them.
    bool chord(const std::vector<uint32_t>& keysyms);
    // Types the text key by key, with Shift where the keyboard needs it.
    bool type(const std::string& text);
    // Returns once the server has handled everything sent so far.
    void sync();

private:
    struct Key {
        uint8_t code = 0;
        bool shifted = false;
    };
    std::optional<Key> keyFor(uint32_t keysym) const;
    void key(uint8_t code, bool down);
    bool checkPixelFormat(const xcb_screen_t* screen);
    void readKeyboardMapping();
    uint32_t atom(const char* name);
    uint32_t windowProperty(uint32_t window, uint32_t property);
    void setAutoRepeat(bool on);

    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    Rect screen_;
    std::string error_;
    int minKeycode_ = 8;
    int perKeycode_ = 0;
    std::vector<uint32_t> keysyms_;
};

} // namespace tam::test
