#pragma once
#include <cstdint>
#include <string>

namespace tam {

// What an image file may claim before anything is decoded. A few bytes can
// announce an image of gigabytes: the claimed size is checked against these
// first, so that a hostile or damaged file is refused before it costs memory
// or time.
struct ImageSizeLimits {
    // Largest side the texture that receives the image can have.
    int maxSide = 16384;
    // Texels of all frames together.
    int64_t maxPixels = int64_t(64) << 20;
    // Frames an animated image may keep; frames beyond them are dropped.
    int maxFrames = 65536;
};

// Empty when an image of width x height texels in the given number of
// frames fits the limits; otherwise why it does not.
std::string imageSizeProblem(int64_t width, int64_t height, int64_t frames, const ImageSizeLimits& limits);

} // namespace tam
