/*
 * Writes small HDR panoramas to a temporary directory, has Environment turn them into mip-mapped
 * cube maps and reads the levels back as floats. The checks cover a uniform colour, a bright patch
 * that has to land on the right face and fade, a file that does not exist, and the pass count per
 * level. writeHdr has to run before compile(), which reads the file, and the directory lives as
 * long as the fixture, so a released map can be rebuilt from it.
 */
#include "Scene/Communicate.h"
#include "ImageCompare.h"
#include "OpenGL/Environment.h"
#include "image/HdrImage.h"
#include "RenderFixture.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace tam;

class EnvironmentTest : public tam::test::RenderTest {
protected:
    QTemporaryDir dir;

    // rgb holds w * h * 3 floats, row by row. A failed write is a non-fatal failure, so the path
    // is returned even then.
    std::string writeHdr(const char* name, int w, int h, const std::vector<float>& rgb)
    {
        const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
        EXPECT_TRUE(writeHdrImage(path, w, h, rgb.data()));
        return path;
    }

    // The six faces of one level, RGB floats, faces in cube-map order.
    static std::vector<float> level(Environment& env, int i)
    {
        // Faces halve per level: from width 16, level 2 has s = 4 and out holds 6 * 4 * 4 * 3 =
        // 288 floats.
        const int s = env.width() >> i;
        std::vector<float> out(size_t(6 * s * s * 3));
        EXPECT_TRUE(env.enable());
        // A row takes 12 * s bytes. Under an alignment of 8, rows of odd s would gain 4 bytes of
        // padding and no longer match the packed offsets.
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int f = 0; f < 6; ++f)
            gl->glGetTexImage(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), i, GL_RGB, GL_FLOAT,
                              out.data() + size_t(f * s * s * 3));
        env.disable();
        return out;
    }
};

TEST_F(EnvironmentTest, ConstantPanoramaGivesThatColourInEveryLevel)
{
    const int w = 32, h = 16;
    std::vector<float> rgb(size_t(w * h * 3));
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 0.5f;
        rgb[i + 1] = 2.0f;
        rgb[i + 2] = 8.0f;
    }
    Environment env(writeHdr("flat.hdr", w, h, rgb), 16, 5);
    ASSERT_TRUE(env.compile());
    EXPECT_EQ(env.mipLevels, 5);
    const float colour[3] = {0.5f, 2.0f, 8.0f}, limit[3] = {1e-4f, 1e-4f, 1e-3f};
    for (int i = 0; i < 5; ++i) {
        // The six faces stacked, each (16 >> i) pixels square.
        const int s = 16 >> i;
        const test::Image faces = test::Image::fromFloats(s, 6 * s, level(env, i), 3);
        for (int c = 0; c < 3; ++c)
            ASSERT_TRUE(test::imagesMatch(faces.channel(c), test::Image::filled(s, 6 * s, {colour[c]}),
                                          test::ImageLimits{limit[c]}, {},
                                          "level " + std::to_string(i) + " channel " + std::to_string(c)));
    }
    EXPECT_EQ(Shader::CURRENT, nullptr);
    EXPECT_EQ(boundDrawFBO, 0u);

    // Compiled: nothing to do. Released: rebuilt from the file into the same texture.
    const GLuint id = env.ID;
    EXPECT_TRUE(env.compile());
    // The id is taken before the release, so the comparison below shows that holders of the
    // texture name can keep it across a rebuild.
    env.release();
    EXPECT_FALSE(env.Compiled);
    ASSERT_TRUE(env.compile());
    EXPECT_EQ(env.ID, id);
    // Level 3 is 2 x 2 texels; index 7 = 2 * 3 + 1 is the green of the third texel of the first
    // face.
    EXPECT_NEAR(level(env, 3)[7], 2.0f, 1e-4f);
}

TEST_F(EnvironmentTest, MarkerLandsInThePredictedFaceAndBlursOut)
{
    // Column W/4 of the panorama is longitude 0, which the cube map shows on -X.
    const int w = 64, h = 32;
    std::vector<float> rgb(size_t(w * h * 3), 0.01f);
    // Rows and columns 13 to 18 centre the patch on (16, 16), the horizon at W/4. It spans about
    // 34 degrees, well inside a 90-degree face.
    for (int y = 13; y < 19; ++y)
        for (int x = 13; x < 19; ++x)
            rgb[size_t((y * w + x) * 3)] = 50.0f;
    Environment env(writeHdr("marker.hdr", w, h, rgb), 16, 4);
    ASSERT_TRUE(env.compile());
    const int s = 16;
    std::vector<float> faces = level(env, 0);
    // Treats the faces as one tall image: face 1, x = y = 8 at size 16 reads index ((16 + 8) * 16
    // + 8) * 3 = 1176.
    auto red = [&](const std::vector<float>& f, int size, int face, int x, int y) {
        return f[size_t(((face * size + y) * size + x) * 3)];
    };
    EXPECT_GT(red(faces, s, 1, s / 2, s / 2), 40.0f);
    for (int face = 0; face < 6; ++face) {
        if (face == 1)
            continue;
        float peak = 0;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                peak = std::max(peak, red(faces, s, face, x, y));
        EXPECT_LT(peak, 0.02f) << face;
    }
    // Filtering spreads the marker: its peak falls from level to level and its
    // total energy stays about the same.
    float previousPeak = 1e9f;
    for (int i = 1; i < 4; ++i) {
        const int size = s >> i;
        faces = level(env, i);
        float peak = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                peak = std::max(peak, red(faces, size, 1, x, y));
        EXPECT_LT(peak, previousPeak) << i;
        // Ten times the 0.01 background, so the marker must still show at level 3, where a face is
        // 2 x 2.
        EXPECT_GT(peak, 0.1f) << i;
        previousPeak = peak;
    }
}

TEST_F(EnvironmentTest, UnreadableFileGivesBlackLevelsAndOneWarning)
{
    int warnings = 0;
    const auto connection = QObject::connect(&Communicate::instance(), &Communicate::LogInfo,
                                             [&](QString, int level) { warnings += level == 1; });
    Environment env(dir.filePath(QStringLiteral("missing.hdr")).toStdString(), 8, 3);
    // A non-fatal check, because returning here would leave the connection holding a reference to
    // the dead local counter.
    EXPECT_TRUE(env.compile());
    QObject::disconnect(connection);
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(env.LoadError);
    for (int i = 0; i < 3; ++i)
        for (float v : level(env, i))
            ASSERT_EQ(v, 0.0f) << "level " << i;
}

TEST(EnvironmentPassesTest, PassesByLevel)
{
    // The index is the level: 1 to 5 have pass counts, 0 and 6 give -1.
    const int expected[] = {-1, 6, 12, 24, 32, 45, -1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Environment::filterPasses(i), expected[i]);
}

} // namespace
