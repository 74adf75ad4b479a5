/*
 * Turns a claimed size and frame count into a readable refusal, or an empty string when it fits.
 */
#include "image/ImageSizeLimits.h"

namespace tam {

std::string imageSizeProblem(int64_t width, int64_t height, int64_t frames, const ImageSizeLimits& limits)
{
    // Ruling out zero here also keeps the division below from dividing by zero.
    if (width <= 0 || height <= 0 || frames <= 0)
        return "it has no pixels";
    const std::string claimed = std::to_string(width) + " x " + std::to_string(height);
    if (width > limits.maxSide || height > limits.maxSide)
        return "it claims " + claimed + " pixels, more than " + std::to_string(limits.maxSide) + " on a side";
    // Each factor is at most maxSide here, so the product cannot overflow.
    if (width * height > limits.maxPixels || frames > limits.maxPixels / (width * height))
        return "it claims " + claimed + " pixels" + (frames > 1 ? " in " + std::to_string(frames) + " frames" : "") +
               ", more than " + std::to_string(limits.maxPixels >> 20) + " M pixels";
    // With the default limits one frame of 16384 x 4096 is exactly 64 M and passes; two frames
    // fail.
    return std::string();
}

} // namespace tam
