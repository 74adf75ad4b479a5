/*
 * Holds an animation as a 3D texture with one layer per frame. Loading puts all frames into data
 * as RGBA bytes along with the frame time, and compile() uploads them in one call and then drops
 * the CPU copy. Compiled links the two: a load that succeeds clears it, and compile() does nothing
 * while it is set.
 */
#include "OpenGL/Texture.h"

#include "image/AnimationFrames.h"
#include "image/ImageFile.h"
#include "io/FileStream.h"
#include "util/DebugTrace.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>

namespace tam {

Texture3D::Texture3D(IFile& in) : Texture(GL_TEXTURE_3D)
{
    std::string full;
    if (readRecordPath(in, full))
        Texture3D::load(full);
}

Texture3D::Texture3D(const std::string& path_, bool flip) : Texture(GL_TEXTURE_3D)
{
    Texture3D::load(path_, flip);
}

bool Texture3D::compile()
{
    if (Compiled)
        return true;
    bindForUpload();
    std::vector<uint8_t> padded;
    // The frames lie one after another: 10 frames of 64 x 64 in RGBA bytes need 64 * 64 * 10 * 4 =
    // 163,840 bytes.
    const size_t bytes = size_t(std::max(0, width())) * size_t(std::max(0, height())) * size_t(std::max(0, depth())) *
                         size_t(transferBytesPerPixel(format, type));
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glTexImage3D(GL_TEXTURE_3D, 0, GLint(internalFormat), width(), height(), depth(), 0, format, type,
                     uploadSource(bytes, padded));
    gl->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, filter);
    // Just level 0 exists, and GL's default minifying filter expects mipmaps, so without this the
    // texture would be incomplete.
    gl->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, filter);
    gl->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, wrap);
    gl->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, wrap);
    // The animation loops over the layers.
    gl->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_REPEAT);
    gl->glBindTexture(GL_TEXTURE_3D, 0);
    Compiled = gl->glGetError() == GL_NO_ERROR;
    if (Compiled)
        dropCpuCopy();
    else
        debugTrace("ERROR Texture3D::compile " + path);
    return Compiled;
}

bool Texture3D::load(const std::string& path_)
{
    return load(path_, true);
}

bool Texture3D::load(const std::string& path_, bool flip)
{
    // Cleared before reading, so a failed load leaves no pixels of the earlier file behind.
    data.clear();
    dataBytes = 0;
    path = path_;
    AnimationFrames frames;
    std::string problem;
    if (!readAnimationFrames(path_, flip, frames, textureImageLimits(GL_TEXTURE_3D), &problem)) {
        // An empty texture must not pass for a loaded one.
        LoadError = true;
        Size.clear();
        logImageRefused(path_, problem);
        return false;
    }
    frameTime = frames.frameTime;
    resize(frames.width, frames.height, frames.count);
    data = std::move(frames.rgba);
    // Taken from data, since the move has already emptied frames.rgba.
    dataBytes = int(data.size());
    internalFormat = GL_RGBA8;
    format = GL_RGBA;
    type = GL_UNSIGNED_BYTE;
    wrap = GL_REPEAT;
    filter = GL_LINEAR;
    // resize() leaves Compiled alone when the dimensions match, so another animation of equal size
    // would otherwise not be uploaded.
    Compiled = false;
    return true;
}

void Texture3D::resize(int w, int h, int d)
{
    if (width() == w && height() == h && depth() == d && Size.size() == 3)
        return;
    Size = {w, h, d};
    Compiled = false;
}

} // namespace tam
