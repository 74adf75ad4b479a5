// The colour widgets: the wheel's colour under a click on the ring, in the
// triangle and on the swatches, typed colours in the hex field, the wheel's
// rendering against a reference drawn from its geometry, and the swatch that
// opens the wheel as a popup.
#include "ImageCompare.h"
#include "KitEvents.h"
#include "Scene/Communicate.h"
#include "Widgets/ColorWidgets.h"
#include "Widgets/Popups.h"
#include "Widgets/SmallWidgets.h"

#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using tam::bvec4;
using tam::wvec4;
namespace test = tam::test;

namespace {

constexpr float Pi = 3.14159265358979323846f;
// Channels have 16 bits, red, green, blue and alpha in that order, with 65535 for full.
const wvec4 Red{65535, 0, 0, 65535};

// A widget position from wheel coordinates (y upwards from the bottom).
QPointF widgetAt(const ColorWheel& wheel, float x, float y)
{
    // Qt counts y downwards from the top. On the wheel, 256 pixels high, y = 228 becomes widget y
    // = 28.
    return QPointF(x, wheel.height() - y);
}

QPointF widgetAt(const ColorWheel& wheel, const WheelPoint& p)
{
    return widgetAt(wheel, p.x, p.y);
}

// The point at angle degrees and radius r around the wheel's centre.
WheelPoint polar(const ColorWheel& wheel, float degrees, float r)
{
    // Angles run counter-clockwise from the right, as y points up. 120 degrees at radius 116
    // around (128, 128) is about (70, 228.5), at the upper left.
    const float a = degrees * Pi / 180.0f;
    return {wheel.center.x + std::cos(a) * r, wheel.center.y + std::sin(a) * r};
}

WheelPoint centroid(const WheelPoint& a, const WheelPoint& b, const WheelPoint& c)
{
    // Inside the triangle whatever the order of its corners, and as far from the edges as the
    // tests need.
    return {(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f};
}

// The 16-bit colour the wheel sends for an HSL colour (each channel rounded up).
wvec4 sent(const QColor& c)
{
    // A channel of 0.5 gives 32767.5 and so 32768, while 0 and 1 stay exactly 0 and 65535. Alpha
    // is full whatever the colour brings.
    auto up = [](qreal v) { return uint16_t(std::ceil(float(v) * 65535.0f)); };
    return {up(c.redF()), up(c.greenF()), up(c.blueF()), 65535};
}

wvec4 lastColour(const QSignalSpy& spy)
{
    // Needs at least one recorded signal: last() on an empty spy is not allowed, so a test that
    // may have none checks the count first.
    return spy.last().at(0).value<wvec4>();
}

std::string text(const wvec4& c)
{
    return std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z) + "," + std::to_string(c.w);
}

QImage rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; filling it keeps a spot the widget leaves unpainted
    // from showing random values.
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

TEST(ColorWidgetsTest, HslOfSixteenBitColours)
{
    // The alpha values 0, 1 and 65535 are mixed in on purpose of the check: alpha must not change
    // the result. Qt's hue of -1 for greys has to arrive as 0, or it would be drawn as an angle.
    struct Case {
        wvec4 colour;
        float hue, saturation, lightness;
    } cases[] = {
        {{65535, 0, 0, 0}, 0.0f, 1.0f, 0.5f},
        {{0, 65535, 0, 65535}, 1.0f / 3.0f, 1.0f, 0.5f},
        {{0, 0, 65535, 1}, 2.0f / 3.0f, 1.0f, 0.5f},
        {{32768, 32768, 32768, 65535}, 0.0f, 0.0f, 0.5f}, // achromatic: Qt says -1
        {{65535, 65535, 65535, 65535}, 0.0f, 0.0f, 1.0f},
        {{0, 0, 0, 65535}, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const Hsl hsl = wvec4ToHsl(c.colour);
        EXPECT_NEAR(hsl.hue, c.hue, 1e-4) << text(c.colour);
        EXPECT_NEAR(hsl.saturation, c.saturation, 1e-4) << text(c.colour);
        EXPECT_NEAR(hsl.lightness, c.lightness, 1e-4) << text(c.colour);
    }
}

class ColorWheelTest : public ::testing::Test {
protected:
    // The wheel is declared before the spies because members are built in that order and the spies
    // connect to it at once.
    ColorWheel wheel{Red};
    QSignalSpy rgb{&wheel, &ColorWheel::changeRGB};
    // The same change in two widths: changeRGB carries 16-bit channels, change_rgb their high
    // bytes.
    QSignalSpy bytes{&wheel, &ColorWheel::change_rgb};
};

TEST_F(ColorWheelTest, GeometryOfTheFixedWheel)
{
    EXPECT_EQ(wheel.size(), QSize(256, 256));
    EXPECT_FLOAT_EQ(wheel.center.x, 128.0f);
    EXPECT_FLOAT_EQ(wheel.outerRadius, 126.0f);
    EXPECT_FLOAT_EQ(wheel.innerRadius, 107.1f);
    // The corners lie on a circle of radius 101.1, 6 pixels inside the ring's inner edge: corner 0
    // at the top, 1 at the lower left, 2 at the lower right. This order is what the other tests
    // index by.
    EXPECT_NEAR(wheel.triangle[0].y, 128.0f + 101.1f, 1e-4);
    EXPECT_NEAR(wheel.triangle[1].x, 128.0f - 101.1f * std::sqrt(3.0f) / 2.0f, 1e-4);
    EXPECT_NEAR(wheel.triangle[2].y, 128.0f - 101.1f / 2.0f, 1e-4);
    EXPECT_EQ(wheel.hexEdit->text(), QStringLiteral("ff.00.00"));
    EXPECT_EQ(wheel.hexEdit->size(), QSize(60, 20));
}

TEST_F(ColorWheelTest, RingClickTakesTheHueDrawnUnderThePointer)
{
    // One picture taken before any click serves all the angles, since the ring's colours do not
    // depend on the chosen hue.
    const QImage before = rendered(wheel);
    for (float degrees : {30.0f, 120.0f, 200.0f, 300.0f}) {
        // Radius 116 lies well between the ring's circles at 107.1 and 126.
        const QPoint pixel = widgetAt(wheel, polar(wheel, degrees, 116.0f)).toPoint();
        // The click goes to the middle of the very pixel that is read from the picture. Snapping
        // to it moves the point by at most about 1.4 pixels, at this radius some 0.002 of a turn,
        // which fits the tolerance of 0.005.
        const QPointF centre = QPointF(pixel) + QPointF(0.5, 0.5);
        kit::press(&wheel, centre);
        kit::release(&wheel, centre);
        // Read after the release: the flag stays set, so it tells what the last press took hold of
        // and not that a button is down.
        EXPECT_TRUE(wheel.dragHue);
        EXPECT_NEAR(wheel.hue, degrees / 360.0f, 0.005f) << degrees;
        ASSERT_FALSE(rgb.isEmpty());
        const wvec4 c = lastColour(rgb);
        // Saturation 1 and lightness 0.5 are those of the red the wheel began with; a click on the
        // ring changes the hue alone.
        EXPECT_EQ(c, sent(QColor::fromHslF(wheel.hue, 1.0, 0.5))) << degrees;
        const QColor drawn = before.pixelColor(pixel);
        EXPECT_NEAR(c.x >> 8, drawn.red(), 3) << degrees;
        EXPECT_NEAR(c.y >> 8, drawn.green(), 3) << degrees;
        EXPECT_NEAR(c.z >> 8, drawn.blue(), 3) << degrees;
        // The field shows the high bytes.
        EXPECT_EQ(wheel.hexEdit->text(), QString::asprintf("%02x.%02x.%02x", c.x >> 8, c.y >> 8, c.z >> 8));
        EXPECT_EQ(bytes.last().at(0).value<bvec4>(),
                  (bvec4{uint8_t(c.x >> 8), uint8_t(c.y >> 8), uint8_t(c.z >> 8), 255}));
    }

    // On the ring's circles themselves nothing happens.
    rgb.clear();
    // The last click left the hue near 300 degrees, so a wrongly accepted click at angle 0 would
    // show.
    const float hue = wheel.hue;
    // Both limits are exclusive. The centre is at half the height, where y is the same counted
    // from the top or the bottom, so no conversion is needed.
    for (float r : {wheel.innerRadius, wheel.outerRadius})
        kit::click(&wheel, QPointF(wheel.center.x + r, wheel.center.y));
    EXPECT_TRUE(rgb.isEmpty());
    EXPECT_EQ(wheel.hue, hue);
}

TEST_F(ColorWheelTest, TriangleDragKeepsTheMarkerOnTheTriangle)
{
    const WheelPoint* v = wheel.triangle;
    const WheelPoint inside = centroid(v[0], v[1], v[2]);
    // A negative saturation means it is not compared: at lightness 0 or 1 the colour is black or
    // white whatever the saturation.
    struct Case {
        WheelPoint to;
        float lightness, saturation;
        wvec4 colour;
    } cases[] = {
        {{v[1].x - 40.0f, v[1].y - 60.0f}, 0.0f, -1.0f, {0, 0, 0, 65535}},             // beyond the left corner
        {{v[2].x + 40.0f, v[2].y - 60.0f}, 1.0f, -1.0f, {65535, 65535, 65535, 65535}}, // beyond the right corner
        {{v[0].x, v[0].y + 25.0f}, 0.5f, 1.0f, {65535, 0, 0, 65535}},                  // above the apex
    };
    for (const Case& c : cases) {
        // The drag must begin inside the triangle. From there the pointer may leave it, and the
        // colour stays at the corner it went past.
        kit::press(&wheel, widgetAt(wheel, inside));
        EXPECT_TRUE(wheel.dragTriangle);
        kit::move(&wheel, widgetAt(wheel, c.to));
        EXPECT_NEAR(wheel.lightness, c.lightness, 1e-3) << c.to.x << "," << c.to.y;
        if (c.saturation >= 0.0f) {
            EXPECT_NEAR(wheel.saturation, c.saturation, 1e-3);
        }
        const wvec4 got = lastColour(rgb);
        // 300 of 65535 is under half a percent, room for the float arithmetic of the projection.
        EXPECT_NEAR(got.x, c.colour.x, 300) << text(got);
        EXPECT_NEAR(got.y, c.colour.y, 300) << text(got);
        EXPECT_NEAR(got.z, c.colour.z, 300) << text(got);
        EXPECT_EQ(got.w, 65535);
        kit::release(&wheel, widgetAt(wheel, c.to));
    }
    // White and black exactly: channels are rounded up.
    kit::press(&wheel, widgetAt(wheel, inside));
    kit::move(&wheel, widgetAt(wheel, {v[2].x + 40.0f, v[2].y - 60.0f}));
    EXPECT_EQ(lastColour(rgb), (wvec4{65535, 65535, 65535, 65535}));
    kit::move(&wheel, widgetAt(wheel, {v[1].x - 40.0f, v[1].y - 60.0f}));
    EXPECT_EQ(lastColour(rgb), (wvec4{0, 0, 0, 65535}));
}

TEST_F(ColorWheelTest, SwatchesRestoreGreyOrDoNothing)
{
    const WheelPoint* v = wheel.triangle;
    // A swatch shares one side with the main triangle. Its third corner here is corner 1 mirrored
    // in the horizontal through the centre: y = 77.45 becomes 256 - 77.45 = 178.55. The right
    // swatch mirrors corner 2 in the same way.
    const WheelPoint left = centroid(v[0], v[1], {v[1].x, 2.0f * wheel.center.y - v[1].y});
    // The third corner lies as far below the base as the centre lies above it: 2 * 77.45 - 128 =
    // 26.9.
    const WheelPoint bottom = centroid(v[1], v[2], {v[0].x, 2.0f * v[2].y - wheel.center.y});
    const WheelPoint right = centroid(v[0], v[2], {v[2].x, 2.0f * wheel.center.y - v[2].y});

    // Hue, saturation and lightness are all moved off their first values, so that the restoring
    // click at the end has something to undo.
    kit::click(&wheel, widgetAt(wheel, polar(wheel, 120.0f, 116.0f)));
    kit::press(&wheel, widgetAt(wheel, centroid(v[0], v[1], v[2])));
    // x = 138 is 97.6 of the 175.1 pixels along the base, a lightness of about 0.56. It has to
    // differ from 0.5, or a swatch that reset the lightness could not be told from one that keeps
    // it.
    kit::move(&wheel, widgetAt(wheel, {v[0].x + 10.0f, v[1].y + 30.0f}));
    const float lightness = wheel.lightness;
    ASSERT_GT(std::abs(lightness - 0.5f), 0.01f);

    kit::click(&wheel, widgetAt(wheel, bottom));
    EXPECT_EQ(wheel.hue, 0.0f);
    EXPECT_EQ(wheel.saturation, 0.0f);
    EXPECT_EQ(wheel.lightness, lightness);
    const wvec4 grey = lastColour(rgb);
    EXPECT_TRUE(grey.x == grey.y && grey.y == grey.z) << text(grey);

    rgb.clear();
    // This swatch is painted in the current colour, so there is nothing to pick from it and no
    // signal may go out.
    kit::click(&wheel, widgetAt(wheel, right));
    EXPECT_TRUE(rgb.isEmpty());

    kit::click(&wheel, widgetAt(wheel, left));
    EXPECT_EQ(wheel.hue, wheel.initialHue);
    EXPECT_EQ(wheel.saturation, wheel.initialSaturation);
    EXPECT_EQ(wheel.lightness, wheel.initialLightness);
    EXPECT_EQ(lastColour(rgb), Red);
    EXPECT_EQ(wheel.hexEdit->text(), QStringLiteral("ff.00.00"));
}

TEST_F(ColorWheelTest, RightButtonOnlyAsksToClose)
{
    QSignalSpy outside(&wheel, &ColorWheel::clickedOutside);
    // A plain left click here would set the hue to a third, so an unchanged hue shows that neither
    // press below reached the ring.
    const QPointF ring = widgetAt(wheel, polar(wheel, 120.0f, 116.0f));
    kit::press(&wheel, ring, Qt::RightButton);
    kit::release(&wheel, ring, Qt::RightButton);
    // A left press that comes with the right button is treated as a right one: it asks to close as
    // well and starts no drag.
    kit::press(&wheel, ring, Qt::LeftButton, Qt::RightButton);
    EXPECT_EQ(outside.count(), 2);
    EXPECT_TRUE(rgb.isEmpty());
    EXPECT_EQ(wheel.hue, 0.0f);
    EXPECT_FALSE(wheel.mouseDown);
}

TEST_F(ColorWheelTest, TypedColourIsSentOpaqueWithoutRewritingTheField)
{
    // The field shows high bytes: 0xff00 reads ff and 0x8000 reads 80.
    ColorWheel typed(wvec4{0xff00, 0x8000, 0, 65535});
    QSignalSpy typedRgb(&typed, &ColorWheel::changeRGB);
    QSignalSpy typedBytes(&typed, &ColorWheel::change_rgb);
    HexEdit* field = typed.hexEdit;
    ASSERT_EQ(field->text(), QStringLiteral("ff.80.00"));
    field->setCursorPosition(0);
    // Typing overwrites from the cursor on, and a keystroke already sends a colour: the field goes
    // through 0f.80.00 to 00.80.00, hence the two signals below.
    QTest::keyClicks(field, QStringLiteral("00"));
    EXPECT_EQ(field->text(), QStringLiteral("00.80.00"));
    ASSERT_EQ(typedRgb.count(), 2);
    // Without alpha digits a typed colour is opaque, as a picked one is.
    EXPECT_EQ(lastColour(typedRgb), (wvec4{0, 0x8000, 0, 65535}));
    // A typed colour goes out through changeRGB alone; a listener on change_rgb hears of picked
    // colours but not of typed ones.
    EXPECT_TRUE(typedBytes.isEmpty());
    // The wheel itself follows the field: with red gone the rest is pure green, a third of the way
    // round.
    EXPECT_NEAR(typed.hue, 1.0f / 3.0f, 1e-3);

    // Delete and Backspace never remove a digit.
    for (int key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        // Position 4 is between the 8 and the 0 of the middle pair, so both keys have a digit next
        // to them to remove.
        field->setCursorPosition(4);
        QTest::keyClick(field, Qt::Key(key));
        EXPECT_EQ(field->text(), QStringLiteral("00.80.00"));
    }
    EXPECT_EQ(typedRgb.count(), 2);
}

// The wheel's image from its geometry: ring hues, swatches, the two
// triangle layers and the black background; edges, markers and the hex
// field are left out.
struct WheelReference {
    // Held by reference, so the expected picture follows the wheel's state at the time image() or
    // the mask runs, and the wheel has to outlive this object.
    const ColorWheel& wheel;
    bool enabled;

    static float along(const WheelPoint& p, const WheelPoint& a, const WheelPoint& b)
    {
        const float dx = b.x - a.x, dy = b.y - a.y;
        // The share of the way from a to b at which p projects, held to 0..1. From (0, 0) to (10,
        // 0) the point (3, 5) gives 30 / 100 = 0.3 and (14, 0) gives 1. The two ends must differ,
        // as the squared length is the divisor.
        return std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    }
    // Smallest signed distance to the triangle's edges, positive inside.
    static float inside(const WheelPoint& p, const WheelPoint& a, const WheelPoint& b, const WheelPoint& c)
    {
        const WheelPoint t[3] = {a, b, c};
        // The sign tells which way the corners run. The swatches list theirs in differing order,
        // and flipping the sides by it keeps inside positive for them all.
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        float d = 1e9f;
        for (int i = 0; i < 3; ++i) {
            const WheelPoint &u = t[i], &w = t[(i + 1) % 3];
            const float len = std::hypot(w.x - u.x, w.y - u.y);
            const float side = ((w.x - u.x) * (p.y - u.y) - (w.y - u.y) * (p.x - u.x)) / len;
            // The smallest side decides, so the result is near zero only along the edges
            // themselves: on an edge's extension past a corner another side is already negative.
            d = std::min(d, area > 0 ? side : -side);
        }
        return d;
    }
    bool nearMarkers(const WheelPoint& p) const
    {
        const WheelPoint* v = wheel.triangle;
        // The hue is a share of a full turn, so it becomes an angle; the hue line runs across the
        // ring from the inner to the outer circle at that angle.
        const float a = wheel.hue * 2.0f * Pi;
        const WheelPoint from{wheel.center.x + std::cos(a) * wheel.innerRadius,
                              wheel.center.y + std::sin(a) * wheel.innerRadius};
        const WheelPoint to{wheel.center.x + std::cos(a) * wheel.outerRadius,
                            wheel.center.y + std::sin(a) * wheel.outerRadius};
        const float t = along(p, from, to);
        const float line = std::hypot(p.x - (from.x + (to.x - from.x) * t), p.y - (from.y + (to.y - from.y) * t));
        // The marker's place: lightness runs along the base from corner 1 to corner 2, saturation
        // upwards from the base to the triangle's top in that column. Lightness 0.5 with
        // saturation 1 is the apex.
        const WheelPoint m{v[1].x + (v[2].x - v[1].x) * wheel.lightness,
                           v[1].y + (wheel.columnTop(wheel.lightness) - v[1].y) * wheel.saturation};
        // Leaves out 2.5 pixels on both sides of the hue line and of the circle's outline. The
        // area within the circle is still compared.
        return line < 2.5f || std::abs(std::hypot(p.x - m.x, p.y - m.y) - wheel.markerRadius) < 2.5f;
    }
    // The expected colour, or false where the pixel is not compared.
    bool colour(int px, int py, float* out) const
    {
        // The corner under the hex field, which is 60 x 20, with 2 pixels to spare.
        if (px < 62 && py < 22)
            return false;
        // The middle of the pixel, with y turned upwards: row 0 of 256 is y = 255.5.
        const WheelPoint p{px + 0.5f, wheel.height() - (py + 0.5f)};
        const WheelPoint* v = wheel.triangle;
        const WheelPoint& c = wheel.center;
        const float d = std::hypot(p.x - c.x, p.y - c.y);
        // Smoothed edges mix two colours, so pixels within 1.5 of a circle are skipped; the
        // triangle and swatch edges below get the same margin.
        if (std::abs(d - wheel.innerRadius) < 1.5f || std::abs(d - wheel.outerRadius) < 1.5f)
            return false;
        if (enabled && nearMarkers(p))
            return false;
        // A disabled wheel is drawn with saturation 0 throughout, which leaves greys of the same
        // lightness.
        const float s = enabled ? 1.0f : 0.0f;
        const QColor pure = QColor::fromHslF(wheel.hue, s, 0.5);
        auto put = [out](const QColor& q) {
            out[0] = float(q.red()), out[1] = float(q.green()), out[2] = float(q.blue());
        };
        // In order: the current colour at the right, the grey of its lightness below, and the
        // initial colour at the left. The corners are built as in the swatch test, so the two must
        // change together.
        const struct {
            WheelPoint a, b, c;
            QColor fill;
        } swatches[] = {
            {v[0],
             v[2],
             {v[2].x, 2 * c.y - v[2].y},
             QColor::fromHslF(wheel.hue, wheel.saturation * s, wheel.lightness)},
            {v[1], v[2], {v[0].x, 2 * v[2].y - c.y}, QColor::fromHslF(0, 0, wheel.lightness)},
            {v[0],
             v[1],
             {v[1].x, 2 * c.y - v[1].y},
             QColor::fromHslF(wheel.initialHue, wheel.initialSaturation * s, wheel.initialLightness)},
        };
        const float main = inside(p, v[0], v[1], v[2]);
        if (std::abs(main) < 1.5f)
            return false;
        if (main > 0) {
            // The lower layer runs from black at corner 1 to white at corner 2.
            const float grey = along(p, v[1], v[2]) * 255.0f;
            // The pure hue lies over it, opaque at the apex and gone at the base. At the centroid
            // with red, grey is 127.5 and alpha 1/3, so red is 85 + 85 = 170 and green 85.
            const float alpha = 1.0f - along(p, v[0], {(v[1].x + v[2].x) / 2, (v[1].y + v[2].y) / 2});
            out[0] = pure.red() * alpha + grey * (1 - alpha);
            out[1] = pure.green() * alpha + grey * (1 - alpha);
            out[2] = pure.blue() * alpha + grey * (1 - alpha);
            return true;
        }
        // A clearly negative distance passes on to the next swatch, while one near an edge drops
        // the pixel altogether.
        for (const auto& swatch : swatches) {
            const float e = inside(p, swatch.a, swatch.b, swatch.c);
            if (std::abs(e) < 1.5f)
                return false;
            if (e > 0) {
                put(swatch.fill);
                return true;
            }
        }
        if (d > wheel.innerRadius && d < wheel.outerRadius) {
            // atan2 gives -0.5 to 0.5 of a turn, and the lower half is lifted by one: straight
            // down is -0.25 and becomes 0.75.
            float hue = std::atan2(p.y - c.y, p.x - c.x) / (2.0f * Pi);
            put(QColor::fromHslF(enabled ? (hue < 0 ? hue + 1 : hue) : 0.0, s, 0.5));
            return true;
        }
        // What is left is background: the gaps inside the ring and the corners outside it.
        put(Qt::black);
        return true;
    }
    test::Image image() const
    {
        return test::Image::generate(
            wheel.width(), wheel.height(), 3,
            [this](int x, int y, float* out) {
                // -1 lies outside the range of real channels, so it cannot pass for a colour; the
                // mask keeps these pixels out of the comparison.
                if (!colour(x, y, out))
                    out[0] = out[1] = out[2] = -1.0f;
            },
            255.0f, false);
    }
    test::PixelMask mask() const
    {
        // Runs the same function as image() and drops the colour, so the two cannot disagree on
        // which pixels count. The lambda keeps this, so the reference must live as long as the
        // mask is used.
        return [this](int x, int y) {
            float out[3];
            return colour(x, y, out);
        };
    }
};

TEST_F(ColorWheelTest, DrawingFollowsTheGeometry)
{
    // Move the colour off the swatch defaults so every region differs.
    kit::press(&wheel, widgetAt(wheel, centroid(wheel.triangle[0], wheel.triangle[1], wheel.triangle[2])));
    kit::move(&wheel, widgetAt(wheel, wheel.triangle[0].x + 12.0f, wheel.triangle[1].y + 40.0f));
    // The hue comes last: a click on the ring keeps the lightness and saturation that the drag has
    // set.
    kit::click(&wheel, widgetAt(wheel, polar(wheel, 250.0f, 116.0f)));
    const QImage shot = rendered(wheel);
    const WheelReference reference{wheel, true};
    EXPECT_TRUE(test::imagesMatch(test::Image::fromQImage(shot), reference.image(), test::ImageLimits{3.0},
                                  reference.mask(), "wheel"));

    // The markers: the hue line across the ring and the circle around the
    // colour's place in the triangle are drawn in black.
    auto darkNear = [&shot](QPointF at) {
        // Searches the 3 x 3 pixels around the point, since rounding to a pixel and smoothing can
        // move a thin line by one.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor c = shot.pixelColor(at.toPoint() + QPoint(dx, dy));
                if (c.red() < 30 && c.green() < 30 && c.blue() < 30)
                    return true;
            }
        return false;
    };
    // Without the line this spot would be a strong blue, far from dark in its blue channel.
    EXPECT_TRUE(darkNear(widgetAt(wheel, polar(wheel, 250.0f, 116.0f))));
    const WheelPoint* v = wheel.triangle;
    const float mx = v[1].x + (v[2].x - v[1].x) * wheel.lightness;
    const float my = v[1].y + (wheel.columnTop(wheel.lightness) - v[1].y) * wheel.saturation;
    EXPECT_TRUE(darkNear(widgetAt(wheel, mx + wheel.markerRadius, my)));
    // Halfway to the rim the triangle's colour still shows: the marker is an outline and not a
    // filled disc.
    EXPECT_FALSE(darkNear(widgetAt(wheel, mx + wheel.markerRadius / 2, my)));
}

TEST_F(ColorWheelTest, DisabledWheelIsGreyWithoutMarkers)
{
    kit::click(&wheel, widgetAt(wheel, polar(wheel, 150.0f, 116.0f)));
    // Grey is a matter of drawing alone. Were the saturations themselves set to 0, enabling the
    // wheel again would not bring the colour back.
    const float saturation = wheel.saturation, initial = wheel.initialSaturation;
    wheel.setEnabled(false);
    const WheelReference reference{wheel, false};
    EXPECT_TRUE(test::imagesMatch(test::Image::fromQImage(rendered(wheel)), reference.image(), test::ImageLimits{3.0},
                                  reference.mask(), "disabled wheel"));
    EXPECT_EQ(wheel.saturation, saturation);
    EXPECT_EQ(wheel.initialSaturation, initial);
}

TEST(ColorBoxTest, PaintsColourAndFrameByState)
{
    struct Case {
        bool enabled, frameWhenDisabled;
        QColor inside, frame;
    } cases[] = {
        {true, false, QColor(0x12, 0x80, 0xfe), Qt::black},
        {false, true, QColor(0x33, 0x33, 0x33), QColor(0x88, 0x88, 0x88)},
        {false, false, QColor(0x33, 0x33, 0x33), QColor(0x33, 0x33, 0x33)},
    };
    for (const Case& c : cases) {
        // The high bytes are painted, 0x1234 as 0x12 and 0xfe01 as 0xfe, and the alpha of 0 does
        // not make the box transparent.
        ColorBox box(wvec4{0x1234, 0x80ff, 0xfe01, 0}, false, c.frameWhenDisabled);
        box.resize(12, 12);
        box.setEnabled(c.enabled);
        const QImage shot = rendered(box);
        EXPECT_EQ(shot.pixelColor(6, 6), c.inside) << c.enabled << c.frameWhenDisabled;
        // Two opposite corners and a point on the left side cover all four edges of the 12 x 12
        // box. In the last case the frame has the colour of the inside, so it cannot be seen.
        for (QPoint corner : {QPoint(0, 0), QPoint(11, 11), QPoint(0, 6)})
            EXPECT_EQ(shot.pixelColor(corner), c.frame) << c.enabled << c.frameWhenDisabled;
    }
}

TEST(ColorBoxTest, ClickableBoxEditsItsColourInAWheelPopup)
{
    QWidget window;
    window.resize(100, 100);
    auto* box = new ColorBox(Red, true, true);
    box->setParent(&window);
    box->setGeometry(10, 10, 12, 12);
    auto* fixed = new ColorBox(Red, false, false);
    fixed->setParent(&window);
    fixed->setGeometry(30, 10, 12, 12);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A global that points at a window on this test's stack, which is why the test clears it at
    // the end.
    kitMainWindow = &window;
    QSignalSpy pressed(box, &ColorBox::pressed);
    QSignalSpy fixedPressed(fixed, &ColorBox::pressed);
    QSignalSpy changed(box, &ColorBox::signalChangeColor);

    kit::press(fixed, {5, 5});
    // The signal pressed is sent for either button, with or without a popup; only the popup
    // depends on the box being clickable.
    kit::press(fixed, {5, 5}, Qt::RightButton);
    EXPECT_EQ(fixedPressed.count(), 2);
    EXPECT_EQ(currentPopup, nullptr);

    // The right button is counted as a press on the clickable box too but opens nothing, so the
    // count is 2 once the left press follows.
    kit::press(box, {5, 5}, Qt::RightButton);
    EXPECT_EQ(currentPopup, nullptr);
    kit::press(box, {5, 5});
    EXPECT_EQ(pressed.count(), 2);
    ASSERT_NE(currentPopup, nullptr);
    EXPECT_TRUE(currentPopup->ownsContent);
    // A QPointer turns null when its object is deleted, which lets the end of the test see that
    // the wheel is gone without touching freed memory.
    QPointer<ColorWheel> wheel = qobject_cast<ColorWheel*>(currentPopup->content.data());
    ASSERT_FALSE(wheel.isNull());

    kit::click(wheel, widgetAt(*wheel, polar(*wheel, 120.0f, 116.0f)));
    // One click on the ring must give one change, though the click is both a press and a release.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(box->color, sent(QColor::fromHslF(wheel->hue, 1.0, 0.5)));
    EXPECT_EQ(changed.last().at(0).value<wvec4>(), box->color);

    // A right click on the wheel closes the popup, and the wheel with it.
    const wvec4 kept = box->color;
    // The middle of the wheel is inside the triangle, where a left press would pick a colour; the
    // kept colour shows that the right one did not.
    kit::press(wheel, {128, 128}, Qt::RightButton);
    kit::step();
    EXPECT_EQ(currentPopup, nullptr);
    EXPECT_TRUE(wheel.isNull());
    EXPECT_EQ(box->color, kept);
    kitMainWindow = nullptr;
}

TEST(ColorBoxTest, LabelledSwatchSendsToItsReceiver)
{
    ColorBox receiver(wvec4{}, false, false);
    // SLOT() connects by text, so the type is written with its namespace, exactly as the slot's
    // signature has it; a mismatch shows up only at run time, as a change that never arrives.
    LabelColor row(QStringLiteral("Objects"), Red, &receiver, SLOT(slotChangeColor(tam::wvec4)));
    EXPECT_EQ(row.label->text(), QStringLiteral("Objects"));
    EXPECT_EQ(row.label->height(), 20);
    EXPECT_EQ(row.box->size(), QSize(12, 12));
    EXPECT_TRUE(row.box->popupOnClick);
    // Setting the colour through the slot, as the popup's wheel would, also passes it on, all four
    // channels unchanged.
    row.box->slotChangeColor(wvec4{1, 2, 3, 4});
    EXPECT_EQ(receiver.color, (wvec4{1, 2, 3, 4}));
    // A null receiver is allowed: the row stands on its own, and its change must not reach the box
    // that the other row serves.
    LabelColor alone(QStringLiteral("Selection"), Red, nullptr, nullptr);
    alone.box->slotChangeColor(wvec4{5, 6, 7, 8});
    EXPECT_EQ(receiver.color, (wvec4{1, 2, 3, 4}));
}

} // namespace
