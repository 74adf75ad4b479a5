#pragma once
// Rows with a number field without arrows, for settings and popups. Owners
// connect to the spin boxes' own valueChanged signals.
#include <QWidget>

class QDoubleSpinBox;
class QSpinBox;

// A floating-point field. The text is accepted but not shown. The value is
// taken at two decimals, then the field shows ten.
class LabelEditF : public QWidget {
    Q_OBJECT
public:
    LabelEditF(const QString& text, double value, double minimum, double maximum);

    QDoubleSpinBox* spinBox = nullptr;

public Q_SLOTS:
    // Both write quietly: no valueChanged goes out.
    void getValue(double val);
    void getDelta(double val);
};

// A label and an integer field.
class LabelEditI : public QWidget {
    Q_OBJECT
public:
    LabelEditI(const QString& text, int value, int minimum, int maximum);

    QSpinBox* spinBox = nullptr;

public Q_SLOTS:
    // Both write quietly; the float is truncated toward zero.
    void getValue(int val);
    void getValue(float val);
};
