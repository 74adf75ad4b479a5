// Writes the colour table of the ids render style: the style looks up the
// texel (object, item) of a repeating image, so neighbouring ids along both
// axes must get clearly different light colours. Hues step by the golden
// angle along x and by a third of it along y; saturation and value vary a
// little by row so that equal hues of different rows still differ.
//
//   tool_make_hues resources/Images/light_hues.png
#include <QColor>
#include <QImage>
#include <QString>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.png\n", argv[0]);
        return 2;
    }
    const int size = 64;
    const double golden = 0.6180339887498949;
    QImage image(size, size, QImage::Format_RGB888);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double hue = x * golden + y * golden / 3.0;
            hue -= std::floor(hue);
            const double s = 0.30 + 0.20 * ((y * 5 % 7) / 6.0);
            const double v = 0.88 + 0.12 * ((y * 3 % 4) / 3.0);
            image.setPixelColor(x, y, QColor::fromHsvF(hue, s, v));
        }
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
