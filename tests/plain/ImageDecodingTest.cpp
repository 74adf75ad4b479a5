/*
 * Checks how animations, HDR panoramas and still images are decoded, how a panorama is turned into
 * cube faces, and how damaged or oversized files are refused. Most tests build their input in
 * memory, write it to a temporary folder and read it back, often through both the decoding
 * function and the texture class that uses it. Expected values are worked out from the generated
 * pixels. Failed reads must leave their outputs empty, and reused output variables prove that old
 * results are cleared. The size tests use files whose headers promise far more than they hold, so
 * the refusal has to come from the claim.
 */
#include "FileBytes.h"
#include "GifWriter.h"
#include "LogCapture.h"
#include "OpenGL/Texture.h"
#include "image/AnimationFrames.h"
#include "image/HdrImage.h"
#include "image/ImageFile.h"
#include "image/Panorama.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace tam;
using tam::test::encodeGif;
using tam::test::gifFrame;

// Writes the bytes to a file of the folder; its path.
std::string writeFileIn(const QTemporaryDir& dir, const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
    // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and so cannot
    // be used in a function that returns a string.
    EXPECT_TRUE(test::writeFile(path, bytes));
    return path;
}

TEST(AnimationFramesTest, FramesSizeAndFrameTime)
{
    QTemporaryDir dir;
    // The third argument of gifFrame is the delay in hundredths of a second, so 7 reads back as
    // 0.07 s. The fourth shifts the colour indices, which makes the three frames tell apart.
    const std::string path = writeFileIn(
        dir, "anim.gif", encodeGif(5, 3, {gifFrame(5, 3, 7, 0), gifFrame(5, 3, 7, 40), gifFrame(5, 3, 7, 80)}));
    AnimationFrames frames;
    ASSERT_TRUE(readAnimationFrames(path, false, frames));
    EXPECT_EQ(frames.width, 5);
    EXPECT_EQ(frames.height, 3);
    EXPECT_EQ(frames.count, 3);
    EXPECT_FLOAT_EQ(frames.frameTime, 0.07f);
    ASSERT_EQ(frames.rgba.size(), size_t(5 * 3 * 4 * 3));
    // Frame 1, texel (2, 1) of the top row first: index 40 + 2 + 16 -> colour (58, 197, 29).
    const uint8_t* t = frames.rgba.data() + (5 * 3 + 1 * 5 + 2) * 4;
    EXPECT_EQ(t[0], 58);
    EXPECT_EQ(t[1], 197);
    EXPECT_EQ(t[2], 29);
    EXPECT_EQ(t[3], 255);

    // Flipped, the top row becomes the last.
    AnimationFrames flipped;
    ASSERT_TRUE(readAnimationFrames(path, true, flipped));
    EXPECT_EQ(flipped.rgba[(5 * 3 + (2 - 1) * 5 + 2) * 4], 58);

    // The same frames through the 3D texture: the size says how many layers the data holds.
    Texture3D texture(path, true);
    EXPECT_FALSE(texture.LoadError);
    EXPECT_EQ(texture.Size, (std::vector<int>{5, 3, 3}));
    EXPECT_EQ(texture.data.size(), size_t(5 * 3 * 3 * 4));
    EXPECT_FLOAT_EQ(texture.frameTime, 0.07f);
}

TEST(AnimationFramesTest, ZeroDelayPlaysAtTenFramesPerSecond)
{
    QTemporaryDir dir;
    const std::string path =
        writeFileIn(dir, "still.gif", encodeGif(4, 4, {gifFrame(4, 4, 0, 0), gifFrame(4, 4, 0, 1)}));
    Texture3D texture(path, true);
    ASSERT_FALSE(texture.LoadError);
    EXPECT_FLOAT_EQ(texture.frameTime, 0.1f);
    // The function takes milliseconds, unlike the hundredths stored in a GIF: 40 becomes 0.04 s.
    // Zero and negative delays both fall back to a tenth of a second.
    EXPECT_FLOAT_EQ(frameTimeFromDelay(0), 0.1f);
    EXPECT_FLOAT_EQ(frameTimeFromDelay(-1), 0.1f);
    EXPECT_FLOAT_EQ(frameTimeFromDelay(40), 0.04f);
}

TEST(AnimationFramesTest, FilesWithoutADecodableFrameFail)
{
    QTemporaryDir dir;
    std::vector<uint8_t> headerOnly = encodeGif(4, 4, {});
    std::vector<uint8_t> garbage(200, 0x5a);
    std::vector<uint8_t> truncated = encodeGif(6, 6, {gifFrame(6, 6, 5, 0)});
    truncated.resize(780); // palette and frame header only
    // Each round overwrites the same file and reads it twice, directly and through the texture,
    // since both must report failure and end up with no frames and no bytes.
    for (const auto& bytes : {headerOnly, garbage, truncated}) {
        const std::string path = writeFileIn(dir, "bad.gif", bytes);
        AnimationFrames frames;
        EXPECT_FALSE(readAnimationFrames(path, true, frames));
        EXPECT_EQ(frames.count, 0);
        EXPECT_TRUE(frames.rgba.empty());
        Texture3D texture(path, true);
        EXPECT_TRUE(texture.LoadError);
        EXPECT_EQ(texture.depth(), 0);
        EXPECT_TRUE(texture.data.empty());
    }
    Texture3D missing(dir.filePath(QStringLiteral("none.gif")).toStdString(), true);
    EXPECT_TRUE(missing.LoadError);
}

TEST(AnimationFramesTest, FramesOfAnotherSizeAreScaledToTheFirst)
{
    AnimationFrames frames;
    QImage first(4, 2, QImage::Format_RGBA8888);
    first.fill(QColor(10, 20, 30, 255));
    QImage larger(8, 6, QImage::Format_RGBA8888);
    larger.fill(QColor(200, 100, 50, 255));
    QImage smaller(1, 1, QImage::Format_ARGB32);
    smaller.fill(QColor(1, 2, 3, 255));
    // The first frame added to an empty set fixes the size at 4 x 2; the later ones are fitted to
    // it, whether larger or smaller.
    appendAnimationFrame(frames, first, false);
    appendAnimationFrame(frames, larger, true);
    appendAnimationFrame(frames, smaller, false);
    // A null image must leave the count at 3 and add no bytes.
    appendAnimationFrame(frames, QImage(), false); // nothing to add
    EXPECT_EQ(frames.count, 3);
    EXPECT_EQ(frames.width, 4);
    EXPECT_EQ(frames.height, 2);
    ASSERT_EQ(frames.rgba.size(), size_t(4 * 2 * 4 * 3));
    // A frame takes 4 x 2 x 4 = 32 bytes, so frame 1 starts at byte 32 and frame 2 at 64. Offset 2
    // is blue in RGBA order, which also shows that the ARGB32 source was converted.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(frames.rgba[size_t(32 + 4 * i)], 200);
        EXPECT_EQ(frames.rgba[size_t(64 + 4 * i + 2)], 3);
    }
}

TEST(HdrImageTest, DecodesFloatsWithRowsTurnedOver)
{
    QTemporaryDir dir;
    const int w = 6, h = 3;
    // Every value is different, so a mixed-up row, column or channel cannot pass: pixel (2, 1),
    // channel 2 holds 0.5 + 2 + 10 + 200 = 212.5.
    std::vector<float> pixels(w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[size_t((y * w + x) * 3 + c)] = 0.5f + float(x) + 10.0f * float(y) + 100.0f * float(c);
    const std::string path = dir.filePath(QStringLiteral("room.hdr")).toStdString();
    ASSERT_TRUE(writeHdrImage(path, w, h, pixels.data()));

    int dw = 0, dh = 0;
    std::vector<float> rgb;
    ASSERT_TRUE(decodeHdrImage(path, dw, dh, rgb));
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    ASSERT_EQ(rgb.size(), size_t(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // RGBE shares one exponent: the precision follows the brightest channel.
                const float* source = &pixels[size_t(((h - 1 - y) * w + x) * 3)];
                // At source pixel (0, 0) the channels are 0.5, 100.5 and 200.5. The shared
                // exponent gives them steps of 1, so the tolerance has to come from 200.5, about
                // 2, and not from the channel itself.
                const float brightest = std::max(source[0], std::max(source[1], source[2]));
                EXPECT_NEAR(rgb[size_t((y * w + x) * 3 + c)], source[c], brightest * 0.01f);
            }

    // The cube texture keeps the panorama as RGB floats until it is compiled.
    TextureCube cube(path, 8);
    EXPECT_EQ(cube.panoramaWidth, w);
    EXPECT_EQ(cube.panoramaHeight, h);
    EXPECT_EQ(cube.internalFormat, GLenum(GL_RGB32F));
    // The data is counted in bytes: three floats of 4 bytes make 12 per pixel, 216 for the 6 x 3
    // panorama.
    EXPECT_EQ(cube.data.size(), size_t(w * h * 12));
    // Size is the edge length of a cube face as passed in, independent of the panorama's own 6 x
    // 3.
    EXPECT_EQ(cube.Size, (std::vector<int>{8, 8}));

    // Here rgb still holds the picture decoded above, so finding it empty afterwards proves that a
    // failed decode clears it.
    const std::string broken = writeFileIn(dir, "broken.hdr", std::vector<uint8_t>(64, 7));
    EXPECT_FALSE(decodeHdrImage(broken, dw, dh, rgb));
    EXPECT_TRUE(rgb.empty());
    EXPECT_FALSE(decodeHdrImage(dir.filePath(QStringLiteral("none.hdr")).toStdString(), dw, dh, rgb));
    TextureCube unreadable(broken, 8);
    EXPECT_EQ(unreadable.panoramaWidth, 0);
    EXPECT_TRUE(unreadable.data.empty());
}

// A bright spot on a dark equirectangular panorama; near a pole, where
// longitudes meet, a band around the cap.
std::vector<float> panoramaWithMarker(int w, int h, double cx, double cy)
{
    // In the outermost row all longitudes nearly touch, so a spot there has to cover every column
    // to look round from the centre.
    const bool band = cy < 1 || cy > h - 1;
    std::vector<float> p(size_t(w * h * 3), 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = std::abs(x + 0.5 - cx);
            // Column 0 and the last column are neighbours. For cx = 0 and x = 63 of 64 the plain
            // distance is 63.5, the one around the seam 0.5.
            dx = band ? 0.0 : std::min(dx, w - dx);
            const double d2 = dx * dx + (y + 0.5 - cy) * (y + 0.5 - cy);
            // A radius of 3 pixels, painted in the red channel only, which is why the test reads
            // every third float.
            if (d2 < 9.0)
                p[size_t((y * w + x) * 3)] = 1.0f;
        }
    return p;
}

TEST(PanoramaTest, MarkerLandsInThePredictedFace)
{
    // A side face spans 90 degrees, 16 of the 64 columns. A marker of radius 3 at its centre stays
    // well clear of the edges, so the other five faces must remain dark.
    const int W = 64, H = 32, n = 8;
    struct Case {
        double x, y;
        int face;
    };
    // Longitude 0 (column W/4) looks along -X, 90 degrees (column 0) along +Z,
    // -90 degrees along -Z, 180 degrees along +X; the first rows are -Y.
    const Case cases[] = {{16, 16, 1}, {0, 16, 4}, {32, 16, 5}, {48, 16, 0}, {20, 0.5, 3}, {20, 31.5, 2}};
    for (const Case& c : cases) {
        const std::vector<float> panorama = panoramaWithMarker(W, H, c.x, c.y);
        for (int face = 0; face < 6; ++face) {
            std::vector<float> out(size_t(n * n * 3));
            panoramaToCubeFace(panorama.data(), W, H, face, n, out.data());
            float peak = 0;
            for (size_t i = 0; i < out.size(); i += 3)
                peak = std::max(peak, out[i]);
            // The marker sits at the middle of its face, so texel (4, 4) of 8 x 8 must be bright;
            // elsewhere even the peak has to be zero.
            if (face == c.face)
                EXPECT_GT(out[size_t(((n / 2) * n + n / 2) * 3)], 0.5f) << c.x << " " << c.y;
            else
                EXPECT_LT(peak, 1e-6f) << "face " << face << " for marker " << c.x << " " << c.y;
        }
    }
}

TEST(PanoramaTest, ConstantPanoramaGivesConstantFaces)
{
    // Whatever pixels are blended, weights that sum to one return the same colour, also across the
    // longitude seam and at the poles. A sample taken from outside the panorama would break that.
    const int W = 20, H = 10, n = 7;
    std::vector<float> panorama(size_t(W * H * 3));
    for (size_t i = 0; i < panorama.size(); i += 3) {
        panorama[i] = 0.25f;
        panorama[i + 1] = 2.0f;
        panorama[i + 2] = 30.0f;
    }
    std::vector<float> out(size_t(n * n * 3));
    for (int face = 0; face < 6; ++face) {
        panoramaToCubeFace(panorama.data(), W, H, face, n, out.data());
        for (size_t i = 0; i < out.size(); i += 3) {
            EXPECT_FLOAT_EQ(out[i], 0.25f);
            EXPECT_FLOAT_EQ(out[i + 1], 2.0f);
            EXPECT_FLOAT_EQ(out[i + 2], 30.0f);
        }
    }
}

} // namespace

namespace {

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> hexBytes(const char* hex)
{
    std::vector<uint8_t> out;
    // Testing p[0] before p[1] keeps the loop from reading past the terminator; an odd last digit
    // is dropped.
    for (const char* p = hex; p[0] && p[1]; p += 2)
        out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

// One PNG chunk with its checksum.
void pngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    // PNG stores numbers with the highest byte first. The length counts the body alone, without
    // type or checksum.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(body.size() >> shift));
    // The checksum covers type and body but not the length, so it starts behind the four bytes
    // just written.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    // Bitwise CRC-32: it starts with all bits set and is inverted at the end. Subtracting the low
    // bit from zero gives a mask of all ones or all zeros, which applies the polynomial only when
    // that bit was set.
    uint32_t crc = 0xffffffffu;
    for (std::size_t i = start; i < out.size(); ++i) {
        crc ^= out[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(crc >> shift));
}

// A PNG that claims the size and holds no pixel data.
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(uint8_t(v >> shift));
    // 8 bits per channel, colour type 6 for RGBA, then the default compression and filter and no
    // interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    pngChunk(out, "IHDR", header);
    pngChunk(out, "IDAT", {});
    pngChunk(out, "IEND", {});
    return out;
}

// Damaged and cut HDR files end at once with a reason: the decoder never
// reads past the data the header promises.
TEST(HostileImageTest, CutHdrFilesAreRefused)
{
    int w = 0, h = 0;
    std::vector<float> rgb;
    std::string problem;
    // The two literals are joined before hexBytes pairs the digits, and one pair spans the seam;
    // 98 digits give the 49 bytes checked below.
    const std::vector<uint8_t> tiny =
        hexBytes("233f52414449414e43450a464f524d41543d33322d6269745f726c655f726762650a0a2d5"
                 "92031202b5820380a02020008");
    ASSERT_EQ(tiny.size(), 49u);
    EXPECT_FALSE(decodeHdrBytes(tiny.data(), tiny.size(), w, h, rgb, ImageSizeLimits(), &problem));
    EXPECT_NE(problem.find("cut off"), std::string::npos) << problem;

    QFile sky(QStringLiteral(":/PBR/Newport_Loft_Ref.hdr"));
    ASSERT_TRUE(sky.open(QIODevice::ReadOnly));
    const QByteArray whole = sky.readAll();
    const auto* data = reinterpret_cast<const uint8_t*>(whole.constData());
    // The whole file has to decode first; only then do the failures below come from the cuts.
    ASSERT_TRUE(decodeHdrBytes(data, std::size_t(whole.size()), w, h, rgb));
    const int fullWidth = w;
    // An incomplete download, and cuts inside the header and the first scanline.
    for (std::size_t cut : {std::size_t(360000), std::size_t(whole.size() - 1), std::size_t(30), std::size_t(90)}) {
        SCOPED_TRACE(cut);
        problem.clear();
        EXPECT_FALSE(decodeHdrBytes(data, cut, w, h, rgb, ImageSizeLimits(), &problem));
        EXPECT_TRUE(rgb.empty());
        EXPECT_FALSE(problem.empty());
    }
    // A count of zero would never advance: it is damage.
    QByteArray broken = whole;
    // A scanline starts with 2, 2 and two bytes of width, so its first run count lies 5 bytes
    // after the newline. If the pattern is not found, indexOf gives -1 and firstRow 4, which the
    // next check stops.
    const int firstRow = broken.indexOf(QByteArray("\n\x02\x02", 3)) + 5;
    ASSERT_GT(firstRow, 5);
    broken[firstRow] = char(0);
    EXPECT_FALSE(decodeHdrBytes(reinterpret_cast<const uint8_t*>(broken.constData()), std::size_t(broken.size()), w, h,
                                rgb, ImageSizeLimits(), &problem));
    EXPECT_GT(fullWidth, 0);
}

// Files that claim more pixels than a texture can hold, or files of another
// format given as HDR, are refused before anything is allocated for them.
TEST(HostileImageTest, ImageBombsAreRefusedByTheirClaimedSize)
{
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";
    // Each case must fail for the reason listed beside it. The first also has more pixels than the
    // second, yet the side length is what gets reported. The last passes an explicit length
    // because its bytes begin with zeros, which would otherwise end the string.
    const struct {
        std::string bytes;
        const char* reason;
    } hdrCases[] = {
        {header + "-Y 32768 +X 5461\n", "on a side"},
        {header + "-Y 8193 +X 8192\n" + std::string(64, '\x02'), "M pixels"},
        {"#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\nabcd", "pixel format"},
        {header + "+Y 2 +X 2\n" + std::string(16, 'a'), "resolution"},
        {std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x52\x45\x3d\x20\x20\x08", 18) + std::string(71, '\xff'),
         "not a Radiance"},
    };
    for (const auto& c : hdrCases) {
        SCOPED_TRACE(c.reason);
        int w = 0, h = 0;
        std::vector<float> rgb;
        std::string problem;
        const std::vector<uint8_t> bytes = bytesOf(c.bytes);
        EXPECT_FALSE(decodeHdrBytes(bytes.data(), bytes.size(), w, h, rgb, ImageSizeLimits(), &problem));
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }

    QTemporaryDir dir;
    // Has to exist before the textures are made, as it collects the lines they log while loading.
    test::LogCapture log;
    // Only 3 million pixels but a very long side; the next file has 256 million pixels and carries
    // PNG data under a .jpg name.
    const std::string bigPng = writeFileIn(dir, "big.png", pngHeader(30000, 100));
    const std::string widePng = writeFileIn(dir, "wide.jpg", pngHeader(16000, 16000));
    // The canvas claims 12000 x 12000 while its single frame is 4 x 4, so the canvas size has to
    // count.
    const std::string bigGif = writeFileIn(dir, "big.gif", encodeGif(12000, 12000, {gifFrame(4, 4, 0, 0)}));
    for (const std::string& path : {bigPng, widePng}) {
        Texture2D texture(path, true, GL_REPEAT, GL_LINEAR);
        EXPECT_TRUE(texture.LoadError) << path;
        EXPECT_TRUE(texture.data.empty());
    }
    Texture3D animation(bigGif, true);
    EXPECT_TRUE(animation.LoadError);
    EXPECT_TRUE(animation.data.empty());
    // One line for each of the three refused files, so a refusal is neither silent nor logged
    // twice.
    ASSERT_EQ(log.logs.size(), 3);
    for (const QString& line : log.logs)
        EXPECT_TRUE(line.startsWith(QLatin1String("Cannot read the image ")) && line.contains(QLatin1String("claims")))
            << line.toStdString();
}

// The budget counts every frame of an animation: three frames of 5 x 3 fit
// 45 pixels, not 44.
TEST(HostileImageTest, AnimationBudgetCountsAllFrames)
{
    QTemporaryDir dir;
    const std::string path = writeFileIn(
        dir, "anim.gif", encodeGif(5, 3, {gifFrame(5, 3, 7, 0), gifFrame(5, 3, 7, 40), gifFrame(5, 3, 7, 80)}));
    ImageSizeLimits limits;
    // Exactly 5 x 3 x 3, so a budget that is just used up still passes.
    limits.maxPixels = 45;
    AnimationFrames frames;
    EXPECT_TRUE(readAnimationFrames(path, false, frames, limits));
    EXPECT_EQ(frames.count, 3);
    limits.maxPixels = 44;
    std::string problem;
    EXPECT_FALSE(readAnimationFrames(path, false, frames, limits, &problem));
    // The successful read above left 3 here; the failed one has to reset it.
    EXPECT_EQ(frames.count, 0);
    EXPECT_NE(problem.find("3 frames"), std::string::npos) << problem;

    // Side limits hold for single images as well.
    limits = ImageSizeLimits();
    limits.maxSide = 4;
    QImage image;
    EXPECT_FALSE(readImageFile(path, image, limits, &problem));
    EXPECT_TRUE(image.isNull());
    // The limit is inclusive: a width of 5 passes at 5 and fails at 4.
    limits.maxSide = 5;
    EXPECT_TRUE(readImageFile(path, image, limits));
    EXPECT_EQ(image.width(), 5);
}

} // namespace
