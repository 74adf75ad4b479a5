/*
 * Loads image files through Qt in two stages: the size claimed by the header is checked first, and
 * pixels are decoded only when it passes. readImageFile runs both stages, while claimedSizeProblem
 * can also be asked alone about a reader that has not decoded yet. Refusals travel as text, where
 * an empty string means no objection.
 */
#include "image/ImageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

namespace tam {

bool isImageFile(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.exists() && info.isFile();
}

std::string claimedSizeProblem(QImageReader& reader, int frames, const ImageSizeLimits& limits)
{
    if (!reader.canRead())
        return "it is not an image that can be read";
    // The size comes from the header; the decoders would allocate whatever it claims.
    const QSize size = reader.size();
    if (!size.isValid())
        return "its size cannot be read";
    return imageSizeProblem(size.width(), size.height(), frames, limits);
}

bool readImageFile(const std::string& path, QImage& image, const ImageSizeLimits& limits, std::string* problem)
{
    image = QImage();
    QFile file(QString::fromStdString(path));
    if (!isImageFile(path) || !file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = "it cannot be opened";
        return false;
    }
    // The reader only borrows the file, so the file is declared first and outlives it.
    QImageReader reader(&file);
    std::string why = claimedSizeProblem(reader, 1, limits);
    if (why.empty() && (!reader.read(&image) || image.isNull()))
        why = "its pixel data cannot be decoded";
    if (!why.empty()) {
        // A failed decode may have filled part of the image; callers get a null one instead.
        image = QImage();
        if (problem)
            *problem = why;
        return false;
    }
    return true;
}

} // namespace tam
