// The icon kit of the main window: every file of the kit's table is compiled
// in, loads at its listed size, and is a glyph of its own on a transparent
// ground, light enough to read on the dark panels.
#include "TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTextStream>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct IconRow {
    QString path;
    QSize size;
};

std::vector<IconRow> iconTable()
{
    std::vector<IconRow> rows;
    QFile file(QStringLiteral(TAM_ICON_TABLE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QStringList cols = line.split('\t');
        const QStringList dims = cols.value(1).split('x');
        rows.push_back({":/" + cols.value(0), QSize(dims.value(0).toInt(), dims.value(1).toInt())});
    }
    return rows;
}

TEST(IconKitTest, EveryListedFileLoadsAsAGlyphOnATransparentGround)
{
    const std::vector<IconRow> rows = iconTable();
    ASSERT_FALSE(rows.empty()) << TAM_ICON_TABLE;
    for (const IconRow& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        const QImage image = QImage(row.path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), row.size);
        int transparent = 0, inked = 0;
        double brightness = 0, weight = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                transparent += qAlpha(px) == 0;
                inked += qAlpha(px) > 64;
                brightness += qAlpha(px) * std::max({qRed(px), qGreen(px), qBlue(px)});
                weight += qAlpha(px);
            }
        const int area = image.width() * image.height();
        EXPECT_GT(transparent, area / 10);
        EXPECT_GT(inked, area / 20);
        // Well above the #333 of the panels behind it.
        EXPECT_GT(brightness / weight, 100.0);
    }
}

TEST(IconKitTest, KitFoldersHoldExactlyTheListedFilesEachDrawnDifferently)
{
    QSet<QString> listed;
    std::map<QByteArray, QString> seen;
    for (const IconRow& row : iconTable()) {
        listed.insert(row.path);
        const QImage image = QImage(row.path).convertToFormat(QImage::Format_ARGB32);
        const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
        const auto [it, fresh] = seen.emplace(pixels, row.path);
        EXPECT_TRUE(fresh) << row.path.toStdString() << " repeats " << it->second.toStdString();
    }
    QSet<QString> present;
    for (const char* folder : {":/Icons", ":/IconsCreate", ":/Primitives", ":/Sculpt"}) {
        QDirIterator it(QString::fromLatin1(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            present.insert(it.next());
    }
    // The start screen's header picture comes from the start-screen generator.
    present.remove(QStringLiteral(":/Icons/intro.png"));
    EXPECT_EQ(present, listed);
}

} // namespace
