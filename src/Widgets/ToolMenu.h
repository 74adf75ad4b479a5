#pragma once
// A tool button over a list of actions that shows the action chosen last and
// offers the others in its menu, and the style that delays its menu.
#include <QKeySequence>
#include <QList>
#include <QProxyStyle>
#include <QToolButton>

class QAction;

// Answers the tool-button popup delay with 300 ms; everything else comes
// from the application style.
class PopupDelayStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// The one instance the delayed tool menus share; it lives as long as the
// program.
PopupDelayStyle* popupDelayStyle();

class ToolMenu : public QToolButton {
    Q_OBJECT
public:
    // Shows actions[defaultIndex] first. delayed: a click triggers the shown
    // action and holding the button opens the menu; otherwise a click opens
    // the menu. exclusive: the actions go into a new exclusive group owned by
    // the button.
    ToolMenu(const QList<QAction*>& actions, bool delayed, int defaultIndex, bool exclusive);

    // The shortcut of the first action that has one, and Shift with it.
    QKeySequence shortcut;
    QKeySequence shiftShortcut;
    QList<QAction*> actions;

protected:
    // Lets a press held on the button choose from the menu it opens by its
    // release, as menus from a menu bar do.
    void childEvent(QChildEvent* event) override;
};
