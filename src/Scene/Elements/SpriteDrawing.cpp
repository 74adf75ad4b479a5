// How a sprite draws itself: a textured rectangle whose corners come from the
// vertex number, with the uniforms of every element draw.
#include "Scene/Elements/Sprite.h"

#include "OpenGL/Rendering.h"
#include "OpenGL/Shader.h"
#include "OpenGL/ShaderManager.h"
#include "Scene/DrawUniforms.h"
#include "Scene/ElementDrawing.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstring>

namespace tam {

namespace {

drawing::FaceCulling spriteCulling;

const Material& materialOrDefault(const Material* m)
{
    static const Material plain;
    return m ? *m : plain;
}

} // namespace

mat34 Sprite::quadMatrix() const
{
    if (!Image)
        return spriteQuad(0.0f, 0.0f);
    return spriteQuad(float(Image->width()), float(Image->height()));
}

Shader* Sprite::renderShader(const TRenderState& state)
{
    const ShaderManager& s = ShaderManager::instance();
    const bool flat = type() == etSPRITE;
    switch (state.type) {
    case 0:
    case 1:
    case 3:
    case 4:
        return flat ? s.ShaderSpriteRenderPBR : s.ShaderSpriteRenderAnimatedPBR;
    case 6:
        if (Rendering::instance().Sculpting)
            return s.ShaderSpriteRenderFast;
        return state.twoSided && state.backface ? s.ShaderSpriteRenderBack : s.ShaderSpriteRender;
    default:
        return nullptr;
    }
}

Shader* Sprite::renderSnakeShader(const TRenderState& state)
{
    const ShaderManager& s = ShaderManager::instance();
    const bool flat = type() == etSPRITE;
    switch (state.type) {
    case 0:
    case 1:
    case 3:
    case 4:
        return flat ? s.ShaderSpriteSnakeRenderPBR : s.ShaderSpriteSnakeRenderAnimatedPBR;
    case 6:
        if (Rendering::instance().Sculpting)
            return s.ShaderSpriteSnakeRenderFast;
        return state.twoSided && state.backface ? s.ShaderSpriteSnakeRenderBack : s.ShaderSpriteSnakeRender;
    default:
        return nullptr;
    }
}

namespace {

// The image, the material and the animation depth, outside the plain and
// colour passes.
void sendSurface(const TRenderState& state, Texture* image, const Material& m, float time)
{
    if (state.type == rtPLAIN || state.type == rtCOLOR)
        return;
    if (image)
        Shader::setUniform1i("Sprite", image->enableUnit());
    drawing::sendMaterial(state, m);
    if (image && image->target() != GL_TEXTURE_2D) {
        const auto* frames = dynamic_cast<const Texture3D*>(image);
        const float duration = frames ? frames->frameTime : 0.0f;
        Shader::setUniform1f("Time", spriteFrameDepth(time, duration, image->depth()));
    }
}

} // namespace

void Sprite::render(const TRenderState& state, const mat34& world, int objectId, int drawNumber, int item,
                    int elementId, const Material* material, float time)
{
    const Material& m = materialOrDefault(material);
    const mat34 w = composeTransforms(quadMatrix(), world);
    const double mirror = mirrorSign(w, Rendering::instance().Sculpting != 0, state.twoSided);
    drawing::sendPlacement(state, w, mirror, objectId, drawNumber, item, elementId < 0 ? Id : elementId, m);
    sendSurface(state, Image.get(), m, time);
    // The strip of corners (i >> 1, i & 1) winds clockwise seen from the
    // side the image reads right on (+z).
    spriteCulling.begin(state, mirror < 0.0, true);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    spriteCulling.end();
}

void Sprite::renderItems(const TRenderState& state, const mat34& world, const mat34& itemA, bool twoItems,
                         const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                         const Material* material, float time, int instances)
{
    const Material& m = materialOrDefault(material);
    const bool sculpting = Rendering::instance().Sculpting != 0;
    const mat34 a = composeTransforms(quadMatrix(), itemA);
    const mat34 b = twoItems ? composeTransforms(a, itemB) : a;
    const double mirror = mirrorSign(composeTransforms(a, world), sculpting, state.twoSided);

    drawing::sendPlacement(state, world, mirror, objectId, drawNumber, item, elementId < 0 ? Id : elementId, m);
    float items[24];
    const auto fa = toFloat4x3(a), fb = toFloat4x3(b);
    std::memcpy(items, fa.data(), sizeof(float) * 12);
    std::memcpy(items + 12, fb.data(), sizeof(float) * 12);
    Shader::setUniformMatrix4x3fv("ItemMatrix", 2, false, items);
    if (!sculpting) {
        Matrix3<double> nb = itemNormalMatrix(a);
        if (twoItems) {
            nb = itemNormalMatrix(b);
            const double s = determinant3x3(itemB) < 0.0 ? -1.0 : 1.0;
            for (double& v : nb.m)
                v *= s;
        }
        float normals[18];
        const auto na = toFloat3x3(itemNormalMatrix(a)), fnb = toFloat3x3(nb);
        std::memcpy(normals, na.data(), sizeof(float) * 9);
        std::memcpy(normals + 9, fnb.data(), sizeof(float) * 9);
        Shader::setUniformMatrix3fv("ItemNormalMatrix", 2, false, normals);
    }
    sendSurface(state, Image.get(), m, time);
    spriteCulling.begin(state, mirror < 0.0, true);
    gl->glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, instances);
    spriteCulling.end();
}

} // namespace tam
