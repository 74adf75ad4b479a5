/*
 * Exercises the parts of the texture classes that work on the CPU copy alone, so no GL context is
 * needed. The first tests fill small textures by hand and read them back through value() and
 * sample(). The file tests write images into a temporary folder, load them, and pass their path
 * records through a stream, with the global scene folder deciding how a path is stored. The last
 * test drives the shared texture cache, whose entries outlive a test.
 */
#include "FileBytes.h"
#include "io/FilePaths.h"
#include "GifWriter.h"
#include "OpenGL/Environment.h"
#include "OpenGL/TextureManager.h"
#include "io/FileStream.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace tam;

// A texture with a CPU copy and no GPU object, as the loaders leave it.
struct CpuTexture : Texture2D {
    // Only the internal format varies between tests; the transfer format stays the same for all of
    // them, so it need not match the data given to setData().
    CpuTexture(int w, int h, GLenum internal)
        : Texture2D(w, h, internal, GL_RED, GL_UNSIGNED_BYTE, GL_REPEAT, GL_LINEAR)
    {
    }
};

TEST(TextureCpuTest, FormatTableAndEmptySizes)
{
    struct Case {
        GLenum f;
        int bytes;
        float max;
    };
    // The 32-bit maxima are one higher than the integers themselves, because a float cannot hold
    // 4294967295 and rounds it to 4294967296. Float formats have a maximum of 1, and the last two
    // rows show formats without a known size, which report 0 bytes.
    const Case cases[] = {{GL_R8, 1, 255},
                          {GL_R8I, 1, 127},
                          {GL_RG8UI, 2, 255},
                          {GL_R16F, 2, 1},
                          {GL_R16UI, 2, 65535},
                          {GL_R16I, 2, 32767},
                          {GL_RGB8, 3, 255},
                          {GL_RGBA8, 4, 255},
                          {GL_RG16UI, 4, 65535},
                          {GL_R32UI, 4, 4294967296.0f},
                          {GL_R32I, 4, 2147483648.0f},
                          {GL_R32F, 4, 1},
                          {GL_RGB16I, 6, 32767},
                          {GL_RGBA16F, 8, 1},
                          {GL_RGB32UI, 12, 4294967296.0f},
                          {GL_RGB32F, 12, 1},
                          {GL_RGBA32I, 16, 2147483648.0f},
                          {GL_RGBA32F, 16, 1},
                          {GL_DEPTH32F_STENCIL8, 0, 1},
                          {GL_RGBA16, 0, 1}};
    for (const Case& c : cases) {
        CpuTexture t(1, 1, c.f);
        EXPECT_EQ(t.bytesPerPixel(), c.bytes) << std::hex << c.f;
        EXPECT_EQ(t.maxValue(), c.max) << std::hex << c.f;
    }
    EXPECT_EQ(transferBytesPerPixel(GL_RGB, GL_UNSIGNED_BYTE), 3);
    EXPECT_EQ(transferBytesPerPixel(GL_RG, GL_FLOAT), 8);
    // The packed format takes two 32-bit words per pixel: one for the float depth, one for the 8
    // stencil bits and 24 unused ones.
    EXPECT_EQ(transferBytesPerPixel(GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV), 8);
    EXPECT_EQ(transferBytesPerPixel(GL_DEPTH_COMPONENT, GL_FLOAT), 4);

    CpuTexture empty(0, 0, GL_R8);
    // With no entries at all in Size, the accessors must answer 0 and not index into the empty
    // vector.
    empty.Size.clear();
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 0);
    EXPECT_EQ(empty.depth(), 0);
    CpuTexture flat(3, 2, GL_R8);
    // A flat texture has two entries in Size, so there is no third one to give as depth.
    EXPECT_EQ(flat.depth(), 0);
}

TEST(TextureCpuTest, ValueReadsTheFirstChannelWithinTheCopy)
{
    // Two channels of one byte each: texel i starts at byte 2 * i. Texel 2 is therefore the -128
    // at byte 4, and (1, 1) is texel 1 * 2 + 1 = 3, the 127 at byte 6.
    CpuTexture bytes(2, 2, GL_RG8I);
    const int8_t rg[] = {-5, 1, 100, 2, -128, 3, 127, 4};
    bytes.setData(rg, sizeof rg);
    EXPECT_EQ(bytes.value(0), -5);
    EXPECT_EQ(bytes.value(2), -128);
    EXPECT_EQ(bytes.valueAt(1, 1), 127);
    // Past the copy, or before it, there is nothing to read.
    EXPECT_EQ(bytes.value(4), 0);
    EXPECT_EQ(bytes.value(-1), 0);
    EXPECT_EQ(bytes.dataBytes, 8);

    CpuTexture words(2, 1, GL_R32UI);
    const uint32_t w[] = {4000000000u, 7};
    words.setData(w, 6); // a short copy: the second texel is cut off
    // 4000000000 is above the signed range, so this also shows that the texel is read as unsigned;
    // a float holds the value exactly.
    EXPECT_EQ(words.value(0), 4000000000.0f);
    EXPECT_EQ(words.value(1), 0);

    CpuTexture floats(1, 1, GL_R32F);
    const float f = 0.5f;
    floats.setData(&f, 4);
    EXPECT_EQ(floats.value(0), 0); // float textures are not read
}

TEST(TextureCpuTest, SampleInterpolatesAndClampsAtTheBorders)
{
    CpuTexture t(3, 2, GL_R8);
    const uint8_t v[] = {0, 10, 20, 100, 110, 120};
    t.setData(v, 6);
    EXPECT_FLOAT_EQ(t.sample(0, 0), 0);
    EXPECT_FLOAT_EQ(t.sample(0.5f, 0), 5);
    // Halfway between columns 1 and 2 the rows give 15 and 115, and halfway between the rows that
    // makes 65.
    EXPECT_FLOAT_EQ(t.sample(1.5f, 0.5f), 65);
    // The last column and row repeat themselves.
    EXPECT_FLOAT_EQ(t.sample(2, 0), 20);
    EXPECT_FLOAT_EQ(t.sample(2.5f, 1.5f), 120);
    // Coordinates before the first column are clamped to it and do not wrap round, although the
    // texture was made with GL_REPEAT.
    EXPECT_FLOAT_EQ(t.sample(-1, 0), 0);
}

// Gives each test a folder of its own, removed with the fixture, and puts the global scene folder
// back so that a test may change it freely.
class TextureFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string savedFolder;

    void SetUp() override { savedFolder = sceneFolder; }
    void TearDown() override { sceneFolder = savedFolder; }

    // Writes an image whose red channel tells the column (x * 10) and whose green channel tells
    // the row (y * 20), so a test can see where a pixel ended up. Missing parent folders are
    // created first, since saving would fail without them.
    std::string png(const QString& name, int w, int h)
    {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QImage image(w, h, QImage::Format_RGBA8888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelColor(x, y, QColor(x * 10, y * 20, 7, 255));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path.toStdString();
    }
};

TEST_F(TextureFileTest, LoadFlipsIntoRgba)
{
    const std::string path = png(QStringLiteral("a.png"), 4, 3);
    Texture2D t(path, true, GL_REPEAT, GL_NEAREST);
    ASSERT_FALSE(t.LoadError);
    EXPECT_EQ(t.Size, (std::vector<int>{4, 3}));
    EXPECT_EQ(t.internalFormat, GLenum(GL_RGBA8));
    EXPECT_EQ(t.wrap, GL_REPEAT);
    EXPECT_EQ(t.filter, GL_NEAREST);
    // Four by three pixels at four bytes each.
    ASSERT_EQ(t.data.size(), 48u);
    // The first row of the file is the last one of the texture.
    EXPECT_EQ(t.data[size_t((2 * 4 + 3) * 4)], 30);
    EXPECT_EQ(t.data[size_t((2 * 4 + 3) * 4 + 1)], 0);
    // Byte 1 is the green of the first texel. It holds 40, which is row 2 of the file, so the rows
    // have been turned upside down.
    EXPECT_EQ(t.data[1], 40);

    Texture2D missing(dir.filePath(QStringLiteral("none.png")).toStdString(), true, GL_REPEAT, GL_LINEAR);
    EXPECT_TRUE(missing.LoadError);
    EXPECT_EQ(missing.width(), 0);
}

TEST_F(TextureFileTest, PathRecordRoundTripsRelativeToTheSceneFolder)
{
    sceneFolder = dir.filePath(QStringLiteral("scenes")).toStdString();
    QDir().mkpath(QString::fromStdString(sceneFolder));
    struct Case {
        QString file;
        std::string stored;
    };
    // A file in the scene folder or below it is stored by its path from there; one outside is
    // reached through a step up.
    const Case cases[] = {{QStringLiteral("scenes/here.png"), "here.png"},
                          {QStringLiteral("scenes/maps/deep.png"), "maps/deep.png"},
                          {QStringLiteral("textures/other.png"), "../textures/other.png"}};
    for (const Case& c : cases) {
        const std::string path = png(c.file, 2, 2);
        Texture2D t(path, true, GL_REPEAT, GL_LINEAR);
        // Three 32-bit words come before the path: the tag, the size of the whole record and the
        // length of the path. For here.png that makes 12 + 8 = 20 bytes.
        EXPECT_EQ(t.fileSize(), int(12 + c.stored.size()));
        const std::string record = dir.filePath(QStringLiteral("record.bin")).toStdString();
        {
            OFile out(record);
            t.write(out);
            ASSERT_TRUE(out.close());
        }
        QFile f(QString::fromStdString(record));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ASSERT_EQ(bytes.size(), int(12 + c.stored.size()));
        uint32_t header[3];
        std::memcpy(header, bytes.constData(), 12);
        EXPECT_EQ(header[0], kTextureRecord2D);
        EXPECT_EQ(header[1], 12 + c.stored.size());
        EXPECT_EQ(header[2], c.stored.size());
        EXPECT_EQ(std::string(bytes.constData() + 12, c.stored.size()), c.stored);

        IFile in(record);
        in.skip(8); // tag and size are the element reader's
        Texture2D back(in);
        EXPECT_TRUE(in.good());
        EXPECT_FALSE(back.LoadError);
        // The stored path is joined to the scene folder and tidied up, so ../textures/other.png
        // comes back without the detour through scenes.
        EXPECT_EQ(back.path, QDir::cleanPath(QString::fromStdString(path)).toStdString());
        EXPECT_EQ(back.wrap, GL_REPEAT);
        // The record holds no pixels, so this size shows that the image file was found and loaded
        // again.
        EXPECT_EQ(back.Size, (std::vector<int>{2, 2}));
    }
}

TEST_F(TextureFileTest, AnimatedImagesStoreTheirOwnTag)
{
    sceneFolder = dir.path().toStdString();
    const QString gifPath = dir.filePath(QStringLiteral("a.gif"));
    ASSERT_TRUE(tam::test::writeFile(
        gifPath.toStdString(),
        tam::test::encodeGif(3, 3, {tam::test::gifFrame(3, 3, 4, 0), tam::test::gifFrame(3, 3, 4, 9)})));
    Texture3D t(gifPath.toStdString(), true);
    const std::string record = dir.filePath(QStringLiteral("r.bin")).toStdString();
    {
        OFile out(record);
        t.write(out);
        ASSERT_TRUE(out.close());
    }
    IFile in(record);
    EXPECT_EQ(in.get<uint32_t>(), kTextureRecord3D);
    // Twelve bytes of header and the five letters of a.gif. Reading tag and size here also moves
    // the stream to the path length, where the constructor expects it.
    EXPECT_EQ(in.get<uint32_t>(), 17u);
    Texture3D back(in);
    EXPECT_FALSE(back.LoadError);
    // The depth is the number of frames in the image.
    EXPECT_EQ(back.depth(), 2);
}

TEST_F(TextureFileTest, DamagedRecordLeavesAnEmptyTexture)
{
    sceneFolder = dir.path().toStdString();
    // One length is negative and two go past the three bytes that follow, one of them by a huge
    // amount. None may lead to a read beyond the buffer.
    const int32_t lengths[] = {-4, 1 << 30, 50};
    for (int32_t length : lengths) {
        std::vector<char> bytes(4);
        std::memcpy(bytes.data(), &length, 4);
        bytes.insert(bytes.end(), {'a', '.', 'p'}); // fewer bytes than any length above says
        IFile in(bytes.data(), bytes.size());
        Texture2D t(in);
        EXPECT_TRUE(t.LoadError) << length;
        EXPECT_EQ(t.width(), 0);
        EXPECT_TRUE(t.data.empty());
    }
}

TEST_F(TextureFileTest, DevicesAndFoldersAreNoImages)
{
    // Named by a scene file they must fail at once rather than read without end.
    for (const std::string& path : {std::string("/dev/zero"), dir.path().toStdString()}) {
        Texture2D flat(path, true, GL_REPEAT, GL_LINEAR);
        EXPECT_TRUE(flat.LoadError) << path;
        Texture3D animated(path, true);
        EXPECT_TRUE(animated.LoadError) << path;
        // The cube has its panorama width checked in place of an error flag: 0 means that no image
        // was taken in.
        TextureCube cube(path, 4);
        EXPECT_EQ(cube.panoramaWidth, 0) << path;
    }
}

TEST(TextureManagerTest, FileExtension)
{
    struct Case {
        const char* path;
        const char* ext;
    };
    // The extension runs from the last dot to the end, dot included, and is put into capitals so
    // that photo.Png and photo.PNG are treated alike. Without a dot it is empty.
    const Case cases[] = {{"photo.Png", ".PNG"}, {"archive.tar.gz", ".GZ"},
                          {"noext", ""},         {"dir.v2/file", ".V2/FILE"},
                          {"a.", "."},           {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(fileExtension(c.path), c.ext) << c.path;
}

TEST_F(TextureFileTest, CacheLoadsEachPathOnceAndPicksTheClass)
{
    // The manager is a single instance shared by all tests; the temporary folder keeps the paths
    // used here apart from other entries.
    TextureManager& tm = TextureManager::instance();
    const std::string path = png(QStringLiteral("cache/one.png"), 2, 2);
    Shared<Texture> a = tm.load(path, GL_CLAMP_TO_EDGE, GL_NEAREST);
    ASSERT_TRUE(a);
    // The file is not touched again: the second load finds the first texture.
    QFile::remove(QString::fromStdString(path));
    Shared<Texture> b = tm.load(path, GL_REPEAT, GL_LINEAR);
    EXPECT_EQ(a.get(), b.get());
    // The wrap mode and filter of a later load are ignored: the first caller's settings stay with
    // the cached texture.
    EXPECT_EQ(b->wrap, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(tm.find(path).get(), a.get());
    EXPECT_EQ(tm.key(path), path);

    const std::string again = png(QStringLiteral("cache/two.png"), 2, 2);
    // This names the same file as the path above, but the cache compares paths as text, so the two
    // loads give two textures.
    const std::string dotted = dir.filePath(QStringLiteral("cache/./two.png")).toStdString();
    Shared<Texture> c = tm.load(again, GL_REPEAT, GL_LINEAR);
    Shared<Texture> d = tm.load(dotted, GL_REPEAT, GL_LINEAR);
    ASSERT_TRUE(c && d);
    EXPECT_NE(c.get(), d.get());

    const std::string jpeg = dir.filePath(QStringLiteral("cache/photo.jpeg")).toStdString();
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB888).save(QString::fromStdString(jpeg), "JPEG"));
    const std::string bare = dir.filePath(QStringLiteral("cache/bare")).toStdString();
    // A copy of a PNG without any extension, to show that an unknown extension falls back to the
    // flat texture class.
    QFile::copy(QString::fromStdString(again), QString::fromStdString(bare));
    const std::string gif = dir.filePath(QStringLiteral("cache/anim.GIF")).toStdString();
    ASSERT_TRUE(tam::test::writeFile(gif, tam::test::encodeGif(2, 2, {tam::test::gifFrame(2, 2, 3, 0)})));
    // No file is made under this name; the extension alone has to select the environment class.
    const std::string hdr = dir.filePath(QStringLiteral("cache/sky.hdr")).toStdString();
    EXPECT_NE(dynamic_cast<Texture2D*>(tm.load(jpeg, GL_REPEAT, GL_LINEAR).get()), nullptr);
    EXPECT_NE(dynamic_cast<Texture2D*>(tm.load(bare, GL_REPEAT, GL_LINEAR).get()), nullptr);
    EXPECT_NE(dynamic_cast<Texture3D*>(tm.load(gif, GL_REPEAT, GL_LINEAR).get()), nullptr);
    // The environment only records its path: the file is read on the first compile.
    Environment* env = dynamic_cast<Environment*>(tm.load(hdr, GL_REPEAT, GL_LINEAR).get());
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->Levels, 6);
    EXPECT_EQ(env->width(), 256);
    EXPECT_EQ(env->path, hdr);

    const size_t before = tm.cache.size();
    const std::string missing = dir.filePath(QStringLiteral("cache/missing.png")).toStdString();
    EXPECT_FALSE(tm.find(missing));
    EXPECT_FALSE(tm.load(missing, GL_REPEAT, GL_LINEAR));
    EXPECT_FALSE(tm.find(missing));
    // A failed load adds no entry, so a file that turns up later under the same path can still be
    // loaded.
    EXPECT_EQ(tm.cache.size(), before);
}

} // namespace
