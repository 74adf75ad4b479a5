// The frame texture of a curve: every point frame record as four RGB float
// texels, for the vertex programs that bend an item along the curve.
#include "Scene/Elements/Curve/Curve.h"

#include "util/Log.h"
#include "OpenGL/Texture.h"
#include "memory/ScratchLease.h"

#include <QString>

#include <cstring>

namespace tam {

void releaseFrameTexture(Texture2D* texture)
{
    delete texture;
}

bool Curve::updateFrameTexture()
{
    if (!updatePointFrames())
        return false;
    if (!FrameTextureDirty)
        return true;
    int w = 0, h = 0;
    if (!frameTextureSize(PointFrames.size(), w, h)) {
        logLine(QStringLiteral("The curve has too many points for its frame texture (%1).").arg(PointFrames.size()),
                LogLevel::Error);
        return false;
    }
    releaseFrameTexture(FrameTexture);
    FrameTexture = new Texture2D(w, h, GL_RGB32F, GL_RGB, GL_FLOAT, GL_CLAMP_TO_EDGE, GL_NEAREST);
    // Whole rows are uploaded: the texels after the last record are zero.
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 3 * sizeof(float);
    ScratchLease<ScratchPad0> lease(bytes);
    char* out = lease.data();
    std::memset(out, 0, bytes);
    for (const PointFrameRecord& r : PointFrames) {
        std::memcpy(out, r.data(), sizeof(float) * 12);
        out += sizeof(float) * 12;
    }
    FrameTexture->compile(lease.data());
    FrameTextureDirty = false;
    return true;
}

} // namespace tam
