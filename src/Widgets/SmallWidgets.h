#pragma once
// Small widgets of the kit with one behaviour each: the status line, the
// popup holder, flat combo boxes and labels, image buttons, two-widget rows
// and the progress bar.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QWidget>

// The one-line status and log line: emits clicked() on a short left click
// while no popup is open; the wheel never scrolls it.
class ClickText : public QLineEdit {
    Q_OBJECT
public:
    ClickText();

    // The status line's look: background and text as three- or six-digit
    // hexadecimal colours without '#'.
    void setColors(const QString& background, const QString& text);

    QPoint pressPos;
    bool armed = false;

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// An empty widget that emits clicked() on every mouse release.
class ClickWidget : public QWidget {
    Q_OBJECT
public:
    ClickWidget() = default;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class FlatComboBox : public QComboBox {
public:
    FlatComboBox(const QStringList& items, int index);

    int initialIndex = -1;
};

// A label 20 pixels high.
class FlatLabel : public QLabel {
public:
    explicit FlatLabel(const QString& text);
};

// A picture button: fires triggered() on a press with any button.
class ImageWidget : public QWidget {
    Q_OBJECT
public:
    ImageWidget(QWidget* parent, const QString& imagePath, const QString& toolTip, bool framed);

    bool hovered = false;
    bool framed = false;
    QPixmap pixmap;

Q_SIGNALS:
    void triggered();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A row of two widgets; when aligned the first keeps left and the second right.
class Layout2 : public QHBoxLayout {
public:
    Layout2(QWidget* first, QWidget* second, int spacing, bool aligned);
};

// A progress bar that shows itself on begin and hides on reaching its end.
class Progress : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

public Q_SLOTS:
    // Range 0 .. maximum - 1, value 0, shown.
    void begin(const QString& text, int maximum);
    // Hidden once value reaches the last begin's maximum - 1.
    void set(int value);
};
