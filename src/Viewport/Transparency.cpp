// See-through objects of the physically based style mixed over the opaque
// image, which is seen through them refracted and blurred by roughness.
#include "Viewport/GLLayer.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderManager.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>

namespace tam {

void GLVisual::mixTransparent()
{
    const Rendering& r = Rendering::instance();
    if (r.RenderStyle != RenderStyle::rsPBR || !transparentHasContent())
        return;

    // The opaque image becomes the previous target.
    Current = 1 - Current;
    Texture2D* opaque = otherTarget();

    // Mix levels 1 to 4: the opaque image at half the size per level, each
    // blurred once more than the one before.
    FBO* base = Pyramid[0];
    TAM_ASSERT(enableRead());
    TAM_ASSERT(base->enableDraw());
    blitColor(*opaque, *base->texture[0], GL_LINEAR);
    gl->glViewport(0, 0, base->Width, base->Height);
    blurTexture(*base->texture[0], *base->texture[1], 1);
    fillPyramidLevels();
    gl->glViewport(0, 0, Width, Height);

    // The transparent composite: its shaded objects stay in the previous
    // target, a copy of the opaque image goes into the current one.
    TAM_ASSERT(Transparent->enableDraw());
    Transparent->Current = 1 - Transparent->Current;
    TAM_ASSERT(enableRead());
    blitColor(*opaque, *Transparent->currentTarget());
    bindDefault(FboBind::Read);

    ShaderManager& sm = ShaderManager::instance();
    const bool testOpaque = TransparentPasses >= 2;
    GLLayer& T = *Transparent->Layers;
    Texture2D* transparentImage = Transparent->otherTarget();
    Texture2D* levels[5] = {opaque, Pyramid[0]->texture[0].get(), Pyramid[1]->texture[0].get(),
                            Pyramid[2]->texture[0].get(), Pyramid[3]->texture[0].get()};
    GLAtomGroup m;
    m.add(testOpaque ? sm.ShaderMixRefractTestOpaque : sm.ShaderMixRefract);
    if (testOpaque) {
        m.add(depthStencil().get());
        m.add(Transparent->depthStencil().get());
    }
    for (Texture2D* level : levels)
        m.add(level);
    m.add(transparentImage);
    m.add(T.Light);
    m.add(T.Normal);
    m.add(T.Material);
    TAM_ASSERT(m.enable());

    int units[5];
    for (int i = 0; i < 5; ++i)
        units[i] = levels[i]->enableUnit();
    Shader::setUniform1iv("Opaques", 5, units);
    Shader::setUniform1i("Transparent", transparentImage->enableUnit());
    if (testOpaque) {
        Shader::setUniform1i("OpaqueDepth", depthStencil()->enableUnit());
        Shader::setUniform1i("TransparentDepth", Transparent->depthStencil()->enableUnit());
    }
    Shader::setUniform1i("Refraction", T.Light->enableUnit());
    Shader::setUniform1i("Normal", T.Normal->enableUnit());
    Shader::setUniform1i("Material", T.Material->enableUnit());
    const float mSize = float(std::min(Width, Height)) * 0.1f;
    Shader::setUniform2f("wh", mSize / float(Width), mSize / float(Height));

    // Only the pixels the see-through objects cover are mixed.
    gl->glDepthMask(GL_FALSE);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glEnable(GL_STENCIL_TEST);
    gl->glStencilFunc(GL_NOTEQUAL, 0, 0xff);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl->glDrawBuffer(GLenum(Transparent->currentTarget()->attachment));
    drawQuad();
    gl->glDisable(GL_STENCIL_TEST);
    m.disable();

    TAM_ASSERT(enableDraw());
    TAM_ASSERT(Transparent->enableRead());
    blitColor(*Transparent->currentTarget(), *currentTarget());
    bindDefault(FboBind::Read);
}

} // namespace tam
