// The name Quick Save writes an object to, and the brush alpha an alpha
// capture makes of a depth image.
#include "Interaction/DepthImage.h"
#include "Interaction/QuickSave.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tam::cropDepthImage;
using tam::quickSavePath;

TEST(QuickSavePathTest, TheNameGetsAnObjectExtensionUnlessItHasOneOfTheTwo)
{
    struct Case {
        const char* chosen;
        const char* saved;
    };
    // Only the last suffix of the file name counts: a.b.c becomes a.b.tmvo, and a dot in a folder
    // name is ignored.
    const Case cases[] = {
        {"/home/u/thing", "/home/u/thing.tmvo"},      {"/home/u/thing.tmvo", "/home/u/thing.tmvo"},
        {"/home/u/thing.TMVO", "/home/u/thing.TMVO"}, {"/home/u/thing.OBJ", "/home/u/thing.OBJ"},
        {"/home/u/thing.txt", "/home/u/thing.tmvo"},  {"/home/u/my.folder/thing", "/home/u/my.folder/thing.tmvo"},
        {"/home/u/a.b.c", "/home/u/a.b.tmvo"},        {"C:\\my.models\\thing", "C:\\my.models\\thing.tmvo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quickSavePath(QString::fromUtf8(c.chosen)).toStdString(), c.saved) << c.chosen;
}

TEST(CropDepthImageTest, TheCoveredPixelsBecomeATightAlphaFromNearToFar)
{
    // 4 x 3, rows from the bottom; the covered pixels span columns 1..2 of
    // rows 1..2.
    std::vector<float> d = {
        1, 1,    1,    1, //
        1, 0.2f, 0.6f, 1, //
        1, 1,    0.4f, 1, //
    };
    int w = 4, h = 3;
    cropDepthImage(d.data(), w, h);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    // Covered depths run from 0.2 to 0.6, so 0.4 gives (0.6 - 0.4) / 0.4 = 0.5. The uncovered 1
    // becomes 0.
    const std::vector<float> alpha = {1.0f, 0.0f, 0.0f, 0.5f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(d[i], alpha[i], 1e-6) << i;
}

TEST(CropDepthImageTest, AnEmptyOrFlatImageIsLeftAsItIs)
{
    // In the second image near equals far, which leaves no range to divide by.
    const std::vector<std::vector<float>> images = {
        {1, 1, 1, 1, 1, 1},
        {1, 0.5f, 0.5f, 1, 0.5f, 1},
    };
    for (const auto& image : images) {
        std::vector<float> d = image;
        int w = 3, h = 2;
        cropDepthImage(d.data(), w, h);
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(d, image);
    }
}

} // namespace
