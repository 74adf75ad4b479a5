// Writes the glyph atlas of the heads-up text: the characters 32 to 127 in
// three rows of 32 cells of 7 x 14 pixels (224 x 42), the top row holding 32
// to 63, rendered from the built-in Inconsolata without anti-aliasing. The
// text is drawn where the red channel is not 0, so every pixel is either
// white or black.
//
//   QT_QPA_PLATFORM=offscreen tool_make_font_atlas resources/Fonts/fonts.png
#include "Startup.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.png\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    tam::registerResources();
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/Fonts/Inconsolata-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        std::fprintf(stderr, "the built-in font cannot be loaded\n");
        return 1;
    }

    const int cellW = 7, cellH = 14;
    QFont font(families.first());
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(font);
    // The baseline leaves room below for descenders.
    const int baseline = std::min(cellH - metrics.descent(), metrics.ascent() + 1);

    QImage image(32 * cellW, 3 * cellH, QImage::Format_RGB888);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (int c = 33; c < 127; ++c) {
        const int col = (c - 32) % 32, row = (c - 32) / 32;
        const QRect cell(col * cellW, row * cellH, cellW, cellH);
        const QString text = QString(QChar(c));
        const int x = cell.x() + (cellW - metrics.horizontalAdvance(text)) / 2;
        painter.setClipRect(cell);
        painter.drawText(x, cell.y() + baseline, text);
    }
    painter.end();

    // Pure black and white, whatever the rasteriser did.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRed(image.pixel(x, y)) >= 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
