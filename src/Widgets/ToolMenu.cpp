#include "Widgets/ToolMenu.h"

#include <QAction>
#include <QActionGroup>

int PopupDelayStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const
{
    if (hint == QStyle::SH_ToolButton_PopupDelay)
        return 300;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

PopupDelayStyle* popupDelayStyle()
{
    // Made on first use rather than before the application object, and never
    // destroyed: widgets do not own the style they are given.
    static auto* style = new PopupDelayStyle;
    return style;
}

ToolMenu::ToolMenu(const QList<QAction*>& actions_, bool delayed, int defaultIndex, bool exclusive)
{
    if (delayed)
        setStyle(popupDelayStyle());
    if (exclusive) {
        auto* group = new QActionGroup(this);
        for (QAction* action : actions_)
            if (action != nullptr)
                group->addAction(action);
    }
    for (int i = 0; i < actions_.size(); ++i) {
        QAction* action = actions_.at(i);
        if (shortcut.isEmpty() && action != nullptr && !action->shortcut().isEmpty()) {
            shortcut = action->shortcut();
            shiftShortcut = QKeySequence::fromString(
                QStringLiteral("Shift+") + shortcut.toString(QKeySequence::PortableText), QKeySequence::NativeText);
        }
        if (action == nullptr)
            continue;
        if (i == defaultIndex)
            setDefaultAction(action);
        else
            addAction(action);
    }
    actions = actions_;
    setDefaultAction(defaultAction());
    connect(
        this, &QToolButton::triggered, this, [this](QAction* action) { setDefaultAction(action); },
        Qt::DirectConnection);
    setPopupMode(delayed ? QToolButton::DelayedPopup : QToolButton::InstantPopup);
    if (!delayed)
        setStyleSheet(QStringLiteral("QToolButton:checked { background-color: #333; }"));
}
