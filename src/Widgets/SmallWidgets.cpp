/*
 * Reacts to mouse and wheel events on the kit's small widgets and sets their fixed looks. Most of
 * them turn a mouse event into a signal of their own and accept it, so it does not travel on to
 * the parent widget. ClickText splits its click over two handlers: the press arms it and the
 * release decides, with the shared currentPopup tested in both.
 */
#include "Widgets/SmallWidgets.h"

#include "Widgets/Popups.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {

// The kit tells a click from a drag by this distance from the press point.
constexpr float ClickDistance = 10.0f;

float distance(const QPoint& a, const QPoint& b)
{
    const float dx = float(a.x() - b.x());
    const float dy = float(a.y() - b.y());
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

ClickText::ClickText()
{
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(16);
    setContentsMargins(0, 0, 0, 0);
}

void ClickText::setColors(const QString& background, const QString& text)
{
    setStyleSheet(QStringLiteral("QLineEdit { background-color: #") + background + QStringLiteral("; color: #") + text +
                  QStringLiteral("; text-align: left; border: none; max-height: 16px; max-width: 512px; }"));
}

void ClickText::mousePressEvent(QMouseEvent* event)
{
    armed = currentPopup == nullptr && event->buttons().testFlag(Qt::LeftButton);
    pressPos = event->pos();
    event->accept();
}

void ClickText::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!armed)
        return;
    // A drag is not a click: moving 6 across and 8 down gives exactly 10 and is refused, 6 and 7
    // gives about 9.2 and passes.
    if (distance(pressPos, event->pos()) < ClickDistance && currentPopup == nullptr)
        emit clicked();
    armed = false;
}

void ClickText::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void ClickWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    emit clicked();
}

FlatComboBox::FlatComboBox(const QStringList& items, int index)
{
    addItems(items);
    setCurrentIndex(index);
    // Read back rather than copied from index: an index outside the list leaves the box at -1.
    initialIndex = currentIndex();
}

FlatLabel::FlatLabel(const QString& text) : QLabel(text)
{
    setFixedHeight(20);
}

ImageWidget::ImageWidget(QWidget* parent, const QString& imagePath, const QString& toolTip, bool framed_)
    : QWidget(parent), framed(framed_), pixmap(imagePath)
{
    setFocusPolicy(Qt::StrongFocus);
    // The picture sets the size, so a path that cannot be loaded leaves a widget of no area.
    setFixedSize(pixmap.size());
    setStyleSheet(QStringLiteral("QWidget { border: none; margin: none; }"));
    setToolTip(toolTip);
}

void ImageWidget::enterEvent(QEvent* event)
{
    hovered = true;
    repaint();
    event->accept();
}

void ImageWidget::leaveEvent(QEvent* event)
{
    hovered = false;
    repaint();
    event->accept();
}

void ImageWidget::mousePressEvent(QMouseEvent* event)
{
    emit triggered();
    event->accept();
}

void ImageWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap);
    if (framed) {
        painter.setPen(hovered ? QColor(0x55, 0x55, 0x55) : QColor(Qt::black));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the given size; the - 1 keeps its right and
        // bottom edges inside the widget.
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
}

Layout2::Layout2(QWidget* first, QWidget* second, int spacing, bool aligned)
{
    setSpacing(spacing);
    addWidget(first, 0, aligned ? Qt::AlignLeft : Qt::Alignment());
    addWidget(second, 0, aligned ? Qt::AlignRight : Qt::Alignment());
}

void Progress::begin(const QString& text, int maximum)
{
    setFormat(text);
    setRange(0, maximum - 1);
    setValue(0);
    show();
}

void Progress::set(int value)
{
    setValue(value);
    // maximum() is the range's end: after begin(text, 10) it is 9, so set(9) hides the bar. The
    // argument is tested, so a value past the end hides it too.
    if (value >= maximum())
        hide();
}
