/*
 * Turns pixels from several sources into float images, measures how far two of them differ, and
 * reports the result as a test assertion. The factories keep values in their source's units, with
 * full and bottomUp recording how to draw them. imagesMatch calls measureDifference first, and
 * only when the limits are broken does it save pictures, whose file names come from the running
 * test.
 */
#include "ImageCompare.h"
#include "TestPaths.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

namespace tam::test {

Image Image::fromFloats(int width, int height, std::vector<float> values, int channels)
{
    Image image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.values = std::move(values);
    // Makes the value count fit the shape: missing values become 0 and surplus ones are dropped.
    // generate relies on this when it passes an empty list.
    image.values.resize(std::size_t(width) * std::size_t(height) * std::size_t(channels));
    return image;
}

Image Image::fromBytes(int width, int height, const std::vector<uint8_t>& bytes, int channels)
{
    // The bytes are not scaled to 0..1, so limits for such an image are in steps of 0..255.
    Image image = fromFloats(width, height, std::vector<float>(bytes.begin(), bytes.end()), channels);
    image.full = 255.0f;
    return image;
}

Image Image::fromInts(int width, int height, const std::vector<int32_t>& ints, int channels)
{
    std::vector<float> values(ints.size());
    std::transform(ints.begin(), ints.end(), values.begin(), [](int32_t v) { return float(v); });
    return fromFloats(width, height, std::move(values), channels);
}

Image Image::fromQImage(const QImage& source)
{
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    Image image;
    image.width = rgba.width();
    image.height = rgba.height();
    image.full = 255.0f;
    image.bottomUp = false;
    image.values.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        // Rows are fetched one by one because a QImage's rows need not be addressed as one packed
        // block.
        const uchar* row = rgba.constScanLine(y);
        std::copy(row, row + 4 * image.width, image.values.begin() + std::ptrdiff_t(image.index(0, y)));
    }
    return image;
}

// Here y is the storage row, so with bottomUp set y = 0 is the bottom of the picture. Channels
// that f leaves unwritten stay 0.
Image Image::generate(int width, int height, int channels, const std::function<void(int, int, float*)>& f, float full,
                      bool bottomUp)
{
    Image image = fromFloats(width, height, {}, channels);
    image.full = full;
    image.bottomUp = bottomUp;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f(x, y, &image.values[image.index(x, y)]);
    return image;
}

Image Image::filled(int width, int height, const std::vector<float>& colour, float full, bool bottomUp)
{
    return generate(
        width, height, int(colour.size()), [&](int, int, float* out) { std::copy(colour.begin(), colour.end(), out); },
        full, bottomUp);
}

// Keeps full and bottomUp, so the single channel is scaled and turned like its source. c must be
// below channels, as at() does not check it.
Image Image::channel(int c) const
{
    Image out = generate(
        width, height, 1, [&](int x, int y, float* v) { *v = at(x, y, c); }, full, bottomUp);
    return out;
}

ImageDifference measureDifference(const Image& actual, const Image& expected, const ImageLimits& limits,
                                  const PixelMask& mask)
{
    ImageDifference d;
    // index(0, height) is one past the last value, so it is the number of values the shape needs:
    // 4 x 3 pixels of 4 channels need 48. Checking it here lets the loops below read without
    // bounds checks.
    if (actual.width != expected.width || actual.height != expected.height || actual.channels < expected.channels ||
        actual.values.size() < actual.index(0, actual.height) ||
        expected.values.size() < expected.index(0, expected.height)) {
        std::ostringstream s;
        s << "the actual image is " << actual.width << " x " << actual.height << " x " << actual.channels
          << ", the expected one " << expected.width << " x " << expected.height << " x " << expected.channels;
        d.shapeError = s.str();
        return d;
    }
    // Starting below every possible excess lets the first compared value become the worst even
    // when it passes, so the worst fields are filled when all is well too.
    double sum = 0.0, worstExcess = -std::numeric_limits<double>::infinity();
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            if (mask && !mask(x, y))
                continue;
            ++d.compared;
            for (int c = 0; c < expected.channels; ++c) {
                const float a = actual.at(x, y, c), e = expected.at(x, y, c);
                const double diff = std::fabs(double(a) - double(e));
                // With maxDiff 0.01 and relative 0.1, an expected value of 2 may be off by 0.01 +
                // 0.2 = 0.21.
                const double limit = limits.maxDiff + limits.relative * std::fabs(double(e));
                // NaN on either side is a difference beyond any limit.
                const bool pass = diff <= limit;
                // NaN would lose the comparison below and never be reported, so it ranks as
                // infinitely far beyond. Two equal infinities also subtract to NaN and so count as
                // a difference.
                const double excess = std::isnan(diff) ? std::numeric_limits<double>::infinity() : diff - limit;
                // A difference that is not finite is left out of the sum, which keeps the mean
                // readable; max and beyond still show it.
                sum += std::isfinite(diff) ? diff : 0.0;
                d.max = std::isfinite(diff) ? std::max(d.max, diff) : std::numeric_limits<double>::infinity();
                if (!pass)
                    ++d.beyond;
                // The strict comparison keeps the first of several equally bad values.
                if (excess > worstExcess) {
                    worstExcess = excess;
                    d.worstX = x;
                    d.worstY = y;
                    d.worstChannel = c;
                    d.worstActual = a;
                    d.worstExpected = e;
                    d.worstLimit = limit;
                }
            }
        }
    // compared counts pixels, while the mean is per channel value: 10 pixels of 4 channels divide
    // by 40.
    const long values = d.compared * expected.channels;
    d.mean = values > 0 ? sum / double(values) : 0.0;
    return d;
}

namespace {

// Saved as 8-bit RGB, upright: alpha would hide what a transparent pixel
// holds, and the failure message names the channel anyway.
QImage toQImage(const Image& image, const std::function<float(int x, int y, int c)>& value)
{
    QImage out(image.width, image.height, QImage::Format_RGB888);
    for (int y = 0; y < image.height; ++y) {
        uchar* row = out.scanLine(image.bottomUp ? image.height - 1 - y : y);
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // A single channel is repeated into all three to give grey; with two channels blue
                // stays 0.
                const float v = c < image.channels ? value(x, y, c) : (image.channels == 1 ? value(x, y, 0) : 0.0f);
                // NaN and infinities are drawn at full intensity so they stand out. With full 1, a
                // value of 0.5 becomes 127.5 and is rounded to 128.
                const float scaled = std::isfinite(v) ? v / image.full * 255.0f : 255.0f;
                row[3 * x + c] = uchar(std::lround(std::min(255.0f, std::max(0.0f, scaled))));
            }
    }
    return out;
}

// gtest has no current test info outside a running test, so a fixed name stands in.
std::string currentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("outside-a-test");
}

// A file stem per failure: the test, the image's name, and a number once a
// test fails on the same name again (a table of cases).
QString failureStem(const std::string& name)
{
    // Counts per cleaned stem for the life of the process: the first failure gets no number, the
    // second "-2". Counting after the clean-up also keeps apart names that differ only in replaced
    // characters.
    static std::map<std::string, int> seen;
    std::string stem = currentTestName() + "-" + name;
    for (char& ch : stem)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-' && ch != '_')
            ch = '_';
    const int n = seen[stem]++;
    if (n > 0)
        stem += "-" + std::to_string(n + 1);
    return QString::fromStdString(stem);
}

// Both images must have passed the shape check, since the difference picture walks the expected
// image's shape and reads the actual one at the same places. The saves are chained, so the first
// that fails skips the rest and the message says so.
std::string saveFailure(const Image& actual, const Image& expected, const std::string& name)
{
    const QDir folder(QString::fromStdString(testImageFolder()));
    const QString stem = folder.filePath(failureStem(name));
    const bool saved =
        toQImage(actual, [&](int x, int y, int c) { return actual.at(x, y, c); }).save(stem + "-actual.png") &&
        toQImage(expected, [&](int x, int y, int c) { return expected.at(x, y, c); }).save(stem + "-expected.png") &&
        toQImage(expected, [&](int x, int y, int c) {
            return std::fabs(actual.at(x, y, c) - expected.at(x, y, c));
        }).save(stem + "-difference.png");
    return saved ? "images saved as " + stem.toStdString() + "-{actual,expected,difference}.png"
                 : "the images could not be saved in " + folder.path().toStdString();
}

} // namespace

// The environment variable wins over the folder set at build time. The folder is created on each
// call, so a caller can write to it at once.
std::string testImageFolder()
{
    QString folder = qEnvironmentVariable("TAMVORAL_TEST_IMAGE_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral(TAM_TEST_IMAGE_DIR);
    QDir().mkpath(folder);
    return folder.toStdString();
}

::testing::AssertionResult imagesMatch(const Image& actual, const Image& expected, const ImageLimits& limits,
                                       const PixelMask& mask, const std::string& name)
{
    const ImageDifference d = measureDifference(actual, expected, limits, mask);
    if (!d.shapeError.empty())
        return ::testing::AssertionFailure() << name << ": " << d.shapeError;
    // A mask that lets nothing through would otherwise meet every limit and pass.
    if (d.compared == 0)
        return ::testing::AssertionFailure() << name << ": no pixel was compared";
    // Both limits must hold. Outliers are counted per channel value, so one pixel wrong in four
    // channels uses up four of them.
    if (d.beyond <= limits.outliers && d.mean <= limits.meanDiff)
        return ::testing::AssertionSuccess();
    std::ostringstream s;
    s << name << " differs: worst at (" << d.worstX << ", " << d.worstY << ") channel " << d.worstChannel << ": actual "
      << d.worstActual << ", expected " << d.worstExpected << " (limit " << d.worstLimit << "); " << d.beyond
      << " values beyond their limit (" << limits.outliers << " allowed); max difference " << d.max << ", mean "
      << d.mean << " (limit " << limits.meanDiff << ") over " << d.compared << " pixels; "
      << saveFailure(actual, expected, name);
    return ::testing::AssertionFailure() << s.str();
}

} // namespace tam::test
