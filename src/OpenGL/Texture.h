#pragma once
#include "Deformers/StampImage.h"
#include "OpenGL/GLAtom.h"

#include <QtGui/qopengl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tam {

class IFile;
class OFile;

// Next free texture unit. enable() takes units from it and disable() gives
// them back, so textures are disabled in the reverse order of enabling.
extern int nextTextureUnit;

// How the first channel of a texel is stored, by internal format.
enum class TexelKind { None, U8, I8, U16, I16, U32, I32 };

struct TexelFormat {
    int bytes;      // bytes per texel
    float maxValue; // channel maximum
    TexelKind kind; // how value() reads the first channel
};

// The table of the internal formats; any other format gives {0, 1, None}.
TexelFormat texelFormat(GLenum internalFormat);
// Bytes of one texel exchanged with OpenGL in this pixel format and type;
// 0 for a combination not listed.
int transferBytesPerPixel(GLenum format, GLenum type);

struct ImageSizeLimits;

// What an image file loaded into a texture of this target (GL_TEXTURE_2D,
// GL_TEXTURE_3D or GL_TEXTURE_CUBE_MAP) may claim: the context's largest
// side once one has been current on any thread, a fixed bound before that.
ImageSizeLimits textureImageLimits(GLenum target);

// The log line of an image file that was refused, with the reason.
void logImageRefused(const std::string& path, const std::string& why);

// Tags of the texture record of scene and object files.
constexpr uint32_t kTextureRecord2D = 0xC0000020;
constexpr uint32_t kTextureRecord3D = 0xC0000030;

// One OpenGL texture with an optional CPU copy of its pixels. The GPU texture
// is made lazily by compile(); the CPU copy goes after the upload unless
// KeepData is set.
class Texture : public GLAtom, public StampImage {
public:
    bool LoadError = false;
    std::string path;
    bool Compiled = false;
    bool Enabled = false;
    bool KeepData = false;
    GLuint ID = 0;
    int unit = 0;
    GLenum internalFormat = GL_RGB8;
    GLenum format = GL_RGB;
    GLenum type = GL_UNSIGNED_BYTE;
    GLint wrap = GL_CLAMP_TO_EDGE;
    GLint filter = GL_LINEAR;
    int attachment = -1;
    std::vector<uint8_t> data;
    int dataBytes = 0;
    std::vector<int> Size;

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    bool compile() override = 0;
    bool enable() override;
    void disable() override;
    ~Texture() override;

    // GL_TEXTURE_2D, GL_TEXTURE_3D or GL_TEXTURE_CUBE_MAP, fixed by the kind
    // of texture. Stored rather than virtual: the destructor unbinds with it.
    GLenum target() const { return Target; }
    virtual void setData(const void* bytes, int n);
    virtual void release();
    virtual int enableUnit();
    virtual GLuint id();
    virtual bool load(const std::string& path);
    virtual int fileSize();
    virtual void write(OFile& out);
    virtual void read(IFile& in);
    virtual bool download(std::vector<uint8_t>& out);
    int width() const override;
    int height() const override;
    virtual int depth() const;
    virtual int bytesPerPixel() const;
    float maxValue() const override;
    virtual float value(int index) const;
    virtual float valueAt(int x, int y) const;
    float sample(float x, float y) const override;

protected:
    explicit Texture(GLenum bindTarget) : Target(bindTarget) { }

    // The path as stored in a texture record: relative to the scene folder.
    std::string relativePath() const;
    // The image path of a texture record body, made absolute; false, with
    // LoadError set and a log line, for a damaged record.
    bool readRecordPath(IFile& in, std::string& full);
    // Deletes the GPU texture when one exists and a context is current.
    void deleteTexture();
    // The CPU copy, or a zero-padded copy of it when it is shorter than
    // `bytes`, or null when there is none: uploads never read past it.
    const void* uploadSource(size_t bytes, std::vector<uint8_t>& padded) const;
    // Frees the CPU copy.
    void dropCpuCopy();
    // Clears the GL error flag, makes the GPU texture when there is none yet
    // and binds it on unit nextTextureUnit, ready for an upload.
    void bindForUpload();

private:
    GLenum Target;
};

class Texture2D : public Texture {
public:
    int mipLevels = 0;

    // Reads the body of a texture record and loads the image it names.
    explicit Texture2D(IFile& in);
    Texture2D(const std::string& path, bool flip, GLint wrap, GLint filter);
    // An empty texture without CPU copy; compile() allocates its storage.
    Texture2D(int width, int height, GLenum internalFormat, GLenum format, GLenum type, GLint wrap, GLint filter);

    bool compile() override;
    // Uploads pixels instead of the CPU copy; nothing when already compiled.
    bool compile(const void* pixels);
    bool load(const std::string& path) override;
    bool load(const std::string& path, bool flip, GLint wrap, GLint filter);
    bool download(std::vector<uint8_t>& out) override;

    void resize(int width, int height);
    int generateMipmaps(int maxLevels);
    // Back to sampling level 0 alone after generateMipmaps, so that a later
    // minified read cannot meet levels made from an older image.
    void sampleLevelZero();
    // Writes level 0 as an upright RGB image, type by the path's suffix.
    // False when the texture cannot be read back or the file not written.
    bool save(const std::string& path);

    // The film-noise texture: four values in [-1, 1) per texel, made when
    // it compiles.
    static Texture2D* noise(int width, int height);

protected:
    Texture2D() : Texture(GL_TEXTURE_2D) { }
    bool upload(const void* pixels);
};

// The frames of an animated image as the layers of a 3D texture.
class Texture3D : public Texture {
public:
    float frameTime = 0.1f;

    explicit Texture3D(IFile& in);
    Texture3D(const std::string& path, bool flip);

    bool compile() override;
    bool load(const std::string& path) override;
    bool load(const std::string& path, bool flip);
    void resize(int width, int height, int depth);
};

// A cube map made on the processor from an equirectangular panorama held in
// `data` (three floats per texel).
class TextureCube : public Texture {
public:
    int panoramaWidth = 0;
    int panoramaHeight = 0;
    int mipLevels = -1;

    // Reads the HDR panorama; faces of size x size texels. The path is not stored.
    TextureCube(const std::string& path, int size);
    TextureCube(int size, GLenum internalFormat, GLenum format, GLenum type, GLint wrap, GLint filter);

    bool compile() override;
    bool download(std::vector<uint8_t>& out) override;

    void resize(int size);
    // Reads the panorama of a Radiance HDR file; false (problem, when given,
    // says why) for a file that is missing, damaged or too large.
    bool loadhdr(const std::string& path, std::string* problem = nullptr);
    int generateMipmaps(int maxLevels);

protected:
    TextureCube() : Texture(GL_TEXTURE_CUBE_MAP) { }
};

// The process-wide film-noise texture (512 x 512), made before main; its
// values are made when it is compiled, on first use.
extern Texture2D* noiseTexture;

} // namespace tam
