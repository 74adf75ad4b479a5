/*
 * Checks two stages of keyboard input: Qt events are collected into a table of 256 bytes indexed
 * by virtual key code, and KeyboardState compares successive tables to find which keys are down
 * and which have just changed. The two are tested apart, with hand-made tables standing in for the
 * collected one. The collected table is state shared by the whole process, so each KeySnapshotTest
 * begins with releaseAllKeys. Reading it also has an effect: a tap not read yet shows as down in
 * one read and is gone in the next.
 */
#include "platform/KeySnapshot.h"
#include "platform/KeyboardState.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

#include <array>

namespace {

using Snapshot = std::array<uint8_t, 256>;

// Starts from a table of zeros, so unlisted keys are up. Indices are not checked and must lie in 0
// to 255; for a key listed twice the last value wins.
Snapshot with(std::initializer_list<std::pair<int, uint8_t>> keys)
{
    Snapshot s{};
    for (auto [k, v] : keys)
        s[k] = v;
    return s;
}

TEST(KeyboardStateTest, HeldKeyGoesDownOnceStaysThenGoesUpOnce)
{
    tam::KeyboardState ks;
    const Snapshot none{}, a = with({{'A', 0x80}});
    // The result works as bits: 1 when a key went down, 2 when one went up, 0 when nothing
    // changed.
    EXPECT_EQ(ks.update(a.data()), 1);
    EXPECT_TRUE(ks.wentDown('A'));
    EXPECT_EQ(ks.update(a.data()), 0);
    EXPECT_TRUE(ks.isDown('A'));
    EXPECT_FALSE(ks.wentDown('A'));
    // After two updates with the key held both halves of the pair are 1: the 0x80 of the table is
    // reduced to 0 or 1.
    EXPECT_EQ(ks.keys['A'], std::make_pair(uint8_t(1), uint8_t(1)));
    EXPECT_EQ(ks.update(none.data()), 2);
    EXPECT_TRUE(ks.wentUp('A'));
    EXPECT_EQ(ks.update(none.data()), 0);
}

TEST(KeyboardStateTest, PressAndReleaseInOneFrameAndToggleBits)
{
    tam::KeyboardState ks;
    const Snapshot first = with({{'B', 0x80}});
    ks.update(first.data());
    const Snapshot second = with({{'C', 0x10}, {20, 0x01}}); // C down (a high bit), Caps Lock only toggled
    // B is absent from the second table and so goes up (2), while C goes down (1): 2 + 1 = 3.
    EXPECT_EQ(ks.update(second.data()), 3);
    EXPECT_TRUE(ks.isDown('C'));
    EXPECT_FALSE(ks.isDown(20));
    ks.clear();
    EXPECT_FALSE(ks.isDown('C'));
}

// Leaves the native scan code at 0, so events built here can be matched by their Qt key alone.
QKeyEvent key(QEvent::Type type, int k, bool repeat = false)
{
    return QKeyEvent(type, k, Qt::NoModifier, QString(), repeat);
}

TEST(KeySnapshotTest, KeyEventsFeedTheTableInVirtualKeyCodes)
{
    tam::platform::releaseAllKeys();
    struct Case {
        int qtKey;
        int vk;
    };
    const Case cases[] = {{Qt::Key_Shift, 16},  {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},   {Qt::Key_Escape, 27},
                          {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},   {Qt::Key_Space, 32}, {Qt::Key_0, '0'},
                          {Qt::Key_9, '9'},     {Qt::Key_A, 'A'},      {Qt::Key_Z, 'Z'},    {Qt::Key_F12, 123}};
    for (const Case& c : cases) {
        EXPECT_EQ(tam::platform::virtualKey(c.qtKey), c.vk) << c.qtKey;
        auto press = key(QEvent::KeyPress, c.qtKey);
        tam::platform::observeEvent(&press);
        uint8_t table[256];
        // This read between press and release matters: without it the pair would count as an
        // unread tap, and the read after the release would still give 0x80.
        tam::platform::readObservedKeys(table);
        EXPECT_EQ(table[c.vk], 0x80) << c.qtKey;
        auto release = key(QEvent::KeyRelease, c.qtKey);
        tam::platform::observeEvent(&release);
        tam::platform::readObservedKeys(table);
        EXPECT_EQ(table[c.vk], 0) << c.qtKey;
    }
    EXPECT_EQ(tam::platform::virtualKey(Qt::Key_unknown), 0);
}

TEST(KeySnapshotTest, AutoRepeatIsIgnoredAndDeactivationReleasesAll)
{
    tam::platform::releaseAllKeys();
    auto press = key(QEvent::KeyPress, Qt::Key_P);
    tam::platform::observeEvent(&press);
    auto repeatedRelease = key(QEvent::KeyRelease, Qt::Key_P, true);
    tam::platform::observeEvent(&repeatedRelease);
    uint8_t table[256];
    tam::platform::readObservedKeys(table);
    EXPECT_EQ(table[uint8_t('P')], 0x80) << "an auto-repeat release is not a release";

    // Releases made while another application is active do not arrive here, so a held key would
    // otherwise stay down.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    tam::platform::observeEvent(&deactivate);
    tam::platform::readObservedKeys(table);
    EXPECT_EQ(table[uint8_t('P')], 0);
}

// The table is read once a frame: a key tapped between two reads is read
// down once and up at the next read; one held across a read goes up at once.
TEST(KeySnapshotTest, AKeyTappedBetweenTwoReadsIsReadDownOnce)
{
    tam::platform::releaseAllKeys();
    uint8_t table[256];
    // Sends one half of a tap, so that each case can place its reads between or after the halves.
    const auto tap = [](QEvent::Type type) {
        auto e = key(type, Qt::Key_Escape);
        tam::platform::observeEvent(&e);
    };
    tap(QEvent::KeyPress);
    tap(QEvent::KeyRelease);
    tam::platform::readObservedKeys(table);
    EXPECT_EQ(table[27], 0x80);
    tam::platform::readObservedKeys(table);
    EXPECT_EQ(table[27], 0);

    tap(QEvent::KeyPress);
    tam::platform::readObservedKeys(table);
    tap(QEvent::KeyRelease);
    tam::platform::readObservedKeys(table);
    EXPECT_EQ(table[27], 0) << "a release after the press was read";

    tap(QEvent::KeyPress);
    tap(QEvent::KeyRelease);
    tam::platform::releaseAllKeys();
    tam::platform::readObservedKeys(table);
    EXPECT_EQ(table[27], 0) << "losing the focus lets go of a tap not read yet";
}

// Keys are physical: the character a key types changes with Shift, but
// its release still lets go of it, and a key taken by a shortcut still
// counts as held.
TEST(KeySnapshotTest, KeysAreMatchedByScanCodeAndShortcutsCount)
{
    tam::platform::releaseAllKeys();
    // Reads right after each event, so no tap is ever pending, and returns the entries for '1' at
    // index 0 and 'P' at index 1.
    auto send = [](QEvent::Type type, int qtKey, quint32 scanCode, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent e(type, qtKey, modifiers, scanCode, 0, 0);
        tam::platform::observeEvent(&e);
        uint8_t table[256];
        tam::platform::readObservedKeys(table);
        return std::array<int, 2>{table[uint8_t('1')], table[uint8_t('P')]};
    };
    EXPECT_EQ(send(QEvent::KeyPress, Qt::Key_1, 10)[0], 0x80);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_Exclam, 10, Qt::ShiftModifier)[0], 0) << "released with Shift held";
    EXPECT_EQ(send(QEvent::KeyPress, Qt::Key_Exclam, 10, Qt::ShiftModifier)[0], 0x80) << "pressed with Shift held";
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_1, 10)[0], 0);

    // Qt sends ShortcutOverride ahead of a key press, and when a shortcut takes the key no
    // KeyPress follows, so the press has to be noted here.
    EXPECT_EQ(send(QEvent::ShortcutOverride, Qt::Key_P, 33)[1], 0x80);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_P, 33)[1], 0);
    // Without a scan code the key's name is all there is.
    EXPECT_EQ(send(QEvent::KeyPress, Qt::Key_P, 0)[1], 0x80);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_P, 0)[1], 0);
}

} // namespace
