/*
 * Builds cube maps, either empty ones to be filled on the GPU or ones projected from an HDR
 * panorama. loadhdr() keeps the decoded panorama in data with its own width and height, apart from
 * the face size in Size, and compile() projects it onto the six faces. Without a usable panorama
 * compile() just allocates the faces. Mipmaps are a separate step after that, and download()
 * returns the faces in one buffer.
 */
#include "OpenGL/Texture.h"

#include "util/Assert.h"
#include "image/HdrImage.h"
#include "image/Panorama.h"
#include "memory/ScratchLease.h"
#include "util/DebugTrace.h"
#include "util/Text.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tam {

TextureCube::TextureCube(const std::string& hdrPath, int size) : Texture(GL_TEXTURE_CUBE_MAP)
{
    resize(size);
    loadhdr(hdrPath);
}

TextureCube::TextureCube(int size, GLenum internalFormat_, GLenum format_, GLenum type_, GLint wrap_, GLint filter_)
    : Texture(GL_TEXTURE_CUBE_MAP)
{
    Size = {size, size};
    internalFormat = internalFormat_;
    format = format_;
    type = type_;
    wrap = wrap_;
    filter = filter_;
}

bool TextureCube::compile()
{
    if (Compiled)
        return true;
    // Read before binding, so it tells a first compile, which allocates faces and sets parameters,
    // from a later one, which overwrites the pixels of existing faces.
    const bool hadName = ID != 0;
    bindForUpload();
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const int n = std::max(0, width());
    const int W = panoramaWidth, H = panoramaHeight;
    // 12 bytes are three floats per texel, so a 1024 x 512 panorama needs 6,291,456 bytes. Data
    // that is too short is traced and then treated as absent, which keeps the projection from
    // reading past its end.
    const bool havePanorama = W > 0 && H > 0 && data.size() >= size_t(W) * size_t(H) * 12;
    if (!data.empty() && !havePanorama)
        debugTrace("TextureCube::compile: the panorama data does not match its size " + path);

    if (!havePanorama) {
        // The six face targets are consecutive values starting at positive X. A null pointer
        // allocates storage with undefined contents.
        for (int i = 0; i < 6; ++i)
            gl->glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i), 0, GLint(internalFormat), n, n, 0, format,
                             type, nullptr);
    } else {
        // One face at a time in the scratch pad; faces too large for it get a buffer of their own.
        ScratchLease<ScratchPad0> memory(size_t(n) * size_t(n) * 12);
        float* face = memory.as<float>();
        const float* panorama = reinterpret_cast<const float*>(data.data());
        // One buffer serves all six faces because GL has taken the pixels by the time each upload
        // call returns.
        for (int i = 0; i < 6; ++i) {
            panoramaToCubeFace(panorama, W, H, i, n, face);
            const GLenum faceTarget = GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i);
            // The faces are made as RGB floats whatever the texture's own transfer format.
            if (hadName)
                gl->glTexSubImage2D(faceTarget, 0, 0, 0, n, n, GL_RGB, GL_FLOAT, face);
            else
                gl->glTexImage2D(faceTarget, 0, GLint(internalFormat), n, n, 0, GL_RGB, GL_FLOAT, face);
        }
    }
    // Runs whether or not the upload worked, so projecting a panorama again takes another
    // loadhdr() first.
    dropCpuCopy();

    // Parameters stay with the GL name, so a recompile leaves the filter set by generateMipmaps()
    // in place.
    if (!hadName) {
        gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, filter);
        gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, filter);
        gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, wrap);
        gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, wrap);
        gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, wrap);
    }
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    const GLenum error = gl->glGetError();
    Compiled = error == GL_NO_ERROR;
    if (!Compiled)
        debugTrace("ERROR TextureCube::compile " + path + " " + intToHex(error));
    return Compiled;
}

bool TextureCube::download(std::vector<uint8_t>& out)
{
    if (!enable())
        return false;
    // Face i starts at faceBytes * i. With 64-texel faces of RGB floats that is 49,152 bytes each
    // and 294,912 in all.
    const size_t faceBytes = size_t(width()) * size_t(width()) * size_t(transferBytesPerPixel(format, type));
    out.assign(faceBytes * 6, 0);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (faceBytes > 0)
        for (int i = 0; i < 6; ++i)
            gl->glGetTexImage(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i), 0, format, type,
                              out.data() + faceBytes * size_t(i));
    disable();
    return true;
}

void TextureCube::resize(int size)
{
    if (width() == size && height() == size && Size.size() == 2)
        return;
    Size = {size, size};
    Compiled = false;
}

bool TextureCube::loadhdr(const std::string& hdrPath, std::string* problem)
{
    Compiled = false;
    std::vector<float> rgb;
    int w = 0, h = 0;
    // Decoding goes into locals, so on failure the previous panorama and formats stay, though
    // Compiled is already false.
    if (!decodeHdrImage(hdrPath, w, h, rgb, textureImageLimits(GL_TEXTURE_CUBE_MAP), problem))
        return false;
    panoramaWidth = w;
    panoramaHeight = h;
    internalFormat = GL_RGB32F;
    format = GL_RGB;
    type = GL_FLOAT;
    wrap = GL_CLAMP_TO_EDGE;
    filter = GL_LINEAR;
    data.resize(rgb.size() * sizeof(float));
    std::memcpy(data.data(), rgb.data(), data.size());
    // dataBytes is an int and stops at its maximum; compile() checks data.size() instead.
    dataBytes = int(std::min<size_t>(data.size(), size_t(0x7fffffff)));
    return true;
}

int TextureCube::generateMipmaps(int maxLevels)
{
    const int full = int(std::floor(std::log2(double(std::max(1, width()))))) + 1;
    int levels;
    // A negative maxLevels reuses the count already recorded and takes the full chain when that is
    // negative too. For 256-texel faces the full chain is 9, so a limit of 6 gives 6.
    if (maxLevels < 0)
        levels = mipLevels >= 0 ? mipLevels : full;
    else
        levels = std::min(full, maxLevels);
    mipLevels = levels;
    TAM_ASSERT(enable());
    gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, mipLevels);
    gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl->glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    disable();
    return mipLevels;
}

} // namespace tam
