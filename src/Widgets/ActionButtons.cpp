/*
 * Ties buttons to a QAction in both directions: the action's changed signal copies its state into
 * the button, and a click triggers the action. The push button also passes its enabled state back
 * to the action, with signals blocked on the receiving side so that neither direction sets off the
 * other's listeners. The two composite widgets put such a button at the left and a second control
 * at the right, whose signal goes to a receiver named by a slot string. A null action or receiver
 * leaves the matching connection out.
 */
#include "Widgets/ActionButtons.h"

#include "Widgets/ColorWidgets.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>

// The text is copied here and not in the update slot, so a later change of the action's text does
// not reach this button.
ActionButton::ActionButton(QAction* action_, int minimumWidth) : action(action_)
{
    if (action != nullptr) {
        setText(action->text());
        updateButtonStatusFromAction();
        connect(action, &QAction::changed, this, &ActionButton::updateButtonStatusFromAction);
        connect(this, &QAbstractButton::clicked, action, &QAction::trigger);
    }
    setStyleSheet(QStringLiteral("QPushButton { border: none; qproperty-icon: none; text-align: left; }"));
    setFixedHeight(20);
    setMinimumWidth(minimumWidth);
}

void ActionButton::updateButtonStatusFromAction()
{
    if (action == nullptr)
        return;
    // setChecked would otherwise emit toggled to the button's listeners for a change that came
    // from the action. Events are not blocked, so setEnabled still reaches changeEvent; it then
    // writes back the value the action already has.
    const QSignalBlocker blocker(this);
    setStatusTip(action->statusTip());
    setToolTip(action->toolTip());
    setEnabled(action->isEnabled());
    setCheckable(action->isCheckable());
    setChecked(action->isChecked());
}

void ActionButton::updateActionStatusFromButton()
{
    if (action == nullptr)
        return;
    // Keeps the action from emitting changed, which would run the update slot of every button
    // bound to it.
    const QSignalBlocker blocker(action);
    action->setEnabled(isEnabled());
}

void ActionButton::changeEvent(QEvent* event)
{
    // Qt also sends this event when an ancestor is enabled or disabled, so the action follows the
    // button's effective state.
    if (event->type() == QEvent::EnabledChange)
        updateActionStatusFromButton();
    QPushButton::changeEvent(event);
}

ActionToolButton::ActionToolButton(QAction* action_) : ToolButton(QString()), action(action_)
{
    updateButtonStatusFromAction();
    if (action != nullptr) {
        connect(action, &QAction::changed, this, &ActionToolButton::updateButtonStatusFromAction);
        connect(this, &QAbstractButton::clicked, action, &QAction::trigger);
    }
}

void ActionToolButton::updateButtonStatusFromAction()
{
    if (action == nullptr)
        return;
    setText(action->text());
    setStatusTip(action->statusTip());
    setToolTip(action->toolTip());
    setIcon(action->icon());
    setEnabled(action->isEnabled());
    setCheckable(action->isCheckable());
    setChecked(action->isChecked());
    // An action without a menu gives null here, which takes a former menu off the button. With a
    // menu, InstantPopup opens it on the press and the button's own click does not come.
    setMenu(action->menu());
    setPopupMode(QToolButton::InstantPopup);
}

ActionButtonEdit::ActionButtonEdit(QAction* action, const QObject* receiver, const char* member)
{
    button = new ActionButton(action, 0);
    setStyleSheet(QStringLiteral("QWidget { border: none; } "));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* plus = new QPushButton(QStringLiteral("+"));
    plus->setFixedSize(16, 16);
    plus->setStyleSheet(QStringLiteral("QPushButton { color: #ccc; border: none; margin: 0; text-align: center; "
                                       "}QPushButton:hover { color: #fff; }QPushButton:disabled { color: #888; }"));
    layout->addWidget(button, 0, Qt::AlignLeft);
    layout->addWidget(plus, 0, Qt::AlignRight);
    // The receiver's slot is known only as a string, so the string form of connect is needed; it
    // is resolved at run time.
    if (receiver != nullptr)
        connect(plus, SIGNAL(clicked(bool)), receiver, member);
}

ActionButtonColor::ActionButtonColor(QAction* action, const tam::wvec4& colour, const QObject* receiver,
                                     const char* member)
{
    button = new ActionButton(action, 0);
    box = new ColorBox(colour, true, true);
    setStyleSheet(QStringLiteral("QWidget { border: none; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 5, 0);
    layout->addWidget(button, 0, Qt::AlignLeft);
    layout->addWidget(box, 0, Qt::AlignRight);
    box->setFixedSize(12, 12);
    // Signal and slot are matched by the text of their argument types, so the slot must spell the
    // type as tam::wvec4, namespace included.
    if (receiver != nullptr)
        connect(box, SIGNAL(signalChangeColor(tam::wvec4)), receiver, member);
}
