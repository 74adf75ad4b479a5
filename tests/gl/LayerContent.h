#pragma once
// Synthetic contents for render layers: every target, the depth and the
// stencil set pixel by pixel, and read back, so that the composite passes can
// be checked against a processor twin.
#include "Viewport/GLLayer.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Shader.h"
#include "OpenGL/ShaderManager.h"
#include "RenderFixture.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tam::test {

struct LayerPixel {
    bool covered = false; // stencil 1 and the depth below, else stencil 0 and depth 1
    float depth = 1.0f;
    float normal[3] = {0, 0, 0};
    uint32_t flags = 0; // render flags, stored as the bits of the normal's w
    int32_t oie[4] = {0, 0, 0, 0};
    int32_t cpf[3] = {0, 0, 0};
    float material[2] = {0, 0};
    float color[4] = {0, 0, 0, 0};
    float light[4] = {0, 0, 0, 0};
};

inline float flagsAsFloat(uint32_t flags)
{
    float f;
    std::memcpy(&f, &flags, 4);
    return f;
}

inline uint32_t floatAsFlags(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

inline void uploadTexels(Texture2D* t, GLenum format, GLenum type, const void* data)
{
    ASSERT_TRUE(t->enable());
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width(), t->height(), format, type, data);
    t->disable();
}

// Writes depth and stencil through a pass (a depth-stencil texture takes no
// uploads of its own format): covered pixels get their depth and stencil 1.
inline void fillDepthStencil(FBO& target, const std::vector<LayerPixel>& pixels)
{
    const int w = target.Width, h = target.Height;
    std::vector<float> coverage(size_t(w) * size_t(h) * 4, 0.0f);
    for (size_t i = 0; i < pixels.size(); ++i) {
        coverage[4 * i] = pixels[i].depth;
        coverage[4 * i + 1] = pixels[i].covered ? 1.0f : 0.0f;
    }
    Shared<Texture2D> source = RenderTest::floatImage(w, h, coverage);
    static const std::string text = wholeTargetProgram(R"(uniform sampler2D Coverage;
void main()
{
    vec2 v = texelFetch(Coverage, ivec2(gl_FragCoord.xy), 0).rg;
    if (v.g < 0.5)
        discard;
    gl_FragDepth = v.r;
}
)");
    Shared<Shader> program = ShaderManager::instance().get(text, "", "");
    ASSERT_TRUE(target.enableDraw());
    gl->glViewport(0, 0, w, h);
    gl->glStencilMask(0xff);
    gl->glDepthMask(GL_TRUE);
    gl->glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
    gl->glDrawBuffer(GL_NONE);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_ALWAYS);
    gl->glEnable(GL_STENCIL_TEST);
    gl->glStencilFunc(GL_ALWAYS, 1, 0xff);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    {
        GLAtomGroup m;
        m.add(program.get());
        m.add(source.get());
        ASSERT_TRUE(m.enable());
        Shader::setUniform1i("Coverage", source->enableUnit());
        drawQuad();
    }
    gl->glDepthFunc(GL_LESS);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    FBO::bindDefault(tam::FboBind::Both);
}

// Every target of the layer and its depth and stencil; pixels row 0 first.
inline void fillLayer(GLLayer& layer, const std::vector<LayerPixel>& pixels)
{
    const size_t n = size_t(layer.Width) * size_t(layer.Height);
    ASSERT_EQ(pixels.size(), n);
    ASSERT_TRUE(layer.enableDraw()); // compiles the targets
    std::vector<float> normal(4 * n), material(2 * n), color(4 * n), light(4 * n);
    std::vector<int32_t> oie(4 * n), cpf(3 * n);
    for (size_t i = 0; i < n; ++i) {
        const LayerPixel& p = pixels[i];
        for (int c = 0; c < 3; ++c)
            normal[4 * i + c] = p.normal[c];
        normal[4 * i + 3] = flagsAsFloat(p.flags);
        for (int c = 0; c < 4; ++c) {
            oie[4 * i + c] = p.oie[c];
            color[4 * i + c] = p.color[c];
            light[4 * i + c] = p.light[c];
        }
        for (int c = 0; c < 3; ++c)
            cpf[3 * i + c] = p.cpf[c];
        material[2 * i] = p.material[0];
        material[2 * i + 1] = p.material[1];
    }
    uploadTexels(layer.Normal, GL_RGBA, GL_FLOAT, normal.data());
    uploadTexels(layer.Material, GL_RG, GL_FLOAT, material.data());
    uploadTexels(layer.Color, GL_RGBA, GL_FLOAT, color.data());
    uploadTexels(layer.Light, GL_RGBA, GL_FLOAT, light.data());
    uploadTexels(layer.ObjectItemsElement, GL_RGBA_INTEGER, GL_INT, oie.data());
    uploadTexels(layer.ComponentPatchFaces, GL_RGB_INTEGER, GL_INT, cpf.data());
    fillDepthStencil(layer, pixels);
}

// Integer texels of an id target, four channels each (a three-channel target reads 1 in the fourth).
inline std::vector<int32_t> readInts(Texture2D& t)
{
    const GLenum format = t.format;
    t.format = GL_RGBA_INTEGER;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(t.download(bytes));
    t.format = format;
    std::vector<int32_t> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// Depth and stencil of a frame buffer with a depth-stencil attachment.
inline std::vector<float> readDepth(FBO& f)
{
    std::vector<float> depth(size_t(f.Width) * size_t(f.Height));
    EXPECT_TRUE(f.enableRead());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glReadPixels(0, 0, f.Width, f.Height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    FBO::bindDefault(tam::FboBind::Read);
    return depth;
}

inline std::vector<uint8_t> readStencil(FBO& f)
{
    std::vector<uint8_t> stencil(size_t(f.Width) * size_t(f.Height));
    EXPECT_TRUE(f.enableRead());
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glReadPixels(0, 0, f.Width, f.Height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    FBO::bindDefault(tam::FboBind::Read);
    return stencil;
}

} // namespace tam::test
