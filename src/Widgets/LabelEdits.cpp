/*
 * Wraps spin boxes in styled rows whose slots set the number without telling listeners. Edits by
 * the user still go out through the spin box's own signals, so an owner can feed a value back
 * without starting a loop.
 */
#include "Widgets/LabelEdits.h"

#include "Widgets/SmallWidgets.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

const char* const FieldStyle = "QWidget {border: none; margin: 0; padding: 0; background-color: #333; color: #ccc; "
                               "}QWidget:disabled { color: #888; }";

void setUpBox(QAbstractSpinBox* box)
{
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setAlignment(Qt::AlignRight);
}

QHBoxLayout* rowLayout(QWidget* owner)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

LabelEditF::LabelEditF(const QString&, double value, double minimum, double maximum)
{
    spinBox = new QDoubleSpinBox;
    setUpBox(spinBox);
    // The range comes before the value, which would otherwise be clamped to the box's default
    // range.
    spinBox->setRange(minimum, maximum);
    spinBox->setValue(value);
    // Set after the value on purpose of the order: 0.126 is first rounded to 0.13 and then shown
    // as 0.1300000000. Values written later keep ten decimals.
    spinBox->setDecimals(10);
    rowLayout(this)->addWidget(spinBox, 0, Qt::AlignRight);
    setStyleSheet(QString::fromLatin1(FieldStyle));
}

void LabelEditF::getValue(double val)
{
    const QSignalBlocker blocker(spinBox);
    spinBox->setValue(val);
}

void LabelEditF::getDelta(double val)
{
    const QSignalBlocker blocker(spinBox);
    // The sum is clamped to the range: 95 plus 10 under a maximum of 100 gives 100.
    spinBox->setValue(spinBox->value() + val);
}

LabelEditI::LabelEditI(const QString& text, int value, int minimum, int maximum)
{
    spinBox = new QSpinBox;
    setUpBox(spinBox);
    spinBox->setRange(minimum, maximum);
    spinBox->setValue(value);
    auto* label = new FlatLabel(text);
    label->setFixedHeight(20);
    QHBoxLayout* layout = rowLayout(this);
    layout->addWidget(label, 0, Qt::AlignLeft);
    layout->addWidget(spinBox, 0, Qt::AlignRight);
    setStyleSheet(QString::fromLatin1(FieldStyle));
}

void LabelEditI::getValue(int val)
{
    const QSignalBlocker blocker(spinBox);
    spinBox->setValue(val);
}

void LabelEditI::getValue(float val)
{
    getValue(int(val));
}
