// The view's frame render on the GPU: shader layers at their places and their
// stencil codes, the post chain (tone map once, accumulation mean, chroma and
// noise by style), and the built-in final layer.
#include "ImageCompare.h"
#include "LayerContent.h"
#include "LogCapture.h"
#include "OpenGL/FBO.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Environment.h"
#include "Viewport/GLView.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "ToneCurve.h"
#include "platform/MouseState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace tam;
using namespace tam::test;

// Layer code writing one colour everywhere.
QString constantColor(float v)
{
    return QStringLiteral("void main() { oColor = vec4(%1, %1, %1, 1.0); }\n").arg(double(v));
}

class FrameGLTest : public ViewTest {
protected:
    void makeView(int w, int h)
    {
        view = std::make_unique<GLView>(w, h);
        view->resize(w, h);
        view->DisplayInfo = false;
        view->PostProcess = PostProcessMode::ppNone;
    }

    static ShaderLayer& layer(std::deque<ShaderLayer>& list, size_t i, const QString& code, int stencil)
    {
        ShaderLayer& l = list[i];
        l.setSource(code);
        l.Stencil = stencil;
        l.Enabled = true;
        return l;
    }

    std::vector<float> frame()
    {
        Texture2D* out = view->render();
        EXPECT_NE(out, nullptr);
        return out ? readFloats(*out) : std::vector<float>();
    }
};

TEST_F(FrameGLTest, ImageLayersRunAroundTheToneMapWhichRunsOnce)
{
    Rendering& r = Rendering::instance();
    r.Bloom = 0;
    makeView(24, 16);
    layer(r.LayersPostComposit, 0, constantColor(0.5f), ShaderLayer::StencilAll);
    // The final layer sees the finished image: twice the tone-mapped value.
    layer(r.LayersFinal, 2,
          QStringLiteral("void main() { oColor = 2.0 * texelFetch(iImage, ivec2(gl_FragCoord.xy), 0); }\n"),
          ShaderLayer::StencilAll);

    r.RenderStyle = RenderStyle::rsPBR;
    const std::vector<float> pbr = frame();
    const float once = float(toneMapped(0.5 * double(r.Exposure), double(r.Gamma)));
    ASSERT_EQ(pbr.size(), 24u * 16u * 4u);
    const Image image = Image::fromFloats(24, 16, pbr);
    ASSERT_TRUE(imagesMatch(image.channel(0), Image::filled(24, 16, {2.0f * once}), ImageLimits{2e-4f}, {}, "red"));
    ASSERT_TRUE(imagesMatch(image.channel(3), Image::filled(24, 16, {2.0f}), ImageLimits{1e-6f}, {}, "alpha"));

    // Lens chroma and film noise run in Flat, Shaded, MatCap and PBR only.
    view->LensChroma = true;
    r.Noise = 1;
    r.NoiseAmount = 0.05f;
    r.RenderStyle = RenderStyle::rsDepth;
    for (float v : frame())
        ASSERT_TRUE(v == 1.0f || v == 2.0f) << "no tone map, chroma or noise in the Depth style";
    r.RenderStyle = RenderStyle::rsFlat;
    int noisy = 0;
    for (float v : frame())
        noisy += (v != 1.0f && v != 2.0f) ? 1 : 0;
    EXPECT_GT(noisy, 100) << "film noise in the Flat style";
}

TEST_F(FrameGLTest, WithoutLayersAndPostStepsTheCompositeImageIsTheResult)
{
    Rendering& r = Rendering::instance();
    r.RenderStyle = RenderStyle::rsFlat;
    makeView(20, 10);
    const int before = view->Current;
    Texture2D* out = view->render();
    EXPECT_EQ(out, view->Targets[view->Current]);
    EXPECT_EQ(view->Current, before) << "with nothing drawn, the contour pass leaves the image where it is";
    EXPECT_FALSE(view->Targets[1 - before]->Compiled) << "no step needed the other target";
    const Image image = Image::fromFloats(20, 10, readFloats(*out));
    const float background = float(r.BackgroundColor.x) / 65535.0f;
    // Four units in the last place, as a float comparison allows.
    const ImageLimits ulps{4.0 * double(std::nextafter(background, 1.0f) - background)};
    ASSERT_TRUE(imagesMatch(image.channel(0), Image::filled(20, 10, {background}), ulps, {}, "red"));
}

TEST_F(FrameGLTest, AccumulatedFramesShowTheMeanOfAllFramesSinceItBegan)
{
    Rendering& r = Rendering::instance();
    r.RenderStyle = RenderStyle::rsFlat;
    makeView(8, 8);
    view->PostProcess = PostProcessMode::ppAAJitter;
    view->Animate = false;
    // The image of each frame is its time, so the mean is exact to check.
    layer(r.LayersPostComposit, 0, QStringLiteral("void main() { oColor = vec4(iTime, 0.0, 0.0, 1.0); }\n"),
          ShaderLayer::StencilAll);

    ASSERT_NE(view->tick(1.0, 0.016), nullptr);
    ASSERT_FALSE(view->Accumulating);
    struct Step {
        double time;
        double mean;
        int frames;
    };
    const Step steps[] = {{1.6, 1.6, 1}, {1.8, 1.7, 2}, {2.3, 1.9, 3}, {2.4, 2.025, 4}};
    for (const Step& s : steps) {
        Texture2D* out = view->tick(s.time, 0.016);
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(view->Accumulating);
        EXPECT_EQ(view->AccumulatedFrames, s.frames);
        const std::vector<float> image = readFloats(*out);
        EXPECT_NEAR(image[0], s.mean, 1e-5) << "frame " << s.frames;
        EXPECT_NEAR(image[image.size() - 4], s.mean, 1e-5);
    }

    // A change resets the count; the next accumulation starts from a cleared sum.
    view->Dirty = true;
    ASSERT_NE(view->tick(2.5, 0.016), nullptr);
    EXPECT_EQ(view->AccumulatedFrames, 0);
    Texture2D* out = view->tick(3.1, 0.016);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(view->AccumulatedFrames, 1);
    EXPECT_NEAR(readFloats(*out)[0], 3.1, 1e-5);
}

// One step of the stencil table: a layer of the code writes its id into
// the object channel; the expected ids after it in the four regions. The
// first layer (code 0) writes the left half, x < 8; the scene covers rows
// 2 to 5 with object 2.
struct StencilStep {
    int code;
    int id;
    int leftCovered, leftBackground, rightCovered, rightBackground;
};

TEST_F(FrameGLTest, OpaqueLayerStencilCodesConfineEachLayer)
{
    Rendering::instance().RenderStyle = RenderStyle::rsFlat;
    makeView(16, 8);
    // The scene covers rows 2 to 5 with object 2; the rest is background.
    std::vector<LayerPixel> pixels(16 * 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            LayerPixel& p = pixels[size_t(y * 16 + x)];
            p.covered = y >= 2 && y <= 5;
            p.depth = p.covered ? 0.5f : 1.0f;
            p.oie[0] = p.covered ? 2 : 0;
        }
    }
    fillLayer(*view->Layers, pixels);

    const StencilStep steps[] = {
        {ShaderLayer::StencilAll, 10, 10, 10, 2, 0},
        {ShaderLayer::StencilContent, 20, 20, 20, 20, 0}, // stencil not 0
        {ShaderLayer::StencilLayer, 30, 30, 30, 20, 0},   // what the code-0 layer wrote
        {ShaderLayer::StencilScene, 40, 30, 30, 40, 0},   // the scene alone
        {ShaderLayer::StencilBackground, 50, 30, 30, 40, 50},
    };
    std::deque<ShaderLayer>& list = Rendering::instance().LayersPostOpaque;
    for (const StencilStep& s : steps) {
        const QString discard =
            s.code == ShaderLayer::StencilAll ? QStringLiteral("if (gl_FragCoord.x > 8.0) discard; ") : QString();
        ShaderLayer& l = layer(list, 0,
                               QStringLiteral("void main() { %1oIDs0 = ivec4(%2, 0, 0, 0); "
                                              "oIDs1 = ivec4(0); oNormal = fNormal(vec3(0, 0, 1), 0); }\n")
                                   .arg(discard)
                                   .arg(s.id),
                               s.code);
        ASSERT_TRUE(l.prepare(RenderStyle::rsFlat));
        view->runOpaqueLayer(l, false);
        const Image ids = Image::fromInts(16, 8, readInts(*view->Layers->ObjectItemsElement));
        const Image expected = Image::generate(16, 8, 1, [&](int x, int y, float* out) {
            const bool covered = y >= 2 && y <= 5;
            *out = float(x < 8 ? (covered ? s.leftCovered : s.leftBackground)
                               : (covered ? s.rightCovered : s.rightBackground));
        });
        ASSERT_TRUE(imagesMatch(ids, expected, ImageLimits{}, {}, "code " + std::to_string(s.code)));
    }
    const std::vector<uint8_t> stencil = readStencil(*view->Layers);
    EXPECT_EQ(stencil[0], 4) << "a code-0 layer marks its pixels with 4";
    EXPECT_EQ(stencil[3 * 16 + 12], 1) << "scene pixels it did not touch keep 1";
    EXPECT_EQ(stencil[0 * 16 + 12], 0);
}

TEST_F(FrameGLTest, ImageLayerWithStencilKeepsThePreviousImageOutsideItsPixels)
{
    Rendering::instance().RenderStyle = RenderStyle::rsFlat;
    makeView(8, 8);
    std::vector<LayerPixel> pixels(64);
    for (int i = 0; i < 64; ++i) {
        pixels[size_t(i)].covered = (i % 8) >= 4;
        pixels[size_t(i)].depth = pixels[size_t(i)].covered ? 0.25f : 1.0f;
    }
    fillLayer(*view->Layers, pixels);
    // The previous image: a ramp.
    ASSERT_TRUE(view->enableDraw());
    std::vector<float> ramp(64 * 4);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 256.0f;
    uploadTexels(view->currentTarget(), GL_RGBA, GL_FLOAT, ramp.data());

    ShaderLayer& l = layer(Rendering::instance().LayersFinal, 0, constantColor(9.0f), ShaderLayer::StencilContent);
    ASSERT_TRUE(l.prepare(RenderStyle::rsFlat));
    const int before = view->Current;
    view->runImageLayer(l);
    EXPECT_EQ(view->Current, 1 - before);
    const Image expected = Image::generate(8, 8, 4, [&](int x, int y, float* out) {
        const size_t i = size_t(y * 8 + x);
        for (size_t c = 0; c < 4; ++c)
            out[c] = pixels[i].covered ? (c == 3 ? 1.0f : 9.0f) : ramp[4 * i + c];
    });
    ASSERT_TRUE(imagesMatch(Image::fromFloats(8, 8, readFloats(*view->currentTarget())), expected, ImageLimits{}));
}

TEST_F(FrameGLTest, PreOpaqueLayerIsDrawnBeforeTheComposite)
{
    Rendering& r = Rendering::instance();
    r.RenderStyle = RenderStyle::rsNormals;
    r.Contour = 0;
    makeView(16, 8);
    // Writes a +x normal on the left half; the Normals style then shows it.
    layer(r.LayersPreOpaque, 1,
          QStringLiteral("void main() { if (gl_FragCoord.x > 8.0) discard; oIDs0 = ivec4(1, 0, 0, 0); "
                         "oIDs1 = ivec4(0); oNormal = fNormal(vec3(1, 0, 0), 0x40000000); }\n"),
          ShaderLayer::StencilAll);
    // A post-opaque layer on those pixels only turns the upper rows to +y.
    layer(r.LayersPostOpaque, 4,
          QStringLiteral("void main() { if (gl_FragCoord.y < 4.0) discard; oIDs0 = ivec4(1, 0, 0, 0); "
                         "oIDs1 = ivec4(0); oNormal = fNormal(vec3(0, 1, 0), 0x40000000); }\n"),
          ShaderLayer::StencilLayer);
    const std::vector<float> image = frame();
    auto at = [&](int x, int y, int c) { return image[size_t(4 * (y * 16 + x) + c)]; };
    EXPECT_FLOAT_EQ(at(2, 1, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(2, 1, 1), 0.5f);
    EXPECT_FLOAT_EQ(at(2, 6, 0), 0.5f);
    EXPECT_FLOAT_EQ(at(2, 6, 1), 1.0f);
    EXPECT_FLOAT_EQ(at(12, 6, 3), 0.0f) << "the background keeps the Normals style's clear colour";
    EXPECT_FLOAT_EQ(at(12, 6, 2), 1.0f);
}

// A layer texture the driver refuses (wider than it allows) leaves that
// layer out of every frame, reported once, instead of stopping the program.
TEST_F(FrameGLTest, ALayerWithATextureTheDriverRefusesIsLeftOutAndReportedOnce)
{
    Rendering& r = Rendering::instance();
    r.RenderStyle = RenderStyle::rsFlat;
    r.Contour = 0;
    makeView(16, 8);
    GLint maxSize = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    Shared<Texture> tooWide(
        new Texture2D(maxSize + 1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST));
    ShaderLayer& opaque = layer(r.LayersPreOpaque, 0,
                                QStringLiteral("void main() { oIDs0 = ivec4(1, 0, 0, 0); oIDs1 = ivec4(0); "
                                               "oNormal = fNormal(vec3(1, 0, 0), 0x40000000); }\n"),
                                ShaderLayer::StencilAll);
    ShaderLayer& final = layer(r.LayersFinal, 0, constantColor(7.0f), ShaderLayer::StencilAll);
    opaque.Textures[0] = tooWide;
    final.Textures[0] = tooWide;

    LogCapture capture;
    for (int i = 0; i < 2; ++i)
        for (float v : frame())
            ASSERT_NE(v, 7.0f) << "frame " << i << ": the final layer stayed out";
    while (gl->glGetError() != GL_NO_ERROR) { }
    ASSERT_EQ(capture.logs.size(), 1) << "one report for the texture, not one per layer or frame";
    EXPECT_TRUE(capture.logs[0].contains(QStringLiteral("iTex0"))) << capture.logs[0].toStdString();
    EXPECT_EQ(capture.levels[0], 1);

    // With a texture it can take, the layer runs again.
    final.Textures[0] =
        Shared<Texture>(new Texture2D(4, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST));
    final.Dirty = true;
    const std::vector<float> image = frame();
    for (size_t i = 0; i < image.size(); i += 4)
        ASSERT_EQ(image[i], 7.0f) << "texel " << i / 4;
    opaque.Textures[0] = Shared<Texture>();
    final.Textures[0] = Shared<Texture>();
}

// The image targets swap roles from frame to frame in the PBR style; the
// mip levels a final layer had made of one must not be what a minified read
// (the screen copy at render scale 2) of a later frame shows.
TEST_F(FrameGLTest, AtRenderScaleTwoTheScreenCopyShowsTheLatestFrame)
{
    Rendering& r = Rendering::instance();
    r.RenderStyle = RenderStyle::rsPBR;
    r.Bloom = 0;
    makeView(32, 32); // a 16 x 16 viewport at render scale 2
    layer(r.LayersFinal, 0, QStringLiteral("void main() { oColor = vec4(vec3(iTime), 1.0); }\n"),
          ShaderLayer::StencilAll);
    FBO screen(DepthStencil::dsNone, 16, 16);
    Texture2D* half = screen.addColorTexture(GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_NEAREST);
    for (int frameNumber = 1; frameNumber <= 3; ++frameNumber) {
        SCOPED_TRACE(frameNumber);
        r.Time = double(frameNumber);
        Texture2D* out = view->render();
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(screen.enableDraw());
        gl->glViewport(0, 0, 16, 16);
        copyTexture(out, half);
        FBO::bindDefault(FboBind::Read);
        const std::vector<float> image = readFloats(*half);
        ASSERT_EQ(image.size(), 16u * 16u * 4u);
        for (size_t i = 0; i < 16 * 16 * 4; i += 4)
            ASSERT_NEAR(image[i], float(frameNumber), 1e-5f) << "texel " << i / 4;
    }
}

TEST_F(FrameGLTest, BuiltInFinalLayerPaintsAGradientOverTheBackground)
{
    Rendering& r = Rendering::instance();
    r.RenderStyle = RenderStyle::rsFlat;
    makeView(32, 16);
    ShaderLayer& l = r.LayersFinal[0];
    ASSERT_TRUE(l.load(":/shaders/ShaderIO/DefaultFinal.xml"));
    EXPECT_FALSE(l.DepthWrite);
    EXPECT_EQ(l.Stencil, ShaderLayer::StencilBackground);
    l.setSource(l.Source);
    l.Enabled = true;
    r.Time = 0.25;
    const Image image = Image::fromFloats(32, 16, frame());
    const float blue = 0.5f * (0.5f + 0.5f * std::sin(3.0f * 0.25f));
    const Image gradient = Image::generate(32, 16, 3, [&](int x, int y, float* out) {
        out[0] = 0.5f * (float(x) + 0.5f) / 32.0f;
        out[1] = 0.5f * (float(y) + 0.5f) / 16.0f;
        out[2] = blue;
    });
    EXPECT_TRUE(imagesMatch(image, gradient, ImageLimits{1e-5f}, {}, "gradient"));
    EXPECT_TRUE(imagesMatch(image.channel(3), Image::filled(32, 16, {0.5f}), ImageLimits{1e-6f}, {}, "alpha"));
}

TEST_F(FrameGLTest, ViewGivesUpProgramObjectsAndProgramsMakeNoCallsWithoutAContext)
{
    ShaderManager& table = ShaderManager::instance();
    Shader* copy = table.ShaderCopy;
    makeView(8, 8);
    ASSERT_NE(view->render(), nullptr);
    ASSERT_TRUE(copy->enable());
    const GLuint used = copy->ID;
    ASSERT_NE(used, 0u);

    // The view goes while the context is current: every cached program loses
    // its GPU objects and stays in the table, uncompiled.
    view.reset();
    EXPECT_FALSE(gl->glIsProgram(used));
    for (const auto& entry : table.cache) {
        EXPECT_EQ(entry.second->ID, 0u);
        EXPECT_FALSE(entry.second->Compiled);
    }
    EXPECT_EQ(Shader::COUNT.load(), int(table.cache.size())) << "no program outside the table is alive";
    EXPECT_TRUE(copy->enable()) << "a later view compiles it again";
    Shader::unbind();

    // Without a current context a program's destructor leaves the driver alone.
    auto* lone = new Shader("", "");
    lone->text = "##VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n"
                 "##FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    ASSERT_TRUE(lone->compile());
    const GLuint id = lone->ID;
    doneContextCurrent();
    delete lone;
    GLTestContext::makeCurrent();
    EXPECT_TRUE(gl->glIsProgram(id));
    gl->glDeleteProgram(id);
}

} // namespace
