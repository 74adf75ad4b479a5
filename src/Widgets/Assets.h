#pragma once
// The asset library: the folders the user added, every Wavefront OBJ file
// found below them and a thumbnail for each; and the browser that shows the
// library as a grid of 64 x 64 cells and loads a clicked asset into the
// current tool slot. GUI thread only.
#include "memory/Singleton.h"

#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>

namespace tam {

class AssetManager : public Singleton<AssetManager> {
public:
    // In the order added; assets and thumbnails are parallel.
    std::deque<QString> folders;
    std::deque<QFileInfo> assets;
    // A null image when the asset has none, or its file cannot be read or
    // claims a picture far larger than a thumbnail.
    std::deque<QImage> thumbnails;

    // Adds a folder and scans it for OBJ files, unless it is listed already
    // or lies inside a listed folder; a new folder takes the place of the
    // listed folders inside it (once). With save the settings are written.
    void addFolder(const QString& path, bool save);
    // The folder list into the settings, and the settings file written.
    void save();
    // The palette's Clear: forgets everything.
    void clear();
    // The palette's Refresh: scans every folder again.
    void refresh();
    // The asset's folder, "/", its base name (up to its first dot) and "_thumb.jpg".
    static QString thumbnailPath(const QFileInfo& asset);
    // Reads the thumbnail of a listed asset again; nothing for another file.
    void reloadThumbnail(const QFileInfo& asset);

private:
    friend class Singleton<AssetManager>;
    AssetManager();
    void scan(const QString& path);
};

class AssetsWidget : public QWidget {
public:
    AssetsWidget(int width, int height, QWidget* container);

    static constexpr int Cell = 64;

    bool dragged = false;
    int scroll = 0;
    int lastY = 0;
    QWidget* container = nullptr;

    // Columns of whole cells, at least one.
    int columns() const;
    int maxScroll() const;

    // Loads the asset file (UTF-8 path) into the current tool slot; set by
    // the tool palette. A click loads nothing while it is empty.
    static std::function<void(const std::string& path)> LoadAsset;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintPlaceholder(QPainter& painter, int x, int y, int index, bool odd) const;
};

} // namespace tam
