#pragma once
#include <cstdint>

class QEvent;

namespace tam {
namespace platform {

// A snapshot of the 256 virtual keys, kept from the toolkit's key events in
// the numbering the key table uses (16 Shift, 17 Control, 18 Alt, 27 Escape,
// 13 Enter, 32 Space, '0'..'9', 'A'..'Z', ...). A pressed key reads 0x80.
// GUI thread only.

// Feeds one event of the application's event stream: key presses and
// releases (auto-repeat ignored) change the table; losing the application's
// focus releases every key, since the releases would go elsewhere. A key
// released before a read saw it go down is read down once, then up.
void observeEvent(const QEvent* event);

// Fills `out` with the table, after refreshing Shift, Control and Alt from
// the toolkit's live modifier state.
void readKeyboardState(uint8_t out[256]);

// The same without the modifier refresh.
void readObservedKeys(uint8_t out[256]);

void releaseAllKeys();

// The virtual-key code of a toolkit key, or 0 when the table has none for it.
int virtualKey(int qtKey);

} // namespace platform
} // namespace tam
