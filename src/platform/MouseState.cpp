/*
 * Each update moves the current position and buttons into the previous fields before storing the
 * new ones, so Delta always spans two consecutive calls.
 */
#include "platform/MouseState.h"

namespace tam {

MouseState mouseState;
MouseState viewMouseState;

bool MouseState::update(float x, float y, MouseButtons held)
{
    Previous[0] = Current[0];
    Previous[1] = Current[1];
    Current[0] = x;
    Current[1] = y;
    Delta[0] = Current[0] - Previous[0];
    Delta[1] = Current[1] - Previous[1];
    PreviousLeft = Left;
    Left = held.Left;
    PreviousMiddle = Middle;
    Middle = held.Middle;
    PreviousRight = Right;
    Right = held.Right;
    // Wheel is only read here; a nonzero value reports a change on every call until cleared.
    return Current[0] != Previous[0] || Current[1] != Previous[1] || Left != PreviousLeft || Middle != PreviousMiddle ||
           Right != PreviousRight || Wheel != 0;
}

} // namespace tam
