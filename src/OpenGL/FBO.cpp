/*
 * Builds, binds and deletes off-screen frame buffers over shared textures, and uses them to reduce
 * a texture to its minimum and maximum. Frame buffers are built on first use: enableMode() calls
 * compile(), which makes the textures, assigns their attachment points and leaves the default
 * frame buffer bound. boundDrawFBO and boundReadFBO are shared by all instances and let
 * enableMode() skip a redundant bind, so code that binds directly must keep them in step. Textures
 * are added, and marked on demand, before compile(); resizing returns a compiled frame buffer to
 * the uncompiled state.
 */
#include "OpenGL/FBO.h"

#include "OpenGL/CurrentContext.h"
#include "OpenGL/Passes.h"
#include "OpenGL/ShaderManager.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>

#include <algorithm>
#include <cfloat>
#include <vector>

namespace tam {

GLuint boundDrawFBO = 0;
GLuint boundReadFBO = 0;

GLuint defaultFramebuffer()
{
    return currentGLWidget ? currentGLWidget->defaultFramebufferObject() : 0;
}

FBO::FBO(DepthStencil type, int width, int height) : DepthStencilType(type), Width(width), Height(height)
{
    if (type == DepthStencil::dsDepth)
        texture.push_back(Shared<Texture2D>(new Texture2D(width, height, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT,
                                                          GL_FLOAT, GL_CLAMP_TO_EDGE, GL_NEAREST)));
    else if (type == DepthStencil::dsDepthStencil)
        texture.push_back(
            Shared<Texture2D>(new Texture2D(width, height, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL,
                                            GL_FLOAT_32_UNSIGNED_INT_24_8_REV, GL_CLAMP_TO_EDGE, GL_NEAREST)));
}

FBO::FBO(const FBO& other, bool shareDepthOnly)
    : DepthStencilType(other.DepthStencilType), Width(other.Width), Height(other.Height)
{
    if (shareDepthOnly) {
        TAM_ASSERT(DepthStencilType != DepthStencil::dsNone);
        // The cast is needed only because depthStencil() is not const; the pointer is copied, so
        // both frame buffers refer to the same depth texture.
        texture.push_back(const_cast<FBO&>(other).depthStencil());
    } else {
        texture = other.texture;
    }
}

FBO::~FBO()
{
    if (Compiled)
        deleteFramebuffer();
}

void FBO::deleteFramebuffer()
{
    // Frame buffers are not shared between contexts: the name means this one
    // only in the main context.
    MainContextScope context;
    if (ID != 0 && mainContextIsCurrent()) {
        const GLuint fallback = defaultFramebuffer();
        // Deleting a bound frame buffer leaves the context's frame buffer 0
        // bound, which may not be the widget's.
        if (boundDrawFBO == ID) {
            gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fallback);
            boundDrawFBO = 0;
        }
        if (boundReadFBO == ID) {
            gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, fallback);
            boundReadFBO = 0;
        }
        gl->glDeleteFramebuffers(1, &ID);
    } else {
        // Without the main context no GL call is made; only the remembered names are cleared, so
        // that a reused name is not mistaken for one already bound.
        if (boundDrawFBO == ID)
            boundDrawFBO = 0;
        if (boundReadFBO == ID)
            boundReadFBO = 0;
    }
    ID = 0;
    Compiled = false;
    // OnDemand itself is kept: the next compile() must still know which textures to defer, and
    // attaches those already made.
    OnDemandAttached.clear();
}

bool FBO::compile()
{
    if (Compiled)
        return true;
    // On-demand textures are left out here, so they take no storage until something compiles them.
    for (auto& i : texture)
        if (std::find(OnDemand.begin(), OnDemand.end(), i.get()) == OnDemand.end())
            TAM_ASSERT(i->compile());
    gl->glGenFramebuffers(1, &ID);
    TAM_ASSERT(ID);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, ID);
    if (DepthStencilType == DepthStencil::dsDepth)
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthStencil()->id(), 0);
    else if (DepthStencilType == DepthStencil::dsDepthStencil)
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthStencil()->id(), 0);
    // Skips the depth texture when numbering colours: with depth, texture[1] becomes
    // GL_COLOR_ATTACHMENT0; without it, texture[0] does.
    const size_t first = DepthStencilType != DepthStencil::dsNone ? 1 : 0;
    for (size_t i = first; i < texture.size(); ++i) {
        const int attachment = int(GL_COLOR_ATTACHMENT0 + (i - first));
        // Recorded even for a texture that is skipped below, because attachMadeOnDemand() reads it
        // later.
        texture[i]->attachment = attachment;
        const bool onDemand = std::find(OnDemand.begin(), OnDemand.end(), texture[i].get()) != OnDemand.end();
        if (onDemand && !texture[i]->Compiled)
            continue;
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(attachment), GL_TEXTURE_2D, texture[i]->id(), 0);
        if (onDemand)
            OnDemandAttached.push_back(texture[i].get());
    }
    Compiled = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The GL_FRAMEBUFFER bind above replaced both bindings, so both remembered names are reset to
    // match; enableMode() then binds ID itself.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
    boundDrawFBO = 0;
    boundReadFBO = 0;
    TAM_ASSERT(Compiled);
    return Compiled;
}

bool FBO::enable()
{
    return enableMode(FboBind::Both);
}

void FBO::disable()
{
    bindDefault(FboBind::Both);
}

bool FBO::enableMode(FboBind mode)
{
    if (!compile())
        return false;
    // An on-demand texture may have been compiled by other code since the last bind. The sizes
    // differ while at least one is still unattached, which keeps the usual case down to one
    // comparison.
    if (OnDemandAttached.size() != OnDemand.size())
        attachMadeOnDemand();
    if (mode == FboBind::Draw) {
        if (boundDrawFBO != ID)
            gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ID);
        boundDrawFBO = ID;
    } else if (mode == FboBind::Read) {
        if (boundReadFBO != ID)
            gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, ID);
        boundReadFBO = ID;
    } else {
        if (boundDrawFBO != ID || boundReadFBO != ID)
            gl->glBindFramebuffer(GL_FRAMEBUFFER, ID);
        boundDrawFBO = boundReadFBO = ID;
    }
    return true;
}

// Only a compiled frame buffer has its textures released and its object deleted; otherwise just
// the sizes change. An unchanged size returns early and keeps the contents.
void FBO::resize(int width, int height)
{
    if (width == Width && height == Height)
        return;
    if (Compiled) {
        for (auto& t : texture)
            t->release();
        deleteFramebuffer();
    }
    Width = width;
    Height = height;
    for (auto& t : texture)
        t->resize(width, height);
}

// The order of calls fixes the attachment order, and only compile() attaches ordinary textures.
// The returned reference survives later additions, since a deque does not move its elements on
// push_back.
Shared<Texture2D>& FBO::addTexture(const Shared<Texture2D>& t)
{
    texture.push_back(t);
    return texture.back();
}

Texture2D* FBO::addColorTexture(GLenum internalFormat, GLenum format, GLenum type, GLint filter)
{
    return addTexture(
               Shared<Texture2D>(new Texture2D(Width, Height, internalFormat, format, type, GL_CLAMP_TO_EDGE, filter)))
        .get();
}

// Must come before compile(), which decides there what to attach. The raw pointer stays valid
// because the texture list, checked here, holds the texture.
void FBO::makeOnDemand(Texture2D* t)
{
    TAM_ASSERT(!Compiled);
    TAM_ASSERT(std::find_if(texture.begin(), texture.end(), [t](const Shared<Texture2D>& i) { return i.get() == t; }) !=
               texture.end());
    OnDemand.push_back(t);
}

void FBO::need(Texture2D* t)
{
    // Compiling first gives t its attachment point, which attachMadeOnDemand() needs.
    TAM_ASSERT(compile());
    if (std::find(OnDemandAttached.begin(), OnDemandAttached.end(), t) != OnDemandAttached.end())
        return;
    TAM_ASSERT(t->compile());
    attachMadeOnDemand();
}

void FBO::attachMadeOnDemand()
{
    for (Texture2D* t : OnDemand) {
        if (!t->Compiled || std::find(OnDemandAttached.begin(), OnDemandAttached.end(), t) != OnDemandAttached.end())
            continue;
        // Attached through the draw binding, which is then given back.
        const GLuint previous = boundDrawFBO;
        if (previous != ID)
            gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ID);
        gl->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GLenum(t->attachment), GL_TEXTURE_2D, t->id(), 0);
        // A remembered 0 means the widget's default frame buffer, whose real name need not be 0,
        // so it is looked up again.
        if (previous != ID)
            gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previous != 0 ? previous : defaultFramebuffer());
        OnDemandAttached.push_back(t);
    }
}

// Binds without comparing the remembered name, since 0 stands for the default of whichever widget
// is current and cannot tell two widgets apart.
void FBO::bindDefault(FboBind mode)
{
    const GLuint fb = defaultFramebuffer();
    if (mode == FboBind::Draw) {
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
        boundDrawFBO = 0;
    } else if (mode == FboBind::Read) {
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
        boundReadFBO = 0;
    } else {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, fb);
        boundDrawFBO = boundReadFBO = 0;
    }
}

// With no depth texture in front, t lands on GL_COLOR_ATTACHMENT0.
FBOTexture::FBOTexture(const Shared<Texture2D>& t) : FBO(DepthStencil::dsNone, t->width(), t->height())
{
    addTexture(t);
}

// Halves the size per pass until at most 32 texels remain, then finishes on the processor. A 100 x
// 60 source goes through 50 x 30, 25 x 15 and 13 x 8 to 7 x 4, which is read back. A null or empty
// source returns {FLT_MAX, -FLT_MAX}, a minimum above the maximum, which callers can test for. The
// viewport is left at the last pass's size.
std::pair<float, float> textureMinMax(Texture2D* source)
{
    float lo = FLT_MAX, hi = -FLT_MAX;
    int w = source ? source->width() : 0, h = source ? source->height() : 0;
    if (w <= 0 || h <= 0)
        return {lo, hi};

    Shared<Texture2D> keep; // the previous pass's result, read by the next pass
    Texture2D* current = source;
    bool carryMax = false;
    for (;;) {
        // Rounding up keeps the last column or row of an odd size in the reduction.
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        Shared<Texture2D> target(new Texture2D(w, h, GL_RG32F, GL_RG, GL_FLOAT, GL_CLAMP_TO_EDGE, GL_LINEAR));
        FBOTexture pass(target);
        TAM_ASSERT(pass.enableMode(FboBind::Draw));
        gl->glDrawBuffer(GLenum(target->attachment));
        gl->glViewport(0, 0, w, h);
        {
            // The group's destructor unbinds the shader and the source at the end of this block,
            // before the source may be dropped below.
            GLAtomGroup m;
            m.add(ShaderManager::instance().ShaderFilterMinMax);
            m.add(current);
            TAM_ASSERT(m.enable());
            Shader::setUniform1i("Image", current->enableUnit());
            // Later passes read the maxima of the previous one, not its minima.
            Shader::setUniform1i("CarryMax", carryMax ? 1 : 0);
            drawQuad();
        }
        // Replaces the previous target only after it has been read, and keeps the new one alive
        // once this pass's frame buffer is gone.
        keep = target;
        current = target.get();
        carryMax = true;
        if (w * h <= 32) {
            TAM_ASSERT(pass.enableMode(FboBind::Read));
            gl->glReadBuffer(GLenum(target->attachment));
            std::vector<float> pairs(size_t(w) * size_t(h) * 2);
            gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
            gl->glReadPixels(0, 0, w, h, GL_RG, GL_FLOAT, pairs.data());
            // Each texel is a pair, the minimum in red and the maximum in green.
            for (size_t i = 0; i < pairs.size(); i += 2) {
                lo = std::min(lo, pairs[i]);
                hi = std::max(hi, pairs[i + 1]);
            }
            break;
        }
    }
    FBO::bindDefault(FboBind::Both);
    return {lo, hi};
}

} // namespace tam
