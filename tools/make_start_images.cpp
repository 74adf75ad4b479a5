// Writes the pictures of the start screen: the seven tiles (four small
// 61 x 61 choices and three 128 x 128 start scenes) and the 256 x 64 header.
// The scene tiles are shaded per pixel as the start scenes look: one clay
// sphere in the red clay light, seven by seven spheres whose roughness grows
// down the rows and metalness across the columns, and the colour gradient of
// the default final shader layer. The small tiles are drawn symbols.
//
//   QT_QPA_PLATFORM=offscreen tool_make_start_images resources
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Serves both as a direction, with x to the right, y up and z towards the viewer, and as a colour,
// with x, y and z holding red, green and blue from 0 to 1.
struct Vec {
    double x = 0, y = 0, z = 0;
};

double dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The vector must not be zero, since its length is the divisor.
Vec normalized(Vec v)
{
    const double l = std::sqrt(dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

const QColor kBackground(0x22, 0x22, 0x22);
const QColor kAccent(0xef, 0xba, 0x44);
const QColor kLight(0xcc, 0xcc, 0xcc);

// The colour of a sphere's point with normal n: a diffuse base, a specular
// lobe whose width follows roughness, tinted by the base with metalness.
QColor shade(const Vec& n, const Vec& base, double roughness, double metalness)
{
    // The light is fixed relative to the viewer, up and to the left in front of the sphere, so n
    // must be a unit vector in those same axes.
    const Vec light = normalized({-0.5, 0.7, 0.8});
    const Vec view{0, 0, 1};
    const Vec half = normalized({light.x + view.x, light.y + view.y, light.z + view.z});
    const double diffuse = std::max(dot(n, light), 0.0);
    // Lower roughness gives a higher power and so a tighter highlight: 0.08 yields 2 / 0.0064 - 2
    // = 310.5, and 0.98 about 0.08, which is nearly flat. The 0.002 floor caps the power at 998
    // and avoids dividing by zero. Roughness must not exceed 1, or the power turns negative.
    const double exponent = 2.0 / std::max(roughness * roughness, 0.002) - 2.0;
    const double specular = std::pow(std::max(dot(n, half), 0.0), exponent) * (1.0 - 0.7 * roughness);
    // Zero where the surface faces the viewer, rising to 0.25 at the silhouette where n.z is 0.
    const double rim = std::pow(1.0 - std::max(n.z, 0.0), 3.0) * 0.25;
    const auto channel = [&](double b) {
        const double diffusePart = (1.0 - metalness) * b * (0.15 + 0.85 * diffuse);
        // At metalness 0 the highlight stays white (tint 1); at 1 it takes the base colour b.
        const double tint = metalness * b + (1.0 - metalness);
        // The last term gives metals a constant glow, because their diffuse part fades to nothing
        // as metalness reaches 1.
        const double v = diffusePart + specular * tint + rim * b + metalness * b * 0.2;
        // Clamping before the power keeps a negative base out of pow, which would give NaN. The
        // result is truncated: v = 0.5 gives about 143.1, stored as 143.
        return int(std::clamp(std::pow(std::clamp(v, 0.0, 1.0), 1.0 / 1.2) * 255.0, 0.0, 255.0));
    };
    return QColor(channel(base.x), channel(base.y), channel(base.z));
}

// A sphere of radius r centred at (cx, cy), with 2 x 2 samples a pixel.
void drawSphere(QImage& image, double cx, double cy, double r, const Vec& base, double roughness, double metalness)
{
    // The box reaches a pixel beyond the radius so that partly covered edge pixels are visited
    // too.
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
        for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
                continue;
            double red = 0, green = 0, blue = 0;
            int covered = 0;
            for (int s = 0; s < 4; ++s) {
                const double px = (x + 0.25 + 0.5 * (s % 2) - cx) / r;
                // Image rows grow downwards while the normal's y points up, hence the reversed
                // subtraction.
                const double py = (cy - (y + 0.25 + 0.5 * (s / 2))) / r;
                // Samples outside the disc are dropped, which also keeps the square root below
                // from going negative; inside it, the root completes a unit normal.
                const double d = px * px + py * py;
                if (d > 1.0)
                    continue;
                const QColor c = shade({px, py, std::sqrt(1.0 - d)}, base, roughness, metalness);
                red += c.redF();
                green += c.greenF();
                blue += c.blueF();
                ++covered;
            }
            if (covered == 0)
                continue;
            const QColor under = image.pixelColor(x, y);
            const double a = covered / 4.0;
            // The sums are divided by 4, not by covered, so they already carry the coverage
            // weight. With 3 of 4 samples inside, a is 0.75 and the pixel underneath adds its
            // remaining quarter, which smooths the edge against whatever was drawn before.
            image.setPixelColor(x, y,
                                QColor::fromRgbF(red / 4.0 + (1 - a) * under.redF(),
                                                 green / 4.0 + (1 - a) * under.greenF(),
                                                 blue / 4.0 + (1 - a) * under.blueF()));
        }
}

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(kBackground);
    return image;
}

QImage sculptSphere()
{
    QImage image = blank(128, 128);
    drawSphere(image, 64, 64, 46, {0.72, 0.36, 0.27}, 0.45, 0.0);
    return image;
}

QImage pbrSpheres()
{
    // Cells are 128 / 7, about 18.3 pixels wide, and the radius is 0.42 of that, about 7.7, which
    // leaves a gap of roughly 3 pixels between neighbours. Roughness runs from 0.08 to 0.98 and
    // metalness from 0 to 1.
    QImage image = blank(128, 128);
    const double step = 128.0 / 7.0;
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 7; ++column)
            drawSphere(image, step * (column + 0.5), step * (row + 0.5), step * 0.42, {0.9, 0.9, 0.9},
                       0.08 + 0.9 * row / 6.0, column / 6.0);
    return image;
}

// The default final layer: red across, green up, blue at its middle phase.
QImage shaderGradient()
{
    QImage image = blank(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Sampled at pixel centres, with v flipped so that green is strongest in the top row.
            // Red runs from about 0.10 at the left to 0.60 at the right.
            const double u = (x + 0.5) / 128.0, v = 1.0 - (y + 0.5) / 128.0;
            image.setPixelColor(x, y, QColor::fromRgbF(0.5 * u + 0.1, 0.5 * v + 0.1, 0.35));
        }
    // Drawn after the gradient because its edge pixels blend with what is already there.
    drawSphere(image, 64, 64, 30, {0.8, 0.8, 0.8}, 0.3, 0.0);
    return image;
}

// A small tile: a symbol drawn on a 24 x 24 grid.
QImage symbol(void (*draw)(QPainter&))
{
    QImage image = blank(61, 61);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale applies to pen widths as well, so a width of 1.0 comes out about 2.5 pixels wide.
    // The callback should keep its shapes within 0 to 24.
    p.scale(61.0 / 24.0, 61.0 / 24.0);
    draw(p);
    return image;
}

QPen pen(const QColor& c, double w)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawEmpty(QPainter& p)
{
    p.setPen(pen(kLight, 1.0));
    // The painter has no brush set, so this strokes an outline and leaves the background visible
    // inside.
    p.drawRect(QRectF(5, 5, 14, 14));
    p.setPen(pen(kAccent, 1.6));
    p.drawLine(QPointF(12, 8.5), QPointF(12, 15.5));
    p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
}

void drawSave(QPainter& p)
{
    QPainterPath disk;
    disk.moveTo(5, 5);
    disk.lineTo(16, 5);
    disk.lineTo(19, 8);
    disk.lineTo(19, 19);
    disk.lineTo(5, 19);
    disk.closeSubpath();
    p.setPen(pen(kLight, 1.2));
    p.drawPath(disk);
    // Both blocks are filled after the outline and cover the inner half of its stroke where they
    // touch the top and bottom edges.
    p.fillRect(QRectF(8, 5, 7, 4), kLight);
    p.fillRect(QRectF(8, 12, 8, 7), kAccent);
}

void drawOpen(QPainter& p)
{
    QPainterPath folder;
    folder.moveTo(4, 7);
    folder.lineTo(9, 7);
    folder.lineTo(11, 9);
    folder.lineTo(20, 9);
    folder.lineTo(20, 18);
    folder.lineTo(4, 18);
    folder.closeSubpath();
    p.setPen(pen(kLight, 1.2));
    p.drawPath(folder);
    QPainterPath front;
    front.moveTo(4, 18);
    // The front flap leans right to x = 22, past the back's edge at 20, and is painted last so
    // that it overlaps the back.
    front.lineTo(7, 12);
    front.lineTo(22, 12);
    front.lineTo(20, 18);
    front.closeSubpath();
    p.fillPath(front, kAccent);
}

void drawRecent(QPainter& p)
{
    p.setPen(pen(kLight, 1.3));
    p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
    p.setPen(pen(kAccent, 1.8));
    p.drawLine(QPointF(12, 12), QPointF(12, 7));
    // The shorter hand points to about four o'clock, the longer one above to twelve.
    p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
}

QImage header()
{
    QImage image(256, 64, QImage::Format_RGB888);
    image.fill(Qt::black);
    drawSphere(image, 32, 32, 22, {0.94, 0.73, 0.27}, 0.35, 0.2);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kLight);
    // The text box starts at x = 66, clear of the sphere, whose right edge is at 32 + 22 = 54.
    p.drawText(QRectF(66, 0, 190, 64), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tamvoral"));
    return image;
}

bool save(const QImage& image, const QString& path, const char* format)
{
    // Creates missing parent folders, so path must contain a '/'. The result is not checked here;
    // if the folder is still absent, saving the image fails and is reported below.
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    if (image.save(path, format, 92))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s resources-folder\n", argv[0]);
        return 2;
    }
    // Must exist before header() draws text, since Qt's fonts need the application object.
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString tiles = root + QStringLiteral("/Images/Images/");
    bool ok = save(symbol(drawEmpty), tiles + QStringLiteral("start_empty_scene.jpg"), "JPG");
    // save() stands before && ok so that it still runs after an earlier failure: the remaining
    // pictures are written, and the exit code is 1 if any of them failed.
    ok = save(symbol(drawSave), tiles + QStringLiteral("start_save_file.jpg"), "JPG") && ok;
    ok = save(symbol(drawOpen), tiles + QStringLiteral("start_open_file.jpg"), "JPG") && ok;
    ok = save(symbol(drawRecent), tiles + QStringLiteral("start_recent.jpg"), "JPG") && ok;
    ok = save(sculptSphere(), tiles + QStringLiteral("start_sculpt_sphere.jpg"), "JPG") && ok;
    ok = save(pbrSpheres(), tiles + QStringLiteral("start_render.jpg"), "JPG") && ok;
    ok = save(shaderGradient(), tiles + QStringLiteral("start_shader_layers.jpg"), "JPG") && ok;
    ok = save(header(), root + QStringLiteral("/Icons/intro.png"), "PNG") && ok;
    return ok ? 0 : 1;
}
