#pragma once
// Where the parts of the program's window are on the screen, found as a
// person finds them: the start screen's tiles within the start screen, and
// the ball of the sculpt scene in the view.
#include "ScreenImage.h"

#include <cstdint>
#include <optional>

namespace tam::test {

// The smallest start screen: its row of three large tiles.
constexpr Point StartScreenMinimum{3 * 128, 128};

// The tile "Sculpt sphere" of the start screen shown at popup.
Point sphereTile(const Rect& popup);

// What the view shows in the sculpt scene: its background colour and the ball.
struct View {
    uint32_t background = 0;
    Disc ball;
    Rect watched; // the ball and a margin: where the view's answers are looked for

    // The part of the ball inside its outline (edge pixels are left out).
    PointMask inside() const;
};

// The view with its ball, when the screen shows one.
std::optional<View> findView(const ScreenImage& screen);

// Whether two colours (0xRRGGBB) differ by a few steps at most in every channel.
bool nearColour(uint32_t a, uint32_t b);

} // namespace tam::test
