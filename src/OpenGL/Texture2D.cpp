/*
 * Turns image files, caller-supplied pixels or generated noise into 2D GL textures and reads them
 * back. Loading decodes a file into tightly packed RGBA bytes in data and records the formats,
 * wrap and filter; the pixels go to the GPU when compile() passes them to upload(), which sets
 * Compiled from the GL error state. A change of size clears Compiled, so the next compile()
 * uploads again. mipLevels follows the level range set on the GL object: upload() puts it to 0,
 * generateMipmaps() sets it and sampleLevelZero() takes it back to 0.
 */
#include "OpenGL/Texture.h"

#include "util/Assert.h"
#include "image/ImageFile.h"
#include "memory/ScratchLease.h"
#include "io/FileStream.h"
#include "util/DebugTrace.h"

#include <QImage>
#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tam {

// Built during static initialisation, so construction must not need a GL context: it records size
// and formats, and the values wait for compile().
Texture2D* noiseTexture = Texture2D::noise(512, 512);

Texture2D::Texture2D(IFile& in) : Texture(GL_TEXTURE_2D)
{
    std::string full;
    if (readRecordPath(in, full))
        Texture2D::load(full);
}

Texture2D::Texture2D(const std::string& path_, bool flip, GLint wrap_, GLint filter_) : Texture(GL_TEXTURE_2D)
{
    Texture2D::load(path_, flip, wrap_, filter_);
}

Texture2D::Texture2D(int width, int height, GLenum internalFormat_, GLenum format_, GLenum type_, GLint wrap_,
                     GLint filter_)
    : Texture(GL_TEXTURE_2D)
{
    Size = {width, height};
    internalFormat = internalFormat_;
    format = format_;
    type = type_;
    wrap = wrap_;
    filter = filter_;
}

bool Texture2D::upload(const void* pixels)
{
    bindForUpload();
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // With the level range held to 0..0 the texture is complete without mipmaps; GL's default
    // range would make a mipmapping filter sample levels that were never uploaded.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Rows are packed tightly in the CPU copies.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width(), height(), 0, format, type, pixels);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    mipLevels = 0;
    Compiled = gl->glGetError() == GL_NO_ERROR;
    if (!Compiled)
        debugTrace("ERROR Texture2D::compile " + path);
    return Compiled;
}

bool Texture2D::compile()
{
    if (Compiled)
        return true;
    std::vector<uint8_t> padded;
    // Clamping to 0 keeps a negative dimension from turning into a huge size_t.
    const size_t bytes =
        size_t(std::max(0, width())) * size_t(std::max(0, height())) * size_t(transferBytesPerPixel(format, type));
    // A failed upload keeps the CPU copy, so compile() can be tried again; after a successful one
    // it goes unless KeepData is set.
    if (upload(uploadSource(bytes, padded)) && !KeepData)
        dropCpuCopy();
    return Compiled;
}

// Uploads the caller's pixels without touching data. On a texture that is already compiled the
// pixels are ignored.
bool Texture2D::compile(const void* pixels)
{
    if (Compiled)
        return true;
    return upload(pixels);
}

bool Texture2D::load(const std::string& path_)
{
    return load(path_, true, GL_REPEAT, GL_LINEAR);
}

bool Texture2D::load(const std::string& path_, bool flip, GLint wrap_, GLint filter_)
{
    release();
    path = path_;
    QImage image;
    std::string problem;
    if (!readImageFile(path_, image, textureImageLimits(GL_TEXTURE_2D), &problem)) {
        LoadError = true;
        logImageRefused(path_, problem);
        return false;
    }
    // GL takes the first row in memory as the bottom one, while QImage starts at the top.
    if (flip)
        image = image.mirrored(false, true);
    resize(image.width(), image.height());
    image = image.convertToFormat(QImage::Format_RGBA8888);
    const size_t rowBytes = size_t(image.width()) * 4;
    data.resize(rowBytes * size_t(image.height()));
    // Copying row by row drops any padding QImage keeps at the end of its scan lines, as upload()
    // expects rows without gaps.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(data.data() + rowBytes * size_t(y), image.constScanLine(y), rowBytes);
    dataBytes = int(data.size());
    internalFormat = GL_RGBA8;
    format = GL_RGBA;
    type = GL_UNSIGNED_BYTE;
    wrap = wrap_;
    filter = filter_;
    return true;
}

bool Texture2D::download(std::vector<uint8_t>& out)
{
    if (!enable())
        return false;
    out.assign(size_t(width()) * size_t(height()) * size_t(transferBytesPerPixel(format, type)), 0);
    // Rows must be packed without gaps to fit out: five 3-byte texels take 15 bytes, but GL's
    // default alignment of 4 would advance 16 and run past the end.
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!out.empty())
        gl->glGetTexImage(GL_TEXTURE_2D, 0, format, type, out.data());
    disable();
    return true;
}

void Texture2D::resize(int w, int h)
{
    if (width() == w && height() == h && Size.size() == 2)
        return;
    Size = {w, h};
    Compiled = false;
}

int Texture2D::generateMipmaps(int maxLevels)
{
    const int side = std::max(1, std::max(width(), height()));
    // Counts the full chain down to one texel: 640 x 480 gives floor(log2(640)) + 1 = 10. A
    // negative maxLevels keeps that count, and side is at least 1 so that log2 stays finite.
    int levels = int(std::floor(std::log2(double(side)))) + 1;
    if (maxLevels >= 0)
        levels = std::min(levels, maxLevels);
    // A new upload resets the level range and filter, so they are set again after one. With the
    // same count on a compiled texture just the level contents are rebuilt.
    const bool change = !(Compiled && mipLevels == levels);
    TAM_ASSERT(enable());
    if (change) {
        mipLevels = levels;
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    }
    gl->glGenerateMipmap(GL_TEXTURE_2D);
    disable();
    return levels;
}

// Returns sampling to the base level with the plain filter. The smaller levels are not deleted,
// and mipLevels at 0 makes the next generateMipmaps() with a nonzero count set the parameters
// again.
void Texture2D::sampleLevelZero()
{
    if (!Compiled || mipLevels == 0 || !enable())
        return;
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    disable();
    mipLevels = 0;
}

bool Texture2D::save(const std::string& savePath)
{
    if (!enable())
        return false;
    const int w = std::max(0, width()), h = std::max(0, height());
    const size_t bytes = size_t(w) * size_t(h) * 4;
    // The scratch pad serves ordinary images; a larger one gets its own buffer.
    ScratchLease<ScratchPad0> memory(bytes);
    uint8_t* pixels = memory.as<uint8_t>();
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (bytes > 0)
        gl->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    disable();

    // An image with no width or height is null, so an empty texture ends here with false.
    QImage image(w, h, QImage::Format_RGB888);
    if (image.isNull())
        return false;
    for (int j = 0; j < h; ++j) {
        uchar* line = image.scanLine(h - 1 - j);
        const uint8_t* src = pixels + size_t(j) * size_t(w) * 4;
        for (int k = 0; k < w; ++k) {
            line[3 * k] = src[4 * k];
            line[3 * k + 1] = src[4 * k + 1];
            line[3 * k + 2] = src[4 * k + 2];
        }
    }
    return image.save(QString::fromStdString(savePath));
}

namespace {

// The noise is made when the texture compiles and goes straight to the GPU:
// a copy on the processor side would stay resident from start-up on, used
// or not. Its values come from a generator of its own with the sequence of
// an unseeded rand(), so the pattern is the same whenever it is made, also
// again after a release, and whoever else draws random numbers.
class NoiseTexture final : public Texture2D {
public:
    NoiseTexture(int w, int h) : Texture2D(w, h, GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_REPEAT, GL_LINEAR) { }

    using Texture2D::compile;
    bool compile() override
    {
        // Checked before makeValues(), which for 512 x 512 would fill 1,048,576 floats for
        // nothing.
        if (Compiled)
            return true;
        const std::vector<float> values = makeValues();
        return Texture2D::compile(values.data());
    }

private:
    std::vector<float> makeValues() const
    {
        const size_t texels = size_t(std::max(0, width())) * size_t(std::max(0, height()));
        std::vector<float> values(texels * 4);
        char state[128] = {};
        random_data generator{};
        // initstate_r needs the generator zeroed beforehand, and the generator keeps pointing into
        // state, so both must live until the last draw.
        initstate_r(1, state, sizeof state, &generator);
        const auto next = [&generator] {
            int32_t r = 0;
            random_r(&generator, &r);
            // Maps a draw to -1 up to just below 1: remainder 0 gives -1, remainder 8008 gives
            // about 0.99975.
            return float(r % 8009) / 8009.0f * 2.0f - 1.0f;
        };
        for (size_t i = 0; i < texels; ++i) {
            // The draws run in the order written, alpha first; reordering them would change the
            // pattern.
            const float a = next(), b = next(), g = next(), r = next();
            values[4 * i] = r;
            values[4 * i + 1] = g;
            values[4 * i + 2] = b;
            values[4 * i + 3] = a;
        }
        return values;
    }
};

} // namespace

Texture2D* Texture2D::noise(int w, int h)
{
    return new NoiseTexture(w, h);
}

} // namespace tam
