#include "platform/MouseState.h"

namespace tam {

MouseState mouseState;
MouseState viewMouseState;

bool MouseState::update(float x, float y, bool left, bool middle, bool right)
{
    Previous[0] = Current[0];
    Previous[1] = Current[1];
    Current[0] = x;
    Current[1] = y;
    Delta[0] = Current[0] - Previous[0];
    Delta[1] = Current[1] - Previous[1];
    PreviousLeft = Left;
    Left = left;
    PreviousMiddle = Middle;
    Middle = middle;
    PreviousRight = Right;
    Right = right;
    return Current[0] != Previous[0] || Current[1] != Previous[1] || Left != PreviousLeft || Middle != PreviousMiddle ||
           Right != PreviousRight || Wheel != 0;
}

} // namespace tam
