/*
 * Decodes an image through QImageReader into one contiguous RGBA8 buffer. The path overload opens
 * the file and passes it to the device overload, which checks the announced size before decoding
 * and the running total before each append. The first frame appended fixes the size that later
 * ones are scaled to. Failures go through refuse, which empties the output.
 */
#include "image/AnimationFrames.h"

#include "image/ImageFile.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>

namespace tam {

float frameTimeFromDelay(int delayMs)
{
    return delayMs > 0 ? 0.001f * float(delayMs) : 0.1f;
}

void appendAnimationFrame(AnimationFrames& frames, const QImage& image, bool flip)
{
    // A null image leaves count unchanged, so the next valid one can still fix the size.
    if (image.isNull())
        return;
    QImage frame = image.convertToFormat(QImage::Format_RGBA8888);
    if (frames.count == 0) {
        frames.width = frame.width();
        frames.height = frame.height();
    } else if (frame.width() != frames.width || frame.height() != frames.height) {
        // Smooth scaling may change the pixel format, and the row copy below relies on four bytes
        // per pixel.
        frame = frame.scaled(frames.width, frames.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGBA8888);
    }

    const size_t rowBytes = size_t(frames.width) * 4;
    const size_t start = frames.rgba.size();
    frames.rgba.resize(start + rowBytes * size_t(frames.height));
    for (int y = 0; y < frames.height; ++y) {
        // With flip and a height of 4, row 0 is copied from source row 3.
        const int source = flip ? frames.height - 1 - y : y;
        std::memcpy(frames.rgba.data() + start + rowBytes * size_t(y), frame.constScanLine(source), rowBytes);
    }
    ++frames.count;
}

namespace {

bool refuse(AnimationFrames& out, std::string* problem, const std::string& why)
{
    // Drops frames already appended, so a limit hit midway leaves no partial animation.
    out = AnimationFrames();
    if (problem)
        *problem = why;
    return false;
}

} // namespace

bool readAnimationFrames(QIODevice& device, bool flip, AnimationFrames& out, const ImageSizeLimits& limits,
                         std::string* problem)
{
    out = AnimationFrames();
    QImageReader reader(&device);
    // A damaged header may announce any count; the frames beyond the limit are dropped anyway.
    const int announced = reader.imageCount();
    // At least 1, even when the reader reports 0 or a negative count; 500 announced with a limit
    // of 64 gives 64.
    const int64_t expected = std::min<int64_t>(std::max(announced, 1), std::max(limits.maxFrames, 1));
    const std::string tooLarge = claimedSizeProblem(reader, int(expected), limits);
    if (!tooLarge.empty())
        return refuse(out, problem, tooLarge);

    QImage image;
    while (out.count < limits.maxFrames && reader.read(&image) && !image.isNull()) {
        // The count may have been understated: every frame is held at the first one's size.
        const int64_t width = out.count > 0 ? out.width : image.width();
        const int64_t height = out.count > 0 ? out.height : image.height();
        // Counts the frame about to be appended, so the buffer never grows past a failed check.
        const std::string why = imageSizeProblem(width, height, out.count + 1, limits);
        if (!why.empty())
            return refuse(out, problem, why);
        if (out.count == 0) {
            // The first delay serves the whole animation; later ones are not read.
            out.frameTime = frameTimeFromDelay(reader.nextImageDelay());
            out.rgba.reserve(size_t(width) * size_t(height) * 4 * size_t(expected));
        }
        appendAnimationFrame(out, image, flip);
        // Single-image handlers may keep answering canRead(); a known count ends the loop.
        if ((announced > 0 && out.count >= announced) || !reader.canRead())
            break;
    }
    // A decoding error after the first frame still succeeds with the frames read so far.
    if (out.count == 0 || out.width <= 0 || out.height <= 0)
        return refuse(out, problem, "not one frame can be decoded");
    return true;
}

bool readAnimationFrames(const std::string& path, bool flip, AnimationFrames& out, const ImageSizeLimits& limits,
                         std::string* problem)
{
    QFile file(QString::fromStdString(path));
    if (!isImageFile(path) || !file.open(QIODevice::ReadOnly))
        return refuse(out, problem, "it cannot be opened");
    return readAnimationFrames(file, flip, out, limits, problem);
}

} // namespace tam
