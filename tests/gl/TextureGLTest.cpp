/*
 * Sends pixels through the texture classes on a live GL context and reads them back, so that what
 * the GPU holds is compared with what was put in. Data enters by setData or directly by compile,
 * which uploads it, and returns by download or glGetTexImage. Enabling a texture takes the unit at
 * nextTextureUnit, a counter the tests share; several of them expect to start from unit 0, so
 * whatever is enabled must be disabled or destroyed again.
 */
#include "FileBytes.h"
#include "ImageCompare.h"
#include "GifWriter.h"
#include "RenderFixture.h"
#include "image/AnimationFrames.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <random>

namespace {

using namespace tam;
using tam::test::RenderTest;

// The generator is seeded explicitly and keeps the low eight bits of each draw, so a given seed
// yields the same bytes on every run and a failure can be repeated.
std::vector<uint8_t> randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

using TextureGLTest = RenderTest;

TEST_F(TextureGLTest, ReadBackIsByteIdenticalWhateverTheRowLength)
{
    struct Case {
        int w, h;
        GLenum internal, format;
        int bpp;
    };
    // Rows of 7 x 4, 5 x 3 and 3 x 1 bytes: only the first is a multiple of 4.
    const Case cases[] = {{7, 5, GL_RGBA8, GL_RGBA, 4}, {5, 3, GL_RGB8, GL_RGB, 3}, {3, 4, GL_R8, GL_RED, 1}};
    for (const Case& c : cases) {
        // GL aligns rows to 4 bytes by default, which would take the 15-byte rows as 16 and the
        // 3-byte rows as 4. The bytes match only if upload and read back agree on rows without
        // padding.
        Texture2D t(c.w, c.h, c.internal, c.format, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST);
        const std::vector<uint8_t> bytes = randomBytes(size_t(c.w * c.h * c.bpp), unsigned(c.w));
        t.setData(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(t.compile());
        // Without KeepData a successful compile drops the copy in main memory, so the comparison
        // below can only come from the GPU.
        EXPECT_TRUE(t.data.empty());
        EXPECT_EQ(t.dataBytes, 0);
        std::vector<uint8_t> back;
        ASSERT_TRUE(t.download(back));
        EXPECT_EQ(back, bytes) << c.w << "x" << c.h;
    }
}

TEST_F(TextureGLTest, UnitsAreHandedOutAsAStack)
{
    Texture2D a(2, 2, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    Texture2D b(2, 2, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    EXPECT_EQ(a.enableUnit(), 0);
    EXPECT_EQ(b.enableUnit(), 1);
    EXPECT_EQ(a.enableUnit(), 0); // already enabled: keeps its unit
    EXPECT_EQ(nextTextureUnit, 2);
    GLint bound = 0;
    // The binding query answers for the active unit alone, so unit 1 is selected to see b.
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), b.ID);
    // Units go back in reverse order. The second disable of a must change nothing, or the counter
    // would fall below 0.
    b.disable();
    a.disable();
    a.disable();
    EXPECT_EQ(nextTextureUnit, 0);
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    gl->glActiveTexture(GL_TEXTURE0);
}

// A texture destroyed while enabled unbinds itself from its own target and
// gives its unit back.
TEST_F(TextureGLTest, DestroyedWhileEnabledUnbindsAndReturnsItsUnit)
{
    const struct {
        GLenum binding;
        std::function<Texture*()> make;
    } cases[] = {
        {GL_TEXTURE_BINDING_2D,
         [] { return new Texture2D(2, 2, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST); }},
        {GL_TEXTURE_BINDING_CUBE_MAP,
         [] { return new TextureCube(2, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST); }},
    };
    for (const auto& c : cases) {
        Texture* t = c.make();
        // Expecting unit 0 on the second pass also proves that the first pass returned its unit.
        ASSERT_EQ(t->enableUnit(), 0);
        GLint bound = 0;
        gl->glGetIntegerv(c.binding, &bound);
        ASSERT_EQ(GLuint(bound), t->ID);
        delete t;
        EXPECT_EQ(nextTextureUnit, 0);
        // Selects the unit the texture held, since the query would otherwise read whichever unit
        // is active.
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glGetIntegerv(c.binding, &bound);
        EXPECT_EQ(bound, 0) << c.binding;
    }
}

TEST_F(TextureGLTest, KeepDataAndCompileWithPixels)
{
    const std::vector<uint8_t> bytes = randomBytes(16, 3);
    Texture2D kept(2, 2, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    kept.KeepData = true;
    kept.setData(bytes.data(), 16);
    ASSERT_TRUE(kept.compile());
    EXPECT_EQ(kept.data, bytes);
    // The index counts texels, not bytes: texel 3 of RGBA starts at byte 3 * 4 = 12.
    EXPECT_EQ(kept.value(3), bytes[12]);

    Texture2D direct(2, 2, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    ASSERT_TRUE(direct.compile(bytes.data()));
    // Sixteen bytes of value 9, which would show in the read back if the second compile uploaded
    // them.
    const std::vector<uint8_t> other(16, 9);
    EXPECT_TRUE(direct.compile(other.data())); // already compiled: nothing uploaded
    std::vector<uint8_t> back;
    ASSERT_TRUE(direct.download(back));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(direct.id(), direct.ID);
}

// The texture needs 4 * 4 * 4 = 64 bytes but gets 20, enough for five texels. The other 44 bytes
// must read back as zero instead of whatever lay behind the copy.
TEST_F(TextureGLTest, UploadNeverReadsPastAShortCopy)
{
    Texture2D t(4, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    const std::vector<uint8_t> bytes = randomBytes(20, 4);
    t.setData(bytes.data(), 20);
    ASSERT_TRUE(t.compile());
    std::vector<uint8_t> back;
    ASSERT_TRUE(t.download(back));
    ASSERT_EQ(back.size(), 64u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
    EXPECT_TRUE(std::all_of(back.begin() + 20, back.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(TextureGLTest, MipmapLevels)
{
    Texture2D wide(256, 64, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_LINEAR);
    // With -1 the full chain is built, and the longer side sets its length: 256, 128 and so on
    // down to 1 makes 9 levels, while 64 alone would give 7.
    EXPECT_EQ(wide.generateMipmaps(-1), 9);
    EXPECT_EQ(wide.mipLevels, 9);
    Texture2D limited(256, 64, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_LINEAR);
    EXPECT_EQ(limited.generateMipmaps(4), 4);
    // The parameter queries read the texture bound to the target, so it has to be enabled first.
    ASSERT_TRUE(limited.enable());
    GLint maxLevel = 0, minFilter = 0;
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    limited.disable();
    EXPECT_EQ(maxLevel, 4);
    // The texture was created with GL_LINEAR; generating mipmaps must switch the filter, or the
    // smaller levels would never be sampled.
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(TextureGLTest, SaveWritesAnUprightImageAndReportsFailure)
{
    QTemporaryDir dir;
    const int w = 3, h = 2;
    const std::vector<uint8_t> bytes = randomBytes(size_t(w * h * 4), 5);
    Texture2D t(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    t.setData(bytes.data(), int(bytes.size()));
    const QString path = dir.filePath(QStringLiteral("saved.png"));
    // No compile comes first: save has to work from data that was only set.
    ASSERT_TRUE(t.save(path.toStdString()));
    QImage image(path);
    ASSERT_EQ(image.size(), QSize(w, h));
    // Row 0 of the texture is the bottom row of the file; colour only.
    using tam::test::Image;
    const Image saved = Image::generate(
        w, h, 3,
        [&](int x, int y, float* out) {
            const QColor c = image.pixelColor(x, h - 1 - y);
            out[0] = float(c.red());
            out[1] = float(c.green());
            out[2] = float(c.blue());
        },
        255.0f);
    // Texel (1, 1) starts at byte (1 * 3 + 1) * 4 = 16; copying three of its four bytes leaves
    // alpha out.
    const Image texels = Image::generate(
        w, h, 3, [&](int x, int y, float* out) { std::copy_n(&bytes[size_t((y * w + x) * 4)], 3, out); }, 255.0f);
    EXPECT_TRUE(tam::test::imagesMatch(saved, texels, tam::test::ImageLimits{}, {}, "saved"));
    EXPECT_FALSE(t.save(dir.filePath(QStringLiteral("no/such/folder/x.png")).toStdString()));
}

TEST_F(TextureGLTest, AnimatedImageBecomesLayers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.gif"));
    ASSERT_TRUE(tam::test::writeFile(
        path.toStdString(),
        tam::test::encodeGif(6, 5, {tam::test::gifFrame(6, 5, 2, 0), tam::test::gifFrame(6, 5, 2, 90)})));
    AnimationFrames frames;
    // Decodes the same file separately to get the expected bytes, all layers in one run.
    ASSERT_TRUE(readAnimationFrames(path.toStdString(), true, frames));
    Texture3D t(path.toStdString(), true);
    ASSERT_TRUE(t.compile());
    EXPECT_TRUE(t.data.empty());
    ASSERT_TRUE(t.enable());
    // glGetTexImage writes the whole level, so this size holds only if the texture has the frames'
    // width, height and count.
    std::vector<uint8_t> back(frames.rgba.size());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    GLint wrapR = 0;
    gl->glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, &wrapR);
    t.disable();
    EXPECT_EQ(back, frames.rgba);
    // Repeating along the layers makes a coordinate past the last frame wrap round to the first.
    EXPECT_EQ(wrapR, GL_REPEAT);
}

// The panorama has a single colour, so every face texel must equal it however directions are
// mapped or filtered. Values above 1 also show that nothing is clamped on the way.
TEST_F(TextureGLTest, CubeFromPanoramaAndRecompileAfterRelease)
{
    TextureCube cube(4, GL_RGB32F, GL_RGB, GL_FLOAT, GL_CLAMP_TO_EDGE, GL_LINEAR);
    cube.panoramaWidth = 8;
    cube.panoramaHeight = 4;
    std::vector<float> panorama(8 * 4 * 3);
    for (size_t i = 0; i < panorama.size(); i += 3) {
        panorama[i] = 1.5f;
        panorama[i + 1] = 0.25f;
        panorama[i + 2] = 4.0f;
    }
    // The size is in bytes: 8 * 4 * 3 = 96 floats make 384.
    cube.setData(panorama.data(), int(panorama.size() * 4));
    ASSERT_TRUE(cube.compile());
    EXPECT_TRUE(cube.data.empty());
    std::vector<uint8_t> back;
    ASSERT_TRUE(cube.download(back));
    // Six faces of 4 x 4 texels, each three floats or 12 bytes: 1152 in all.
    ASSERT_EQ(back.size(), size_t(6 * 4 * 4 * 12));
    const float* f = reinterpret_cast<const float*>(back.data());
    for (size_t i = 0; i < back.size() / 4; i += 3) {
        EXPECT_FLOAT_EQ(f[i], 1.5f);
        EXPECT_FLOAT_EQ(f[i + 2], 4.0f);
    }
    // A released texture gets a new name: the old one is gone.
    cube.release();
    EXPECT_EQ(cube.ID, 0u);
    // The pixels were dropped by the first compile, so after the new size only the byte count is
    // checked: 6 * 2 * 2 * 12 = 288.
    cube.resize(2);
    ASSERT_TRUE(cube.compile());
    EXPECT_NE(cube.ID, 0u);
    ASSERT_TRUE(cube.download(back));
    EXPECT_EQ(back.size(), size_t(6 * 2 * 2 * 12));
}

} // namespace
