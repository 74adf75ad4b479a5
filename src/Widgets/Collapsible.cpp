/*
 * Folds sections of a panel by tying a widget's visibility to the checked state of a header
 * button. CollapseButton rewrites its own prefix on each toggle. CollapsibleWidget acts on the
 * same toggled signal at once, while CollapseWidget reads the state only when it is painted.
 * Disabling a CollapsibleWidget can fold it too, steered by the global collapseWhenDisabled; the
 * state from before is kept for the way back.
 */
#include "Widgets/Collapsible.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

bool collapseWhenDisabled = false;
std::function<bool(const QString& label, QString& text)> textPrompt;

namespace {

const char* const HeaderStyle =
    "QPushButton { background: #222; color: #ccc; text-align: left; border: none; border-bottom: 1px solid #555; "
    "padding: 2px 5px; margin: 0; }QPushButton::hover { color: #efba00; background: #222; }QPushButton::disabled { "
    "color: #888; background: #444; }";
const char* const HeaderButtonStyle =
    "QPushButton { background: #000; color: #ccc; text-align: left; border: none; border-bottom: 1px solid #555; "
    "padding: 2px 5px; margin: 0; }QPushButton::hover { color: #efba00; background: #000; }QPushButton::disabled { "
    "color: #888; background: #444; }";
// Unlike the two sheets above, this one and NormalStyle have no hover rule, so the text colour
// shows the highlight state alone.
const char* const HighlightedStyle =
    "QPushButton { background: #000; color: #fff; text-align: left; border: none; border-bottom: 1px solid #555; "
    "padding: 2px 5px; margin: 0; }QPushButton::disabled { color: #888; background: #444; }";
const char* const NormalStyle =
    "QPushButton { background: #222; color: #ccc; text-align: left; border: none; border-bottom: 1px solid #555; "
    "padding: 2px 5px; margin: 0; }QPushButton::disabled { color: #888; background: #444; }";

QPushButton* headerButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setStyleSheet(QString::fromLatin1(HeaderButtonStyle));
    button->setFixedHeight(20);
    return button;
}

} // namespace

CollapseButton::CollapseButton(const QString& title_, QWidget* parent) : QPushButton(parent), title(title_)
{
    setCheckable(true);
    setChecked(true);
    setText(QStringLiteral("-  ") + title);
    setStyleSheet(QString::fromLatin1(HeaderStyle));
    setFixedHeight(20);
    // Two slots share this name, so qOverload picks the one that takes toggled's bool. It drops
    // the value and reads isChecked() instead, which lets askText use the same code.
    connect(this, &QAbstractButton::toggled, this, qOverload<bool>(&CollapseButton::setAwareText));
}

void CollapseButton::setAwareText(bool)
{
    setAwareText();
}

void CollapseButton::setAwareText()
{
    setText((isChecked() ? QStringLiteral("-  ") : QStringLiteral("+  ")) + title);
}

void CollapseButton::askText()
{
    const QString label = QStringLiteral("Name");
    // Starting from the current title means that a prompt which confirms without writing leaves
    // the title as it was. A confirmed empty answer is accepted and leaves just the prefix.
    QString text = title;
    bool ok = false;
    if (textPrompt) {
        ok = textPrompt(label, text);
    } else {
        text = QInputDialog::getText(QApplication::activeWindow(), QString(), label, QLineEdit::Normal, title, &ok);
    }
    if (!ok)
        return;
    title = text;
    setAwareText();
}

CollapsibleWidget::CollapsibleWidget(const QString& title, QWidget*, bool withButtons)
{
    button = new CollapseButton(title);
    // Without withButtons the three extra pointers stay null, so callers must test them before
    // use.
    if (withButtons) {
        refreshButton = headerButton(QStringLiteral("Refresh"));
        clearButton = headerButton(QStringLiteral("Clear"));
        addButton = headerButton(QStringLiteral("Add"));
    }
    content = new QWidget;
    content->setObjectName(QStringLiteral("CollapsibleWidget"));

    setStyleSheet(QStringLiteral("QWidget { border: none; margin: 0; }"));
    // The object name limits the bottom line to the content widget itself; a plain QWidget rule
    // would draw it under its children as well.
    content->setStyleSheet(QStringLiteral("QWidget#CollapsibleWidget { border-bottom: 1px solid #555; }"));
    setMinimumHeight(button->height());
    // Maximum makes the size hint the upper limit of the height, so a folded section shrinks to
    // its header instead of taking spare room.
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    if (withButtons) {
        auto* row = new QHBoxLayout;
        row->addWidget(button, 1);
        row->addWidget(addButton);
        row->addWidget(refreshButton);
        row->addWidget(clearButton);
        layout->addLayout(row);
    } else {
        layout->addWidget(button);
    }
    layout->addWidget(content);
    connect(button, &QAbstractButton::toggled, this, &CollapsibleWidget::expand);
}

void CollapsibleWidget::expand(bool value)
{
    // When the button's toggled signal leads here, the button already holds value and the
    // setChecked below changes nothing.
    content->setVisible(value);
    const QSignalBlocker blocker(button);
    button->setChecked(value);
}

void CollapsibleWidget::setHighlighted(bool value)
{
    if (value == highlighted)
        return;
    highlighted = value;
    button->setStyleSheet(QString::fromLatin1(value ? HighlightedStyle : NormalStyle));
}

void CollapsibleWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Saved before the fold below changes the button, and also while collapseWhenDisabled is
        // false, so an enable after the flag was set still finds the right state. An open section
        // stores false, is unchecked, and gets setChecked(!false), so it opens again.
        if (!isEnabled())
            wasCollapsed = !button->isChecked();
        if (collapseWhenDisabled) {
            if (!isEnabled())
                button->setChecked(false);
            else
                button->setChecked(!wasCollapsed);
        }
    }
    QWidget::changeEvent(event);
}

CollapseWidget::CollapseWidget(const QString& title, QListWidget* list, QWidget* content_) : content(content_)
{
    headerBar = new QWidget;
    button = new CollapseButton(title);
    body = new QWidget;

    setStyleSheet(QStringLiteral("QWidget { border: none; margin: 0; }QSlider { border: none; }"));
    setMinimumHeight(button->height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(headerBar);
    layout->addWidget(body);
    auto* header = new QHBoxLayout(headerBar);
    header->setSpacing(0);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(button);

    body->setStyleSheet(QStringLiteral(
        "QWidget { border-bottom: 1px solid #555; }QSlider { border: none; }QLabel { min-height: 25px; color: #ccc; "
        "border: none; }QToolButton { color: #aaa; border: none; }QToolButton:checked { color: #efba44; "
        "background-color: #444; }"));
    // A null content leaves the body empty and without a layout.
    if (content != nullptr) {
        auto* form = new QFormLayout(body);
        form->setSpacing(0);
        form->setContentsMargins(0, 0, 0, 0);
        form->addWidget(content);
    }
    if (list != nullptr) {
        // The item must be in the list before it can carry a widget, so the insert comes first.
        // From then on the list owns both the item and this section.
        listItem = new QListWidgetItem;
        list->insertItem(list->count(), listItem);
        list->setItemWidget(listItem, this);
    }
}

void CollapseWidget::paintEvent(QPaintEvent* event)
{
    // The body is shown or hidden before the size hint is read, because a hidden widget no longer
    // counts in the layout's hint. That order lets a folded row shrink to the height of its
    // header.
    body->setVisible(button->isChecked());
    if (listItem != nullptr)
        listItem->setSizeHint(sizeHint());
    QWidget::paintEvent(event);
}
