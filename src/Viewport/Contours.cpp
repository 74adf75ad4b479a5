// Contours and the selection outline over a composite's current image.
#include "Viewport/GLLayer.h"
#include "Viewport/LayerTargets.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderManager.h"

#include <QOpenGLFunctions_3_3_Core>

namespace tam {

namespace {

bool contoursShown()
{
    const Rendering& r = Rendering::instance();
    return r.Contour && !r.Wireframe && !r.renderStyleIn({RenderStyle::rsDepth, RenderStyle::rsNormals});
}

// The frame of both contour passes: the image moves to the next target,
// every pixel is drawn once with the program and the layer's ids and flags.
// extraUniforms sets what the selection variants add.
template <class Extra>
void contourPass(GLComposit& c, Shader* program, Extra extraUniforms)
{
    // A layer without its targets holds only zero ids: no pixel differs from
    // its neighbours, so the pass would leave the image unchanged. It stays
    // where it is, and the composite need not make its other target.
    if (!hasTargets(*c.Layers))
        return;
    const Rendering& r = Rendering::instance();
    TAM_ASSERT(c.enableDraw());
    c.Current = 1 - c.Current;
    gl->glDrawBuffer(GLenum(c.currentTarget()->attachment));
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    Texture2D* input = c.otherTarget();
    GLLayer& L = *c.Layers;
    GLAtomGroup m;
    m.add(program);
    m.add(input);
    m.add(L.ObjectItemsElement);
    m.add(L.ComponentPatchFaces);
    m.add(L.Normal);
    TAM_ASSERT(m.enable());
    Shader::setUniform1i("Input", input->enableUnit());
    Shader::setUniform1i("ObjectItemsElement", L.ObjectItemsElement->enableUnit());
    Shader::setUniform1i("ComponentPatchFaces", L.ComponentPatchFaces->enableUnit());
    Shader::setUniform1i("NormalRenderFlags", L.Normal->enableUnit());
    Shader::setUniform4fv("Contour", 1, r.linearColor(r.ContourColor).data());
    extraUniforms();
    drawQuad();
    m.disable();
}

} // namespace

void GLComposit::drawContour()
{
    ShaderManager& sm = ShaderManager::instance();
    contourPass(*this, Rendering::instance().SolidWire ? sm.ShaderContourWire : sm.ShaderContour, [] {});
}

void GLComposit::drawSelectionContour(const ivec4& objectIds, const ivec4& objectMask, const ivec4& componentIds,
                                      const ivec4& componentMask)
{
    const Rendering& r = Rendering::instance();
    ShaderManager& sm = ShaderManager::instance();
    Shader* program = r.SolidWire ? sm.ShaderContourSelectionWire : sm.ShaderContourSelection;
    contourPass(*this, program, [&] {
        Shader::setUniform4fv("Selection", 1, r.linearColor(r.SelectionColor).data());
        Shader::setUniform4i("OIEMask", objectMask.x, objectMask.y, objectMask.z, objectMask.w);
        Shader::setUniform4i("OIEIds", objectIds.x & objectMask.x, objectIds.y & objectMask.y,
                             objectIds.z & objectMask.z, objectIds.w & objectMask.w);
        Shader::setUniform4i("CPFMask", componentMask.x, componentMask.y, componentMask.z, componentMask.w);
        Shader::setUniform4i("CPFIds", componentIds.x & componentMask.x, componentIds.y & componentMask.y,
                             componentIds.z & componentMask.z, componentIds.w & componentMask.w);
    });
}

void GLVisual::drawContours()
{
    if (!contoursShown())
        return;
    drawContour();
    if (Rendering::instance().RenderStyle == RenderStyle::rsPBR && transparentHasContent())
        Transparent->drawContour();
}

void GLVisual::drawSelectionContours(const ivec4& objectIds, const ivec4& objectMask, const ivec4& componentIds,
                                     const ivec4& componentMask)
{
    if (!contoursShown())
        return;
    drawSelectionContour(objectIds, objectMask, componentIds, componentMask);
    if (Rendering::instance().RenderStyle == RenderStyle::rsPBR && transparentHasContent())
        Transparent->drawSelectionContour(objectIds, objectMask, componentIds, componentMask);
}

} // namespace tam
