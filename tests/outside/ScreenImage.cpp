/*
 * Measures screen images and turns them into pictures. A region is clipped to the image before its
 * pixels are read, because ScreenImage::at does not check bounds; Rect::within does this for both
 * changedPixels and imageOf. Colours stay packed as 0xRRGGBB and are split into channels by shifts
 * where a measure needs them.
 */
#include "ScreenImage.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tam::test {

namespace {

// The largest of the three channel differences, not their sum: 0x102030 against 0x132030 gives 3.
// The top byte is ignored.
int channelDifference(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return most;
}

} // namespace

Rect Rect::within(const Rect& bounds) const
{
    const int left = std::max(x, bounds.x);
    const int top = std::max(y, bounds.y);
    const int right = std::min(x + width, bounds.x + bounds.width);
    const int bottom = std::min(y + height, bounds.y + bounds.height);
    // Rectangles that do not meet would give a negative span; it becomes 0, so loops over the
    // result do nothing.
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

bool Disc::contains(Point p) const
{
    const long dx = p.x - centre.x;
    const long dy = p.y - centre.y;
    // The edge counts as inside: with radius 5, an offset of (3, 4) gives 25 <= 25.
    return dx * dx + dy * dy <= long(radius) * long(radius);
}

long Disc::area() const
{
    return std::lround(M_PI * double(radius) * double(radius));
}

Point Disc::at(double right, double down) const
{
    return {centre.x + int(std::lround(right * radius)), centre.y + int(std::lround(down * radius))};
}

long changedPixels(const ScreenImage& a, const ScreenImage& b, const Rect& region, const PointMask& mask, int tolerance)
{
    // Clipping to both images lets them differ in size; pixels missing from either are not
    // counted.
    const Rect r = region.within(a.bounds()).within(b.bounds());
    long count = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const Point p{x, y};
            if ((!mask || mask(p)) && channelDifference(a.at(p), b.at(p)) > tolerance)
                ++count;
        }
    return count;
}

Image imageOf(const ScreenImage& screen, const Rect& region)
{
    const Rect r = region.within(screen.bounds());
    return Image::generate(
        r.width, r.height, 3,
        [&](int x, int y, float* out) {
            const uint32_t pixel = screen.at({r.x + x, r.y + y});
            out[0] = float((pixel >> 16) & 0xff);
            out[1] = float((pixel >> 8) & 0xff);
            out[2] = float(pixel & 0xff);
        },
        255.0f, false);
}

std::string saveScreen(const ScreenImage& screen, const std::string& name)
{
    QImage image(screen.width, screen.height, QImage::Format_RGB32);
    for (int y = 0; y < screen.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Format_RGB32 wants the unused top byte to be 0xff, so it is set on each pixel.
        for (int x = 0; x < screen.width; ++x)
            row[x] = 0xff000000u | screen.at({x, y});
    }
    QString file = QString::fromStdString(name) + ".png";
    file.replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString path = QDir(QString::fromStdString(testImageFolder())).filePath(file);
    return image.save(path) ? path.toStdString() : "(not saved: " + path.toStdString() + ")";
}

} // namespace tam::test
