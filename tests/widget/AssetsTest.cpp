// The asset library (folders, the OBJ files found below them, thumbnails)
// and the browser grid: scrolling by drag and wheel, the click that loads an
// asset, and what a cell shows.
#include "KitEvents.h"
#include "Scene/Communicate.h"
#include "Widgets/Assets.h"
#include "io/Settings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using tam::AssetManager;
using tam::AssetsWidget;

namespace {

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        tam::AssetFolders.clear();
        AssetManager& library = AssetManager::instance();
        library.folders.clear();
        library.assets.clear();
        library.thumbnails.clear();
        loaded.clear();
        previousLoad = AssetsWidget::LoadAsset;
        AssetsWidget::LoadAsset = [this](const std::string& path) { loaded.push_back(path); };
    }
    // The palette of a window made later in the process keeps its own road.
    void TearDown() override { AssetsWidget::LoadAsset = previousLoad; }

    QString dir(const QString& name)
    {
        const QString path = root.path() + '/' + name;
        QDir().mkpath(path);
        return path;
    }
    QString file(const QString& name)
    {
        const QString path = root.path() + '/' + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("v 0 0 0\n");
        return path;
    }
    QStringList folders() const
    {
        QStringList list;
        for (const QString& f : AssetManager::instance().folders)
            list << f.mid(root.path().size() + 1);
        return list;
    }
    QStringList assetNames() const
    {
        QStringList list;
        for (const QFileInfo& f : AssetManager::instance().assets)
            list << f.absoluteFilePath().mid(root.path().size() + 1);
        list.sort();
        return list;
    }
    // n assets without thumbnails in one folder.
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            file(QStringLiteral("grid/a%1.obj").arg(i, 2, 10, QLatin1Char('0')));
        AssetManager::instance().addFolder(dir("grid"), false);
        ASSERT_EQ(int(AssetManager::instance().assets.size()), n);
    }

    QTemporaryDir root;
    std::vector<std::string> loaded;
    std::function<void(const std::string&)> previousLoad;
};

TEST_F(AssetsTest, FoldersAreComparedByPathComponents)
{
    file("lib/chairs/chair.obj");
    file("lib/tables/table.obj");
    file("lib/lamp.obj");
    file("li/odd.obj");
    AssetManager& library = AssetManager::instance();

    library.addFolder(dir("lib/chairs"), true);
    library.addFolder(dir("lib/tables"), true);
    EXPECT_EQ(folders(), (QStringList{"lib/chairs", "lib/tables"}));
    EXPECT_EQ(tam::AssetFolders.size(), 2u);

    // A folder below a listed one, or the same folder, changes nothing and saves nothing.
    tam::AssetFolders = {"unchanged"};
    library.addFolder(dir("lib/chairs"), true);
    library.addFolder(dir("lib/chairs") + "/", true);
    EXPECT_EQ(tam::AssetFolders, std::deque<std::string>{"unchanged"});
    EXPECT_EQ(folders(), (QStringList{"lib/chairs", "lib/tables"}));

    // Their common ancestor takes the place of both, listed once; what was
    // found already is not found twice.
    library.addFolder(dir("lib"), true);
    EXPECT_EQ(folders(), (QStringList{"lib"}));
    EXPECT_EQ(assetNames(), (QStringList{"lib/chairs/chair.obj", "lib/lamp.obj", "lib/tables/table.obj"}));
    EXPECT_EQ(tam::AssetFolders.size(), 1u);

    // A name that merely starts like a listed folder is a folder of its own.
    library.addFolder(dir("li"), true);
    EXPECT_EQ(folders(), (QStringList{"lib", "li"}));
    EXPECT_EQ(assetNames().size(), 4);

    // Refresh finds a new file; Clear forgets everything.
    file("lib/new.obj");
    library.refresh();
    EXPECT_EQ(assetNames().size(), 5);
    EXPECT_EQ(folders(), (QStringList{"lib", "li"}));
    library.clear();
    EXPECT_TRUE(library.folders.empty());
    EXPECT_TRUE(library.assets.empty());
    EXPECT_TRUE(tam::AssetFolders.empty());
}

TEST_F(AssetsTest, TheScanTakesObjFilesAndTheirThumbnails)
{
    file("set/Chair.OBJ");
    file("set/chair.obj.bak");
    file("set/chair.old.obj");
    dir("set/models.obj");
    file("set/deep/er/cup.obj");
    QImage thumbnail(64, 64, QImage::Format_RGB888);
    thumbnail.fill(QColor(10, 200, 30));
    ASSERT_TRUE(thumbnail.save(root.path() + "/set/chair_thumb.jpg"));
    AssetManager& library = AssetManager::instance();
    library.addFolder(dir("set"), false);
    EXPECT_EQ(assetNames(), (QStringList{"set/Chair.OBJ", "set/chair.old.obj", "set/deep/er/cup.obj"}));
    ASSERT_EQ(library.thumbnails.size(), library.assets.size());
    for (std::size_t i = 0; i < library.assets.size(); ++i) {
        const bool chairOld = library.assets[i].fileName() == "chair.old.obj";
        EXPECT_EQ(
            AssetManager::thumbnailPath(library.assets[i]).endsWith(chairOld ? "/set/chair_thumb.jpg" : "_thumb.jpg"),
            true);
        EXPECT_EQ(library.thumbnails[i].isNull(), !chairOld) << library.assets[i].fileName().toStdString();
    }

    // A thumbnail written later is read again on request.
    const QFileInfo cup(root.path() + "/set/deep/er/cup.obj");
    ASSERT_TRUE(thumbnail.save(root.path() + "/set/deep/er/cup_thumb.jpg"));
    library.reloadThumbnail(cup);
    const auto at = std::find(library.assets.begin(), library.assets.end(), cup) - library.assets.begin();
    EXPECT_FALSE(library.thumbnails[std::size_t(at)].isNull());
}

namespace {

// A small JPEG whose frame header claims width x height pixels: the
// decoder would allocate what it claims.
QByteArray jpegClaiming(int width, int height)
{
    QImage small(8, 8, QImage::Format_RGB888);
    small.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "JPG");
    for (int i = 0; i + 9 < bytes.size(); ++i) {
        const auto marker = uchar(bytes[i + 1]);
        if (uchar(bytes[i]) == 0xFF && marker >= 0xC0 && marker <= 0xC2) {
            bytes[i + 5] = char(height >> 8);
            bytes[i + 6] = char(height & 0xFF);
            bytes[i + 7] = char(width >> 8);
            bytes[i + 8] = char(width & 0xFF);
            return bytes;
        }
    }
    return QByteArray();
}

// The process's peak resident memory in kB since the last reset, which
// clears it to what is resident now.
long long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool resetPeak()
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    return reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
}

} // namespace

// A thumbnail a few hundred bytes long that claims 20000 x 20000 pixels is
// refused from its header: the scan stays in a few megabytes and the cell
// shows the placeholder.
TEST_F(AssetsTest, AThumbnailClaimingAHugeImageIsNotDecoded)
{
    file("bombs/chair.obj");
    const QByteArray bomb = jpegClaiming(20000, 20000);
    ASSERT_FALSE(bomb.isEmpty());
    ASSERT_LT(bomb.size(), 1000);
    {
        QFile out(root.path() + "/bombs/chair_thumb.jpg");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bomb);
    }
    ASSERT_EQ(QImageReader(root.path() + "/bombs/chair_thumb.jpg").size(), QSize(20000, 20000));

    ASSERT_TRUE(resetPeak());
    const long long before = peakKilobytes();
    ASSERT_GT(before, 0);
    AssetManager& library = AssetManager::instance();
    library.addFolder(dir("bombs"), false);
    library.reloadThumbnail(QFileInfo(root.path() + "/bombs/chair.obj"));
    EXPECT_LT(peakKilobytes() - before, 50 * 1024) << "kB more at the peak";
    ASSERT_EQ(library.thumbnails.size(), 1u);
    EXPECT_TRUE(library.thumbnails[0].isNull());
    AssetsWidget grid(64, 64, nullptr);
    const QColor ground = grid.grab().toImage().pixelColor(63, 1);
    EXPECT_TRUE(ground == QColor(0x88, 0x88, 0x88) || ground == QColor(0xaa, 0xaa, 0xaa)) << "the placeholder";
}

TEST_F(AssetsTest, DragAndWheelScrollWithinTheGrid)
{
    fill(46);
    auto container = std::make_unique<QWidget>();
    container->resize(577, 200);
    auto* grid = new AssetsWidget(577, 320, container.get());
    grid->setParent(container.get());
    container->show();
    kit::step();
    EXPECT_EQ(grid->columns(), 9);
    EXPECT_EQ(grid->maxScroll(), 64) << "6 rows of 64 in 320 pixels";

    // Within 10 pixels of the press nothing moves; beyond, every pixel scrolls.
    kit::press(grid, QPointF(100, 200));
    kit::move(grid, QPointF(100, 192));
    EXPECT_EQ(grid->scroll, 0);
    kit::move(grid, QPointF(100, 188));
    EXPECT_EQ(grid->scroll, 12);
    kit::move(grid, QPointF(100, 180));
    EXPECT_EQ(grid->scroll, 20);
    kit::move(grid, QPointF(100, 0));
    EXPECT_EQ(grid->scroll, 64) << "held at the bottom";
    kit::release(grid, QPointF(100, 0));
    EXPECT_TRUE(loaded.empty()) << "a drag loads nothing";

    // The grid reaches past the container's bottom: the wheel goes to the palette.
    EXPECT_FALSE(kit::wheel(grid, QPointF(10, 10), 120));
    container->resize(577, 600);
    kit::step();
    grid->scroll = 30;
    EXPECT_TRUE(kit::wheel(grid, QPointF(10, 10), 120));
    EXPECT_EQ(grid->scroll, 20);
    EXPECT_TRUE(kit::wheel(grid, QPointF(10, 10), 120));
    EXPECT_TRUE(kit::wheel(grid, QPointF(10, 10), -120));
    EXPECT_EQ(grid->scroll, 20);
    grid->scroll = 5;
    EXPECT_FALSE(kit::wheel(grid, QPointF(10, 10), 120)) << "at the top the palette scrolls on";
    EXPECT_EQ(grid->scroll, 0);
}

TEST_F(AssetsTest, AClickLoadsTheAssetUnderIt)
{
    fill(46);
    QWidget container;
    container.resize(600, 400);
    auto* grid = new AssetsWidget(577, 320, &container);
    grid->setParent(&container);
    container.show();
    kit::step();
    QSignalSpy closed(&Communicate::instance(), &Communicate::signalClosePopup);
    const AssetManager& library = AssetManager::instance();
    struct Case {
        QPointF at;
        int scroll;
        int index; // -1: nothing loads
    };
    for (const Case& c : {Case{{10, 10}, 0, 0}, Case{{130, 70}, 0, 11}, Case{{10, 10}, 64, 9}, Case{{10, 300}, 64, 45},
                          Case{{200, 300}, 64, -1}, Case{{580, 10}, 0, -1}}) {
        SCOPED_TRACE(c.index);
        loaded.clear();
        grid->scroll = c.scroll;
        kit::click(grid, c.at);
        if (c.index < 0) {
            EXPECT_TRUE(loaded.empty());
            continue;
        }
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(QString::fromStdString(loaded[0]), library.assets[std::size_t(c.index)].absoluteFilePath());
    }
    EXPECT_EQ(closed.count(), 4) << "each load closes the palette first";
}

TEST_F(AssetsTest, CellsShowThumbnailsOrACheckeredPlaceholder)
{
    file("pics/a.obj");
    file("pics/b.obj");
    QImage thumbnail(64, 64, QImage::Format_RGB888);
    thumbnail.fill(QColor(10, 200, 30));
    ASSERT_TRUE(thumbnail.save(root.path() + "/pics/b_thumb.jpg", "JPG", 100));
    AssetManager::instance().addFolder(dir("pics"), false);
    ASSERT_EQ(AssetManager::instance().assets.size(), 2u);
    const bool bFirst = AssetManager::instance().assets[0].fileName() == "b.obj";

    // A grid narrower than one cell still shows a column.
    for (int width : {200, 40}) {
        SCOPED_TRACE(width);
        AssetsWidget grid(width, 140, nullptr);
        EXPECT_GE(grid.columns(), 1);
        const QImage shot = grid.grab().toImage();
        // Column cells for width 200; one above the other below 64 pixels.
        const QPoint placeholder = width >= 128 ? QPoint(bFirst ? 64 : 0, 0) : QPoint(0, bFirst ? 64 : 0);
        const QPoint picture = width >= 128 ? QPoint(bFirst ? 0 : 64, 0) : QPoint(0, bFirst ? 0 : 64);
        const QColor ground = shot.pixelColor(placeholder + QPoint(std::min(63, width - 1), 1));
        EXPECT_TRUE(ground == QColor(0x88, 0x88, 0x88) || ground == QColor(0xaa, 0xaa, 0xaa))
            << ground.name().toStdString();
        const QColor image = shot.pixelColor(picture + QPoint(30, 30));
        EXPECT_NEAR(image.green(), 200, 6);
        EXPECT_NEAR(image.red(), 10, 6);
        EXPECT_EQ(shot.pixelColor(width - 1, 139), QColor(0x44, 0x44, 0x44)) << "the ground below the cells";
    }
}

} // namespace
