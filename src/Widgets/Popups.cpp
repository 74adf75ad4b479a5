/*
 * Carries a caller's widget in one of two windows. A popup takes the content from its previous
 * parent and returns at once; its hiding signal later gives the content back or leaves it to be
 * destroyed, and passes currentPopup down the chain of open popups. A dialog blocks its caller
 * until it ends and takes its content down with it. Both schedule their own deletion, so callers
 * must not keep pointers to them.
 */
#include "Widgets/Popups.h"

#include "Scene/Communicate.h"
#include "Widgets/SmallWidgets.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

QWidget* kitMainWindow = nullptr;
PopupWidget* currentPopup = nullptr;
std::function<int(WidgetDialog& dialog)> widgetDialogRunner;

namespace {

// A popup that stops being open hands that role to the one it was opened
// over, while that one still shows.
void handOver(const PopupWidget& popup)
{
    // Runs on hiding and again on destruction; the second call no longer finds this popup current
    // and changes nothing.
    if (currentPopup == &popup)
        currentPopup = popup.below && popup.below->isVisible() ? popup.below.data() : nullptr;
}

} // namespace

PopupWidget::PopupWidget(QWidget* parent) : QMenu(parent) { }

PopupWidget::~PopupWidget()
{
    handOver(*this);
}

void PopupWidget::beforeHide()
{
    // Must happen before the popup is deleted: content still under the holder would be destroyed
    // with it.
    if (!ownsContent && content != nullptr) {
        holder->layout()->removeWidget(content);
        content->setParent(previousParent);
    }
    deleteLater();
    handOver(*this);
}

void showPopupWidget(QWidget* content, const QPoint& pos, bool ownsContent)
{
    auto* popup = new PopupWidget(kitMainWindow);
    popup->holder = new ClickWidget;
    popup->setStyleSheet(QStringLiteral("QMenu { border: 1px solid #555; color: #ccc; }"));
    auto* layout = new QVBoxLayout(popup->holder);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    QObject::connect(popup, &QMenu::aboutToHide, popup, &PopupWidget::beforeHide);
    popup->below = currentPopup;
    currentPopup = popup;
    popup->ownsContent = ownsContent;

    auto* action = new QWidgetAction(popup);
    action->setDefaultWidget(popup->holder);
    // Read before addWidget, which moves the content under the holder and so loses its old parent.
    popup->previousParent = content->parentWidget();
    layout->addWidget(content);
    popup->content = content;
    popup->addAction(action);
    QObject::connect(&Communicate::instance(), &Communicate::signalClosePopup, popup, &QWidget::close);
    popup->popup(pos);
}

WidgetDialog::WidgetDialog(QWidget* parent) : QDialog(parent) { }

int WidgetDialog::exec()
{
    if (widgetDialogRunner)
        return widgetDialogRunner(*this);
    return QDialog::exec();
}

void WidgetDialog::done(int result)
{
    // Escape rejects without a close event; the content (an editor that
    // reports to itself while it lives) must not stay behind, hidden.
    QDialog::done(result);
    deleteLater();
}

void WidgetDialog::closeEvent(QCloseEvent* event)
{
    // Does not go through done: the accepted close hides the dialog, which ends a running
    // QDialog::exec with the result still Rejected.
    event->accept();
    deleteLater();
}

void showWidgetDialog(QWidget* content, const QString& title)
{
    auto* dialog = new WidgetDialog(kitMainWindow);
    dialog->setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint);
    const QString name = QStringLiteral("Tamvoral");
    dialog->setWindowTitle(title.isEmpty() ? name : name + QStringLiteral(" - ") + title);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(content);
    dialog->content = content;
    dialog->exec();
}
