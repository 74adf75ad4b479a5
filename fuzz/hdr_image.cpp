// The HDR environment reader on arbitrary bytes: every input ends in a
// decoded panorama of the size its header claims, or a refusal with a
// reason, in time bounded by the input's length.
#include "image/HdrImage.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Smaller than the program's limits, so that each run stays quick.
    tam::ImageSizeLimits limits;
    limits.maxSide = 4096;
    limits.maxPixels = int64_t(1) << 20;
    int width = 0, height = 0;
    std::vector<float> rgb;
    std::string problem;
    if (!tam::decodeHdrBytes(data, size, width, height, rgb, limits, &problem)) {
        if (problem.empty() || !rgb.empty() || width != 0 || height != 0)
            std::abort();
        return 0;
    }
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide ||
        int64_t(width) * height > limits.maxPixels || rgb.size() != size_t(width) * size_t(height) * 3)
        std::abort();
    for (float v : rgb)
        if (!std::isfinite(v) || v < 0.0f) {
            std::fprintf(stderr, "decoded value %g\n", double(v));
            std::abort();
        }
    return 0;
}
