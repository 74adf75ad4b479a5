/*
 * Finds the tool-bar button that offers an action, lists its entries and picks one with pointer
 * input. A pick arms a polling timer before the press, since a menu may run its own event loop
 * inside it. The timer's callback then lets go and clicks the entry, while the caller steps until
 * that has happened.
 */
#include "ToolMenuChoice.h"

#include "Widgets/ToolMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tam::test {

WhenShown::WhenShown(std::function<QWidget*()> find, std::function<void(QWidget&)> act)
    : find_(std::move(find)), act_(std::move(act))
{
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget* w = find_();
        if (!w || !w->isVisible())
            return;
        // Stopped before acting: act may process events, and another tick would act on the same
        // window again.
        timer_.stop();
        act_(*w);
        done_ = true;
    });
    timer_.start();
}

QMenu* activeMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QToolButton* toolButtonOffering(const QWidget& window, const QAction* action)
{
    // Tool menus go first, as one can hold the action without showing it as its default.
    for (ToolMenu* menu : window.findChildren<ToolMenu*>())
        if (menu->actions.contains(const_cast<QAction*>(action)))
            return menu;
    for (QToolButton* button : window.findChildren<QToolButton*>())
        if (button->defaultAction() == action)
            return button;
    return nullptr;
}

QList<QAction*> entriesOf(const QToolButton& button)
{
    if (const QMenu* menu = button.menu())
        return menu->actions();
    if (const QAction* shown = button.defaultAction(); shown && shown->menu())
        return shown->menu()->actions();
    return button.actions();
}

bool chooseFromButton(WindowHarness& h, QToolButton& button, QAction& entry)
{
    bool chosen = false;
    WhenShown watcher(activeMenu, [&](QWidget& shown) {
        auto& menu = static_cast<QMenu&>(shown);
        const QRect place = menu.actionGeometry(&entry);
        if (place.isEmpty()) {
            ADD_FAILURE() << "the menu has no entry " << entry.text().toStdString();
            menu.close();
            return;
        }
        // The button is still held from the press below, so it is released before the click.
        chosen = h.release(Qt::LeftButton) && h.clickOn(menu, place.center());
    });
    if (!h.moveOn(button, button.rect().center()) || !h.press(Qt::LeftButton))
        return false;
    // A missing entry also ends the wait, with chosen still false.
    return h.stepUntil([&] { return watcher.done(); }) && chosen;
}

} // namespace tam::test
