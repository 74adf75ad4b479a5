#pragma once
// The polled mouse: the viewport's event handlers write `mouseState`, and the
// view copies it into `viewMouseState` once per frame, so a button change is
// seen for exactly one frame however many events arrived. GUI thread only.

namespace tam {

// Which buttons are down.
struct MouseButtons {
    bool Left = false;
    bool Middle = false;
    bool Right = false;
};

struct MouseState {
    // Positions in pixels of the image the view renders (origin top left).
    float Previous[2] = {0, 0};
    float Current[2] = {0, 0};
    // Current - Previous at the last update.
    float Delta[2] = {0, 0};
    bool PreviousLeft = false, Left = false;
    bool PreviousMiddle = false, Middle = false;
    bool PreviousRight = false, Right = false;
    // Wheel delta of the current frame (eighths of a degree); the view clears it.
    float Wheel = 0;

    // Shifts the current state into the previous one and takes the new one;
    // true when the position or a button changed, or the wheel turned.
    bool update(float x, float y, MouseButtons held);

    MouseButtons buttons() const { return {Left, Middle, Right}; }

    bool isRightHeld() const { return PreviousRight && Right; }
    bool isAnyHeld() const { return (PreviousLeft && Left) || (PreviousMiddle && Middle) || (PreviousRight && Right); }
};

// Written by the viewport widget's event handlers.
extern MouseState mouseState;
// The view's copy, taken once per frame.
extern MouseState viewMouseState;

} // namespace tam
