// The user shader layers at their four places of the frame, and the post
// chain of the view's image: accumulation, bloom, tone map, lens chroma,
// film noise.
#include "util/Assert.h"
#include "util/Log.h"
#include "OpenGL/Environment.h"
#include "Viewport/GLView.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "OpenGL/Texture.h"
#include "OpenGL/ViewTransforms.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cmath>
#include <deque>

namespace tam {

namespace {

// Screen coordinates in 0..1 from -1..1 (row vectors).
Matrix4 toUnitScreen()
{
    // A coordinate x becomes 0.5 x + 0.5, so -1 goes to 0 and 1 goes to 1, depth included. The
    // offset is in row 3 because vectors are rows, and m[3][3] is not written, so the code counts
    // on a new Matrix4 being the identity.
    Matrix4 m;
    for (int i = 0; i < 3; ++i) {
        m[i][i] = 0.5;
        m[3][i] = 0.5;
    }
    return m;
}

// The sign applies to all nine entries: with -1 the determinant changes sign too, so a rotation
// becomes one that also mirrors.
std::array<float, 9> rotationFloats(const Matrix3<double>& r, float sign)
{
    std::array<float, 9> out{};
    for (int i = 0; i < 9; ++i)
        out[size_t(i)] = float(r.m[i] * double(sign));
    return out;
}

// The stencil set-up of a layer's code; false for code 0 of an image pass,
// which runs without the test.
bool configureStencil(int code, bool opaque)
{
    // In an opaque pass the test lets every pixel through, yet it must be enabled, since OpenGL
    // writes no stencil values without it. Each pixel drawn gets the value 4, which is neither 0
    // nor 1 and so satisfies both StencilContent and StencilLayer for a later layer.
    if (code == ShaderLayer::StencilAll) {
        if (!opaque)
            return false;
        gl->glEnable(GL_STENCIL_TEST);
        gl->glStencilFunc(GL_ALWAYS, 4, 4);
        gl->glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        return true;
    }
    gl->glEnable(GL_STENCIL_TEST);
    switch (code) {
    case ShaderLayer::StencilBackground:
        gl->glStencilFunc(GL_EQUAL, 0, 0xff);
        break;
    case ShaderLayer::StencilContent:
        gl->glStencilFunc(GL_NOTEQUAL, 0, 0xff);
        break;
    case ShaderLayer::StencilLayer:
        // OpenGL compares the reference with the stored value, in that order: GL_LESS with 1
        // passes where 1 is less than the stencil, so for values from 2 up.
        gl->glStencilFunc(GL_LESS, 1, 0xff);
        break;
    case ShaderLayer::StencilScene:
        gl->glStencilFunc(GL_EQUAL, 1, 0xff);
        break;
    default:
        // Higher codes keep whatever test was set before.
        return true;
    }
    // These codes only select pixels; the stencil values stay as they were for the layers that
    // follow.
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    return true;
}

// The inputs every layer pass receives: the atom group (program first, then
// the textures in the order of their names) and, once it is enabled, the
// uniforms. Names the program lacks are skipped by the setters.
class LayerInputs {
public:
    // The layer and the view are held by reference, so an instance must not outlive the pass it is
    // made for.
    LayerInputs(ShaderLayer& layer_, const GLView& view_) : layer(layer_), view(view_) { m.add(layer.Program.get()); }

    // The layer's own textures that the driver refuses (too large for it,
    // for one); checked before the pass changes any state.
    std::vector<int> refusedTextures() const
    {
        // The numbers returned are texture slots, the same as in the iTex names. Empty slots are
        // passed over and do not count as refused.
        std::vector<int> refused;
        for (size_t i = 0; i < layer.Textures.size() && i < 8; ++i)
            if (layer.Textures[i] && !layer.Textures[i]->compile())
                refused.push_back(int(i));
        return refused;
    }

    void addSampler(const char* name, Texture* texture)
    {
        // A missing texture, such as an environment that is not set, is no error: its sampler
        // uniform is just not set.
        if (!texture)
            return;
        samplers.push_back({name, texture});
        m.add(texture);
    }

    // The pass's own samplers must be added before this call, because the group is enabled and the
    // sampler uniforms are set here once. The uniforms come after m.enable(), as OpenGL writes
    // them to the program in use at that moment.
    void enable()
    {
        Rendering& r = Rendering::instance();
        addSampler("iNoise", noiseTexture);
        addSampler("iCubeMap", r.environment());
        for (size_t i = 0; i < layer.Textures.size() && i < 8; ++i)
            if (layer.Textures[i])
                addSampler(kTexNames[i], layer.Textures[i].get());
        TAM_ASSERT(m.enable());

        for (const Sampler& s : samplers)
            Shader::setUniform1i(s.name, s.texture->enableUnit());
        Shader::setUniform1f("iTime", float(r.Time));
        Shader::setUniform2f("iResolution", float(view.Width), float(view.Height));
        Shader::setUniform3f("iMouse", r.Mouse.x, r.Mouse.y, r.Mouse.z);
        // The field of view is turned from degrees into radians: 60 becomes about 1.047.
        Shader::setUniform2f("iFOVLens", float(double(view.Fov) * kPi / 180.0), view.ImagePlane);
        const GLView::LayerMatrices& f = view.FrameMatrices;
        Shader::setUniformMatrix4fv("iViewToScreen", 1, false, f.ViewToScreen.data());
        Shader::setUniformMatrix4fv("iScreenToView", 1, false, f.ScreenToView.data());
        Shader::setUniformMatrix4fv("iWorldToScreen", 1, false, f.WorldToScreen.data());
        Shader::setUniformMatrix4fv("iScreenToWorld", 1, false, f.ScreenToWorld.data());
        Shader::setUniformMatrix3fv("iWorldToScreenRotation", 1, false, f.WorldToScreenRotation.data());
        Shader::setUniformMatrix3fv("iScreenToWorldRotation", 1, false, f.ScreenToWorldRotation.data());
    }

    void disable() { m.disable(); }

private:
    struct Sampler {
        // Only the pointer is kept, so a name must last as long as the inputs do; the callers pass
        // string literals.
        const char* name;
        Texture* texture;
    };
    // The eight names set the limit of 8 in the loops over the layer's textures. Raising one
    // without the other would read past this array.
    static constexpr const char* kTexNames[8] = {"iTex0", "iTex1", "iTex2", "iTex3",
                                                 "iTex4", "iTex5", "iTex6", "iTex7"};

    ShaderLayer& layer;
    const GLView& view;
    GLAtomGroup m;
    std::vector<Sampler> samplers;
};

} // namespace

// With row vectors the first factor acts first, so the step to 0..1 comes last on the way to the
// screen and its reverse comes first on the way back. The layers read these copies, not the view's
// own matrices, so a change of those reaches them only after another call.
void GLView::updateFrameMatrices()
{
    const Matrix4 toUnit = toUnitScreen(), fromUnit = unitScreenToClip();
    FrameMatrices.ViewToScreen = toFloatMatrix4(multiply(ViewToScreen, toUnit));
    FrameMatrices.ScreenToView = toFloatMatrix4(multiply(fromUnit, ScreenToView));
    FrameMatrices.WorldToScreen = toFloatMatrix4(multiply(WorldToScreen, toUnit));
    FrameMatrices.ScreenToWorld = toFloatMatrix4(multiply(fromUnit, ScreenToWorld));
    FrameMatrices.WorldToScreenRotation = rotationFloats(WorldToScreenRotation, MirrorSign);
    FrameMatrices.ScreenToWorldRotation = rotationFloats(ScreenToWorldRotation, MirrorSign);
}

void GLView::runOpaqueLayers(std::deque<ShaderLayer>& list)
{
    const RenderStyle style = Rendering::instance().RenderStyle;
    // prepare stands to the left of Enabled, so it runs for disabled layers as well.
    for (ShaderLayer& layer : list)
        if (layer.prepare(style) && layer.Enabled)
            runOpaqueLayer(layer, style == RenderStyle::rsPBR);
}

// One refused texture is enough to leave the layer out, but the loop goes on so that each of them
// is reported. The set remembers textures by pointer: the warning comes once for a texture, while
// the answer stays false in every frame.
bool GLView::layerInputsUsable(ShaderLayer& layer)
{
    bool usable = true;
    for (int i : LayerInputs(layer, *this).refusedTextures()) {
        usable = false;
        const Texture* t = layer.Textures[size_t(i)].get();
        if (!RefusedLayerTextures.insert(t).second)
            continue;
        logLine(QStringLiteral("Shader layer: the texture of iTex%1 (%2 x %3) cannot be used by the graphics card; the "
                               "layer is left out.")
                    .arg(i)
                    .arg(t->Size.empty() ? 0 : t->Size[0])
                    .arg(t->Size.size() < 2 ? 0 : t->Size[1]),
                LogLevel::Warning);
    }
    return usable;
}

void GLView::runOpaqueLayer(ShaderLayer& layer, bool pbr)
{
    if (!layerInputsUsable(layer))
        return;
    // The layer reads Layers and writes the scratch copy, which then goes back.
    LayersCopy->copyFrom(Layers.get());
    LayersCopy->setDrawBuffers(TRenderState(pbr ? rtPBR : rtPLAIN));

    // OpenGL writes no depth while the depth test is off. A layer that writes depth therefore
    // keeps the test on with GL_ALWAYS, which rejects nothing.
    if (layer.DepthWrite) {
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthFunc(GL_ALWAYS);
        gl->glDepthMask(GL_TRUE);
    } else {
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDepthMask(GL_FALSE);
    }
    // The stencil mask limits writes, so it is opened fully before StencilAll stores its value.
    gl->glStencilMask(0xff);
    configureStencil(layer.Stencil, true);

    LayerInputs inputs(layer, *this);
    inputs.addSampler("iDepth", Layers->depthStencil().get());
    inputs.addSampler("iNormal", Layers->Normal);
    // Material, colour and light are offered as inputs in the PBR style only; other styles get
    // depth and normal.
    if (pbr) {
        inputs.addSampler("iRoughMetal", Layers->Material);
        inputs.addSampler("iColorAlpha", Layers->Color);
        inputs.addSampler("iLightThick", Layers->Light);
    }
    inputs.enable();
    drawQuad();
    inputs.disable();

    gl->glDisable(GL_STENCIL_TEST);
    gl->glDisable(GL_DEPTH_TEST);
    Layers->copyFrom(LayersCopy.get());
}

void GLView::runImageLayer(ShaderLayer& layer)
{
    if (!layerInputsUsable(layer))
        return;
    // The two targets swap roles: if target 0 held the image, the layer now reads 0 and draws into
    // 1. The swap comes after the check of the textures, so a layer that is left out leaves the
    // current image in place.
    Current = 1 - Current;
    Texture2D* previous = otherTarget();
    TAM_ASSERT(enableDraw());
    if (layer.Stencil != ShaderLayer::StencilAll) {
        // Pixels the test rejects keep the previous image.
        TAM_ASSERT(enableRead());
        blitColor(*previous, *currentTarget());
        bindDefault(FboBind::Read);
        configureStencil(layer.Stencil, false);
    } else {
        gl->glDisable(GL_STENCIL_TEST);
    }
    // Both targets are attached to the view's framebuffer, so the one to draw into has to be
    // named; the other is being sampled.
    gl->glDrawBuffer(GLenum(currentTarget()->attachment));

    LayerInputs inputs(layer, *this);
    inputs.addSampler("iImage", previous);
    inputs.addSampler("iDepth", Layers->depthStencil().get());
    inputs.enable();
    drawQuad();
    inputs.disable();
    gl->glDisable(GL_STENCIL_TEST);
}

// The bright part is taken from the current image into the first pyramid level, blurred there with
// that level's second texture as the partner, and carried on to the other levels. The sum goes
// back onto the image itself, so Current does not change. The viewport follows the size of the
// target and must be the full view again before the adding.
void GLView::bloom()
{
    const Rendering& r = Rendering::instance();
    FBO* Blur0 = Pyramid[0];
    TAM_ASSERT(Blur0->enableDraw());
    gl->glViewport(0, 0, Blur0->Width, Blur0->Height);
    thresholdTexture(currentTarget(), 2.0f, r.BloomMultiplier, Blur0->texture[0].get());
    blurTexture(*Blur0->texture[0], *Blur0->texture[1], 1);
    fillPyramidLevels();
    bindDefault(FboBind::Read);
    TAM_ASSERT(enableDraw());
    gl->glViewport(0, 0, Width, Height);
    std::vector<Texture2D*> levels;
    // At most four levels are added, and a shorter pyramid works too, but the first level has to
    // exist as it is used above without a check.
    for (size_t i = 0; i < 4 && i < Pyramid.size(); ++i)
        levels.push_back(Pyramid[i]->texture[0].get());
    addTextures(levels, currentTarget(), true);
}

// The steps work on whichever target Current names, and a step that cannot read and write the same
// texture swaps the two first. The plan holds one entry for each layer and five for the fixed
// steps, so two layers after composition and one final layer make eight. Entries are taken in the
// order they were queued: a new step needs its entry at the matching place in both halves.
Texture2D* GLView::runPostChain()
{
    Rendering& r = Rendering::instance();
    const RenderStyle style = r.RenderStyle;
    const bool pbr = style == RenderStyle::rsPBR;
    // Lens chroma and film noise work on a picture, not on the data styles.
    const bool imageStyle =
        r.renderStyleIn({RenderStyle::rsFlat, RenderStyle::rsShaded, RenderStyle::rsMatCap, RenderStyle::rsPBR});

    // The chain is planned before any step runs.
    std::deque<bool> queue;
    for (ShaderLayer& layer : r.LayersPostComposit)
        queue.push_back(layer.prepare(style));
    queue.push_back(Accumulating);
    queue.push_back(pbr && r.Bloom);
    queue.push_back(pbr);
    queue.push_back(imageStyle && LensChroma);
    queue.push_back(imageStyle && r.Noise);
    for (ShaderLayer& layer : r.LayersFinal)
        queue.push_back(layer.prepare(style));
    // Asking also removes the entry, so every step must ask exactly once, whether it then runs or
    // not. Taking from an empty queue is undefined.
    const auto next = [&queue] {
        const bool run = queue.front();
        queue.pop_front();
        return run;
    };

    // next() has to come before Enabled. The other way round, a disabled layer would leave its
    // entry behind and each later step would get the answer meant for the one before it.
    for (ShaderLayer& layer : r.LayersPostComposit)
        if (next() && layer.Enabled)
            runImageLayer(layer);

    if (next()) {
        TAM_ASSERT(Accumulation->enableDraw());
        Texture2D* sum = accumulationTexture();
        // The first frame of a run clears the sum. Every frame is added to it, and the image is
        // replaced by the mean: with four frames the weight is 0.25. This happens before bloom and
        // tone mapping, so those work on the averaged image.
        if (++AccumulatedFrames == 1) {
            gl->glDrawBuffer(GLenum(sum->attachment));
            const float zero[4] = {0, 0, 0, 0};
            gl->glClearBufferfv(GL_COLOR, 0, zero);
        }
        addTextures({currentTarget()}, sum, false);
        TAM_ASSERT(enableDraw());
        const float weight = 1.0f / float(AccumulatedFrames);
        const float mean[4] = {weight, weight, weight, weight};
        mulTexture(sum, mean, currentTarget());
    }

    if (next())
        bloom();

    if (next()) {
        Current = 1 - Current;
        tonemapTexture(otherTarget(), currentTarget(), r.Exposure, r.Gamma);
    }

    if (next()) {
        // The high byte of each 16-bit channel is kept and x goes into the lowest byte: full x and
        // w with y and z at zero give 0xFF0000FF.
        const uint32_t rgba = uint32_t(LensChromaColor.x >> 8) | (uint32_t(LensChromaColor.y >> 8) << 8) |
                              (uint32_t(LensChromaColor.z >> 8) << 16) | (uint32_t(LensChromaColor.w >> 8) << 24);
        // The alpha of the colour sets the strength, from 1.0 at zero to 1.2 at full.
        const float amount = 1.0f + (float(LensChromaColor.w >> 8) / 255.0f) / 5.0f;
        const float center[2] = {0.5f, 0.5f};
        Current = 1 - Current;
        chromaTexture(otherTarget(), currentTarget(), rgba, amount, center);
    }

    if (next()) {
        Current = 1 - Current;
        addNoise(otherTarget(), currentTarget(), int(FrameCount), r.NoiseAmount);
    }

    for (ShaderLayer& layer : r.LayersFinal) {
        if (next() && layer.Enabled) {
            // A final layer may sample the image at coarser levels. The
            // targets swap roles between frames, so the levels go again
            // afterwards: a full-size read of this target in a later frame
            // (the screen copy at a render scale) must not meet stale ones.
            Texture2D* image = currentTarget();
            image->generateMipmaps(5);
            runImageLayer(layer);
            // The pointer taken before the layer is needed here, because runImageLayer swaps the
            // targets and currentTarget() now names the layer's output, not the image that got the
            // levels.
            image->sampleLevelZero();
        }
    }

    // Once accumulation stops the count returns to zero, so the next run starts by clearing the
    // old sum.
    if (!Accumulating)
        AccumulatedFrames = 0;
    return currentTarget();
}

} // namespace tam
