// The animated-image reader on arbitrary bytes (the format is told by the
// contents, as for the files the program opens): every input ends in frames
// of one size within the limits, or a refusal with a reason.
#include "image/AnimationFrames.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The image format plugins are found through the application object.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Smaller than the program's limits, so that each run stays quick.
    tam::ImageSizeLimits limits;
    limits.maxSide = 1024;
    limits.maxPixels = int64_t(1) << 20;
    limits.maxFrames = 64;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    tam::AnimationFrames frames;
    std::string problem;
    const bool flip = size > 0 && (data[size - 1] & 1);
    if (!tam::readAnimationFrames(buffer, flip, frames, limits, &problem)) {
        if (problem.empty() || frames.count != 0 || !frames.rgba.empty())
            std::abort();
        return 0;
    }
    const int64_t texels = int64_t(frames.width) * frames.height;
    if (frames.count <= 0 || frames.count > limits.maxFrames || frames.width <= 0 || frames.height <= 0 ||
        frames.width > limits.maxSide || frames.height > limits.maxSide || texels * frames.count > limits.maxPixels ||
        frames.rgba.size() != size_t(texels) * 4 * size_t(frames.count) || !(frames.frameTime > 0.0f))
        std::abort();
    return 0;
}
