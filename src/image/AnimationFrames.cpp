#include "image/AnimationFrames.h"

#include "image/ImageFile.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace tam {

namespace {
constexpr int kMaxFrames = 65536;
constexpr size_t kMaxBytes = size_t(1) << 30;
} // namespace

float frameTimeFromDelay(int delayMs)
{
    return delayMs > 0 ? 0.001f * float(delayMs) : 0.1f;
}

void appendAnimationFrame(AnimationFrames& frames, const QImage& image, bool flip)
{
    if (image.isNull())
        return;
    QImage frame = image.convertToFormat(QImage::Format_RGBA8888);
    if (frames.count == 0) {
        frames.width = frame.width();
        frames.height = frame.height();
    } else if (frame.width() != frames.width || frame.height() != frames.height) {
        frame = frame.scaled(frames.width, frames.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGBA8888);
    }

    const size_t rowBytes = size_t(frames.width) * 4;
    const size_t start = frames.rgba.size();
    frames.rgba.resize(start + rowBytes * size_t(frames.height));
    for (int y = 0; y < frames.height; ++y) {
        const int source = flip ? frames.height - 1 - y : y;
        std::memcpy(frames.rgba.data() + start + rowBytes * size_t(y), frame.constScanLine(source), rowBytes);
    }
    ++frames.count;
}

bool readAnimationFrames(const std::string& path, bool flip, AnimationFrames& out)
{
    out = AnimationFrames();
    QFile file(QString::fromStdString(path));
    if (!isImageFile(path) || !file.open(QIODevice::ReadOnly))
        return false;

    QImageReader reader(&file);
    const int announced = reader.imageCount();
    QImage image;
    while (reader.read(&image)) {
        if (image.isNull())
            break;
        // A damaged or hostile file may hold any number of frames: keep those that fit.
        if (out.count > 0 && out.rgba.size() + size_t(out.width) * size_t(out.height) * 4 > kMaxBytes)
            break;
        const bool first = out.count == 0;
        if (first) {
            out.frameTime = frameTimeFromDelay(reader.nextImageDelay());
            // A damaged header may announce any count: reserve only a sane amount.
            const size_t frameBytes = size_t(image.width()) * size_t(image.height()) * 4;
            if (announced > 1 && frameBytes > 0 && frameBytes * size_t(announced) <= (size_t(1) << 28))
                out.rgba.reserve(frameBytes * size_t(announced));
        }
        appendAnimationFrame(out, image, flip);
        // Single-image handlers may keep answering canRead(); a known count ends the loop.
        if ((announced > 0 && out.count >= announced) || out.count >= kMaxFrames || !reader.canRead())
            break;
    }
    if (out.count == 0 || out.width <= 0 || out.height <= 0) {
        out = AnimationFrames();
        return false;
    }
    return true;
}

} // namespace tam
