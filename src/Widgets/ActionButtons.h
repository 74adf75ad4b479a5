#pragma once
// Buttons that stand for a menu action in the side panels and tool bars: the
// action's state is mirrored into the button and a click triggers the action.
#include "Widgets/ToolButton.h"
#include "math/Vector3.h"

#include <QPushButton>
#include <QWidget>

class QAction;
class ColorBox;

// A flat push button for one action. The text is the action's text at
// construction; status tip, tool tip, enabled, checkable and checked follow
// the action. Disabling the button disables the action (quietly, so other
// widgets bound to the action keep their state).
class ActionButton : public QPushButton {
    Q_OBJECT
public:
    ActionButton(QAction* action, int minimumWidth);

    QAction* action = nullptr;

public Q_SLOTS:
    void updateButtonStatusFromAction();
    void updateActionStatusFromButton();

protected:
    void changeEvent(QEvent* event) override;
};

// The same for a tool button, which also follows the action's text, icon and
// menu; its own signals stay on while it follows.
class ActionToolButton : public ToolButton {
    Q_OBJECT
public:
    explicit ActionToolButton(QAction* action);

    QAction* action = nullptr;

public Q_SLOTS:
    void updateButtonStatusFromAction();
};

// An action button with a small "+" button whose click goes to member of
// receiver (a slot signature as SLOT() makes it).
class ActionButtonEdit : public QWidget {
    Q_OBJECT
public:
    ActionButtonEdit(QAction* action, const QObject* receiver, const char* member);

    ActionButton* button = nullptr;
};

// An action button with a 12 x 12 colour swatch whose changes go to member of
// receiver (a slot signature taking a tam::wvec4).
class ActionButtonColor : public QWidget {
    Q_OBJECT
public:
    ActionButtonColor(QAction* action, const tam::wvec4& colour, const QObject* receiver, const char* member);

    ActionButton* button = nullptr;
    ColorBox* box = nullptr;
};
