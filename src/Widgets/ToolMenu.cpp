#include "Widgets/ToolMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QChildEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>

#include <utility>

namespace {

// Where the press that opened the menu stands.
enum class HeldPress { Gone, OnButton, DraggedIn };

// Chooses the entry under the pointer when the press that opened the menu is
// let go over it. QMenu alone drops the first move after the pointer enters
// it (as if Qt had made it up for the enter), and only a later move arms its
// release; a pointer that lands on the entry in one move and lets go there
// would choose nothing and leave the menu open.
class HeldPressChoice final : public QObject {
public:
    static constexpr const char* Name = "heldPressChoice";

    explicit HeldPressChoice(QMenu* menu) : QObject(menu), menu_(menu)
    {
        setObjectName(QLatin1String(Name));
        menu->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // A menu opened from the keyboard has no press to let go.
            held_ = QGuiApplication::mouseButtons() & Qt::LeftButton ? HeldPress::OnButton : HeldPress::Gone;
            return false;
        case QEvent::MouseMove:
            noteMove(static_cast<QMouseEvent*>(event)->globalPos());
            return false;
        case QEvent::MouseButtonRelease:
            return released(*static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            held_ = HeldPress::Gone;
            return false;
        default:
            return false;
        }
    }

private:
    void noteMove(QPoint global)
    {
        if (held_ == HeldPress::OnButton && menu_->rect().contains(menu_->mapFromGlobal(global)))
            held_ = HeldPress::DraggedIn;
    }

    // Other releases are QMenu's: on the button the menu stays open for a
    // click, as it does for a menu bar's title.
    bool released(const QMouseEvent& event)
    {
        const HeldPress was = std::exchange(held_, HeldPress::Gone);
        QAction* entry = menu_->actionAt(menu_->mapFromGlobal(event.globalPos()));
        if (was != HeldPress::DraggedIn || event.button() != Qt::LeftButton || entry == nullptr ||
            entry->isSeparator() || !entry->isEnabled() || entry->menu() != nullptr)
            return false;
        // Closed first, as QMenu does, so that what the entry opens is not
        // under the menu.
        menu_->hide();
        entry->trigger();
        return true;
    }

    QMenu* menu_;
    HeldPress held_ = HeldPress::Gone;
};

} // namespace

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

void ToolMenu::childEvent(QChildEvent* event)
{
    QToolButton::childEvent(event);
    // Polished rather than added: only then is the child a QMenu already. A
    // menu given back to the button is polished again.
    if (event->type() != QEvent::ChildPolished)
        return;
    auto* menu = qobject_cast<QMenu*>(event->child());
    if (menu != nullptr &&
        menu->findChild<QObject*>(QLatin1String(HeldPressChoice::Name), Qt::FindDirectChildrenOnly) == nullptr)
        new HeldPressChoice(menu);
}
