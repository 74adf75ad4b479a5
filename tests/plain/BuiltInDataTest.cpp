/*
 * Loads the pictures built into the program from their resource paths and checks the properties
 * that their use relies on: cell layout, channel meaning, brightness range and colour contrast.
 * Apart from the sizes and the strictly black or white glyph pixels, the checks are loose bounds,
 * not a comparison with a stored copy.
 */
#include "OpenGL/Texture.h"
#include "image/HdrImage.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace tam;

using BuiltInDataTest = ::testing::Test;

TEST_F(BuiltInDataTest, GlyphAtlasHasThreeRowsOf32Cells)
{
    const QImage atlas(QStringLiteral(":/Fonts/fonts.png"));
    ASSERT_EQ(atlas.size(), QSize(224, 42));
    auto inkIn = [&](int c) {
        // Cells start at the space, code 32, and are 7 by 14 pixels. 'A' is 65, so 33 cells on:
        // column 1, row 1, pixels x 7 to 13 and y 14 to 27. Codes outside 32 to 127 have no cell.
        const int col = (c - 32) % 32, row = (c - 32) / 32;
        int ink = 0;
        for (int y = row * 14; y < row * 14 + 14; ++y)
            for (int x = col * 7; x < col * 7 + 7; ++x) {
                const int r = qRed(atlas.pixel(x, y));
                EXPECT_TRUE(r == 0 || r == 255);
                ink += r > 0;
            }
        return ink;
    };
    EXPECT_EQ(inkIn(' '), 0);
    for (char c : std::string("!0AZaz~_|@"))
        EXPECT_GT(inkIn(c), 3) << c;
    EXPECT_GT(inkIn('W'), inkIn('.'));
}

TEST_F(BuiltInDataTest, SplitSumTableIsReadByNormalDotViewAndRoughness)
{
    // Loaded as the render settings do (rows turned over): texel row 0 is roughness 0.
    Texture2D lut(":/PBR/ibl_brdf_lut.png", true, GL_CLAMP_TO_EDGE, GL_LINEAR);
    ASSERT_FALSE(lut.LoadError);
    const int w = lut.width(), h = lut.height();
    ASSERT_GT(w, 31);
    // Four values per texel, row by row; the first is the scale and the second the bias.
    auto texel = [&](int x, int y) { return &lut.data[size_t((y * w + x) * 4)]; };
    // Smooth, seen head-on: all scale, no bias.
    EXPECT_GT(texel(w - 1, 0)[0], 240);
    EXPECT_LT(texel(w - 1, 0)[1], 8);
    // Smooth at a grazing angle: the bias (Fresnel) dominates.
    EXPECT_GT(texel(0, 0)[1], texel(0, 0)[0]);
    // Rough surfaces reflect less at normal incidence than smooth ones.
    EXPECT_LT(texel(w - 1, h - 1)[0] + texel(w - 1, h - 1)[1], texel(w - 1, 0)[0] + texel(w - 1, 0)[1]);
}

TEST_F(BuiltInDataTest, EnvironmentHasBrightWindows)
{
    int w = 0, h = 0;
    std::vector<float> rgb;
    ASSERT_TRUE(decodeHdrImage(":/PBR/Newport_Loft_Ref.hdr", w, h, rgb));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 512);
    const float brightest = *std::max_element(rgb.begin(), rgb.end());
    // Only a decoder that keeps values above 1 passes; clamping to the displayable range would
    // stop at 1.
    EXPECT_GT(brightest, 5.0f);
    // Most of the room is ordinary surfaces below 1.
    const size_t dim = size_t(std::count_if(rgb.begin(), rgb.end(), [](float v) { return v < 1.0f; }));
    EXPECT_GT(dim, rgb.size() * 3 / 4);
    // A NaN fails here too, since it compares false with everything.
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](float v) { return v >= 0.0f; }));
}

TEST_F(BuiltInDataTest, MatCapAndHues)
{
    const QImage matcap(QStringLiteral(":/Materials/MatCaps/RedClay.png"));
    ASSERT_FALSE(matcap.isNull());
    const QColor centre = matcap.pixelColor(matcap.width() / 2, matcap.height() / 2);
    EXPECT_GT(centre.red(), centre.green() + 40);
    EXPECT_GT(centre.red(), centre.blue() + 40);

    const QImage hues(QStringLiteral(":/Images/light_hues.png"));
    ASSERT_FALSE(hues.isNull());
    // Sum of the three channel differences, from 0 for equal colours to 765 for black against
    // white.
    auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Both loops stop one short so that the right and lower neighbours exist; the last row and
    // column are therefore seen only as neighbours.
    for (int y = 0; y + 1 < hues.height(); ++y)
        for (int x = 0; x + 1 < hues.width(); ++x) {
            const QColor c = hues.pixelColor(x, y);
            EXPECT_GT(std::min(c.red(), std::min(c.green(), c.blue())), 90) << x << " " << y; // light
            EXPECT_GT(distance(c, hues.pixelColor(x + 1, y)), 40) << x << " " << y;
            EXPECT_GT(distance(c, hues.pixelColor(x, y + 1)), 40) << x << " " << y;
        }
}

} // namespace
