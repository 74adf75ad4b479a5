#include "Viewport/GLLayer.h"
#include "Viewport/LayerTargets.h"

#include "OpenGL/Passes.h"
#include "OpenGL/Rendering.h"
#include "Scene/InstanceList.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>

namespace tam {

namespace {

// What a target made on demand holds at first: what the layer's clears
// write into it.
enum class FirstContent { Zero, Background };

// A target whose storage starts as the layer's clears would have left it:
// cleared through a frame buffer of its own right after it is made, so that
// no caller's frame buffer, draw buffers or masks change.
class PresetTarget final : public Texture2D {
public:
    PresetTarget(FirstContent content, int width, int height, GLenum internal, GLenum pixelFormat, GLenum pixelType,
                 GLint sampling)
        : Texture2D(width, height, internal, pixelFormat, pixelType, GL_CLAMP_TO_EDGE, sampling), Content(content)
    {
    }

    using Texture2D::compile;
    bool compile() override
    {
        if (Compiled)
            return true;
        if (Texture2D::compile())
            clearToFirstContent();
        return Compiled;
    }

private:
    FirstContent Content;

    void clearToFirstContent()
    {
        GLuint fb = 0;
        gl->glGenFramebuffers(1, &fb);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
        gl->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ID, 0);
        gl->glDrawBuffer(GL_COLOR_ATTACHMENT0);
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        gl->glGetBooleani_v(GL_COLOR_WRITEMASK, 0, mask);
        const GLboolean scissor = gl->glIsEnabled(GL_SCISSOR_TEST);
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (format == GL_RGBA_INTEGER || format == GL_RGB_INTEGER) {
            const GLint zero[4] = {0, 0, 0, 0};
            gl->glClearBufferiv(GL_COLOR, 0, zero);
        } else if (Content == FirstContent::Background) {
            const Rendering& r = Rendering::instance();
            gl->glClearBufferfv(GL_COLOR, 0, r.linearColor(r.BackgroundColor).data());
        } else {
            const GLfloat zero[4] = {0, 0, 0, 0};
            gl->glClearBufferfv(GL_COLOR, 0, zero);
        }
        gl->glColorMaski(0, mask[0], mask[1], mask[2], mask[3]);
        if (scissor)
            gl->glEnable(GL_SCISSOR_TEST);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, boundDrawFBO != 0 ? boundDrawFBO : defaultFramebuffer());
        gl->glDeleteFramebuffers(1, &fb);
    }
};

Texture2D* addPresetTarget(GLLayer& layer, FirstContent content, GLenum internalFormat, GLenum format, GLenum type,
                           GLint filter)
{
    Texture2D* t = layer
                       .addTexture(Shared<Texture2D>(
                           new PresetTarget(content, layer.Width, layer.Height, internalFormat, format, type, filter)))
                       .get();
    layer.makeOnDemand(t);
    return t;
}

Texture2D* addZeroedTarget(GLLayer& layer, GLenum internalFormat, GLenum format, GLenum type, GLint filter)
{
    return addPresetTarget(layer, FirstContent::Zero, internalFormat, format, type, filter);
}

// Selects the draw buffers of the state, without the targets not made yet:
// those keep their numbers, so that clears and fragment outputs still
// address the others.
void selectDrawBuffers(GLLayer& layer, const TRenderState& state)
{
    const auto buffer = [](const Texture2D* t) { return t->Compiled ? GLenum(t->attachment) : GLenum(GL_NONE); };
    const GLenum buffers[6] = {buffer(layer.ObjectItemsElement),
                               buffer(layer.ComponentPatchFaces),
                               buffer(layer.Normal),
                               buffer(layer.Material),
                               buffer(layer.Color),
                               buffer(layer.Light)};
    gl->glDrawBuffers(state.type == rtPLAIN ? 3 : 6, buffers);
}

} // namespace

bool hasTargets(const GLLayer& layer)
{
    return layer.Material->Compiled && layer.Light->Compiled && layer.Normal->Compiled &&
           layer.ObjectItemsElement->Compiled && layer.ComponentPatchFaces->Compiled;
}

void makeTargets(GLLayer& layer)
{
    for (Texture2D* t :
         {layer.Material, layer.Color, layer.Light, layer.Normal, layer.ObjectItemsElement, layer.ComponentPatchFaces})
        layer.need(t);
}

GLLayer::GLLayer(int width, int height, ProjectionKind projection, float nearZ, float farZ)
    : FBO(DepthStencil::dsDepthStencil, std::max(1, width), std::max(1, height))
{
    Projection = projection;
    Near = nearZ;
    Far = farZ;
    createTextures();
}

GLLayer::GLLayer(const FBO& depthOwner, ProjectionKind projection, float nearZ, float farZ) : FBO(depthOwner, true)
{
    Projection = projection;
    Near = nearZ;
    Far = farZ;
    createTextures();
}

GLLayer::~GLLayer() = default;

void GLLayer::createTextures()
{
    TAM_ASSERT(texture.size() == (DepthStencilType != DepthStencil::dsNone ? 1u : 0u));
    // The targets (tens of MiB at a window's size) wait for content (see
    // LayerTargets.h). Color, where the physically based composite finds the
    // background of uncovered pixels, starts as the background clearing
    // would have written into it.
    Material = addZeroedTarget(*this, GL_RG16F, GL_RG, GL_HALF_FLOAT, GL_NEAREST);
    Color = addPresetTarget(*this, FirstContent::Background, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GL_LINEAR);
    Light = addZeroedTarget(*this, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GL_LINEAR);
    Normal = addZeroedTarget(*this, GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_NEAREST);
    ObjectItemsElement = addZeroedTarget(*this, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, GL_NEAREST);
    ComponentPatchFaces = addZeroedTarget(*this, GL_RGB32I, GL_RGB_INTEGER, GL_INT, GL_NEAREST);
    Temp = addColorTexture(GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_NEAREST);
    // Only the normal passes use it, and only on a layer that was drawn into:
    // a view that shows nothing yet need not hold it.
    makeOnDemand(Temp);
}

void GLLayer::setDrawBuffers(const TRenderState& state)
{
    TAM_ASSERT(enableDraw());
    selectDrawBuffers(*this, state);
}

void GLLayer::clear(const TRenderState& state, GLLayer* Source)
{
    // Bound without making the targets: a clear puts nothing into the layer.
    TAM_ASSERT(FBO::enableMode(FboBind::Draw));
    selectDrawBuffers(*this, state);
    gl->glStencilMask(0xff);
    // Clears obey the write masks: a pass may have left depth writes off.
    gl->glDepthMask(GL_TRUE);
    gl->glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
    const GLint zeroInt[4] = {0, 0, 0, 0};
    const GLfloat zero[4] = {0, 0, 0, 0};
    gl->glClearBufferiv(GL_COLOR, 0, zeroInt);
    gl->glClearBufferiv(GL_COLOR, 1, zeroInt);
    gl->glClearBufferfv(GL_COLOR, 2, zero);
    if (state.type != rtPLAIN) {
        const Rendering& r = Rendering::instance();
        const auto background = r.linearColor(r.BackgroundColor);
        gl->glClearBufferfv(GL_COLOR, 3, zero);
        gl->glClearBufferfv(GL_COLOR, 4, background.data());
        gl->glClearBufferfv(GL_COLOR, 5, zero);
    }
    if (Source) {
        TAM_ASSERT(Source->enableRead());
        gl->glBlitFramebuffer(0, 0, Source->Width, Source->Height, 0, 0, Width, Height, GL_DEPTH_BUFFER_BIT,
                              GL_NEAREST);
        bindDefault(FboBind::Read);
    }
    Drawn = false;
}

bool GLLayer::enableMode(FboBind mode)
{
    if (mode != FboBind::Read) {
        Drawn = true;
        if (compile())
            makeTargets(*this);
    }
    return FBO::enableMode(mode);
}

void GLLayer::draw(const TRenderState& state, bool clearFirst, InstanceList& list, GLLayer* depthSource)
{
    const bool drawnBefore = Drawn;
    if (list.empty()) {
        TAM_ASSERT(FBO::enableMode(FboBind::Draw));
        if (clearFirst)
            clear(state, depthSource);
        Drawn = !clearFirst && drawnBefore;
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDisable(GL_STENCIL_TEST);
        return;
    }
    TAM_ASSERT(enableDraw());
    if (clearFirst)
        clear(state, depthSource);
    if (!clearFirst)
        setDrawBuffers(state);

    Rendering& r = Rendering::instance();
    if (r.DepthTest)
        gl->glEnable(GL_DEPTH_TEST);
    else
        gl->glDisable(GL_DEPTH_TEST);
    gl->glColorMaski(2, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Every drawn pixel gets stencil 1; the composite passes then touch only those.
    gl->glEnable(GL_STENCIL_TEST);
    gl->glStencilMask(0xff);
    gl->glStencilFunc(GL_ALWAYS, 1, 1);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    if (r.Wireframe)
        gl->glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);

    list.draw(state, r.Groups != 0, &r.IdBase);

    if (r.Wireframe)
        gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The curve programs mask the normal of draw buffer 2 and may leave it so.
    gl->glColorMaski(2, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_STENCIL_TEST);
}

void GLLayer::copyFrom(GLLayer* source)
{
    TAM_ASSERT(source->Width == Width && source->Height == Height);
    TAM_ASSERT(source->texture.size() == texture.size());
    TAM_ASSERT(enableDraw());
    TAM_ASSERT(source->enableRead());

    gl->glDrawBuffer(GL_NONE);
    gl->glReadBuffer(GL_NONE);
    gl->glBlitFramebuffer(0, 0, Width, Height, 0, 0, Width, Height, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                          GL_NEAREST);
    blitColor(*source->ObjectItemsElement, *ObjectItemsElement);
    blitColor(*source->ComponentPatchFaces, *ComponentPatchFaces);
    blitColor(*source->Normal, *Normal);
    if (Rendering::instance().RenderStyle == RenderStyle::rsPBR) {
        // The source's background, should nothing have made it yet.
        source->need(source->Color);
        TAM_ASSERT(source->enableRead());
        blitColor(*source->Color, *Color);
        blitColor(*source->Light, *Light);
        blitColor(*source->Material, *Material);
    }
    Drawn = source->Drawn;
    bindDefault(FboBind::Read);
}

void GLLayer::normalizeNormals()
{
    if (!Drawn)
        return;
    need(Temp);
    TAM_ASSERT(enable());
    // Only where the scene drew: normalising the zero normal of the
    // background would leave NaN there for the edge and contour passes.
    gl->glEnable(GL_STENCIL_TEST);
    gl->glStencilFunc(GL_NOTEQUAL, 0, 0xff);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    normalizeTexture(*Normal, *Temp);
    gl->glDisable(GL_STENCIL_TEST);
    bindDefault(FboBind::Read);
}

} // namespace tam
