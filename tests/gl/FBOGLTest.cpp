/*
 * Exercises the frame buffer classes against a real driver: which attachment formats are complete,
 * how bindings are remembered, and what resizing, sharing and destruction do to the GL objects.
 * Many checks set the driver's own binding against boundDrawFBO and boundReadFBO, the records that
 * let enableDraw and enableRead skip a redundant bind. The last tests feed textureMinMax colour
 * and depth textures with planted extremes, where a value of 1 is background and is left out of
 * the maximum.
 */
#include "RenderFixture.h"

#include <algorithm>
#include <cfloat>
#include <iterator>
#include <random>

namespace {

using namespace tam;
using tam::test::RenderTest;

using FBOGLTest = RenderTest;

// Asks the driver itself, so the result can differ from the recorded binding when something was
// bound by a raw GL call.
GLint binding(GLenum which)
{
    GLint v = 0;
    gl->glGetIntegerv(which, &v);
    return v;
}

TEST_F(FBOGLTest, EveryAttachmentFormatOfThePipelineIsComplete)
{
    struct Format {
        GLenum internal, format, type;
    };
    const Format formats[] = {{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_RGBA16F, GL_RGBA, GL_FLOAT},
                              {GL_RGBA32F, GL_RGBA, GL_FLOAT},       {GL_RG16F, GL_RG, GL_FLOAT},
                              {GL_RG32F, GL_RG, GL_FLOAT},           {GL_R32F, GL_RED, GL_FLOAT},
                              {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT}, {GL_RGB32I, GL_RGB_INTEGER, GL_INT},
                              {GL_R32I, GL_RED_INTEGER, GL_INT},     {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT}};
    // Five colour targets at a time: the layers use at most six, and the
    // driver may offer no more than eight attachment points.
    for (DepthStencil depthType : {DepthStencil::dsNone, DepthStencil::dsDepth, DepthStencil::dsDepthStencil}) {
        // Ten formats make two batches per depth type, 0 to 4 and 5 to 9, each in a new FBO.
        for (size_t start = 0; start < std::size(formats); start += 5) {
            FBO fbo(depthType, 70, 40);
            for (size_t k = start; k < std::min(std::size(formats), start + 5); ++k)
                fbo.addTexture(Shared<Texture2D>(new Texture2D(70, 40, formats[k].internal, formats[k].format,
                                                               formats[k].type, GL_CLAMP_TO_EDGE, GL_NEAREST)));
            ASSERT_TRUE(fbo.compile());
            EXPECT_EQ(gl->glGetError(), GLenum(GL_NO_ERROR)) << int(depthType);
            EXPECT_TRUE(fbo.Compiled);
            // With a depth type, texture[0] is the depth texture, so colour targets start at index
            // 1 while their attachment points still start at 0. The depth texture reports -1 as
            // its attachment.
            const size_t first = depthType == DepthStencil::dsNone ? 0 : 1;
            for (size_t i = first; i < fbo.texture.size(); ++i)
                EXPECT_EQ(fbo.texture[i]->attachment, int(GL_COLOR_ATTACHMENT0 + (i - first)));
            if (depthType != DepthStencil::dsNone) {
                EXPECT_EQ(fbo.depthStencil()->attachment, -1);
            }
            EXPECT_EQ(boundDrawFBO, 0u);
            // The record uses 0 for the default frame buffer, while the driver's name for it comes
            // from defaultFramebuffer(), hence two different expected values.
            EXPECT_EQ(GLuint(binding(GL_DRAW_FRAMEBUFFER_BINDING)), defaultFramebuffer());
        }
    }
}

TEST_F(FBOGLTest, TheLayerOfTheViewIsComplete)
{
    // A depth-stencil texture and seven colour targets, as the view's layers have them.
    struct Format {
        GLenum internal, format, type;
        GLint filter;
    };
    const Format layer[] = {
        {GL_RG16F, GL_RG, GL_HALF_FLOAT, GL_NEAREST},      {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GL_LINEAR},
        {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GL_LINEAR},   {GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_NEAREST},
        {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, GL_NEAREST}, {GL_RGB32I, GL_RGB_INTEGER, GL_INT, GL_NEAREST},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_NEAREST}};
    FBO fbo(DepthStencil::dsDepthStencil, 101, 75);
    for (const Format& f : layer)
        fbo.addTexture(
            Shared<Texture2D>(new Texture2D(101, 75, f.internal, f.format, f.type, GL_CLAMP_TO_EDGE, f.filter)));
    ASSERT_TRUE(fbo.compile());
    EXPECT_EQ(gl->glGetError(), GLenum(GL_NO_ERROR));
    // texture[0] is depth, so layer[k] sits at texture[k + 1]: texture[7] is the seventh colour
    // target, and texture[5] used below is layer[4], the RGBA32I one.
    EXPECT_EQ(fbo.texture[7]->attachment, int(GL_COLOR_ATTACHMENT0 + 6));
    // Integer and float targets are cleared and read back per draw buffer.
    ASSERT_TRUE(fbo.enable());
    const GLint ids[4] = {7, -3, 1 << 30, 42};
    gl->glDrawBuffer(GLenum(fbo.texture[5]->attachment));
    // The 0 is a slot in the draw buffer list, not an attachment number; glDrawBuffer has just put
    // this target in slot 0. An integer target needs the iv form, as a glClear with a float colour
    // leaves its contents undefined.
    gl->glClearBufferiv(GL_COLOR, 0, ids);
    gl->glReadBuffer(GLenum(fbo.texture[5]->attachment));
    GLint back[4] = {0, 0, 0, 0};
    // (100, 74) is the last texel of the 101 x 75 target. Integer buffers must be read with an
    // _INTEGER format, or GL reports an invalid operation.
    gl->glReadPixels(100, 74, 1, 1, GL_RGBA_INTEGER, GL_INT, back);
    EXPECT_EQ(back[0], 7);
    EXPECT_EQ(back[2], 1 << 30);
    fbo.disable();
}

TEST_F(FBOGLTest, BindingsAreRememberedPerUse)
{
    FBO fbo(DepthStencil::dsDepthStencil, 16, 16);
    fbo.addTexture(floatTarget(16, 16));
    ASSERT_TRUE(fbo.enableDraw());
    EXPECT_EQ(GLuint(binding(GL_DRAW_FRAMEBUFFER_BINDING)), fbo.ID);
    // Bound behind the classes' back: a second enableDraw issues no bind.
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebuffer());
    ASSERT_TRUE(fbo.enableDraw());
    EXPECT_EQ(GLuint(binding(GL_DRAW_FRAMEBUFFER_BINDING)), defaultFramebuffer());
    // Resets the draw record along with the binding, so the next enableDraw sees a difference and
    // really binds again.
    FBO::bindDefault(FboBind::Draw);
    ASSERT_TRUE(fbo.enableDraw());
    ASSERT_TRUE(fbo.enableRead());
    EXPECT_EQ(GLuint(binding(GL_READ_FRAMEBUFFER_BINDING)), fbo.ID);
    EXPECT_EQ(boundDrawFBO, fbo.ID);
    EXPECT_EQ(boundReadFBO, fbo.ID);
    // Moves both driver bindings away while both records still name fbo.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer());
    ASSERT_TRUE(fbo.enable()); // both remembered: nothing bound
    EXPECT_EQ(GLuint(binding(GL_DRAW_FRAMEBUFFER_BINDING)), defaultFramebuffer());
    fbo.disable();
    EXPECT_EQ(boundDrawFBO, 0u);
    EXPECT_EQ(boundReadFBO, 0u);
}

// GL may hand a deleted name out again. If the record still held that name, enableDraw on the new
// object would take it as bound already and drawing would go to the default frame buffer.
// Destroying a bound object therefore has to reset the record to 0.
TEST_F(FBOGLTest, AFrameBufferGivenTheNameOfADeletedOneIsBound)
{
    GLuint oldName = 0;
    {
        FBOTexture first(floatTarget(8, 8));
        ASSERT_TRUE(first.enableDraw());
        oldName = first.ID;
    }
    EXPECT_EQ(boundDrawFBO, 0u);
    EXPECT_EQ(GLuint(binding(GL_DRAW_FRAMEBUFFER_BINDING)), defaultFramebuffer());
    FBOTexture second(floatTarget(8, 8));
    ASSERT_TRUE(second.enableDraw());
    EXPECT_EQ(GLuint(binding(GL_DRAW_FRAMEBUFFER_BINDING)), second.ID);
    (void)oldName;
}

TEST_F(FBOGLTest, ResizeReleasesAndRebuilds)
{
    FBO fbo(DepthStencil::dsDepth, 32, 16);
    Shared<Texture2D> colour = fbo.addTexture(floatTarget(32, 16));
    ASSERT_TRUE(fbo.enableDraw());
    const GLuint firstTexture = colour->ID;
    // An unchanged size keeps the GL objects and the contents; a new size drops them at once, and
    // the next enableDraw creates them again.
    fbo.resize(32, 16);
    EXPECT_TRUE(fbo.Compiled);
    EXPECT_EQ(colour->ID, firstTexture);
    fbo.resize(20, 10);
    EXPECT_FALSE(fbo.Compiled);
    EXPECT_EQ(fbo.ID, 0u);
    EXPECT_FALSE(colour->Compiled);
    EXPECT_EQ(colour->width(), 20);
    EXPECT_EQ(fbo.depthStencil()->height(), 10);
    ASSERT_TRUE(fbo.enableDraw());
    EXPECT_TRUE(colour->Compiled);
    // The size query below acts on the bound texture, and it asks the driver for the allocated
    // width rather than trusting the one stored in the class.
    ASSERT_TRUE(colour->enable());
    GLint w = 0;
    gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    colour->disable();
    EXPECT_EQ(w, 20);
}

TEST_F(FBOGLTest, SharedDepthIsDrawnThroughEitherFrameBuffer)
{
    FBO a(DepthStencil::dsDepthStencil, 16, 16);
    a.addTexture(floatTarget(16, 16));
    // With true the new FBO takes over just the depth texture; with false, as for all below, it
    // takes the colour texture too, giving two.
    FBO b(a, true);
    ASSERT_EQ(b.texture.size(), 1u);
    EXPECT_EQ(b.depthStencil().get(), a.depthStencil().get());
    b.addTexture(floatTarget(16, 16));
    FBO all(a, false);
    EXPECT_EQ(all.texture.size(), 2u);

    ASSERT_TRUE(b.enableDraw());
    gl->glViewport(0, 0, 16, 16);
    gl->glClearDepth(0.375);
    gl->glClear(GL_DEPTH_BUFFER_BIT);
    // The clear depth is context state and would otherwise reach later clears that count on the
    // default of 1.
    gl->glClearDepth(1.0);
    const auto range = textureMinMax(a.depthStencil().get());
    EXPECT_FLOAT_EQ(range.first, 0.375f);
    EXPECT_FLOAT_EQ(range.second, 0.375f);
}

TEST_F(FBOGLTest, MinMaxOfSmallTextures)
{
    for (float v : {0.25f, 0.9999999f, 1.0f}) {
        Shared<Texture2D> one = floatImage(1, 1, {v, 0, 0, 1});
        const auto r = textureMinMax(one.get());
        EXPECT_FLOAT_EQ(r.first, v);
        // A depth buffer's background counts for the minimum only.
        EXPECT_FLOAT_EQ(r.second, v > 0.9999999f ? 0.0f : v);
    }
    std::vector<float> nine(9 * 9 * 4, 0.5f);
    // Halving 9 gives 4, so plain 2 x 2 blocks cover indices 0 to 7 and would miss index 8, where
    // both extremes lie.
    nine[(8 * 9 + 8) * 4] = 0.125f; // the last, odd column and row take part
    nine[(4 * 9 + 8) * 4] = 0.875f;
    const auto r = textureMinMax(floatImage(9, 9, nine).get());
    EXPECT_FLOAT_EQ(r.first, 0.125f);
    EXPECT_FLOAT_EQ(r.second, 0.875f);
}

TEST_F(FBOGLTest, MinMaxCarriesTheTrueMaximumThroughEveryPass)
{
    const int w = 200, h = 121;
    std::mt19937 rng(11);
    // The random values stay strictly between the planted extremes 0.0625 and 0.9375, so neither
    // result can come from the noise.
    std::uniform_real_distribution<float> value(0.3f, 0.7f);
    std::vector<float> texels(size_t(w * h * 4), 0.0f);
    for (size_t i = 0; i < texels.size(); i += 4)
        texels[i] = value(rng);
    // Background texels all around the maximum: a maximum taken over the
    // minima of blocks would never see it.
    for (int y = 55; y < 66; ++y)
        for (int x = 130; x < 142; ++x)
            texels[size_t((y * w + x) * 4)] = 1.0f;
    // Replaces a background texel at least four texels inside the block's edges, so its neighbours
    // are all 1.
    texels[size_t((61 * w + 137) * 4)] = 0.9375f;
    // Row 120 is the last of 121, one that halving to 60 would drop.
    texels[size_t((120 * w + 3) * 4)] = 0.0625f;
    const auto r = textureMinMax(floatImage(w, h, texels).get());
    EXPECT_FLOAT_EQ(r.first, 0.0625f);
    EXPECT_FLOAT_EQ(r.second, 0.9375f);
    EXPECT_EQ(boundDrawFBO, 0u);
    EXPECT_EQ(boundReadFBO, 0u);
}

TEST_F(FBOGLTest, MinMaxOfADepthBuffer)
{
    FBO fbo(DepthStencil::dsDepthStencil, 97, 64);
    fbo.addTexture(floatTarget(97, 64));
    ASSERT_TRUE(fbo.enableDraw());
    gl->glViewport(0, 0, 97, 64);
    gl->glClear(GL_DEPTH_BUFFER_BIT); // background 1
    // The scissor limits glClear, so the two clears below write separate rectangles of 0.25 and
    // 0.75 and leave the rest at 1. The expected maximum is then 0.75, not the background.
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(10, 5, 30, 20);
    gl->glClearDepth(0.25);
    gl->glClear(GL_DEPTH_BUFFER_BIT);
    gl->glScissor(60, 40, 7, 3);
    gl->glClearDepth(0.75);
    gl->glClear(GL_DEPTH_BUFFER_BIT);
    // Scissor and clear depth belong to the context; left as they are, they would clip and alter
    // whatever is drawn or cleared next.
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glClearDepth(1.0);
    const auto r = textureMinMax(fbo.depthStencil().get());
    EXPECT_FLOAT_EQ(r.first, 0.25f);
    EXPECT_FLOAT_EQ(r.second, 0.75f);
}

} // namespace
