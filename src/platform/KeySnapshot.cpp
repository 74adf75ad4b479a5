#include "platform/KeySnapshot.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <cstring>

namespace tam {
namespace platform {

namespace {
uint8_t keyTable[256] = {};
constexpr uint8_t Down = 0x80;
// The table is read once a frame, and frames may be far apart: a key pressed
// and released between two reads is read down once, then up.
bool unread[256] = {};
bool releaseAfterRead[256] = {};

void press(int vk)
{
    keyTable[vk] = Down;
    unread[vk] = true;
    releaseAfterRead[vk] = false;
}

void release(int vk)
{
    if (unread[vk])
        releaseAfterRead[vk] = true;
    else
        keyTable[vk] = 0;
}

// The virtual key last seen on each physical key. The toolkit names a key
// by the character it types, which changes with the modifiers: Shift+1
// arrives as '!', and releasing 1 after Shift went down would otherwise
// leave '1' held. Keys are matched by their scan code instead.
constexpr quint32 ScanCodes = 1024;
uint8_t keyOfScanCode[ScanCodes] = {};

int physicalKey(const QKeyEvent* e)
{
    const quint32 code = e->nativeScanCode();
    const int named = virtualKey(e->key());
    if (code == 0 || code >= ScanCodes)
        return named;
    if (named)
        keyOfScanCode[code] = uint8_t(named);
    else if (!keyOfScanCode[code] && code >= 10 && code <= 19 &&
             QGuiApplication::platformName() == QLatin1String("xcb"))
        // The X server's digit row (keycodes 10 to 19 are '1'..'9', '0'
        // whatever the layout types on them), as the virtual keys are.
        keyOfScanCode[code] = uint8_t(code == 19 ? '0' : '1' + (code - 10));
    return keyOfScanCode[code];
}
} // namespace

int virtualKey(int k)
{
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return k; // the same codes as ASCII
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Meta:
        return 91;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    case Qt::Key_Semicolon:
        return 186;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return 187;
    case Qt::Key_Comma:
        return 188;
    case Qt::Key_Minus:
        return 189;
    case Qt::Key_Period:
        return 190;
    case Qt::Key_Slash:
        return 191;
    case Qt::Key_QuoteLeft:
        return 192;
    case Qt::Key_BracketLeft:
        return 219;
    case Qt::Key_Backslash:
        return 220;
    case Qt::Key_BracketRight:
        return 221;
    case Qt::Key_Apostrophe:
        return 222;
    default:
        return 0;
    }
}

void observeEvent(const QEvent* event)
{
    if (!event)
        return;
    switch (event->type()) {
    // A key that triggers a shortcut never arrives as a press, only as the
    // override query before it.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* e = static_cast<const QKeyEvent*>(event);
        if (e->isAutoRepeat())
            return;
        if (int vk = physicalKey(e))
            event->type() == QEvent::KeyRelease ? release(vk) : press(vk);
        break;
    }
    case QEvent::ApplicationDeactivate:
        releaseAllKeys();
        break;
    default:
        break;
    }
}

void releaseAllKeys()
{
    std::memset(keyTable, 0, sizeof keyTable);
    std::memset(unread, 0, sizeof unread);
    std::memset(releaseAfterRead, 0, sizeof releaseAfterRead);
}

void readObservedKeys(uint8_t out[256])
{
    std::memcpy(out, keyTable, sizeof keyTable);
    for (int vk = 0; vk < 256; ++vk) {
        unread[vk] = false;
        if (releaseAfterRead[vk]) {
            releaseAfterRead[vk] = false;
            keyTable[vk] = 0;
        }
    }
}

void readKeyboardState(uint8_t out[256])
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        keyTable[16] = m.testFlag(Qt::ShiftModifier) ? Down : 0;
        keyTable[17] = m.testFlag(Qt::ControlModifier) ? Down : 0;
        keyTable[18] = m.testFlag(Qt::AltModifier) ? Down : 0;
    }
    readObservedKeys(out);
}

} // namespace platform
} // namespace tam
