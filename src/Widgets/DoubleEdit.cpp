/*
 * Turns mouse and keyboard input into one bounded number. The edit box holds the value and passes
 * every change to the display box, while the widget's own valueChanged goes out only from the
 * methods here, so keystrokes in progress reach the display but not the owner. A press either
 * grows into a drag, which commits at every step, or ends as a click that opens typing. While the
 * edit box shows, the mouse handlers stand aside. Escape goes back to committedValue.
 */
#include "Widgets/DoubleEdit.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStackedLayout>

#include <cmath>

namespace {

// The kit tells a click from a drag by this distance from the press point.
constexpr float ClickDistance = 10.0f;

const char* const DisplayStyle = "QDoubleSpinBox { background-color: #333; }";
const char* const HoverStyle = "QDoubleSpinBox { background-color: #444; }";
const char* const EditStyle = "QDoubleSpinBox { background-color: #000; }";

void setUpBox(QDoubleSpinBox* box, const char* style)
{
    // Both boxes round to three decimals, so a change below 0.0005 is lost.
    box->setDecimals(3);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setStyleSheet(QString::fromLatin1(style));
}

} // namespace

DoubleEdit::DoubleEdit(double value, double minimum, double maximum, double dragStep_)
    : defaultValue(value), dragStep(dragStep_)
{
    setStyleSheet(QStringLiteral("QDoubleSpinBox { padding-left: 10px; }"));

    displayBox = new QDoubleSpinBox;
    // The mouse passes through to this widget, which tells drags from clicks.
    displayBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    setUpBox(displayBox, DisplayStyle);
    displayBox->setReadOnly(true);

    editBox = new QDoubleSpinBox;
    setUpBox(editBox, EditStyle);
    editBox->hide();

    // Connected before any range or value is set, so the display follows from the first change on.
    connect(editBox, qOverload<double>(&QDoubleSpinBox::valueChanged), displayBox, &QDoubleSpinBox::setValue);
    editBox->setRange(minimum, maximum);
    displayBox->setRange(minimum, maximum);
    editBox->setValue(value);
    // Read back, because the box may have clamped or rounded the argument.
    committedValue = editBox->value();

    auto* layout = new QStackedLayout;
    layout->setStackingMode(QStackedLayout::StackAll);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);
    layout->addWidget(displayBox);
    layout->addWidget(editBox);

    connect(editBox, &QAbstractSpinBox::editingFinished, this, &DoubleEdit::editFinished);
    setMinimumWidth(30);
    setFixedHeight(20);
}

bool DoubleEdit::typing() const
{
    return editBox->isVisible();
}

// The edit box clamps and rounds v first and the stored result is what goes out, even when nothing
// changed.
void DoubleEdit::setValue(double v)
{
    editBox->setValue(v);
    committedValue = editBox->value();
    emit valueChanged(editBox->value());
}

void DoubleEdit::editFinished()
{
    editBox->setValue(editBox->value());
    committedValue = editBox->value();
    emit valueChanged(editBox->value());
    {
        // The spin box reports the focus loss as another end of editing;
        // typing has ended once.
        const QSignalBlocker blocker(editBox);
        // The focus goes before the box hides: hiding a focused box would take its focus too, but
        // outside the blocker.
        editBox->clearFocus();
    }
    displayBox->show();
    editBox->hide();
}

void DoubleEdit::setDefault(double v)
{
    defaultValue = v;
}

void DoubleEdit::setMinMax(double minv, double maxv)
{
    editBox->setRange(minv, maxv);
    displayBox->setRange(minv, maxv);
    emit valueChanged(editBox->value());
}

double DoubleEdit::minimum()
{
    return editBox->minimum();
}

double DoubleEdit::maximum()
{
    return editBox->maximum();
}

// With a dragStep of 0.1, five pixels up give 0.5, or 0.05 with Shift and 5 with Control. Shift
// wins when both are held.
float DoubleEdit::dragChange(double dy, Qt::KeyboardModifiers modifiers) const
{
    float d = float(dy * dragStep);
    if (modifiers.testFlag(Qt::ShiftModifier))
        d = float(d * 0.1);
    else if (modifiers.testFlag(Qt::ControlModifier))
        d = float(d * 10.0);
    return d;
}

void DoubleEdit::mousePressEvent(QMouseEvent* event)
{
    if (typing()) {
        event->ignore();
        return;
    }
    event->accept();
    // A right press does not set pressed, so its release opens no typing.
    if (event->buttons().testFlag(Qt::RightButton)) {
        editBox->setValue(defaultValue);
        committedValue = editBox->value();
        emit valueChanged(editBox->value());
        return;
    }
    moved = 0.0f;
    pressed = true;
    lastX = event->localPos().x();
    lastY = event->localPos().y();
}

void DoubleEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (typing() || !pressed) {
        event->ignore();
        return;
    }
    event->accept();
    const double x = event->localPos().x();
    const double y = event->localPos().y();
    if (moved < ClickDistance) {
        // Until the drag starts (lastX, lastY) stay at the press point, so
        // each move counts its whole distance from there.
        const float dx = float(x - lastX), dy = float(y - lastY);
        moved += std::sqrt(dx * dx + dy * dy);
        return;
    }
    // The first step of a drag covers the whole way from the press point. Widget y grows
    // downwards, so upward movement gives a positive difference.
    const float d = dragChange(lastY - y, event->modifiers());
    lastX = x;
    lastY = y;
    if (d != 0.0f)
        setValue(editBox->value() + double(d));
}

void DoubleEdit::startTyping()
{
    // The box must be visible before it can take the focus.
    editBox->show();
    editBox->setFocus(Qt::OtherFocusReason);
    editBox->selectAll();
    displayBox->hide();
    setCursor(Qt::ArrowCursor);
}

void DoubleEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (typing()) {
        event->ignore();
        return;
    }
    event->accept();
    if (pressed && moved < ClickDistance)
        startTyping();
    pressed = false;
}

void DoubleEdit::enterEvent(QEvent* event)
{
    if (!isEnabled())
        return;
    setCursor(Qt::SizeVerCursor);
    displayBox->setStyleSheet(QString::fromLatin1(HoverStyle));
    event->accept();
}

// The look is reset even when disabled, so a field disabled under the pointer still loses its
// hover colour.
void DoubleEdit::leaveEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    displayBox->setStyleSheet(QString::fromLatin1(DisplayStyle));
    if (isEnabled())
        event->accept();
}

void DoubleEdit::keyPressEvent(QKeyEvent* event)
{
    // Accepting every key keeps it from travelling on to the parent widgets.
    event->accept();
    if (event->key() != Qt::Key_Escape)
        return;
    // The typed value is overwritten first, since editFinished commits whatever the edit box
    // holds.
    editBox->setValue(committedValue);
    committedValue = editBox->value();
    emit valueChanged(editBox->value());
    editFinished();
}
