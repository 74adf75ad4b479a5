/*
 * Both update overloads end in one loop over buffer that shifts each key's current flag into its
 * previous one, so a second call within a frame would erase that frame's transitions.
 */
#include "platform/KeyboardState.h"

#include "platform/KeySnapshot.h"

#include <algorithm>

namespace tam {

KeyboardState keyboardState;

int KeyboardState::update()
{
    platform::readKeyboardState(buffer.data());
    return update(buffer.data());
}

int KeyboardState::update(const uint8_t* snapshot)
{
    if (snapshot != buffer.data())
        std::copy(snapshot, snapshot + 256, buffer.begin());
    bool wentDownAny = false, wentUpAny = false;
    for (int i = 0; i < 256; ++i) {
        const uint8_t now = (buffer[i] & 0xF0) ? 1 : 0;
        keys[i].first = keys[i].second;
        keys[i].second = now;
        wentDownAny |= now && !keys[i].first;
        wentUpAny |= !now && keys[i].first;
    }
    // Both bits can be set at once: releasing A and pressing B between two updates returns 3.
    return (wentUpAny ? 2 : 0) | (wentDownAny ? 1 : 0);
}

void KeyboardState::clear()
{
    std::fill(keys.begin(), keys.end(), std::make_pair(uint8_t(0), uint8_t(0)));
}

} // namespace tam
