#pragma once
// Choosing from the window's tool-bar buttons and the windows they open, as a
// person does: with the pointer and the buttons of the X server.
#include "WindowHarness.h"

#include <QList>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace tam::test {

// Acts on the window that opens next (a question, a dialog, a menu run by
// exec) once it shows: `act` runs inside that window's event loop, where the
// harness's input calls still work.
class WhenShown {
public:
    WhenShown(std::function<QWidget*()> find, std::function<void(QWidget&)> act);
    ~WhenShown() { timer_.stop(); }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

    bool done() const { return done_; }

private:
    std::function<QWidget*()> find_;
    std::function<void(QWidget&)> act_;
    QTimer timer_;
    bool done_ = false;
};

// The popup menu active now, if any.
QMenu* activeMenu();

// The tool-bar button of the window that offers the action: a tool menu over
// a list of actions with it, or a button showing it.
QToolButton* toolButtonOffering(const QWidget& window, const QAction* action);

// The entries the button's menu offers: those of its menu or its action's
// menu, or, for a tool menu, the actions it shows one at a time.
QList<QAction*> entriesOf(const QToolButton& button);

// The button pressed and held until its menu shows (or pressed once, when it
// opens at once), let go, and the entry clicked.
bool chooseFromButton(WindowHarness& h, QToolButton& button, QAction& entry);

} // namespace tam::test
