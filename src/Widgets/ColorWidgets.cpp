/*
 * Lets the user pick a colour in HSL and sends it on with 16 bits a channel. ColorWheel keeps hue,
 * saturation and lightness; the mouse handlers change them and call changed(), which sends the
 * colour out, while typed hex digits enter through getColorString. Geometry is kept with y
 * pointing up, and toWheel and toWidget convert to and from Qt's y-down positions, so hit tests
 * and painting share the same points. ColorBox opens a wheel as a popup and follows its colour
 * live, and LabelColor sets such a box beside a text.
 */
#include "Widgets/ColorWidgets.h"

#include "Scene/Communicate.h"
#include "Scene/Elements/Mesh/Predicates.h"
#include "Widgets/Popups.h"
#include "Widgets/SmallWidgets.h"
#include "util/Text.h"

#include <QConicalGradient>
#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

constexpr float Pi = 3.14159265358979323846f;
constexpr float TwoPi = 2.0f * Pi;
// Points per circle of the ring polygon.
constexpr int RingSegments = 128;

void registerColorTypes()
{
    // Qt can queue only those signal arguments whose types are registered. The static local does
    // this once, whichever constructor runs first.
    static const bool registered = [] {
        qRegisterMetaType<tam::wvec4>("tam::wvec4");
        qRegisterMetaType<tam::bvec4>("tam::bvec4");
        return true;
    }();
    (void)registered;
}

tam::bvec4 highBytes(const tam::wvec4& c)
{
    // Keeps the upper byte of each channel: 0xABCD becomes 0xAB and 65535 becomes 255.
    return {uint8_t(c.x >> 8), uint8_t(c.y >> 8), uint8_t(c.z >> 8), uint8_t(c.w >> 8)};
}

bool inTriangle(const WheelPoint& p, const WheelPoint& a, const WheelPoint& b, const WheelPoint& c)
{
    const double pp[2] = {p.x, p.y}, aa[2] = {a.x, a.y}, bb[2] = {b.x, b.y}, cc[2] = {c.x, c.y};
    return tam::pointInTriangle(pp, aa, bb, cc);
}

QColor hslColor(float hue, float saturation, float lightness)
{
    return QColor::fromHslF(hue, saturation, lightness, 1.0);
}

} // namespace

Hsl wvec4ToHsl(const tam::wvec4& colour)
{
    const float scale = 1.0f / 65535.0f;
    const QColor c = QColor::fromRgbF(colour.x * scale, colour.y * scale, colour.z * scale, 1.0);
    Hsl hsl;
    // Qt reports -1 as the hue of a grey, which the clamp turns into 0.
    hsl.hue = std::min(std::max(float(c.hslHueF()), 0.0f), 1.0f);
    hsl.saturation = float(c.hslSaturationF());
    hsl.lightness = float(c.lightnessF());
    return hsl;
}

// ---------------------------------------------------------------------------
// HexEdit

HexEdit::HexEdit(const tam::bvec4& colour)
{
    registerColorTypes();
    setContextMenuPolicy(Qt::NoContextMenu);
    setStyleSheet(QStringLiteral("QLineEdit {border: none; margin: 0; background-color: #333; color: #ccc; }"));
    setFixedSize(60, 20);
    setAlignment(Qt::AlignLeft);
    setFocusPolicy(Qt::StrongFocus);
    setInputMask(QStringLiteral("HH.HH.HH"));
    getColor(colour);
    connect(this, &QLineEdit::selectionChanged, this, &HexEdit::noSelection);
}

void HexEdit::getColor(tam::bvec4 rgb)
{
    const QSignalBlocker blocker(this);
    // Red lands in bits 16 to 23 and blue in the lowest byte, so {1, 2, 3} packs to 0x010203. The
    // mask fills from the left, so without the padding zeros a small value would put its digits in
    // the wrong channels.
    const unsigned value = (unsigned(rgb.x) << 16) | (unsigned(rgb.y) << 8) | unsigned(rgb.z);
    setText(QString::fromStdString(tam::intToHex(value)).rightJustified(6, QLatin1Char('0')));
}

void HexEdit::noSelection()
{
    // deselect() can emit selectionChanged, the signal that led here; the blocker stops the slot
    // from calling itself again.
    const QSignalBlocker blocker(this);
    deselect();
}

void HexEdit::validText(QString s)
{
    const QSignalBlocker blocker(this);
    setText(s.replace(QLatin1Char(' '), QLatin1Char('0')).remove(QLatin1Char('.')));
}

void HexEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->accept();
        // The base class still gets a key event, but one with key 0 and no text, so it finds
        // nothing to delete or insert.
        QKeyEvent nothing(event->type(), 0, Qt::NoModifier, QString(), false, 1);
        QLineEdit::keyPressEvent(&nothing);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// ColorWheel: construction, geometry and slots

ColorWheel::ColorWheel(const tam::wvec4& colour)
{
    registerColorTypes();
    hexEdit = new HexEdit(highBytes(colour));
    setHsl(wvec4ToHsl(colour));
    // A snapshot of the colour the wheel opened with. The left swatch shows it, and a press there
    // restores it.
    initialHue = hue;
    initialSaturation = saturation;
    initialLightness = lightness;

    const QString black = QStringLiteral("QWidget { background: #000; }");
    // Replaces the style sheet that HexEdit set in its own constructor.
    hexEdit->setStyleSheet(black);
    setStyleSheet(black);
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addRow(hexEdit);
    setFixedSize(256, 256);
    // The geometry also holds before the first resize event arrives.
    computeGeometry();

    connect(this, &ColorWheel::changeColor, this, qOverload<>(&QWidget::repaint));
    connect(this, &ColorWheel::change_rgb, hexEdit, &HexEdit::getColor);
    // textEdited reports typing but not setText, so a colour the wheel writes into the field does
    // not come back as input.
    connect(hexEdit, &QLineEdit::textEdited, this, &ColorWheel::getColorString);
}

void ColorWheel::computeGeometry()
{
    // At 256 x 256 the centre is (128, 128), outerRadius is 126 and innerRadius 107.1. The
    // triangle's corners lie markerRadius further in, at 101.1, so that a marker on a corner does
    // not run into the ring. The apex is then at about (128, 229.1) and the lower corners are at
    // (40.4, 77.4) and (215.6, 77.4).
    center = {float(width()) * 0.5f, float(height()) * 0.5f};
    markerRadius = 6.0f;
    diameter = float(std::min(width(), height())) - 4.0f;
    outerRadius = diameter * 0.5f;
    innerRadius = outerRadius * 0.85f;
    const float radius = innerRadius - markerRadius;
    const float degrees[3] = {90.0f, 210.0f, 330.0f};
    for (int i = 0; i < 3; ++i) {
        const float angle = degrees[i] * Pi / 180.0f;
        triangle[i] = {center.x + std::cos(angle) * radius, center.y + std::sin(angle) * radius};
    }
}

float ColorWheel::columnTop(float t) const
{
    const WheelPoint& v0 = triangle[0];
    const WheelPoint& v1 = triangle[1];
    const WheelPoint& v2 = triangle[2];
    // t runs from the left corner at 0 over the apex at 0.5 to the right corner at 1. At t = 0.25
    // the top lies halfway up, at about 153.3 in the 256 pixel wheel.
    if (t < 0.5f)
        return v1.y + 2.0f * t * (v0.y - v1.y);
    return v2.y + 2.0f * (1.0f - t) * (v0.y - v2.y);
}

WheelPoint ColorWheel::toWheel(const QPointF& position) const
{
    // Flips y: widget y 10 in a wheel 256 high is 246 here. toWidget does the same the other way.
    return {float(position.x()), float(height()) - float(position.y())};
}

QPointF ColorWheel::toWidget(float x, float y) const
{
    return QPointF(x, float(height()) - y);
}

void ColorWheel::setHsl(const Hsl& hsl)
{
    hue = hsl.hue;
    saturation = hsl.saturation;
    lightness = hsl.lightness;
}

void ColorWheel::resizeEvent(QResizeEvent* event)
{
    computeGeometry();
    QWidget::resizeEvent(event);
}

void ColorWheel::getColor(int color)
{
    {
        const QSignalBlocker blocker(this);
        // Red comes from the low byte and blue from bits 16 to 23, the reverse of the order in
        // getColorString. The new colour is only shown; no signal goes out.
        const tam::wvec4 c{uint16_t((color & 0xFF) * 256), uint16_t(((color >> 8) & 0xFF) * 256),
                           uint16_t(((color >> 16) & 0xFF) * 256), 0};
        setHsl(wvec4ToHsl(c));
    }
    update();
}

void ColorWheel::getColorString(QString s)
{
    tam::wvec4 c;
    {
        const QSignalBlocker blocker(this);
        // Blanks count as zeros: "1 .2A.FF" becomes 102AFF, whose red is 0x10 * 256 = 4096. A byte
        // scaled by 256 comes back unchanged from highBytes.
        const QString digits = s.replace(QLatin1Char(' '), QLatin1Char('0')).remove(QLatin1Char('.'));
        const unsigned value = tam::hexToInt(digits.toStdString());
        c.x = uint16_t(((value >> 16) & 0xFF) * 256);
        c.y = uint16_t(((value >> 8) & 0xFF) * 256);
        c.z = uint16_t((value & 0xFF) * 256);
        // The field holds six digits: without alpha digits the colour is
        // opaque, as a colour picked with the mouse is.
        c.w = digits.size() > 6 ? uint16_t(((value >> 24) & 0xFF) * 256) : uint16_t(65535);
        setHsl(wvec4ToHsl(c));
    }
    update();
    // Only changeRGB is sent; change_rgb would rewrite the field while the user types in it.
    emit changeRGB(c);
}

// ---------------------------------------------------------------------------
// ColorWheel: mouse

void ColorWheel::hueFrom(const WheelPoint& p)
{
    // atan2 covers half a turn either way, so negative results move up by one: straight down gives
    // -0.25, then 0.75. Hue 0 points right and grows anticlockwise, matching the conical gradient
    // in paintEvent.
    float h = std::atan2(p.y - center.y, p.x - center.x) / TwoPi;
    if (h < 0.0f)
        h += 1.0f;
    hue = std::min(std::max(h, 0.0f), 1.0f);
}

bool ColorWheel::pressTriangle(const WheelPoint& p)
{
    const WheelPoint& v1 = triangle[1];
    const WheelPoint& v2 = triangle[2];
    // Hits are tested by column: t is the place between the lower corners and columnTop the upper
    // edge there. Lightness and saturation are written only on a hit, so a miss leaves the colour
    // alone. At (128, 153.3) t is 0.5 and the column reaches 229.1, which gives a saturation of
    // 0.5.
    const float t = (p.x - v1.x) / (v2.x - v1.x);
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    const float top = columnTop(t);
    if (!(p.y >= v1.y && p.y <= top))
        return false;
    lightness = t;
    // At the two lower corners the column has no height; 1 stands in for a division by zero.
    saturation = top > v1.y ? (p.y - v1.y) / (top - v1.y) : 1.0f;
    return true;
}

void ColorWheel::dragInTriangle(const WheelPoint& p)
{
    const WheelPoint& v0 = triangle[0];
    const WheelPoint& v1 = triangle[1];
    const WheelPoint& v2 = triangle[2];
    // Unlike pressTriangle this accepts points outside and pulls them to the edge. Height is
    // clamped first, since the limits for x, the two slanted sides, depend on it. A pointer far to
    // the left at y = 153.3 has f = 0.5, so x becomes 84.2, lightness 0.25 and saturation 1.
    const float yc = std::min(std::max(p.y, v1.y), v0.y);
    const float h = yc - v1.y;
    const float f = h / (v0.y - v1.y);
    const float left = (v0.x - v1.x) * f + v1.x;
    const float xc = p.x < left ? left : std::min(p.x, (v0.x - v2.x) * f + v2.x);
    const float t = (xc - v1.x) / (v2.x - v1.x);
    lightness = std::min(std::max(t, 0.0f), 1.0f);
    const float top = columnTop(lightness);
    saturation = top > v1.y ? std::min(std::max(h / (top - v1.y), 0.0f), 1.0f) : 1.0f;
}

void ColorWheel::mousePressEvent(QMouseEvent* event)
{
    // buttons() holds every button that is down, so a left press while the right one is held also
    // ends here.
    if (event->buttons().testFlag(Qt::RightButton)) {
        emit clickedOutside();
        return;
    }
    mouseDown = true;
    // Cleared on each press, so that later moves follow only the part pressed last.
    dragHue = false;
    dragTriangle = false;
    const WheelPoint p = toWheel(event->localPos());
    const float dx = p.x - center.x, dy = p.y - center.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const WheelPoint& v0 = triangle[0];
    const WheelPoint& v1 = triangle[1];
    const WheelPoint& v2 = triangle[2];
    if (innerRadius < d && d < outerRadius) {
        hueFrom(p);
        dragHue = true;
    } else if (pressTriangle(p)) {
        dragTriangle = true;
    } else if (inTriangle(p, v0, v1, {v1.x, 2.0f * center.y - v1.y})) {
        // This region is the left swatch, tested only after the ring and the triangle have missed.
        hue = initialHue;
        saturation = initialSaturation;
        lightness = initialLightness;
    } else if (inTriangle(p, v1, v2, {v0.x, 2.0f * v2.y - center.y})) {
        // The bottom swatch keeps the lightness and drops the rest, so it picks the grey it shows.
        hue = 0.0f;
        saturation = 0.0f;
    } else {
        // A press anywhere else, the right swatch included, sends no signal.
        return;
    }
    changed();
}

void ColorWheel::mouseMoveEvent(QMouseEvent* event)
{
    if (!mouseDown)
        return;
    const WheelPoint p = toWheel(event->localPos());
    // The press decides what a drag changes: one begun on the ring keeps turning the hue even when
    // the pointer leaves the ring.
    if (dragHue)
        hueFrom(p);
    else if (dragTriangle)
        dragInTriangle(p);
    else
        return;
    changed();
}

void ColorWheel::changed()
{
    update();
    const QColor c = hslColor(hue, saturation, lightness);
    const float r = float(c.redF()), g = float(c.greenF()), b = float(c.blueF());
    // Rounds up: a channel of 0.5 gives 32767.5 and so 32768, while 1.0 stays at 65535 and cannot
    // overflow.
    const tam::wvec4 w{uint16_t(std::ceil(r * 65535.0f)), uint16_t(std::ceil(g * 65535.0f)),
                       uint16_t(std::ceil(b * 65535.0f)), 65535};
    // The order matters for display: change_rgb updates the hex field first, then changeColor
    // triggers an immediate repaint of the wheel.
    emit changeRGB(w);
    emit change_rgb({uint8_t(w.x >> 8), uint8_t(w.y >> 8), uint8_t(w.z >> 8), 255});
    emit changeColor(c);
}

// ---------------------------------------------------------------------------
// ColorWheel: painting

void ColorWheel::paintEvent(QPaintEvent*)
{
    // A disabled wheel is drawn in greys and without markers.
    const bool enabled = isEnabled();
    const float shownSaturation = enabled ? saturation : 0.0f;
    const float shownInitialSaturation = enabled ? initialSaturation : 0.0f;
    const QColor pure = hslColor(hue, enabled ? 1.0f : 0.0f, 0.5f);
    const WheelPoint& v0 = triangle[0];
    const WheelPoint& v1 = triangle[1];
    const WheelPoint& v2 = triangle[2];
    auto at = [this](const WheelPoint& p) { return toWidget(p.x, p.y); };

    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
    painter.setPen(Qt::NoPen);

    // One outline runs along the inner circle and back along the outer one. Each pass has
    // RingSegments + 1 points, the last repeating the first, so the ring closes without a gap.
    QPolygonF ring;
    for (int i = 0; i <= RingSegments; ++i) {
        const float a = float(i) * TwoPi / float(RingSegments);
        ring << toWidget(center.x + std::cos(a) * innerRadius, center.y + std::sin(a) * innerRadius);
    }
    for (int i = RingSegments; i >= 0; --i) {
        const float a = float(i) * TwoPi / float(RingSegments);
        ring << toWidget(center.x + std::cos(a) * outerRadius, center.y + std::sin(a) * outerRadius);
    }
    if (enabled) {
        QConicalGradient hues(at(center), 0.0);
        hues.setColorAt(0.0, QColor(0xff, 0x00, 0x00));
        hues.setColorAt(1.0 / 6.0, QColor(0xff, 0xff, 0x00));
        hues.setColorAt(1.0 / 3.0, QColor(0x00, 0xff, 0x00));
        hues.setColorAt(0.5, QColor(0x00, 0xff, 0xff));
        hues.setColorAt(2.0 / 3.0, QColor(0x00, 0x00, 0xff));
        hues.setColorAt(5.0 / 6.0, QColor(0xff, 0x00, 0xff));
        hues.setColorAt(1.0, QColor(0xff, 0x00, 0x00));
        painter.setBrush(hues);
    } else {
        painter.setBrush(hslColor(0.0f, 0.0f, 0.5f));
    }
    painter.drawPolygon(ring, Qt::OddEvenFill);

    // Each swatch shares one side with the triangle and has its third corner outside it; the
    // bottom one reaches down to 2 * 77.4 - 128, about 27. mousePressEvent repeats the corners of
    // the left and bottom swatches, so change both places together.
    const QPolygonF right(QVector<QPointF>{at(v0), at(v2), toWidget(v2.x, 2.0f * center.y - v2.y)});
    const QPolygonF bottom(QVector<QPointF>{at(v1), at(v2), toWidget(v0.x, 2.0f * v2.y - center.y)});
    const QPolygonF left(QVector<QPointF>{at(v0), at(v1), toWidget(v1.x, 2.0f * center.y - v1.y)});
    painter.setBrush(hslColor(hue, shownSaturation, lightness));
    painter.drawPolygon(right, Qt::OddEvenFill);
    painter.setBrush(hslColor(0.0f, 0.0f, lightness));
    painter.drawPolygon(bottom, Qt::OddEvenFill);
    painter.setBrush(hslColor(initialHue, shownInitialSaturation, initialLightness));
    painter.drawPolygon(left, Qt::OddEvenFill);

    // Two layers make up the triangle: black to white from left to right for the lightness, then
    // the pure hue, solid at the apex and faded out at the base.
    const QPolygonF inner(QVector<QPointF>{at(v0), at(v1), at(v2)});
    QLinearGradient greys(at(v1), at(v2));
    greys.setColorAt(0.0, Qt::black);
    greys.setColorAt(1.0, Qt::white);
    painter.setBrush(greys);
    painter.drawConvexPolygon(inner);
    QLinearGradient tint(at(v0), toWidget((v1.x + v2.x) * 0.5f, (v1.y + v2.y) * 0.5f));
    QColor clear = pure;
    clear.setAlpha(0);
    tint.setColorAt(0.0, pure);
    tint.setColorAt(1.0, clear);
    painter.setBrush(tint);
    painter.drawConvexPolygon(inner);

    if (!enabled)
        return;
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(Qt::NoBrush);
    const float a = hue * TwoPi;
    painter.drawLine(
        toWidget(center.x + std::cos(a) * (innerRadius + 1.0f), center.y + std::sin(a) * (innerRadius + 1.0f)),
        toWidget(center.x + std::cos(a) * (outerRadius - 1.0f), center.y + std::sin(a) * (outerRadius - 1.0f)));
    // The reverse of pressTriangle: lightness 0.5 and saturation 0.5 put the marker at (128,
    // 153.3).
    const float mx = v1.x + (v2.x - v1.x) * lightness;
    const float my = v1.y + (columnTop(lightness) - v1.y) * saturation;
    painter.drawEllipse(toWidget(mx, my), markerRadius, markerRadius);
}

// ---------------------------------------------------------------------------
// ColorBox and LabelColor

ColorBox::ColorBox(const tam::wvec4& colour, bool popupOnClick_, bool frameWhenDisabled_)
    : color(colour), popupOnClick(popupOnClick_), frameWhenDisabled(frameWhenDisabled_)
{
    registerColorTypes();
}

void ColorBox::slotChangeColor(tam::wvec4 RGB)
{
    // Stored before the signal goes out, so a receiver that reads color sees the new value.
    color = RGB;
    update();
    emit signalChangeColor(color);
}

void ColorBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool enabled = isEnabled();
    painter.fillRect(rect(), enabled ? QColor(color.x >> 8, color.y >> 8, color.z >> 8) : QColor(0x33, 0x33, 0x33));
    if (!enabled && !frameWhenDisabled)
        return;
    painter.setPen(enabled ? QColor(Qt::black) : QColor(0x88, 0x88, 0x88));
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen draws a rectangle one pixel wider and higher than its size, hence the - 1.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void ColorBox::mousePressEvent(QMouseEvent* event)
{
    if (popupOnClick && event->buttons().testFlag(Qt::LeftButton)) {
        auto* wheel = new ColorWheel(color);
        // A right press inside the wheel asks for the popup to be closed.
        connect(wheel, &ColorWheel::clickedOutside, &Communicate::instance(), &Communicate::signalClosePopup);
        showPopupWidget(wheel, QCursor::pos(), true);
        connect(wheel, &ColorWheel::changeRGB, this, &ColorBox::slotChangeColor);
    }
    // Sent for every button, whether or not a popup was opened.
    emit pressed();
}

LabelColor::LabelColor(const QString& text, const tam::wvec4& colour, const QObject* receiver, const char* member)
{
    label = new FlatLabel(text);
    label->setFixedHeight(20);
    box = new ColorBox(colour, true, true);
    setStyleSheet(QStringLiteral("QWidget { border: none; }QLabel:disabled { color: #888; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 5, 0);
    layout->setSpacing(0);
    layout->addWidget(label, 0, Qt::AlignLeft);
    layout->addWidget(box, 0, Qt::AlignRight);
    box->setFixedSize(12, 12);
    // The slot arrives as text, so this connect is matched by signature at run time, and the type
    // must be spelled as in the signal. A null receiver gets no connection.
    if (receiver != nullptr)
        connect(box, SIGNAL(signalChangeColor(tam::wvec4)), receiver, member);
}
