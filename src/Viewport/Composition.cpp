// The render-style passes that turn a layer into a colour image, and the
// optional edge-detection and ambient-occlusion passes that follow them.
#include "OpenGL/Environment.h"
#include "Viewport/GLLayer.h"
#include "Viewport/LayerTargets.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/ViewTransforms.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <array>
#include <cmath>

namespace tam {

namespace {

std::array<float, 4> plainColor(const wvec4& c)
{
    return {float(c.x) / 65535.0f, float(c.y) / 65535.0f, float(c.z) / 65535.0f, float(c.w) / 65535.0f};
}

// Only pixels the scene covered are shaded; the rest keep what is there.
void stencilCovered()
{
    gl->glDisable(GL_DEPTH_TEST);
    gl->glEnable(GL_STENCIL_TEST);
    gl->glStencilFunc(GL_NOTEQUAL, 0, 0xff);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// The frame shared by the style passes other than the physically based one:
// the current target cleared to the style's background, then one full-screen
// draw under the stencil of the covered pixels.
class StylePass {
public:
    StylePass(GLComposit& c, const std::array<float, 4>& clearColor) : composit(c)
    {
        TAM_ASSERT(composit.enableDraw());
        gl->glDrawBuffer(GLenum(composit.currentTarget()->attachment));
        gl->glClearBufferfv(GL_COLOR, 0, clearColor.data());
        stencilCovered();
    }
    // The layer was not drawn into since its targets went (see
    // hasTargets): the stencil lets no pixel through, so the style's
    // draw is left out and the cleared image stays. Ends the pass when true.
    bool coversNothing()
    {
        if (hasTargets(*composit.Layers))
            return false;
        gl->glDisable(GL_STENCIL_TEST);
        return true;
    }
    // Enables the program and textures (in this order) for the draw.
    void begin(std::initializer_list<GLAtom*> atoms)
    {
        for (GLAtom* a : atoms)
            m.add(a);
        TAM_ASSERT(m.enable());
    }
    // Draws, releases the group and runs the optional image passes.
    void finish(bool imagePasses)
    {
        drawQuad();
        m.disable();
        if (imagePasses) {
            composit.detectEdges();
            composit.applySSAO();
        }
        gl->glDisable(GL_STENCIL_TEST);
    }

private:
    GLComposit& composit;
    GLAtomGroup m;
};

// The physically based lighting of the pixels the stencil lets through.
void lightCovered(GLLayer& layers, Environment& sky, const float whLens[3], const Matrix3<float>& rotation)
{
    const Rendering& r = Rendering::instance();
    TAM_ASSERT(r.BRDF->Compiled);
    ShaderManager& sm = ShaderManager::instance();
    GLAtomGroup m;
    m.add(r.Glow ? sm.ShaderCompositPBRGlow : sm.ShaderCompositPBR);
    m.add(&sky);
    m.add(r.BRDF);
    m.add(layers.Material);
    m.add(layers.Color);
    m.add(layers.Normal);
    if (r.Glow)
        m.add(layers.Light);
    TAM_ASSERT(m.enable());
    if (r.Glow) {
        Shader::setUniform1f("glowStrength", r.GlowStrength);
        Shader::setUniform1i("Light", layers.Light->enableUnit());
    }
    Shader::setUniform3f("whLens", whLens[0], whLens[1], whLens[2]);
    Shader::setUniform1i("sky", sky.enableUnit());
    Shader::setUniform1f("levels", float(sky.Levels - 1));
    Shader::setUniform1i("brdfLUT", r.BRDF->enableUnit());
    // Rows are the images of the axes; the program multiplies a row vector.
    Shader::setUniformMatrix3fv("rotation", 1, true, rotation.m);
    Shader::setUniform1i("Material", layers.Material->enableUnit());
    Shader::setUniform1i("Color", layers.Color->enableUnit());
    Shader::setUniform1i("Normal", layers.Normal->enableUnit());
    drawQuad();
    m.disable();
}

} // namespace

void GLComposit::compositeFlat()
{
    const Rendering& r = Rendering::instance();
    ShaderManager& sm = ShaderManager::instance();
    StylePass pass(*this, plainColor(r.BackgroundColor));
    if (pass.coversNothing())
        return;
    if (r.Backface) {
        pass.begin({sm.ShaderCompositFlatBack, Layers->Normal});
        Shader::setUniform1i("Normal", Layers->Normal->enableUnit());
    } else {
        pass.begin({sm.ShaderCompositFlat});
    }
    Shader::setUniform4fv("ColorFront", 1, plainColor(r.ObjectsColor).data());
    pass.finish(true);
}

void GLComposit::compositeDepth()
{
    const Rendering& r = Rendering::instance();
    Texture2D* depth = depthStencil().get();
    StylePass pass(*this, {0, 0, 0, 0});
    pass.begin({ShaderManager::instance().ShaderDepthMapOrthogonal, depth});
    Shader::setUniform1i("Depth", depth->enableUnit());
    Shader::setUniform2f("offset_scale", r.DepthMapOffset, r.DepthMapScale);
    pass.finish(false);
}

void GLComposit::compositeIDs()
{
    const Rendering& r = Rendering::instance();
    TAM_ASSERT(r.Hues);
    StylePass pass(*this, plainColor(r.BackgroundColor));
    if (pass.coversNothing())
        return;
    pass.begin(
        {ShaderManager::instance().ShaderCompositIDs, Layers->ObjectItemsElement, Layers->ComponentPatchFaces, r.Hues});
    Shader::setUniform1i("ObjectItemsElement", Layers->ObjectItemsElement->enableUnit());
    Shader::setUniform1i("ComponentPatchFaces", Layers->ComponentPatchFaces->enableUnit());
    Shader::setUniform1i("Colors", r.Hues->enableUnit());
    Shader::setUniform4i("Mask", r.IDsRender0 >> 2, r.IDsRender0 & 3, r.IDsRender1 >> 2, r.IDsRender1 & 3);
    pass.finish(false);
}

void GLComposit::compositeNormals()
{
    StylePass pass(*this, {0.5f, 0.5f, 1.0f, 0.0f});
    if (pass.coversNothing())
        return;
    pass.begin({ShaderManager::instance().ShaderCompositNormals, Layers->Normal});
    Shader::setUniform1i("Normal", Layers->Normal->enableUnit());
    pass.finish(false);
}

void GLComposit::compositeShaded()
{
    const Rendering& r = Rendering::instance();
    ShaderManager& sm = ShaderManager::instance();
    StylePass pass(*this, plainColor(r.BackgroundColor));
    if (pass.coversNothing())
        return;
    pass.begin({r.Backface ? sm.ShaderCompositShadedBack : sm.ShaderCompositShaded, Layers->Normal});
    Shader::setUniform1i("Normal", Layers->Normal->enableUnit());
    Shader::setUniform3f("LightDirection", r.LightDirection.x, r.LightDirection.y, r.LightDirection.z);
    Shader::setUniform4fv("ColorFront", 1, plainColor(r.ObjectsColor).data());
    pass.finish(true);
}

void GLComposit::compositeMatCap()
{
    const Rendering& r = Rendering::instance();
    ShaderManager& sm = ShaderManager::instance();
    TAM_ASSERT(r.MatCap);
    StylePass pass(*this, plainColor(r.BackgroundColor));
    if (pass.coversNothing())
        return;
    pass.begin({r.Backface ? sm.ShaderCompositMatCapBack : sm.ShaderCompositMatCap, Layers->Normal, r.MatCap});
    Shader::setUniform1i("iNormal", Layers->Normal->enableUnit());
    Shader::setUniform1i("iMatCap", r.MatCap->enableUnit());
    pass.finish(true);
}

void GLComposit::compositePBR(bool copyColor, float fieldOfView)
{
    const Rendering& r = Rendering::instance();
    TAM_ASSERT(enableDraw());

    Matrix3<float> rotation;
    if (r.RotateEnvironment)
        rotation = Matrix3<float>(r.EnvironmentRotation);

    gl->glDrawBuffer(GLenum(currentTarget()->attachment));
    if (copyColor) {
        // Uncovered pixels keep the background that clearing wrote into the
        // albedo (or that it was made with, when this frame made it).
        Layers->need(Layers->Color);
        TAM_ASSERT(Layers->enableRead());
        blitColor(*Layers->Color, *currentTarget());
        bindDefault(FboBind::Read);
    }

    const double f = std::max(double(fieldOfView), 10.0) * kPi / 180.0;
    const float whLens[3] = {float(Width) / 2.0f, float(Height) / 2.0f,
                             float((double(Width) / 2.0) / std::tan(f / 2.0))};
    stencilCovered();

    // Without the environment nothing was drawn yet (see prepareEnvironment):
    // the stencil leaves every pixel out, so the lighting pass is skipped.
    Environment* sky = r.environment();
    if (sky->Compiled && hasTargets(*Layers))
        lightCovered(*Layers, *sky, whLens, rotation);
    detectEdges();
    applySSAO();
    gl->glDisable(GL_STENCIL_TEST);
}

void GLComposit::detectEdges()
{
    const Rendering& r = Rendering::instance();
    // Without the layer's targets the stencil lets no pixel through.
    if ((!r.EdgeDetection && !r.Wireframe) || !hasTargets(*Layers))
        return;
    Current = 1 - Current;
    TAM_ASSERT(enableRead());
    Texture2D* previous = otherTarget();
    blitColor(*previous, *currentTarget());
    bindDefault(FboBind::Read);

    Texture2D* depth = depthStencil().get();
    GLAtomGroup m;
    m.add(ShaderManager::instance().ShaderSimpleEdgeDetection);
    m.add(depth);
    m.add(Layers->Normal);
    m.add(previous);
    TAM_ASSERT(m.enable());
    Shader::setUniform1f("dz", 1.0f / (2.0f * Layers->Far));
    Shader::setUniform1i("Depth", depth->enableUnit());
    Shader::setUniform1i("Normal", Layers->Normal->enableUnit());
    Shader::setUniform1i("Color", previous->enableUnit());
    Shader::setUniform4fv("Contour", 1, plainColor(r.ContourColor).data());
    drawQuad();
}

void GLComposit::applySSAO()
{
    const Rendering& r = Rendering::instance();
    if ((!r.SSAO && !r.Wireframe) || !hasTargets(*Layers))
        return;
    TAM_ASSERT(enableRead());
    auto shade = r.linearColor(r.ContourColor);
    for (float& c : shade)
        c = std::min(c, 0.99607843f);
    // The view's projection and pixel scale, as the last matrix set-up left them.
    ssao(*currentTarget(), depthStencil().get(), Layers->Normal, *otherTarget(), shade.data(), r.SSAOStrength,
         float(r.Time), 0.14f, 16, ScreenToView, double(MinViewSize));
    bindDefault(FboBind::Read);
}

// The environment is made on the first frame that has something to light: an
// empty scene shows only the background, and filtering the levels takes
// about a second and 13 MiB that the first frame need not wait for.
void GLVisual::prepareEnvironment()
{
    Environment* sky = Rendering::instance().environment();
    if (sky->Compiled || !DrewContent)
        return;
    TAM_ASSERT(sky->compile());
    // The filtering draws through frame buffers and viewports of its own.
    TAM_ASSERT(enableDraw());
    gl->glViewport(0, 0, Width, Height);
}

void GLVisual::composite(float fieldOfView)
{
    Rendering& r = Rendering::instance();
    if (!r.Sculpting)
        Layers->normalizeNormals();
    switch (r.RenderStyle) {
    case RenderStyle::rsFlat:
        compositeFlat();
        break;
    case RenderStyle::rsDepth:
        if (r.ComputeDepthRange) {
            r.ComputeDepthRange = 0;
            const auto range = textureMinMax(depthStencil().get());
            r.DepthMapScale = float(1.0 / std::max(1e-20, double(range.second) - double(range.first)));
            r.DepthMapOffset = -range.first;
            gl->glViewport(0, 0, Width, Height);
        }
        compositeDepth();
        break;
    case RenderStyle::rsIDs:
        compositeIDs();
        break;
    case RenderStyle::rsNormals:
        compositeNormals();
        break;
    case RenderStyle::rsShaded:
        compositeShaded();
        break;
    case RenderStyle::rsMatCap:
        compositeMatCap();
        break;
    case RenderStyle::rsPBR:
        prepareEnvironment();
        compositePBR(true, fieldOfView);
        if (transparentHasContent()) {
            if (!r.Sculpting)
                Transparent->Layers->normalizeNormals();
            Transparent->compositePBR(false, fieldOfView);
        }
        break;
    default:
        break;
    }
}

} // namespace tam
