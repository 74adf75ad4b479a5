/*
 * Runs image filters on the GPU by drawing one quad per step. A pass picks the draw buffer,
 * gathers program and textures in a GLAtomGroup, enables the group, sets uniforms and draws. The
 * order matters because the uniform setters write to whichever program is current. Passes that
 * change an image in place first blit it to a temporary texture and sample that copy, as GL leaves
 * reading and writing the same texture in one draw undefined.
 */
#include "OpenGL/Passes.h"

#include "util/Assert.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/ViewTransforms.h"

#include <QOpenGLFunctions_3_3_Core>

namespace tam {

namespace {

void selectDrawBuffer(Texture2D* target)
{
    gl->glDrawBuffer(target ? GLenum(target->attachment) : GLenum(GL_COLOR_ATTACHMENT0));
}

// The common start of the passes over one source: the target selected, the
// program and the source enabled, the source bound to "Image". The group
// stays with the caller, which releases it after its draw.
void beginImagePass(GLAtomGroup& m, Shader* program, Texture2D* source, Texture2D* target)
{
    selectDrawBuffer(target);
    m.add(program);
    m.add(source);
    // The enabling itself happens inside the assertion, so the macro has to evaluate its argument
    // in every build.
    TAM_ASSERT(m.enable());
    Shader::setUniform1i("Image", source->enableUnit());
}

} // namespace

void drawQuad()
{
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void blitColor(Texture2D& from, Texture2D& to, GLenum filter)
{
    // The read and draw buffer selections stay changed afterwards, so a pass that draws next must
    // choose its own draw buffer. Sizes may differ: the blit then scales, using filter.
    gl->glReadBuffer(GLenum(from.attachment));
    gl->glDrawBuffer(GLenum(to.attachment));
    gl->glBlitFramebuffer(0, 0, from.width(), from.height(), 0, 0, to.width(), to.height(), GL_COLOR_BUFFER_BIT,
                          filter);
}

void applyShader(Shader* program, Texture2D* source, Texture2D* target)
{
    // The group lives until the end of the function, so program and textures stay enabled through
    // the draw.
    GLAtomGroup m;
    beginImagePass(m, program, source, target);
    drawQuad();
}

void copyTexture(Texture2D* source, Texture2D* target)
{
    applyShader(ShaderManager::instance().ShaderCopy, source, target);
}

void copyTextureGreyMax(Texture2D* source, Texture2D* target)
{
    applyShader(ShaderManager::instance().ShaderCopyGreyMax, source, target);
}

void addTextures(const std::vector<Texture2D*>& sources, Texture2D* target, bool additive)
{
    ShaderManager& sm = ShaderManager::instance();
    Shader* const programs[] = {sm.ShaderCopy, sm.ShaderFilterAdd2, sm.ShaderFilterAdd3, sm.ShaderFilterAdd4,
                                sm.ShaderFilterAdd5};
    const size_t n = sources.size();
    // With no sources, n - 1 below would wrap round to a huge index; above five there is no
    // program to pick.
    if (n < 1 || n > 5)
        TAM_ASSERT(false);
    selectDrawBuffer(target);
    GLAtomGroup m;
    m.add(programs[n - 1]);
    for (Texture2D* s : sources)
        m.add(s);
    TAM_ASSERT(m.enable());
    if (n == 1) {
        // The copy program names its sampler "Image", while the adding programs number theirs:
        // three sources use "Image0", "Image1" and "Image2".
        Shader::setUniform1i("Image", sources[0]->enableUnit());
    } else {
        for (size_t i = 0; i < n; ++i)
            Shader::setUniform1i("Image" + std::to_string(i), sources[i]->enableUnit());
    }
    const bool blend = n == 1 || additive;
    if (blend) {
        gl->glEnable(GL_BLEND);
        // Source and target are summed unweighted: 0.3 drawn over 0.2 gives 0.5. The target must
        // therefore hold meaningful content before the call.
        gl->glBlendFunc(GL_ONE, GL_ONE);
        gl->glBlendEquation(GL_FUNC_ADD);
    }
    drawQuad();
    // Blending is switched off, not put back to its earlier state, so a caller that had it on must
    // enable it again.
    if (blend)
        gl->glDisable(GL_BLEND);
}

void mulTexture(Texture2D* source, const float value[4], Texture2D* target)
{
    GLAtomGroup m;
    beginImagePass(m, ShaderManager::instance().ShaderFilterMul, source, target);
    Shader::setUniform4fv("value", 1, value);
    drawQuad();
}

void thresholdTexture(Texture2D* source, float threshold, float multiplier, Texture2D* target)
{
    GLAtomGroup m;
    beginImagePass(m, ShaderManager::instance().ShaderFilterThresholdMul, source, target);
    Shader::setUniform2f("threshold_multiplier", threshold, multiplier);
    drawQuad();
}

void tonemapTexture(Texture2D* source, Texture2D* target, float exposure, float gamma)
{
    GLAtomGroup m;
    beginImagePass(m, ShaderManager::instance().ShaderTonemap, source, target);
    // The shader receives the reciprocal, so gamma must not be 0; 2.2 becomes about 0.4545 on each
    // of the three colour channels.
    const float g = 1.0f / gamma;
    Shader::setUniform4f("InvGamma_Exposure", g, g, g, exposure);
    drawQuad();
}

void chromaTexture(Texture2D* source, Texture2D* target, uint32_t rgba, float amount, const float center[2])
{
    GLAtomGroup m;
    beginImagePass(m, ShaderManager::instance().ShaderFilterChroma, source, target);
    Shader::setUniform2f("center", center[0], center[1]);
    // The scale falls as the amount grows: amount 0 gives 2, amount 1 gives 1.
    Shader::setUniform1f("scale", 2.0f - amount);
    // Bytes are unpacked from the lowest up: 0xff000080 gives red 128 / 255, about 0.502, green
    // and blue 0, and alpha 1.
    Shader::setUniform4f("chroma", float(rgba & 0xff) / 255.0f, float((rgba >> 8) & 0xff) / 255.0f,
                         float((rgba >> 16) & 0xff) / 255.0f, float((rgba >> 24) & 0xff) / 255.0f);
    drawQuad();
}

void mixTexturesByDepth(Texture2D* input0, Texture2D* depth0, Texture2D* input1, Texture2D* depth1, float t,
                        Texture2D* target)
{
    selectDrawBuffer(target);
    GLAtomGroup m;
    m.add(ShaderManager::instance().ShaderFilterMixDepth);
    m.add(input0);
    m.add(depth0);
    m.add(input1);
    m.add(depth1);
    // All four textures are enabled together, since the single draw samples both images and both
    // depths.
    TAM_ASSERT(m.enable());
    Shader::setUniform1i("Input0", input0->enableUnit());
    Shader::setUniform1i("Depth0", depth0->enableUnit());
    Shader::setUniform1i("Input1", input1->enableUnit());
    Shader::setUniform1i("Depth1", depth1->enableUnit());
    Shader::setUniform1f("t", t);
    drawQuad();
}

void addNoise(Texture2D* image, Texture2D* target, int frame, float amount)
{
    gl->glDrawBuffer(GLenum(target->attachment));
    GLAtomGroup m;
    m.add(ShaderManager::instance().ShaderNoise);
    m.add(image);
    m.add(noiseTexture);
    TAM_ASSERT(m.enable());
    Shader::setUniform1i("Image", image->enableUnit());
    Shader::setUniform1i("Noise", noiseTexture->enableUnit());
    // Splits the frame number into a cell of a grid four wide: frame 7 gives (1, 3). The first
    // part is not wrapped, so frame 16 gives (4, 0).
    Shader::setUniform2i("frame_coord", frame / 4, frame % 4);
    Shader::setUniform1f("amount", amount);
    drawQuad();
}

void blurTexture(Texture2D& image, Texture2D& temp, int passes)
{
    Shader* S = ShaderManager::instance().ShaderFilterBlur;
    // The program is enabled directly, not through a group, which is why it outlives the call.
    // With zero passes this is the only effect and image stays as it was.
    TAM_ASSERT(S->enable());
    for (int i = 0; i < passes; ++i) {
        gl->glDrawBuffer(GLenum(temp.attachment));
        Shader::setUniform1i("Image", image.enableUnit());
        Shader::setUniform2i("delta", 1, 0);
        drawQuad();
        // Image is about to become the draw target, so it is released as a source first; temp gets
        // the same treatment before the next round.
        image.disable();
        gl->glDrawBuffer(GLenum(image.attachment));
        Shader::setUniform1i("Image", temp.enableUnit());
        Shader::setUniform2i("delta", 0, 1);
        drawQuad();
        temp.disable();
    }
}

void normalizeTexture(Texture2D& image, Texture2D& temp)
{
    // The copy reads image through the read frame buffer and the draw then writes it through the
    // draw frame buffer, so image must be attached to both.
    blitColor(image, temp);
    gl->glDrawBuffer(GLenum(image.attachment));
    GLAtomGroup m;
    m.add(ShaderManager::instance().ShaderNormalize);
    m.add(&temp);
    TAM_ASSERT(m.enable());
    Shader::setUniform1i("Input", temp.enableUnit());
    drawQuad();
}

void normalsFromDepth(Texture2D& normals, Texture2D& temp, Texture2D* depth, const float screenToView[16])
{
    blitColor(normals, temp);
    gl->glDrawBuffer(GLenum(normals.attachment));
    // Passes pixels whose stencil value is not 0, and the keep operations leave the stencil itself
    // untouched. Both settings remain in force after the pass.
    gl->glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    GLAtomGroup m;
    m.add(ShaderManager::instance().ShaderNormals);
    m.add(depth);
    m.add(&temp);
    TAM_ASSERT(m.enable());
    Shader::setUniform1i("iDepth", depth->enableUnit());
    Shader::setUniform1i("iNormal", temp.enableUnit());
    Shader::setUniformMatrix4fv("iScreenToView", 1, false, screenToView);
    drawQuad();
}

Matrix4 ssaoProjectionInverse(const Matrix4& inverseProjection, double pixelScale)
{
    Matrix4 S;
    // A viewport of 800 pixels gives a factor of 0.00125; a scale of 0 falls back to 1 to avoid
    // dividing by zero.
    const double s = pixelScale != 0 ? 1.0 / pixelScale : 1.0;
    S[0][0] = S[1][1] = S[2][2] = s;
    // With row vectors the leftmost matrix acts first: unit screen to clip space, then to view
    // space, then the scaling.
    return multiply(multiply(unitScreenToClip(), inverseProjection), S);
}

void ssao(Texture2D& image, Texture2D* depth, Texture2D* normal, Texture2D& temp, const float shade[4], float intensity,
          float time, float radius, int samples, const Matrix4& inverseProjection, double pixelScale)
{
    blitColor(image, temp);
    gl->glDrawBuffer(GLenum(image.attachment));
    GLAtomGroup m;
    m.add(ShaderManager::instance().ShaderSSAO);
    m.add(&temp);
    m.add(depth);
    m.add(normal);
    TAM_ASSERT(m.enable());
    const auto pmi = toFloatMatrix4(ssaoProjectionInverse(inverseProjection, pixelScale));
    Shader::setUniformMatrix4fv("ProjectionMatrixInv", 1, false, pmi.data());
    Shader::setUniform1i("Color", temp.enableUnit());
    Shader::setUniform1i("Depth", depth->enableUnit());
    Shader::setUniform1i("Normal", normal->enableUnit());
    Shader::setUniform1i("SAMPLES", samples);
    // Strength and radius are shared out over the samples: intensity 1 with 16 samples sends
    // 0.0625. Zero samples divide by 1 instead.
    const float n = samples != 0 ? float(samples) : 1.0f;
    Shader::setUniform2f("INTENSITY_RADIUS", intensity / n, radius / n);
    Shader::setUniform4fv("Shade", 1, shade);
    Shader::setUniform1f("Time", time);
    drawQuad();
}

} // namespace tam
