/*
 * Keeps the list of asset folders, scans them for OBJ files and their thumbnails, and shows the
 * result as a scrolling grid. Adding a folder first settles its place among the listed ones, then
 * scans it; assets and thumbnails grow together, so one index serves both. The widget holds only
 * scroll and drag state and reads the library afresh on each paint and click. A press starts a
 * possible drag, moves scroll once a threshold is passed, and a release without a drag turns the
 * position into an asset index and hands its path to LoadAsset.
 */
#include "Widgets/Assets.h"

#include "Scene/Communicate.h"
#include "image/ImageFile.h"
#include "io/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tam {

namespace {

// Drops "..", doubled and trailing slashes, so that two spellings of one folder compare equal as
// text. Symbolic links are not resolved.
QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A thumbnail is a cell's picture (the slots write 64 x 64); a file that
// claims far more is not decoded: a few bytes can claim gigabytes, and a
// scan reads every thumbnail of a folder tree. Such a file, like one that
// cannot be read, gives a null image and so the placeholder.
QImage readThumbnail(const QString& path)
{
    ImageSizeLimits limits;
    limits.maxSide = 1024;
    // 2^20 is 1024 x 1024, the area of a square at the side limit.
    limits.maxPixels = int64_t(1) << 20;
    QImage image;
    readImageFile(path.toStdString(), image, limits);
    return image;
}

// Whether inner is outer itself or lies below it, by whole path components.
bool within(const QString& inner, const QString& outer)
{
    if (inner == outer)
        return true;
    // The slash keeps "/a/bc" from counting as inside "/a/b". A root such as "/" already ends in
    // one, and a second would match nothing.
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

} // namespace

std::function<void(const std::string& path)> AssetsWidget::LoadAsset;

AssetManager::AssetManager()
{
    // Saving must stay off here: save() clears AssetFolders, the very list this loop is reading.
    for (const std::string& path : AssetFolders)
        addFolder(QString::fromUtf8(path.c_str()), false);
}

// No listed folder lies inside another, and this function keeps it so. With /m/a, /x, /m/b listed,
// adding /m replaces /m/a, keeps /x and erases /m/b, leaving /m, /x. The cleaned paths serve for
// comparison only; the list stores the path as given.
void AssetManager::addFolder(const QString& path, bool save_)
{
    const QString clean = cleanAbsolute(path);
    bool replaced = false;
    for (auto it = folders.begin(); it != folders.end();) {
        const QString listed = cleanAbsolute(*it);
        // Since listed folders are never nested, this return cannot come after a replacement has
        // been made.
        if (within(clean, listed))
            return;
        if (!within(listed, clean)) {
            ++it;
            continue;
        }
        // The new folder holds this one: it takes the place of the first
        // such folder, and the others go.
        if (!replaced) {
            *it = path;
            replaced = true;
            ++it;
        } else {
            it = folders.erase(it);
        }
    }
    if (!replaced)
        folders.push_back(path);
    // Assets already found through a replaced folder stay in the library; the scan skips them and
    // adds the rest.
    scan(path);
    if (save_)
        save();
}

void AssetManager::scan(const QString& path)
{
    QDirIterator entries(QFileInfo(path).absoluteFilePath(), QDir::Files | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        // The suffix is the part after the last dot, compared without case, so "part.v2.OBJ"
        // counts.
        if (entry.fileName().isEmpty() || !entry.isFile() || entry.suffix().toLower() != QLatin1String("obj"))
            continue;
        // Keeps each file in the library once. The search is linear, so the cost of a scan grows
        // with the square of the number of assets.
        if (std::find(assets.begin(), assets.end(), entry) != assets.end())
            continue;
        assets.push_back(entry);
        // Must follow each push to assets, even with a null image, or all later indices would be
        // off by one.
        thumbnails.push_back(readThumbnail(thumbnailPath(entry)));
    }
}

void AssetManager::save()
{
    AssetFolders.clear();
    for (const QString& folder : folders)
        AssetFolders.push_back(folder.toUtf8().toStdString());
    saveSettings();
}

void AssetManager::clear()
{
    thumbnails.clear();
    assets.clear();
    folders.clear();
    save();
}

void AssetManager::refresh()
{
    // The list has to be emptied before folders are added again: addFolder returns without
    // scanning for a folder that is still listed. The copy keeps their order, and each folder
    // added back is saved, so the settings end with the full list.
    const std::deque<QString> copy = folders;
    thumbnails.clear();
    assets.clear();
    folders.clear();
    save();
    for (const QString& folder : copy)
        addFolder(folder, true);
}

QString AssetManager::thumbnailPath(const QFileInfo& asset)
{
    // "/m/part.v2.obj" gives "/m/part_thumb.jpg".
    return asset.absolutePath() + QLatin1Char('/') + asset.baseName() + QStringLiteral("_thumb.jpg");
}

void AssetManager::reloadThumbnail(const QFileInfo& asset)
{
    const auto it = std::find(assets.begin(), assets.end(), asset);
    if (it == assets.end())
        return;
    thumbnails[std::size_t(it - assets.begin())] = readThumbnail(thumbnailPath(asset));
}

// --- the browser ---

AssetsWidget::AssetsWidget(int width, int height, QWidget* container_) : container(container_)
{
    setFixedSize(width, height);
}

int AssetsWidget::columns() const
{
    // A grid narrower than a cell still shows one column.
    return std::max(int(float(width()) * 0.015625f), 1);
}

int AssetsWidget::maxScroll() const
{
    const int count = int(AssetManager::instance().assets.size());
    // Rounds up so that a partly filled last row counts: 10 assets in 3 columns make 4 rows, 256
    // pixels, and a height of 200 leaves 56 to scroll.
    const int rows = (count + columns() - 1) / columns();
    return std::max(rows * Cell - height(), 0);
}

void AssetsWidget::mousePressEvent(QMouseEvent* event)
{
    dragged = false;
    lastY = event->pos().y();
    event->accept();
}

void AssetsWidget::mouseMoveEvent(QMouseEvent* event)
{
    const int dy = event->pos().y() - lastY;
    // Until the drag starts lastY stays at the press position, so small moves add up: from 100, a
    // move to 108 does nothing, and one to 112 starts the drag and scrolls by 12.
    if (std::abs(dy) > 10)
        dragged = true;
    else if (!dragged) {
        event->accept();
        return;
    }
    scroll = std::min(std::max(scroll - dy, 0), maxScroll());
    // Advances even when scroll was clamped, so turning back at an end takes effect at once.
    lastY += dy;
    update();
    event->accept();
}

void AssetsWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (dragged)
        return;
    const QPoint at = event->pos();
    const int column = at.x() / Cell;
    const int row = (at.y() + scroll) / Cell;
    // A release may come from outside the widget, as the press grabs the mouse. The column test
    // rejects the strip right of the last whole cell: at width 200, x = 195 gives column 3 of 3,
    // which would otherwise pick the first asset of the next row.
    if (!rect().contains(at) || column >= columns())
        return;
    const int index = row * columns() + column;
    const AssetManager& library = AssetManager::instance();
    if (index < 0 || index >= int(library.assets.size()))
        return;
    // The path is copied before the popup closes, and LoadAsset is static, so nothing after the
    // signal depends on this widget.
    const std::string path = library.assets[std::size_t(index)].absoluteFilePath().toUtf8().toStdString();
    Q_EMIT Communicate::instance().signalClosePopup();
    if (LoadAsset)
        LoadAsset(path);
}

void AssetsWidget::wheelEvent(QWheelEvent* event)
{
    const int top = container ? mapTo(container, QPoint(0, 0)).y() : 0;
    // A grid that reaches the container's bottom edge or beyond leaves the wheel to its parent: at
    // top 100 in a container of 600, from height 500 on. The container must be an ancestor for
    // mapTo.
    if (!container || height() >= container->height() - top) {
        event->ignore();
        return;
    }
    scroll += event->angleDelta().y() > 0 ? -10 : 10;
    // At an end the scroll is clamped and the event ignored, so an enclosing scroll area can carry
    // on.
    if (scroll <= 0 || scroll > maxScroll()) {
        scroll = std::min(std::max(scroll, 0), maxScroll());
        event->ignore();
    } else {
        event->accept();
    }
    update();
}

void AssetsWidget::paintPlaceholder(QPainter& painter, int x, int y, int index, bool odd) const
{
    painter.fillRect(x, y, Cell, Cell, QColor(odd ? 0xaaaaaa : 0x888888));
    painter.drawText(x, y + 10, QString::number(index));
    QString path = AssetManager::instance().assets[std::size_t(index)].absoluteFilePath();
    if (path.size() > 40) {
        // Keeps the end of the path, which tells assets apart best: 40 characters, the first two
        // turned into dots, fill the five lines of eight. Shorter paths leave the last lines
        // empty.
        path = path.right(40);
        path.replace(0, 2, QStringLiteral(".."));
    }
    for (int line = 0; line < 5; ++line)
        painter.drawText(x + 4, y + 20 + 10 * line, path.mid(8 * line, 8));
}

void AssetsWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x444444));
    painter.setPen(QColor(0, 0, 0));
    painter.setFont(font());
    const AssetManager& library = AssetManager::instance();
    const int count = int(library.assets.size());
    const int cols = columns();
    // At scroll 100, s is 1.5625: the first row is 1 and it starts 36 pixels above the top edge.
    const float s = float(scroll) * 0.015625f;
    const int firstRow = int(std::floor(s));
    const int offset = int((s - float(firstRow)) * float(Cell));
    // One slot more than the rounded-up look of the height suggests, since both the top and the
    // bottom row can be cut: height 200 gives 5.
    const int rowSlots = int(float(height()) * 0.015625f + 1.0f) + 1;
    for (int u = 0; u < rowSlots; ++u) {
        const int y = u * Cell - offset;
        for (int c = 0; c < cols; ++c) {
            const int index = (firstRow + u) * cols + c;
            if (index >= count)
                break;
            const QImage& thumbnail = library.thumbnails[std::size_t(index)];
            // The parity uses the row in the library, not on screen, so the chequered pattern
            // scrolls with the cells.
            if (thumbnail.isNull())
                paintPlaceholder(painter, c * Cell, y, index, (firstRow + u + c) % 2 != 0);
            else
                painter.drawImage(c * Cell, y, thumbnail);
        }
    }
}

} // namespace tam
