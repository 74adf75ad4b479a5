#pragma once
// The compact number field: drag up or down to change the value (finer with
// Shift, coarser with Control), click to type, Escape to cancel typing, right
// click to reset. A read-only display box lies over an edit box that holds
// the value and shows only while the user types.
#include <QWidget>

class QDoubleSpinBox;

class DoubleEdit : public QWidget {
    Q_OBJECT
public:
    DoubleEdit(double value, double minimum, double maximum, double dragStep);

    QDoubleSpinBox* displayBox = nullptr;
    QDoubleSpinBox* editBox = nullptr;
    double lastX = 0.0, lastY = 0.0;
    float moved = 0.0f;
    bool pressed = false;
    double defaultValue = 0.0;
    double dragStep = 0.0;
    double committedValue = 0.0;

Q_SIGNALS:
    void valueChanged(double);

public Q_SLOTS:
    void editFinished();
    void setValue(double v);
    void setDefault(double v);
    void setMinMax(double minv, double maxv);
    double minimum();
    double maximum();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool typing() const;
    // The change of one drag step from the vertical movement dy (pixels,
    // upwards positive) under the held modifiers.
    float dragChange(double dy, Qt::KeyboardModifiers modifiers) const;
    void startTyping();
};
