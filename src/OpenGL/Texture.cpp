/*
 * Holds what the texture kinds have in common: image size limits, format tables, the life of the
 * GPU texture, its file record and reads of the CPU copy. Pixels reach `data` through setData or a
 * derived load, and the derived compile sends them to OpenGL. enable() compiles first, then binds
 * on the shared counter's next unit; disable() unbinds and steps the counter back. A record holds
 * only an image path, so reading one ends in load(). The GL calls need a current context.
 */
#include "OpenGL/Texture.h"

#include "util/Log.h"
#include "io/FilePaths.h"
#include "OpenGL/CurrentContext.h"
#include "image/ImageSizeLimits.h"
#include "io/FileStream.h"
#include "util/DebugTrace.h"

#include <QDir>
#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace tam {

int nextTextureUnit = 0;

ImageSizeLimits textureImageLimits(GLenum target)
{
    // Images are also loaded on worker threads, where no context is current:
    // the sides seen on the drawing thread are remembered for them.
    static std::atomic<int> planeSide{0}, volumeSide{0};
    if (hasCurrentGLContext()) {
        GLint side = 0;
        gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
        planeSide = int(side);
        // Reset so that a failed query, which leaves the variable alone, cannot pass off the 2D
        // limit as the 3D one.
        side = 0;
        gl->glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &side);
        volumeSide = int(side);
    }
    ImageSizeLimits limits;
    const int known = target == GL_TEXTURE_3D ? volumeSide.load() : planeSide.load();
    // Zero means no context has been seen yet and the default bound stays; a known side can only
    // lower it.
    if (known > 0)
        limits.maxSide = std::min(limits.maxSide, known);
    // Frames become layers of the 3D texture, so their number is bound by the same limit as its
    // sides.
    if (target == GL_TEXTURE_3D)
        limits.maxFrames = volumeSide.load() > 0 ? volumeSide.load() : limits.maxSide;
    return limits;
}

void logImageRefused(const std::string& path, const std::string& why)
{
    // Both texts go in through one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    logLine(
        QStringLiteral("Cannot read the image %1: %2.").arg(QString::fromStdString(path), QString::fromStdString(why)),
        LogLevel::Warning);
}

namespace {

// Longest path a texture record may hold; a longer one marks a damaged file.
constexpr int32_t kMaxRecordPath = 1 << 16;

// Low byte first on every machine: 0xC0000020 is written as 20 00 00 C0. getI32 reads the same
// order.
void putU32(OFile& out, uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out.writeBytes(b, 4);
}

bool getI32(IFile& in, int32_t& v)
{
    unsigned char b[4];
    if (!in.readBytes(b, 4))
        return false;
    // Put together as unsigned, since shifting a byte into the sign bit of an int is not well
    // defined. Four FF bytes give -1; a short read leaves `v` unchanged.
    v = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
    return true;
}

QString sceneBase()
{
    // No scene folder yet: paths are relative to the working folder both ways.
    return sceneFolder.empty() ? QStringLiteral(".") : QString::fromStdString(sceneFolder);
}

} // namespace

TexelFormat texelFormat(GLenum f)
{
    // A float has 24 significant bits, so 2^32 - 1 and 2^31 - 1 would round to these powers of two
    // anyway.
    const float u32 = 4294967296.0f, i32 = 2147483648.0f;
    switch (f) {
    case GL_R8:
    case GL_R8UI:
        return {1, 255, TexelKind::U8};
    case GL_R8I:
        return {1, 127, TexelKind::I8};
    case GL_RG8:
    case GL_RG8UI:
        return {2, 255, TexelKind::U8};
    case GL_RG8I:
        return {2, 127, TexelKind::I8};
    // Float formats, half floats included, have kind None: value() does not decode them and
    // returns 0.
    case GL_R16F:
        return {2, 1, TexelKind::None};
    case GL_R16UI:
        return {2, 65535, TexelKind::U16};
    case GL_R16I:
        return {2, 32767, TexelKind::I16};
    case GL_RGB8:
    case GL_RGB8UI:
        return {3, 255, TexelKind::U8};
    case GL_RGB8I:
        return {3, 127, TexelKind::I8};
    case GL_RGBA8:
    case GL_RGBA8UI:
        return {4, 255, TexelKind::U8};
    case GL_RGBA8I:
        return {4, 127, TexelKind::I8};
    case GL_RG16UI:
        return {4, 65535, TexelKind::U16};
    case GL_RG16I:
        return {4, 32767, TexelKind::I16};
    case GL_R32UI:
        return {4, u32, TexelKind::U32};
    case GL_R32I:
        return {4, i32, TexelKind::I32};
    case GL_R32F:
    case GL_RG16F:
        return {4, 1, TexelKind::None};
    case GL_RGB16UI:
        return {6, 65535, TexelKind::U16};
    case GL_RGB16I:
        return {6, 32767, TexelKind::I16};
    case GL_RGB16F:
        return {6, 1, TexelKind::None};
    case GL_RG32UI:
        return {8, u32, TexelKind::U32};
    case GL_RG32I:
        return {8, i32, TexelKind::I32};
    case GL_RGBA16UI:
        return {8, 65535, TexelKind::U16};
    case GL_RGBA16I:
        return {8, 32767, TexelKind::I16};
    case GL_RG32F:
    case GL_RGBA16F:
        return {8, 1, TexelKind::None};
    case GL_RGB32UI:
        return {12, u32, TexelKind::U32};
    case GL_RGB32I:
        return {12, i32, TexelKind::I32};
    case GL_RGB32F:
        return {12, 1, TexelKind::None};
    case GL_RGBA32UI:
        return {16, u32, TexelKind::U32};
    case GL_RGBA32I:
        return {16, i32, TexelKind::I32};
    case GL_RGBA32F:
        return {16, 1, TexelKind::None};
    default:
        return {0, 1, TexelKind::None};
    }
}

int transferBytesPerPixel(GLenum format, GLenum type)
{
    // The packed depth-stencil types hold both parts of a texel in one unit, so the component
    // count below does not apply and no other format is accepted with them.
    if (type == GL_FLOAT_32_UNSIGNED_INT_24_8_REV)
        return format == GL_DEPTH_STENCIL ? 8 : 0;
    if (type == GL_UNSIGNED_INT_24_8)
        return format == GL_DEPTH_STENCIL ? 4 : 0;
    int components = 0;
    switch (format) {
    case GL_RED:
    case GL_RED_INTEGER:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
        components = 1;
        break;
    case GL_RG:
    case GL_RG_INTEGER:
        components = 2;
        break;
    case GL_RGB:
    case GL_RGB_INTEGER:
    case GL_BGR:
    case GL_BGR_INTEGER:
        components = 3;
        break;
    case GL_RGBA:
    case GL_RGBA_INTEGER:
    case GL_BGRA:
    case GL_BGRA_INTEGER:
        components = 4;
        break;
    default:
        return 0;
    }
    // Size is components times bytes per component: GL_RGBA with GL_HALF_FLOAT gives 4 * 2 = 8.
    // Packed colour types fall to the default and give 0.
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return components;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
        return components * 2;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        return components * 4;
    default:
        return 0;
    }
}

Texture::~Texture()
{
    if (Enabled && hasCurrentGLContext())
        Texture::disable();
    deleteTexture();
}

bool Texture::enable()
{
    // Comes before a unit is taken, because an upload through bindForUpload changes the active
    // unit and its binding.
    if (!compile())
        return false;
    // A second enable keeps the unit it has and does not count it twice, so one disable is enough.
    if (Enabled)
        return true;
    unit = nextTextureUnit;
    gl->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl->glBindTexture(target(), ID);
    ++nextTextureUnit;
    Enabled = true;
    return true;
}

// The counter steps back by one whatever unit was held, hence the reverse order. With A on 0 and B
// on 1, disabling A first leaves the counter at 1, and the next enable would take the unit B still
// uses.
void Texture::disable()
{
    if (!Enabled)
        return;
    gl->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl->glBindTexture(target(), 0);
    if (nextTextureUnit > 0)
        --nextTextureUnit;
    Enabled = false;
}

void Texture::setData(const void* bytes, int n)
{
    if (n < 0)
        n = 0;
    data.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + n);
    dataBytes += n;
    // The GPU texture no longer matches the CPU copy. No GL call is made here, so no context is
    // needed.
    Compiled = false;
}

void Texture::deleteTexture()
{
    if (ID != 0 && hasCurrentGLContext())
        gl->glDeleteTextures(1, &ID);
    // A deleted name must not be bound again (an error in the core profile):
    // the next compile makes a new one.
    ID = 0;
    Compiled = false;
}

void Texture::release()
{
    // Unbinds and gives the unit back while the texture still exists. The object stays usable and
    // can be filled again afterwards.
    disable();
    deleteTexture();
    dropCpuCopy();
}

void Texture::dropCpuCopy()
{
    data.clear();
    // clear() alone keeps the capacity, so the memory would stay with the vector.
    data.shrink_to_fit();
    dataBytes = 0;
}

void Texture::bindForUpload()
{
    gl->glGetError();
    if (ID == 0)
        gl->glGenTextures(1, &ID);
    // Borrows the next free unit without advancing the counter, so textures enabled on lower units
    // keep their bindings.
    gl->glActiveTexture(GLenum(GL_TEXTURE0 + nextTextureUnit));
    gl->glBindTexture(target(), ID);
}

int Texture::enableUnit()
{
    // Failure is -1 because 0 is a valid unit.
    return enable() ? unit : -1;
}

GLuint Texture::id()
{
    // May compile, so it needs a current context when the texture is not ready; 0 names no texture
    // in OpenGL.
    return compile() ? ID : 0;
}

bool Texture::load(const std::string&)
{
    return true;
}

std::string Texture::relativePath() const
{
    return QDir(sceneBase()).relativeFilePath(QString::fromStdString(path)).toStdString();
}

int Texture::fileSize()
{
    // Tag, record size and path length take four bytes each: a path of 7 bytes makes a record of
    // 19. Must agree with what write() puts out.
    return 12 + int(relativePath().size());
}

void Texture::write(OFile& out)
{
    const std::string rel = relativePath();
    putU32(out, target() == GL_TEXTURE_2D ? kTextureRecord2D : kTextureRecord3D);
    // The size counts the whole record, tag and this field included. The path follows without a
    // terminator.
    putU32(out, uint32_t(12 + rel.size()));
    putU32(out, uint32_t(rel.size()));
    out.writeBytes(rel.data(), rel.size());
}

// Starts at the path length, so the caller must already have consumed the tag and the record size.
// A damaged record never reaches load().
void Texture::read(IFile& in)
{
    std::string full;
    if (readRecordPath(in, full))
        load(full);
}

bool Texture::readRecordPath(IFile& in, std::string& full)
{
    int32_t length = 0;
    std::string rel;
    // The order matters: a negative length would turn into a huge size_t, and the length is held
    // against the bytes left before any memory is taken for it.
    bool ok = getI32(in, length) && length >= 0 && length <= kMaxRecordPath && size_t(length) <= in.remaining();
    if (ok) {
        rel.resize(size_t(length));
        ok = length == 0 || in.readBytes(&rel[0], size_t(length));
    }
    if (!ok) {
        // The texture stays empty; the element reader moves on by the record size.
        LoadError = true;
        logLine(QStringLiteral("Damaged texture record: the image path cannot be read."), LogLevel::Warning);
        return false;
    }
    // Reverses relativePath(): with the scene in /s/a, the image /s/img/x.png is stored as
    // ../img/x.png and comes back as /s/img/x.png.
    full = QDir::cleanPath(sceneBase() + QLatin1Char('/') + QString::fromStdString(rel)).toStdString();
    return true;
}

bool Texture::download(std::vector<uint8_t>&)
{
    return true;
}

int Texture::width() const
{
    // Size may hold fewer entries than three; a missing dimension reads as 0.
    return Size.size() > 0 ? Size[0] : 0;
}
int Texture::height() const
{
    return Size.size() > 1 ? Size[1] : 0;
}
int Texture::depth() const
{
    return Size.size() > 2 ? Size[2] : 0;
}

int Texture::bytesPerPixel() const
{
    return texelFormat(internalFormat).bytes;
}
float Texture::maxValue() const
{
    return texelFormat(internalFormat).maxValue;
}

// The index counts texels, not bytes, and only the first channel is read: in GL_RGB8 index 5 is
// the byte at 15. An index outside the CPU copy gives 0, as does every index once that copy is
// dropped.
float Texture::value(int index) const
{
    const TexelFormat f = texelFormat(internalFormat);
    if (index < 0 || f.kind == TexelKind::None)
        return 0;
    const size_t offset = size_t(index) * size_t(f.bytes);
    const uint8_t* p = data.data() + offset;
    auto fits = [&](size_t n) { return offset + n <= data.size(); };
    switch (f.kind) {
    case TexelKind::U8:
        return fits(1) ? float(*p) : 0.0f;
    case TexelKind::I8:
        return fits(1) ? float(int8_t(*p)) : 0.0f;
    case TexelKind::U16: {
        uint16_t v;
        if (!fits(2))
            return 0;
        // Copied rather than read through a wider pointer, which would break the alignment and
        // aliasing rules for a byte buffer.
        std::memcpy(&v, p, 2);
        return float(v);
    }
    case TexelKind::I16: {
        int16_t v;
        if (!fits(2))
            return 0;
        std::memcpy(&v, p, 2);
        return float(v);
    }
    case TexelKind::U32: {
        uint32_t v;
        if (!fits(4))
            return 0;
        std::memcpy(&v, p, 4);
        return float(v);
    }
    case TexelKind::I32: {
        int32_t v;
        if (!fits(4))
            return 0;
        std::memcpy(&v, p, 4);
        return float(v);
    }
    default:
        return 0;
    }
}

float Texture::valueAt(int x, int y) const
{
    // Rows follow one another: at width 4, (1, 2) is texel 9. x must stay below the width, or it
    // lands in a later row.
    return value(x + y * width());
}

float Texture::sample(float x, float y) const
{
    const int w = width(), h = height();
    // Also protects the clamps below, which need an upper bound of at least 0.
    if (w <= 0 || h <= 0)
        return 0;
    // floor, not a plain cast: -0.5 must give -1 and a fraction of 0.5, where truncation would
    // give 0 and a negative weight.
    const int i = int(std::floor(x)), j = int(std::floor(y));
    auto at = [&](int c, int r) {
        c = std::clamp(c, 0, w - 1);
        r = std::clamp(r, 0, h - 1);
        return value(c + r * w);
    };
    const float a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
    const float fx = x - float(i), fy = y - float(j);
    // Blends along x, then y. With a, b, c, d = 10, 20, 30, 40, fx = 0.25 and fy = 0.5, top is
    // 12.5, bottom 32.5 and the result 22.5. Whole coordinates return a texel unchanged.
    const float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

// The result points into `data` or `padded`, so both must stay unchanged while it is used. With 12
// bytes wanted and 10 held, the last 2 are zero.
const void* Texture::uploadSource(size_t bytes, std::vector<uint8_t>& padded) const
{
    if (data.empty())
        return nullptr;
    if (data.size() >= bytes)
        return data.data();
    debugTrace("Texture upload: CPU copy shorter than the texture " + path);
    padded.assign(bytes, 0);
    std::memcpy(padded.data(), data.data(), data.size());
    return padded.data();
}

} // namespace tam
