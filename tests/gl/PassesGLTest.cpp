/*
 * Runs image passes and overlay drawing on a real GL context and compares the pixels read back
 * with values worked out on the processor. The pass tests upload constant, ramp or impulse images,
 * draw into one of three float targets and check single pixels or a whole image. The overlay tests
 * draw shapes in one colour into an 8-bit target and check which pixels took that colour. Both
 * fixtures build their frame buffer in SetUp, after the base class, and leave it bound, so a test
 * can draw at once. A test that needs starting contents or a stencil rebuilds the buffer first.
 */
#include "ImageCompare.h"
#include "Viewport/Overlay.h"
#include "OpenGL/Passes.h"
#include "OpenGL/ShaderManager.h"
#include "RenderFixture.h"
#include "ToneCurve.h"

#include <cmath>
#include <memory>

namespace {

using namespace tam;
using test::filmicCurve;
using test::Image;
using test::ImageLimits;
using test::imagesMatch;

// Hard-coded positions in the tests depend on this size: 32 is the middle column, and the overlay
// tests map a window position to -1..1 by dividing by 32 and subtracting 1.
constexpr int N = 64;

// A 64 x 64 frame buffer with float colour targets a, b and c bound for
// drawing and reading.
class PassTest : public tam::test::RenderTest {
protected:
    std::unique_ptr<FBO> fbo;
    Shared<Texture2D> a, b, c;

    void SetUp() override
    {
        RenderTest::SetUp();
        build({});
    }

    void TearDown() override
    {
        // Releases the frame buffer before the base class tears down, because GL objects can only
        // be deleted while a context is current.
        fbo.reset();
        RenderTest::TearDown();
    }

    // Rebuilds the frame buffer; targets with data start with it.
    void build(const std::vector<float>& aData, const std::vector<float>& bData = {},
               DepthStencil depthType = DepthStencil::dsNone)
    {
        // Targets are added in the order a, b, c, which makes a colour attachment 0, the one a
        // null target refers to. References to the previous textures are replaced here, so a test
        // must call build before it keeps pointers to them.
        fbo.reset(new FBO(depthType, N, N));
        a = fbo->addTexture(floatTarget(N, N));
        b = fbo->addTexture(floatTarget(N, N));
        c = fbo->addTexture(floatTarget(N, N));
        if (!aData.empty())
            a->setData(aData.data(), int(aData.size() * 4));
        if (!bData.empty())
            b->setData(bData.data(), int(bData.size() * 4));
        // A failed assertion only leaves build, not the test that called it, and it compiles only
        // because build returns void.
        ASSERT_TRUE(fbo->enable());
        gl->glViewport(0, 0, N, N);
    }

    // Fills interleaved RGBA floats, four per pixel, which is the layout that at() indexes and the
    // uploads take.
    static std::vector<float> constant(int w, int h, float r, float g, float bl, float al)
    {
        std::vector<float> v(size_t(w * h * 4));
        for (size_t i = 0; i < v.size(); i += 4) {
            v[i] = r;
            v[i + 1] = g;
            v[i + 2] = bl;
            v[i + 3] = al;
        }
        return v;
    }

    // Points at the four channels of a pixel: (3, 3) in a 64-wide image starts at float (3 x 64 +
    // 3) x 4 = 780. The pointer is valid only while img lives, so a temporary from readFloats may
    // be used only within the same expression.
    static const float* at(const std::vector<float>& img, int x, int y, int w = N)
    {
        return &img[size_t((y * w + x) * 4)];
    }
};

TEST_F(PassTest, ToneMapFollowsTheFilmicCurve)
{
    // Red is chosen so that exposure 2 brings it exactly to white: 5.6 x 2 = 11.2. Row 10 is then
    // overwritten with a red ramp from 0 to 6.3, used by the second pass.
    std::vector<float> src = constant(N, N, 5.6f, 0.5f, 0.05f, 0.3f);
    for (int x = 0; x < N; ++x)
        src[size_t((10 * N + x) * 4)] = 0.1f * float(x);
    Shared<Texture2D> source = floatImage(N, N, src);
    tonemapTexture(source.get(), a.get(), 2.0f, 1.0f);
    std::vector<float> out = readFloats(*a);
    // White (11.2) over the exposure maps to 1.
    EXPECT_NEAR(at(out, 3, 3)[0], 1.0f, 1e-5f);
    // Green is 0.5 x 2 = 1 after exposure; with gamma 1 only the curve and the division by its
    // value at white remain. Alpha must pass through unmapped.
    EXPECT_NEAR(at(out, 3, 3)[1], filmicCurve(1.0f) / filmicCurve(11.2f), 1e-5f);
    EXPECT_FLOAT_EQ(at(out, 3, 3)[3], 0.3f);

    tonemapTexture(source.get(), b.get(), 0.5f, 2.2f);
    out = readFloats(*b);
    for (int x : {0, 7, 31, 63}) {
        // Order matters: exposure scales the input, the curve is divided by its white value, and
        // gamma comes last. At x = 63 the curve gets 6.3 x 0.5 = 3.15.
        const float expected = std::pow(filmicCurve(0.1f * float(x) * 0.5f) / filmicCurve(11.2f), 1.0f / 2.2f);
        EXPECT_NEAR(at(out, x, 10)[0], expected, 1e-4f) << x;
    }
}

TEST_F(PassTest, SumsOfImages)
{
    std::vector<Shared<Texture2D>> s;
    // Powers of ten keep the contribution of each source apart in the sum, so a wrong weight shows
    // in its own digit. The sources are 4 x 4 and get stretched over the target, which is harmless
    // as each is constant.
    for (float v : {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f})
        s.push_back(floatImage(4, 4, constant(4, 4, v, 2 * v, 0, 1)));
    struct Case {
        int n;
        bool additive;
        float expected;
    };
    // The target holds 0.5 before each pass: one source and additive passes add onto it.
    const Case cases[] = {{1, false, 1.5f}, {2, false, 11},   {2, true, 11.5f},
                          {3, false, 421},  {4, false, 1111}, {5, false, 1 + 5 + 20 + 100 + 500}};
    for (const Case& k : cases) {
        clearTo(*a, 0.5f, 0.5f, 0.5f, 0.5f);
        std::vector<Texture2D*> sources;
        for (int i = 0; i < k.n; ++i)
            sources.push_back(s[size_t(i)].get());
        addTextures(sources, a.get(), k.additive);
        // Blending must be off again after every case, or later passes would add onto their
        // targets.
        EXPECT_FALSE(gl->glIsEnabled(GL_BLEND));
        const std::vector<float> out = readFloats(*a);
        EXPECT_FLOAT_EQ(at(out, 20, 40)[0], k.expected) << k.n << " " << k.additive;
    }
}

TEST_F(PassTest, MultiplyThresholdAndCopies)
{
    Shared<Texture2D> source = floatImage(N, N, constant(N, N, 0.2f, 0.7f, 0.4f, 0.5f));
    const float value[4] = {2, 3, 0.5f, -1};
    mulTexture(source.get(), value, a.get());
    std::vector<float> out = readFloats(*a);
    EXPECT_FLOAT_EQ(at(out, 5, 5)[0], 0.4f);
    EXPECT_FLOAT_EQ(at(out, 5, 5)[1], 2.1f);
    EXPECT_FLOAT_EQ(at(out, 5, 5)[3], -0.5f);

    // Every colour channel takes the largest of 0.2, 0.7 and 0.4, while alpha is kept.
    copyTextureGreyMax(source.get(), b.get());
    out = readFloats(*b);
    EXPECT_FLOAT_EQ(at(out, 9, 9)[0], 0.7f);
    EXPECT_FLOAT_EQ(at(out, 9, 9)[2], 0.7f);
    EXPECT_FLOAT_EQ(at(out, 9, 9)[3], 0.5f);
    // The multiply pass left 2.1 in the green of a, so reading 0.7 proves that this copy reached
    // it.
    copyTexture(source.get(), nullptr); // null target: colour attachment 0
    out = readFloats(*a);
    EXPECT_FLOAT_EQ(at(out, 9, 9)[1], 0.7f);

    struct Case {
        float level, threshold, multiplier, t;
    };
    // t = smoothstep(-0.5, 0.5, r + g + b - threshold) x multiplier
    const Case cases[] = {
        {0.0f, 0.0f, 3.0f, 1.5f}, {0.2f, 0.6f, 2.0f, 1.0f}, {0.5f, 1.0f, 4.0f, 4.0f}, {0.1f, 2.0f, 5.0f, 0.0f}};
    for (const Case& k : cases) {
        Shared<Texture2D> grey = floatImage(N, N, constant(N, N, k.level, k.level, k.level, 0.25f));
        thresholdTexture(grey.get(), k.threshold, k.multiplier, c.get());
        out = readFloats(*c);
        // The pass scales the colour by t instead of writing t itself: level 0.5 with t = 4 reads
        // 2. Alpha is not scaled.
        EXPECT_NEAR(at(out, 30, 2)[0], k.t * k.level, 1e-6f) << k.level << " " << k.threshold;
        EXPECT_FLOAT_EQ(at(out, 30, 2)[3], 0.25f);
    }
}

TEST_F(PassTest, ChromaScalesChosenChannelsAboutTheCentre)
{
    std::vector<float> ramp(size_t(N * N * 4));
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            float* p = &ramp[size_t((y * N + x) * 4)];
            p[0] = p[1] = float(x) / N;
            p[2] = float(y) / N;
            p[3] = 1;
        }
    // Linear filtering is needed because the scaled lookup falls between texels.
    Shared<Texture2D> source = floatImage(N, N, ramp, GL_LINEAR);
    const float center[2] = {0.5f, 0.5f};
    auto unchanged = [&](const std::vector<float>& out) {
        for (int x : {1, 20, 40, 62})
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(at(out, x, 30)[k], at(ramp, x, 30)[k], 1e-4f) << x;
    };
    // Two ways to change nothing: all channels chosen at amount 1, and no channel chosen at
    // another amount.
    chromaTexture(source.get(), a.get(), 0xffffffffu, 1.0f, center);
    unchanged(readFloats(*a));
    chromaTexture(source.get(), b.get(), 0, 0.3f, center);
    unchanged(readFloats(*b));

    // Red alone at amount 0 (scale 2): red reads the image at centre + 2 x (uv - centre).
    chromaTexture(source.get(), c.get(), 0x000000ffu, 0.0f, center);
    const std::vector<float> out = readFloats(*c);
    for (int x : {24, 36, 40}) {
        const float u = 0.5f + ((x + 0.5f) / N - 0.5f) * 2.0f;
        // For x = 24, u is 0.265625, or 17 in texel units. Texel centres sit at half units, so the
        // filtered ramp reads 16.5 / 64, halfway between texels 16 and 17. The chosen columns keep
        // u inside 0..1, clear of the edge.
        EXPECT_NEAR(at(out, x, 30)[0], (u * N - 0.5f) / N, 1e-3f) << x;
        EXPECT_NEAR(at(out, x, 30)[1], float(x) / N, 1e-4f);
    }
}

TEST_F(PassTest, MixByDepthShowsTheFarOverlayFaintly)
{
    Shared<Texture2D> in0 = floatImage(N, N, constant(N, N, 0.2f, 0.2f, 0.2f, 1));
    Shared<Texture2D> in1 = floatImage(N, N, constant(N, N, 0.8f, 0.4f, 0.0f, 1));
    // Three bands of image depth around the overlay's constant 0.5: 0.3 for x < 32, 0.7 for 32 to
    // 47 and 0.5 from 48 on.
    std::vector<float> d0 = constant(N, N, 0.3f, 0, 0, 0);
    for (int y = 0; y < N; ++y)
        for (int x = 32; x < N; ++x)
            d0[size_t((y * N + x) * 4)] = x < 48 ? 0.7f : 0.5f;
    Shared<Texture2D> depth0 = floatImage(N, N, d0);
    Shared<Texture2D> depth1 = floatImage(N, N, constant(N, N, 0.5f, 0, 0, 0));
    mixTexturesByDepth(in0.get(), depth0.get(), in1.get(), depth1.get(), 0.25f, a.get());
    const std::vector<float> out = readFloats(*a);
    EXPECT_NEAR(at(out, 10, 10)[0], 0.2f + 0.25f * 0.6f, 1e-6f); // image nearer: t of the overlay
    EXPECT_FLOAT_EQ(at(out, 40, 10)[0], 0.8f);                   // overlay nearer
    EXPECT_FLOAT_EQ(at(out, 50, 10)[1], 0.4f);                   // equal depths: the overlay
}

TEST_F(PassTest, FilmNoiseReadsOneChannelPerFrame)
{
    ASSERT_TRUE(noiseTexture->compile());
    const std::vector<float> noise = readFloats(*noiseTexture);
    ASSERT_EQ(noise.size(), size_t(512 * 512 * 4));
    Shared<Texture2D> image = floatImage(N, N, constant(N, N, 0.5f, 0.5f, 0.5f, 0.75f));
    struct Case {
        int frame, channel, offset;
    };
    // The cases fit channel = frame % 4 and offset = 111 x (frame / 4) in whole numbers: frame 5
    // gives channel 1 and offset 111.
    const Case cases[] = {{5, 1, 111}, {8, 0, 222}, {3, 3, 0}};
    for (const Case& k : cases) {
        addNoise(image.get(), b.get(), k.frame, 0.1f);
        const std::vector<float> out = readFloats(*b);
        for (int x : {0, 17, 63}) {
            const int y = 40;
            // The noise is read texel for pixel, shifted by the same offset in x and y, and one
            // channel is added to all colour channels.
            const float n = noise[size_t((((y + k.offset) % 512) * 512 + (x + k.offset) % 512) * 4 + k.channel)];
            EXPECT_NEAR(at(out, x, y)[0], 0.5f + 0.1f * n, 1e-6f) << k.frame;
            EXPECT_NEAR(at(out, x, y)[2], 0.5f + 0.1f * n, 1e-6f);
            EXPECT_FLOAT_EQ(at(out, x, y)[3], 0.75f);
        }
    }
}

TEST_F(PassTest, BlurSpreadsAnImpulseByItsWeights)
{
    std::vector<float> impulse(size_t(N * N * 4), 0.0f);
    impulse[size_t((32 * N + 32) * 4)] = 1.0f;
    build(impulse);
    // Zero passes must leave the image as it was, though the blur shader still becomes the current
    // one.
    blurTexture(*a, *b, 0);
    EXPECT_EQ(Shader::CURRENT, ShaderManager::instance().ShaderFilterBlur);
    EXPECT_EQ(at(readFloats(*a), 32, 32)[0], 1.0f);

    blurTexture(*a, *b, 1);
    const std::vector<float> out = readFloats(*a);
    // One-dimensional weights that sum to 1. The blur is separable, so the impulse spreads to
    // products of two weights, with 0.17 x 0.17 = 0.0289 at the centre.
    const float w[9] = {0.05f, 0.09f, 0.12f, 0.155f, 0.17f, 0.155f, 0.12f, 0.09f, 0.05f};
    const Image spread = Image::generate(N, N, 1, [&](int x, int y, float* v) {
        // The range test comes first and short-circuits, which keeps the index into w within 0..8.
        const int dx = x - 32, dy = y - 32;
        *v = std::abs(dx) <= 4 && std::abs(dy) <= 4 ? w[dx + 4] * w[dy + 4] : 0.0f;
    });
    // One pixel wider than the 9 x 9 spread on each side, so the window includes a ring where the
    // expected value is 0.
    const auto around = [](int x, int y) { return std::abs(x - 32) <= 5 && std::abs(y - 32) <= 5; };
    EXPECT_TRUE(imagesMatch(Image::fromFloats(N, N, out).channel(0), spread, ImageLimits{1e-6f}, around, "blur"));
    float sum = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
            sum += at(out, 32 + dx, 32 + dy)[0];
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
}

TEST_F(PassTest, NormalizeKeepsTheFlags)
{
    // (3, 0, 4) has length 5, giving 0.6 and 0.8. The 7 in alpha must neither enter the length nor
    // be divided.
    build(constant(N, N, 3, 0, 4, 7));
    normalizeTexture(*a, *b);
    const std::vector<float> out = readFloats(*a);
    EXPECT_NEAR(at(out, 1, 2)[0], 0.6f, 1e-6f);
    EXPECT_NEAR(at(out, 1, 2)[2], 0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(at(out, 1, 2)[3], 7);
    EXPECT_FLOAT_EQ(at(readFloats(*b), 1, 2)[0], 3); // temp holds the copy
}

TEST_F(PassTest, NormalsFromDepthWhereTheStencilIsSet)
{
    // The starting normal (0, 1, 0) marks pixels the pass skips, and alpha 5 shows that it keeps
    // alpha where it does write.
    build(constant(N, N, 0, 1, 0, 5), {}, DepthStencil::dsDepthStencil);
    std::vector<float> ramp(size_t(N * N * 4), 0.0f);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            ramp[size_t((y * N + x) * 4)] = 0.5f + 0.002f * float(x) + 0.001f * float(y);
    Shared<Texture2D> depth = floatImage(N, N, ramp);
    // Stencil 1 on the left half only.
    gl->glClearStencil(0);
    gl->glClear(GL_STENCIL_BUFFER_BIT);
    // glClear respects the scissor rectangle, so the second clear writes 1 only for x < 32.
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(0, 0, N / 2, N);
    gl->glClearStencil(1);
    gl->glClear(GL_STENCIL_BUFFER_BIT);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glClearStencil(0);
    // The test enables the stencil test itself; the pass sets the comparison, which the last check
    // reads back.
    gl->glEnable(GL_STENCIL_TEST);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    normalsFromDepth(*a, *b, depth.get(), identity);
    gl->glDisable(GL_STENCIL_TEST);
    const std::vector<float> out = readFloats(*a);
    // d = -depth: its slope is (-0.002, -0.001) per pixel.
    const float len = std::sqrt(0.002f * 0.002f + 0.001f * 0.001f + 1.0f);
    EXPECT_NEAR(at(out, 10, 20)[0], -0.002f / len, 2e-5f);
    EXPECT_NEAR(at(out, 10, 20)[1], -0.001f / len, 2e-5f);
    EXPECT_NEAR(at(out, 10, 20)[2], 1.0f / len, 1e-5f);
    EXPECT_FLOAT_EQ(at(out, 10, 20)[3], 5);
    EXPECT_FLOAT_EQ(at(out, 50, 20)[1], 1); // stencil 0: untouched
    GLint func = 0;
    gl->glGetIntegerv(GL_STENCIL_FUNC, &func);
    EXPECT_EQ(func, GL_NOTEQUAL);
}

// The ambient-occlusion program on the processor, with nearest sampling.
struct SsaoTwin {
    std::vector<float> depth, normal, colour;
    float shade[4];
    float intensity, radius, time;
    int samples;

    static float fract(float v) { return v - std::floor(v); }
    // Pseudo-random value in 0..1 from position and time, giving each pixel its own starting
    // angle. The arithmetic has to follow the shader step by step, since fract magnifies small
    // differences.
    float hash(float qx, float qy) const
    {
        float h[3] = {fract(qx * 0.1031f), fract(qy * 0.11369f), fract(time * 0.13787f)};
        const float d = h[0] * (h[1] + 19.19f) + h[1] * (h[2] + 19.19f) + h[2] * (h[0] + 19.19f);
        for (float& v : h)
            v += d;
        return fract((h[0] + h[1]) * h[2]);
    }
    // Nearest texel with clamping to the edge: u = 1 gives 64 and is held at 63, negative u gives
    // 0.
    static int texel(float u) { return std::min(N - 1, std::max(0, int(std::floor(u * N)))); }
    // Maps uv and depth from 0..1 to -1..1, with no projection, matching the identity matrix the
    // test passes. Depth 0.5 becomes 0 and 0.46 becomes -0.08.
    void position(float u, float v, float p[3]) const
    {
        p[0] = 2 * u - 1;
        p[1] = 2 * v - 1;
        p[2] = 2 * depth[size_t((texel(v) * N + texel(u)) * 4)] - 1;
    }
    static float smoothstep(float e0, float e1, float x)
    {
        const float t = std::min(1.0f, std::max(0.0f, (x - e0) / (e1 - e0)));
        return t * t * (3 - 2 * t);
    }
    float pixel(int x, int y, int channel) const
    {
        const float u = (x + 0.5f) / N, v = (y + 0.5f) / N;
        float P[3];
        position(u, v, P);
        const float* n = &normal[size_t((y * N + x) * 4)];
        float phase = hash(u * 10000, v * 10000) * 6.28f;
        float ao = 0, r = 0;
        const float ir[2] = {intensity / samples, radius / samples};
        for (int i = 0; i < samples; ++i) {
            // The radius grows before each lookup while the angle turns by 2.4, so samples follow
            // a spiral. With radius 0.14 and 16 samples it runs from 0.00875 to 0.14.
            r += ir[1];
            float Q[3];
            position(u + std::sin(phase) * r, v + std::cos(phase) * r, Q);
            const float D[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
            // Never zero: Q is offset by r > 0 in uv, which is 2r in these units, so the division
            // below is sound.
            const float l = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
            const float ndotv = (n[0] * D[0] + n[1] * D[1] + n[2] * D[2]) / l;
            // Flat surroundings give a dot product of 0, which the 0.05 bias turns into no
            // occlusion. Distances from 0.17 on count for nothing, so at this radius only the
            // first nine samples can contribute.
            ao += std::max(0.0f, ndotv - 0.05f) / (1 + 2.5f * l) * (1 - smoothstep(0.085f, 0.17f, l));
            phase += 2.4f;
        }
        // Averages over the samples, applies the intensity and caps at 1, so the colour never goes
        // past the shade.
        ao = std::min(ao * ir[0], 1.0f);
        const float c = colour[size_t((y * N + x) * 4 + channel)];
        return channel == 3 ? c : c + (shade[channel] - c) * ao;
    }
};

TEST_F(PassTest, AmbientOcclusionMatchesItsProcessorTwin)
{
    SsaoTwin twin;
    twin.colour = constant(N, N, 0.8f, 0.6f, 0.4f, 0.9f);
    // The normal points towards smaller depth, so the block at 0.46 stands in front of the surface
    // at 0.5 and occludes it.
    twin.normal = constant(N, N, 0, 0, -1, 0);
    twin.depth = constant(N, N, 0.5f, 0, 0, 0);
    // A raised block in the middle: pixels around it are occluded.
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x)
            twin.depth[size_t((y * N + x) * 4)] = 0.46f;
    const float shade[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    std::copy(shade, shade + 4, twin.shade);
    twin.intensity = 4.0f;
    twin.radius = 0.14f;
    twin.time = 3.0f;
    twin.samples = 16;

    build(twin.colour);
    Shared<Texture2D> depth = floatImage(N, N, twin.depth);
    Shared<Texture2D> normal = floatImage(N, N, twin.normal);
    ssao(*a, depth.get(), normal.get(), *b, shade, twin.intensity, twin.time, twin.radius, twin.samples,
         Matrix4::identity(), 1.0);
    const Image expected = Image::generate(N, N, 4, [&](int x, int y, float* out) {
        for (int k = 0; k < 4; ++k)
            out[k] = twin.pixel(x, y, k);
    });
    // Sample positions on texel borders may round the other way: fewer than
    // one value in a hundred may be far off, and the mean stays below 2e-3.
    ImageLimits limits;
    limits.maxDiff = 0.02f;
    // 64 x 64 x 4 / 100 is 163 in whole numbers, which makes the limit 162 values.
    limits.outliers = N * N * 4 / 100 - 1;
    limits.meanDiff = std::nextafter(2e-3, 0.0);
    EXPECT_TRUE(imagesMatch(Image::fromFloats(N, N, readFloats(*a)), expected, limits, {}, "ambient occlusion"));
    // Guards against a trivial match: without occlusion both images would be the plain colour and
    // the comparison would prove little.
    double occluded = 0;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            occluded += 0.8f - expected.at(x, y, 0);
    EXPECT_GT(occluded, 1.0); // the block does occlude its surroundings

    // Matrix of the program: (0..1, depth) -> (-1..1) times the inverse projection over the pixel scale.
    Matrix4 g;
    g[0][0] = 3;
    g[3][2] = 5;
    const Matrix4 m = ssaoProjectionInverse(g, 4.0);
    // Worked out: 3 x 2 / 4 = 1.5, 3 x -1 / 4 = -0.75 and (5 - 1) / 4 = 1. The last element stays
    // 1, so the pixel scale does not divide w.
    EXPECT_DOUBLE_EQ(m[0][0], 1.5);
    EXPECT_DOUBLE_EQ(m[3][0], -0.75);
    EXPECT_DOUBLE_EQ(m[3][2], 1.0);
    EXPECT_DOUBLE_EQ(m[3][3], 1.0);
}

class OverlayTest : public tam::test::RenderTest {
protected:
    std::unique_ptr<FBO> fbo;
    Shared<Texture2D> target;

    void SetUp() override
    {
        RenderTest::SetUp();
        fbo.reset(new FBO(DepthStencil::dsNone, N, N));
        target = fbo->addTexture(
            Shared<Texture2D>(new Texture2D(N, N, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST)));
        ASSERT_TRUE(fbo->enable());
        gl->glViewport(0, 0, N, N);
        clear();
    }
    void TearDown() override
    {
        fbo.reset();
        RenderTest::TearDown();
    }
    void clear()
    {
        gl->glDrawBuffer(GL_COLOR_ATTACHMENT0);
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    // Lit pixels as (x, y) in window coordinates.
    std::vector<std::pair<int, int>> lit()
    {
        gl->glReadBuffer(GL_COLOR_ATTACHMENT0);
        const std::vector<uint8_t> px = tam::test::readPixelsRGBA8(0, 0, N, N);
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                if (px[size_t((y * N + x) * 4)] == 200)
                    out.push_back({x, y});
        return out;
    }
};

const uint8_t kRed[4] = {200, 10, 20, 255};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(OverlayTest, UnitCircleOfFourSegmentsIsASquare)
{
    // Scale 15/32 and half a pixel of shift put the vertices on pixel centres.
    const float r = 15.0f / 32.0f, t = 1.0f / 64.0f;
    // Column by column, with the shift in elements 12 and 13. Vertex (1, 0) lands at 15/32 + 1/64
    // = 31/64, which is window x = 47.5, the centre of pixel 47.
    const float m[16] = {r, 0, 0, 0, 0, r, 0, 0, 0, 0, 1, 0, t, t, 0, 1};
    drawUnitCircle(m, kRed, 4, true);
    std::vector<std::pair<int, int>> points = lit();
    std::sort(points.begin(), points.end());
    const std::vector<std::pair<int, int>> expected = {{17, 32}, {32, 17}, {32, 47}, {47, 32}};
    EXPECT_EQ(points, expected);
    EXPECT_EQ(Shader::CURRENT, ShaderManager::instance().ShaderDrawCircle);

    clear();
    // The last argument chooses between separate points (true) and the connected outline (false).
    drawUnitCircle(m, kRed, 4, false);
    const auto loop = lit();
    EXPECT_GT(loop.size(), 50u);
    for (const auto& p : loop) // on the diamond |x| + |y| = 15 about (32.5, 32.5)
        EXPECT_NEAR(std::abs(p.first + 0.5 - 32.5) + std::abs(p.second + 0.5 - 32.5), 15.0, 1.6);
}

TEST_F(OverlayTest, CircleAboutACentrePerpendicularToItsNormal)
{
    // The normal has length 2, so the radius must not depend on its length. The 64 points lie
    // about 1.6 pixels apart on a circle of radius 16 pixels; a few may share a pixel.
    drawCircle(0.5f, vec3(0, 0, 2), vec3(0.25f, 0, 0), kIdentity, kRed, 64, true);
    const auto points = lit();
    EXPECT_GE(points.size(), 56u);
    for (const auto& p : points) {
        const double x = (p.first + 0.5) / 32 - 1 - 0.25, y = (p.second + 0.5) / 32 - 1;
        EXPECT_NEAR(std::sqrt(x * x + y * y), 0.5, 1.5 / 32);
    }
    clear();
    // Perpendicular to x: seen edge-on, a vertical line through x = 0.25.
    drawCircle(0.5f, vec3(1, 0, 0), vec3(0.25f, 0, 0), kIdentity, kRed, 64, true);
    // x = 0.25 is window position 40, the border between pixels 39 and 40. Either may light up,
    // and both centres are half a pixel away.
    for (const auto& p : lit())
        EXPECT_NEAR((p.first + 0.5) / 32 - 1, 0.25, 1.0 / 32);
}

TEST_F(OverlayTest, SegmentAndPoint)
{
    drawSegment(vec3(-0.5f, -0.5f, 0), vec3(0.5f, 0.5f, 0), kIdentity, kRed);
    const auto line = lit();
    // The ends map to window positions 16 and 48, so about 32 pixels light up; the slack covers
    // how the end pixels are rasterised.
    EXPECT_GE(line.size(), 30u);
    EXPECT_LE(line.size(), 34u);
    for (const auto& p : line) {
        EXPECT_LE(std::abs(p.first - p.second), 1);
        EXPECT_GE(p.first, 15);
        EXPECT_LE(p.first, 48);
    }
    clear();
    drawSegment(vec3(0.2f, 0.2f, 0), vec3(0.2f, 0.2f, 0), kIdentity, kRed); // degenerate
    EXPECT_LE(lit().size(), 1u);

    clear();
    // The point takes w = 1 whatever the matrix says.
    const float wTwo[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
    drawPoint(wTwo, vec3(0.5f, -0.5f, 0), kRed, 5);
    const auto dot = lit();
    // Size 5 covers about 25 pixels; the bounds allow squares from 4 x 4 to 6 x 6.
    EXPECT_GE(dot.size(), 16u);
    EXPECT_LE(dot.size(), 36u);
    for (const auto& p : dot) {
        EXPECT_NEAR(p.first + 0.5, 48, 3.0);
        EXPECT_NEAR(p.second + 0.5, 16, 3.0);
    }
    EXPECT_FALSE(gl->glIsEnabled(GL_PROGRAM_POINT_SIZE));
}

} // namespace
