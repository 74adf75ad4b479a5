#pragma once
// Comparison of a read-back image with an expected image (a stored one, a
// constant colour or a processor twin computed per pixel) under stated
// limits. A failure names the worst pixel with both values and the measured
// maximum and mean differences, and leaves the actual, expected and
// difference images as PNG files in $TAMVORAL_TEST_IMAGE_DIR (by default
// test-images/ in the build folder).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

class QImage;

namespace tam::test {

struct Image {
    int width = 0, height = 0, channels = 4;
    std::vector<float> values; // channels per pixel, row 0 first
    float full = 1.0f;         // the value saved as full intensity
    bool bottomUp = true;      // row 0 is the bottom row (GL read-backs); saved upright

    float at(int x, int y, int c) const { return values[index(x, y) + std::size_t(c)]; }
    float& at(int x, int y, int c) { return values[index(x, y) + std::size_t(c)]; }
    const float* pixel(int x, int y) const { return &values[index(x, y)]; }
    std::size_t index(int x, int y) const
    {
        return (std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels);
    }

    // Float texels as read back (full intensity 1).
    static Image fromFloats(int width, int height, std::vector<float> values, int channels = 4);
    // 8-bit texels as read back (full intensity 255).
    static Image fromBytes(int width, int height, const std::vector<uint8_t>& bytes, int channels = 4);
    // Integer texels (ids), exact in float below 2^24.
    static Image fromInts(int width, int height, const std::vector<int32_t>& ints, int channels = 4);
    // A widget's image: RGBA 0..255, top row first, not premultiplied.
    static Image fromQImage(const QImage& image);
    // Every pixel from a function writing its channels (a processor twin).
    static Image generate(int width, int height, int channels, const std::function<void(int x, int y, float* out)>& f,
                          float full = 1.0f, bool bottomUp = true);
    // One colour everywhere.
    static Image filled(int width, int height, const std::vector<float>& colour, float full = 1.0f,
                        bool bottomUp = true);

    // One channel of this image as an image of its own.
    Image channel(int c) const;
};

// Value limits, in the images' units. A value passes when
// |actual - expected| <= maxDiff + relative * |expected|; up to `outliers`
// values may fail that, and the mean difference over every compared value
// must stay within meanDiff.
struct ImageLimits {
    double maxDiff = 0.0;
    double relative = 0.0;
    double meanDiff = std::numeric_limits<double>::infinity();
    long outliers = 0;
};

// Which pixels take part (every one when empty).
using PixelMask = std::function<bool(int x, int y)>;

// What a comparison measured. The worst value is the one furthest beyond its
// limit (or, when all pass, the largest difference).
struct ImageDifference {
    double max = 0.0, mean = 0.0;
    int worstX = -1, worstY = -1, worstChannel = -1;
    float worstActual = 0.0f, worstExpected = 0.0f;
    double worstLimit = 0.0;
    long beyond = 0;   // values beyond their limit
    long compared = 0; // pixels compared
    std::string shapeError;
};

// Compares the first expected.channels channels of every pixel the mask
// lets through; actual may have more channels than expected.
ImageDifference measureDifference(const Image& actual, const Image& expected, const ImageLimits& limits,
                                  const PixelMask& mask = {});

// Success when the limits hold; otherwise the report, with the images saved
// under the running test's name and `name`.
::testing::AssertionResult imagesMatch(const Image& actual, const Image& expected, const ImageLimits& limits,
                                       const PixelMask& mask = {}, const std::string& name = "image");

// The folder failures write to (created when missing).
std::string testImageFolder();

} // namespace tam::test
