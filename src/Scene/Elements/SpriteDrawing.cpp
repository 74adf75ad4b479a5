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

// render and renderItems share this one object, so each begin needs its end before the next sprite
// is drawn.
drawing::FaceCulling spriteCulling;

} // namespace

mat34 Sprite::quadMatrix() const
{
    // The draw methods call this without checking Image, so a sprite with no image has to get
    // through here too; it asks for a rectangle of size zero.
    if (!Image)
        return spriteQuad(0.0f, 0.0f);
    return spriteQuad(float(Image->width()), float(Image->height()));
}

namespace {

// The plain and the curve-following ("snake") sprites choose among the same
// five kinds of program.
struct SpritePrograms {
    Shader* pbr;
    Shader* animatedPbr;
    Shader* fast;
    Shader* back;
    Shader* plain;
};

// The flat flag matters only in the surface passes; the plain pass uses the same programs for
// still and animated images. There sculpting is tested first, so the fast program is taken even
// for a back face.
Shader* chooseSpriteProgram(const TRenderState& state, bool flat, const SpritePrograms& p)
{
    switch (state.type) {
    case rtPBR:
    case rtTRANSPARENT:
    case rtPAINT:
    case rtPAINT_ALT:
        return flat ? p.pbr : p.animatedPbr;
    case rtPLAIN:
        if (Rendering::instance().Sculpting)
            return p.fast;
        return state.twoSided && state.backface ? p.back : p.plain;
    default:
        return nullptr;
    }
}

} // namespace

Shader* Sprite::renderShader(const TRenderState& state)
{
    const ShaderManager& s = ShaderManager::instance();
    // The braces fill SpritePrograms by position: pbr, animatedPbr, fast, back, plain. All five
    // have the same type, so a swapped pair would compile and silently draw with the wrong
    // program.
    return chooseSpriteProgram(state, type() == ElementType::etSPRITE,
                               {s.ShaderSpriteRenderPBR, s.ShaderSpriteRenderAnimatedPBR, s.ShaderSpriteRenderFast,
                                s.ShaderSpriteRenderBack, s.ShaderSpriteRender});
}

Shader* Sprite::renderSnakeShader(const TRenderState& state)
{
    const ShaderManager& s = ShaderManager::instance();
    return chooseSpriteProgram(state, type() == ElementType::etSPRITE,
                               {s.ShaderSpriteSnakeRenderPBR, s.ShaderSpriteSnakeRenderAnimatedPBR,
                                s.ShaderSpriteSnakeRenderFast, s.ShaderSpriteSnakeRenderBack,
                                s.ShaderSpriteSnakeRender});
}

namespace {

// The image, the material and the animation depth, outside the plain and
// colour passes.
void sendSurface(const TRenderState& state, Texture* image, const Material& m, float time)
{
    if (state.type == rtPLAIN || state.type == rtCOLOR)
        return;
    // With no image the sampler uniform is left alone, but the material is still sent.
    if (image)
        Shader::setUniform1i("Sprite", image->enableUnit());
    drawing::sendMaterial(state, m);
    if (image && image->target() != GL_TEXTURE_2D) {
        // The frame time is read from Texture3D; an image of any other class that is not 2D gets a
        // duration of 0.
        const auto* frames = dynamic_cast<const Texture3D*>(image);
        const float duration = frames ? frames->frameTime : 0.0f;
        Shader::setUniform1f("Time", spriteFrameDepth(time, duration, image->depth()));
    }
}

} // namespace

void Sprite::render(const TRenderState& state, const mat34& world, int objectId, int drawNumber, int item,
                    int elementId, const Material* material, float time)
{
    const Material& m = drawing::materialOrDefault(material);
    // The sign of the returned value tells the culling below whether the placement mirrors, since
    // mirroring reverses the winding. A negative elementId stands for the sprite's own Id.
    const double mirror = drawing::sendSinglePlacement(state, quadMatrix(), world, objectId, drawNumber, item,
                                                       elementId < 0 ? Id : elementId, m);
    sendSurface(state, Image.get(), m, time);
    // The strip of corners (i >> 1, i & 1) winds clockwise seen from the
    // side the image reads right on (+z).
    spriteCulling.begin(state, mirror < 0.0, true);
    // Vertices 0 to 3 give the corners (0,0), (0,1), (1,0), (1,1). From the first corner the edges
    // to the next two are (0,1) and (1,0), whose cross product is -1, hence clockwise.
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    spriteCulling.end();
}

void Sprite::renderItems(const TRenderState& state, const mat34& world, const mat34& itemA, bool twoItems,
                         const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                         const Material* material, float time, int instances)
{
    const Material& m = drawing::materialOrDefault(material);
    const double mirror = drawing::sendItemsPlacement(state, quadMatrix(), world, itemA, twoItems, itemB, objectId,
                                                      drawNumber, item, elementId < 0 ? Id : elementId, m);
    sendSurface(state, Image.get(), m, time);
    spriteCulling.begin(state, mirror < 0.0, true);
    // The uniforms are sent once for the whole call, and the vertex numbers 0 to 3 start again for
    // each instance.
    gl->glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, instances);
    spriteCulling.end();
}

} // namespace tam
