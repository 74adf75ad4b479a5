// The image comparison of the GPU tests: its limits, its report and the
// images it leaves behind.
#include "ImageCompare.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tam::test::Image;
using tam::test::ImageLimits;
using tam::test::imagesMatch;

// An 8 x 8 ramp with one value changed by delta at (5, 6), channel 1.
Image ramp(float delta = 0.0f)
{
    // Channels 0 and 1 encode the position, so a swapped axis or channel shows up; all values stay
    // within 0 to 255.
    Image image = Image::generate(8, 8, 4, [](int x, int y, float* out) {
        out[0] = float(10 * x);
        out[1] = float(10 * y);
        out[2] = 100.0f;
        out[3] = 255.0f;
    });
    // The base value here is 10 x 6 = 60, so a delta of 7 gives 67. The other 255 of the 8 x 8 x 4
    // values stay equal.
    image.at(5, 6, 1) += delta;
    return image;
}

TEST(ImageCompareTest, LimitsOnEachValueOnTheMeanAndOnOutliers)
{
    ImageLimits exact;
    ImageLimits two;
    two.maxDiff = 2.0;
    ImageLimits relative; // 60 x 0.05 = 3
    relative.relative = 0.05;
    ImageLimits oneOutlier;
    oneOutlier.outliers = 1;
    ImageLimits tightMean;
    tightMean.maxDiff = 3.0;
    // A lone difference of 3 spread over 256 values has the mean 3 / 256. The limit sits a hair
    // below it while maxDiff still admits 3, so the mean alone decides this case.
    tightMean.meanDiff = 3.0 / 256.0 - 1e-6;
    struct Case {
        const char* name;
        float delta;
        ImageLimits limits;
        bool match;
    };
    const Case cases[] = {
        {"identical", 0.0f, exact, true},         {"off by 3, limit 2", 3.0f, two, false},
        {"off by 2, limit 2", 2.0f, two, true},   {"relative limit", 3.0f, relative, true},
        {"one outlier", 30.0f, oneOutlier, true}, {"mean beyond", 3.0f, tightMean, false},
    };
    // Some cases fail on purpose, and a failed comparison writes pictures; the temporary folder
    // takes them and goes away with the test.
    QTemporaryDir folder;
    qputenv("TAMVORAL_TEST_IMAGE_DIR", folder.path().toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bool(imagesMatch(ramp(c.delta), ramp(), c.limits)), c.match);
    }
    // A pixel the mask leaves out does not count.
    EXPECT_TRUE(imagesMatch(ramp(50.0f), ramp(), two, [](int x, int y) { return x != 5 || y != 6; }));
    // Fewer expected channels compare only those.
    EXPECT_TRUE(imagesMatch(ramp(), Image::filled(8, 8, {0.0f}), ImageLimits{70.0}));
    // No value differs by as much as 1000, so only the unequal widths can cause this failure.
    EXPECT_FALSE(imagesMatch(ramp(), Image::filled(7, 8, {0.0f}), ImageLimits{1000.0}));
    qunsetenv("TAMVORAL_TEST_IMAGE_DIR");
}

TEST(ImageCompareTest, AFailureNamesTheWorstPixelAndSavesTheImages)
{
    QTemporaryDir folder;
    qputenv("TAMVORAL_TEST_IMAGE_DIR", folder.path().toUtf8());
    Image actual = ramp(7.0f);
    // Raises 10 to 14, a second value over the limit of 2 but a smaller miss than the 7 at (5, 6).
    // The report must count both and still name the larger one.
    actual.at(1, 1, 0) += 4.0f;
    actual.full = 255.0f;
    Image expected = ramp();
    expected.full = 255.0f;
    const ::testing::AssertionResult result = imagesMatch(actual, expected, ImageLimits{2.0}, {}, "ramp");
    // Cleared before the first ASSERT, which leaves the test at once on failure and would let the
    // setting leak into later tests.
    qunsetenv("TAMVORAL_TEST_IMAGE_DIR");
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("worst at (5, 6) channel 1: actual 67, expected 60"), std::string::npos) << message;
    EXPECT_NE(message.find("2 values beyond their limit"), std::string::npos) << message;
    EXPECT_NE(message.find("max difference 7"), std::string::npos) << message;
    EXPECT_NE(message.find("over 64 pixels"), std::string::npos) << message;

    // The file name joins suite, test name and the label passed to imagesMatch, so renaming the
    // test means changing this string too.
    const QString stem = folder.filePath("ImageCompareTest.AFailureNamesTheWorstPixelAndSavesTheImages-ramp");
    const QImage saved(stem + "-actual.png");
    ASSERT_FALSE(saved.isNull()) << message;
    EXPECT_EQ(saved.size(), QSize(8, 8));
    // Row 0 of a read-back is the bottom row of the saved picture.
    EXPECT_EQ(saved.pixelColor(5, 8 - 1 - 6).green(), 67);
    EXPECT_TRUE(QFileInfo::exists(stem + "-expected.png"));
    EXPECT_TRUE(QFileInfo::exists(stem + "-difference.png"));
}

} // namespace
