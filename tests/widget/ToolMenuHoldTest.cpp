// A tool menu's button pressed through the window system, as a pointer does:
// held until the menu opens and let go over an entry, the entry is chosen;
// let go elsewhere, nothing is; a short click triggers the action shown.
#include "Widgets/ToolMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// Chooses the second constructor argument of the ToolMenu: true for Delayed, false for Instant.
enum class Popup { Delayed, Instant };
// Where the press that went down on the button is let go.
enum class LetGo { AtOnce, OnSecondEntry, OnButton, PastTheMenu };
// How the menu stood right after the button was let go; LeftOpen means that the release did not
// close it and Escape had to.
enum class MenuEnd { NeverShown, ClosedByRelease, LeftOpen };

// GoogleTest finds this by argument lookup and prints words in place of raw bytes on a failure.
// The names are indexed by the enumerator's value, so both lists must keep the same order.
void PrintTo(MenuEnd end, std::ostream* out)
{
    const char* const names[] = {"never shown", "closed by the release", "left open"};
    *out << names[static_cast<int>(end)];
}

struct Case {
    const char* name;
    Popup popup;
    LetGo letGo;
    int triggered; // the one action triggered once, or -1 for none
    // Index of the action the button shows afterwards. It moves only when an entry was chosen from
    // the menu.
    int shown;
    MenuEnd menu;
};

class ToolMenuHoldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Goes by way of global coordinates, because a menu is a top-level window of its own and not a
    // child of this one.
    QPoint inWindow(const QWidget* w, QPoint at) const { return window.mapFromGlobal(w->mapToGlobal(at)); }
    QWidget window;
};

TEST_F(ToolMenuHoldTest, LettingGoChoosesOnlyTheEntryUnderThePointer)
{
    const Case cases[] = {
        {"short click", Popup::Delayed, LetGo::AtOnce, 0, 0, MenuEnd::NeverShown},
        {"held, let go on the second entry", Popup::Delayed, LetGo::OnSecondEntry, 1, 1, MenuEnd::ClosedByRelease},
        {"held, let go on the button", Popup::Delayed, LetGo::OnButton, -1, 0, MenuEnd::LeftOpen},
        {"held, dragged past the menu", Popup::Delayed, LetGo::PastTheMenu, -1, 0, MenuEnd::LeftOpen},
        {"instant, let go on the second entry", Popup::Instant, LetGo::OnSecondEntry, 1, 1, MenuEnd::ClosedByRelease},
        {"instant, click", Popup::Instant, LetGo::OnButton, -1, 0, MenuEnd::LeftOpen},
    };
    // Exists only once the window has been shown, which SetUp has done. Events sent to it go
    // through Qt's own delivery, which picks the receiving widget by position and mouse grab.
    QWindow* const handle = window.windowHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QAction*> actions;
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const char* name : {"Clay", "Crease", "Smooth"}) {
            actions << new QAction(QLatin1String(name), &window);
            spies.push_back(std::make_unique<QSignalSpy>(actions.back(), &QAction::triggered));
        }
        auto button = std::make_unique<ToolMenu>(actions, c.popup == Popup::Delayed, 0, false);
        button->setParent(&window);
        button->setGeometry(10, 10, 40, 30);
        button->show();
        const QPoint onButton = inWindow(button.get(), button->rect().center());

        // The menu runs its own event loop: the pointer is let go from
        // within it, and a menu left open is closed there with Escape.
        std::optional<MenuEnd> end;
        // A timer also fires inside the menu's nested event loop, where code after the press would
        // not get its turn until the menu had closed.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || !menu->isVisible())
                return;
            // Stopped before any event is sent, so that the handler acts once per case even if the
            // events below run the loop again.
            watch.stop();
            if (c.letGo == LetGo::OnSecondEntry) {
                // Menu coordinates, matching the menu's own window that gets the event; the other
                // two branches send to the main window and use its coordinates.
                const QPoint entry = menu->actionGeometry(actions[1]).center();
                QTest::mouseMove(menu->windowHandle(), entry);
                QTest::mouseRelease(menu->windowHandle(), Qt::LeftButton, {}, entry);
            } else if (c.letGo == LetGo::PastTheMenu) {
                const QPoint past = inWindow(menu, QPoint(menu->width() + 40, 0));
                QTest::mouseMove(handle, past);
                QTest::mouseRelease(handle, Qt::LeftButton, {}, past);
            } else if (c.letGo == LetGo::OnButton) {
                QTest::mouseRelease(handle, Qt::LeftButton, {}, onButton);
            }
            // Recorded before Escape is sent; afterwards a menu left open could not be told from
            // one closed by the release.
            end = menu->isVisible() ? MenuEnd::LeftOpen : MenuEnd::ClosedByRelease;
            if (menu->isVisible())
                QTest::keyClick(menu, Qt::Key_Escape);
        });
        // Started before the press, because an instant menu may keep the press from returning
        // until it is closed.
        watch.start();
        QTest::mousePress(handle, Qt::LeftButton, {}, onButton);
        if (c.letGo == LetGo::AtOnce) {
            QTest::mouseRelease(handle, Qt::LeftButton, {}, onButton);
            // Waits twice the popup delay, so a menu wrongly opened after the short click would
            // still show up: with a delay of 300 ms it waits 600.
            QTest::qWait(2 * popupDelayStyle()->styleHint(QStyle::SH_ToolButton_PopupDelay));
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return end && QApplication::activePopupWidget() == nullptr; }, 5000));
        }

        EXPECT_EQ(end.value_or(MenuEnd::NeverShown), c.menu);
        // With triggered at -1 no index matches, so every spy must have counted 0.
        for (int i = 0; i < actions.size(); ++i)
            EXPECT_EQ(spies[i]->count(), i == c.triggered ? 1 : 0) << actions[i]->text().toStdString();
        EXPECT_EQ(button->defaultAction(), actions[c.shown]);
        EXPECT_FALSE(button->isDown());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // Their parent is the window, which lasts for the whole test; without this the actions of
        // all cases would pile up on it.
        qDeleteAll(actions);
    }
}

} // namespace
