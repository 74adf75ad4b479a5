#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace tam {

// The polled key table of the viewport: once per frame update() takes the
// state of all 256 virtual keys and keeps, per key, whether it was down in
// the previous frame and whether it is down now, so a transition is visible
// for exactly one frame. GUI thread only.
class KeyboardState {
public:
    enum : int { Shift = 16, Control = 17, Alt = 18, Escape = 27 };

    std::vector<std::pair<uint8_t, uint8_t>> keys = std::vector<std::pair<uint8_t, uint8_t>>(256);
    std::vector<uint8_t> buffer = std::vector<uint8_t>(256);

    // Bit 0: some key went down since the last update; bit 1: some key went up.
    int update();
    // Takes `snapshot` (256 bytes, a pressed key has one of the high four bits set).
    int update(const uint8_t* snapshot);
    // Every key pair set to up.
    void clear();

    bool isDown(int key) const { return keys[key].second != 0; }
    bool wentDown(int key) const { return keys[key].second && !keys[key].first; }
    bool wentUp(int key) const { return keys[key].first && !keys[key].second; }
};

extern KeyboardState keyboardState;

} // namespace tam
