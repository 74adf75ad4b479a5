// Composition by render style: each style pass on synthetic layer contents
// against a processor twin of its formula, read back from a 64 x 64 visual.
#include "ImageCompare.h"
#include "LayerContent.h"
#include "Viewport/Camera.h"
#include "OpenGL/Environment.h"
#include "Viewport/GLLayer.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace tam::test {
namespace {

// Fills the layers of a small visual with known pixels, runs a composition pass and compares the
// picture with one computed on the processor. The usual path is styleScene, fillLayer, a Stored
// snapshot read back from the layers, the pass itself, then a twin evaluated per pixel inside
// expectImage. Twins start from the snapshot and not from the synthetic values, so the rounding of
// the stored formats does not count as an error. Settings travel through the shared Rendering
// instance: a test sets them before the pass, and they must still hold when the twin reads them.
// The fixture restores them afterwards.
constexpr int W = 64, H = 64;
using Rgba = std::array<float, 4>;

struct V3 {
    float x, y, z;
};
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
float dot3(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The argument must not be the zero vector, since its length is a divisor. The callers here pass a
// non-zero z: 0.35 for the dome, the lens distance for view directions.
V3 normalize3(V3 a)
{
    return a * (1.0f / std::sqrt(dot3(a, a)));
}
// t is not clamped; t = 0 gives a and t = 1 gives b.
float mixf(float a, float b, float t)
{
    return a + (b - a) * t;
}
// The edges must differ, as their distance is a divisor. Below e0 the result is 0, above e1 it is
// 1, and halfway it is 0.5: with edges 0 and 0.3, x = 0.15 gives t = 0.5 and 0.25 * 2 = 0.5.
float smoothstepf(float e0, float e1, float x)
{
    const float t = std::min(1.0f, std::max(0.0f, (x - e0) / (e1 - e0)));
    return t * t * (3.0f - 2.0f * t);
}

// Maps 16-bit channels to 0..1, with 0xffff as exactly 1: 0xaa00 is 43520 / 65535, about 0.664.
Rgba plain(const wvec4& c)
{
    return {float(c.x) / 65535.0f, float(c.y) / 65535.0f, float(c.z) / 65535.0f, float(c.w) / 65535.0f};
}

// The scene every style is checked on: a covered square with a hole, a depth
// step at x = 40, normals of a dome, back faces, glow tints, unlit pixels, a
// curve block and ids with flag bits above the hue mask.
std::vector<LayerPixel> styleScene()
{
    std::vector<LayerPixel> pixels(size_t(W) * size_t(H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            LayerPixel& p = pixels[size_t(y * W + x)];
            // The bounds are exclusive, so the hole spans 29 to 33 both ways, 5 x 5 pixels.
            const bool hole = x > 28 && x < 34 && y > 28 && y < 34;
            p.covered = x >= 6 && y >= 6 && x < 58 && y < 58 && !hole;
            if (!p.covered)
                continue;
            // The slope of 0.0001 per column stays below the edge threshold of 0.0005 used in the
            // edge test, while the step of 0.2 is far above it. Depth grows with x and y, which
            // makes (6, 6) the nearest covered pixel at 0.4009.
            p.depth = 0.4f + 0.0001f * float(x) + 0.00005f * float(y) + (x >= 40 ? 0.2f : 0.0f);
            // The constant z keeps the vector away from zero in the middle of the dome and turns
            // all these normals towards positive z.
            const V3 n = normalize3({(float(x) - 31.5f) / 24.0f, (float(y) - 31.5f) / 24.0f, 0.35f});
            p.normal[0] = n.x;
            p.normal[1] = n.y;
            p.normal[2] = n.z;
            p.flags = 0x40000000u;
            // Bit 1 marks lit pixels: where it is missing, on every seventh diagonal, the
            // physically based twin shows the plain albedo.
            if ((x + y) % 7 != 0)
                p.flags |= 1u;
            // Bit 2 makes the glow take the tint of the albedo, in alternating bands of 8 columns.
            if ((x / 8) % 2 == 1)
                p.flags |= 2u;
            // Bit 4 marks back faces, which look different only while Backface is on.
            if ((x / 4 + y / 4) % 5 == 0)
                p.flags |= 4u;
            // This block of 8 x 8 pixels comes out solid green in the shaded, matcap and
            // physically based twins. The flat and normals twins ignore the bit.
            if (x >= 50 && y >= 50)
                p.flags |= 0x100000u;
            // Odd rows carry extra high bits that must not reach the hue lookup: at x = 9 the id
            // is 10 with or without them once masked.
            p.oie[0] = (x + 1) | (y % 2 == 1 ? 0x70000000 : 0);
            p.oie[1] = y * 3 + 1;
            p.oie[2] = x ^ y;
            p.oie[3] = x * 7 + y;
            p.cpf[0] = x * 5 + 2;
            p.cpf[1] = (y + 2) | 0x10000000;
            p.cpf[2] = x + y;
            p.material[0] = float(x) / 63.0f;
            p.material[1] = float(y) / 63.0f;
            p.color[0] = float(x) / 64.0f;
            p.color[1] = float(y) / 64.0f;
            p.color[2] = 0.5f;
            // The alpha stays between about 0.30 and 0.70, which leaves room to see the Fresnel
            // term raise it towards 1.
            p.color[3] = 0.25f + 0.5f * float(x) / 64.0f;
            p.light[0] = 0.01f * float(x) / 64.0f;
            p.light[1] = 0.002f;
            p.light[2] = 0.02f * float(y) / 64.0f;
            p.light[3] = 0.5f;
        }
    return pixels;
}

// What the layer holds after filling (half-float targets rounded as stored).
struct Stored {
    std::vector<float> normal, material, color, light, depth;
    std::vector<uint8_t> stencil;
    std::vector<int32_t> oie, cpf;

    // Copies the layers to main memory, so the snapshot has to be taken after filling and before
    // the pass whose input it describes. It accepts the visual itself or its see-through
    // composite. Colour-like targets hold four values per pixel; depth and stencil hold one.
    explicit Stored(GLComposit& c)
    {
        GLLayer& l = *c.Layers;
        normal = RenderTest::readFloats(*l.Normal);
        material = RenderTest::readFloats(*l.Material);
        color = RenderTest::readFloats(*l.Color);
        light = RenderTest::readFloats(*l.Light);
        depth = readDepth(c);
        stencil = readStencil(c);
        oie = readInts(*l.ObjectItemsElement);
        cpf = readInts(*l.ComponentPatchFaces);
    }
    // Row by row index of a pixel, to be multiplied by 4 for the four-channel arrays: (40, 2) is
    // pixel 168 and starts at value 672.
    size_t at(int x, int y) const { return size_t(y * W + x); }
    bool covered(int x, int y) const { return stencil[at(x, y)] != 0; }
    V3 n(int x, int y) const
    {
        const float* q = &normal[4 * at(x, y)];
        return {q[0], q[1], q[2]};
    }
    // The flags share a texel with the normal and sit in its fourth channel.
    uint32_t flags(int x, int y) const { return floatAsFlags(normal[4 * at(x, y) + 3]); }
};

// Bilinear lookup of an RGBA float image with clamped edges, as the GPU filters.
Rgba bilinear(const std::vector<float>& texels, int tw, int th, float u, float v)
{
    // Texel centres lie at half positions, hence the shift by 0.5. With four texels, u = 0.5 gives
    // fx = 1.5, an equal blend of texels 1 and 2.
    const float fx = u * float(tw) - 0.5f, fy = v * float(th) - 0.5f;
    // Rounding must go down and not towards zero: at u = 0, fx is -0.5, so x0 is -1 and tx is 0.5,
    // and both columns then clamp to texel 0.
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float tx = fx - float(x0), ty = fy - float(y0);
    // Clamps the index to the image; it does not repeat it.
    auto wrap = [](int i, int n) { return std::min(n - 1, std::max(0, i)); };
    Rgba out{};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const float w = (dx ? tx : 1.0f - tx) * (dy ? ty : 1.0f - ty);
            const size_t i = size_t(wrap(y0 + dy, th) * tw + wrap(x0 + dx, tw));
            for (int c = 0; c < 4; ++c)
                out[size_t(c)] += w * texels[4 * i + size_t(c)];
        }
    return out;
}

// Compares a read-back image with the twin.
void expectImage(const std::vector<float>& got, const std::function<Rgba(int, int)>& want, float absTol,
                 float relTol = 0.0f)
{
    // The twin runs here, not where it was written. Whatever it reads by reference, such as a
    // field of Rendering, has the value of this moment.
    const Image expected = Image::generate(W, H, 4, [&](int x, int y, float* out) {
        const Rgba w = want(x, y);
        std::copy(w.begin(), w.end(), out);
    });
    EXPECT_TRUE(imagesMatch(Image::fromFloats(W, H, got), expected, ImageLimits{absTol, relTol}, {}, "composite"));
}

// Base of the style tests. The Rendering instance outlives a single test, so the fixture holds a
// snapshot of its settings, made before SetUp changes them.
class CompositionTest : public RenderTest {
protected:
    RenderingSnapshot keep;
    Rendering& r = Rendering::instance();

    void SetUp() override
    {
        RenderTest::SetUp();
        // The optional effects start switched off, so that a style pass runs alone and a test
        // turns on just what it checks.
        r.EdgeDetection = 0;
        r.SSAO = 0;
        r.Wireframe = 0;
        r.Sculpting = 0;
        r.Backface = 0;
        // The three colour channels differ in both colours, so a swapped channel shows up in the
        // comparison.
        r.BackgroundColor = wvec4{0x2200, 0x3300, 0x4400, 0xff00};
        r.ObjectsColor = wvec4{0xaa00, 0x9900, 0x8800, 0xff00};
        r.RenderStyle = RenderStyle::rsFlat;
    }
    void TearDown() override
    {
        keep.restore();
        RenderTest::TearDown();
    }

    // A visual holding the style scene, with the viewport at its size.
    std::unique_ptr<GLVisual> sceneVisual(const std::vector<LayerPixel>& pixels = styleScene())
    {
        std::unique_ptr<GLVisual> v(new GLVisual(W, H));
        fillLayer(*v->Layers, pixels);
        gl->glViewport(0, 0, W, H);
        return v;
    }

    // Asks for the current target at the time of the call, because an image pass can switch it.
    // Call it after the composition, and do not keep the target across passes.
    static std::vector<float> image(GLComposit& c) { return readFloats(*c.currentTarget()); }
};

TEST_F(CompositionTest, FlatShadedNormalsAndMatCapFollowTheirFormulas)
{
    auto v = sceneVisual();
    const Stored s(*v);
    const Rgba background = plain(r.BackgroundColor), objects = plain(r.ObjectsColor);
    const Rgba red = {1.0f, 0.3f, 0.3f, 1.0f}, green = {0.0f, 1.0f, 0.0f, 1.0f};
    const V3 L = {r.LightDirection.x, r.LightDirection.y, r.LightDirection.z};
    const auto matcap = readFloats(*r.MatCap);
    const int mw = r.MatCap->width(), mh = r.MatCap->height();

    // The outer function returns the twin for one setting of Backface. The flag must be captured
    // by value, since the parameter is gone when the twin runs; the snapshot and colours are
    // locals of the test and can stay references.
    const auto flat = [&](bool back) {
        return [&, back](int x, int y) -> Rgba {
            if (!s.covered(x, y))
                return background;
            return back && (s.flags(x, y) & 4u) ? red : objects;
        };
    };
    const auto shaded = [&](bool back) {
        return [&, back](int x, int y) -> Rgba {
            if (!s.covered(x, y))
                return background;
            // The order matters: coverage comes first, then the green flag, which skips the
            // lighting altogether.
            if (s.flags(x, y) & 0x100000u)
                return green;
            // Light from behind counts a quarter and is not cut to black: p = -0.8 becomes 0.2,
            // and the mix with 1 lifts it to 0.36.
            float p = dot3(s.n(x, y), L);
            if (p < 0.0f)
                p = -0.25f * p;
            p = mixf(p, 1.0f, 0.2f);
            const Rgba base = back && (s.flags(x, y) & 4u) ? red : objects;
            Rgba out;
            for (size_t c = 0; c < 4; ++c) {
                const float k = p * base[c];
                // A weighted mean of the value and its square root brightens dark tones: k = 0.25
                // gives (0.75 + 0.5) / 4 = 0.3125. The alpha channel goes through the same curve.
                out[c] = (3.0f * k + std::sqrt(k)) / 4.0f;
            }
            return out;
        };
    };
    const auto normals = [&](int x, int y) -> Rgba {
        // Uncovered pixels get the encoding of a normal along z with zero alpha, not the
        // background colour.
        if (!s.covered(x, y))
            return {0.5f, 0.5f, 1.0f, 0.0f};
        const V3 n = s.n(x, y);
        return {n.x * 0.5f + 0.5f, n.y * 0.5f + 0.5f, n.z * 0.5f + 0.5f, 1.0f};
    };
    const auto matCap = [&](bool back) {
        return [&, back](int x, int y) -> Rgba {
            if (!s.covered(x, y))
                return background;
            if (s.flags(x, y) & 0x100000u)
                return green;
            const V3 n = s.n(x, y);
            // The factor 0.48 keeps the lookup of a unit normal between 0.02 and 0.98, just inside
            // the borders of the texture.
            Rgba c = bilinear(matcap, mw, mh, n.x * 0.48f + 0.5f, n.y * 0.48f + 0.5f);
            // Back faces are darkened by half here instead of turning red, and the alpha is halved
            // with the colour.
            if (back && (s.flags(x, y) & 4u))
                for (float& k : c)
                    k *= 0.5f;
            return c;
        };
    };

    // One table row per pass and Backface setting. The matcap rows allow more error because the
    // graphics card filters the texture with its own limited precision.
    struct Case {
        const char* name;
        void (GLComposit::*pass)();
        bool backface;
        std::function<Rgba(int, int)> twin;
        float tolerance;
    };
    const Case cases[] = {
        {"flat", &GLComposit::compositeFlat, false, flat(false), 1e-6f},
        {"flat back", &GLComposit::compositeFlat, true, flat(true), 1e-6f},
        {"shaded", &GLComposit::compositeShaded, false, shaded(false), 1e-5f},
        {"shaded back", &GLComposit::compositeShaded, true, shaded(true), 1e-5f},
        {"normals", &GLComposit::compositeNormals, false, normals, 1e-6f},
        {"matcap", &GLComposit::compositeMatCap, false, matCap(false), 2e-3f},
        {"matcap back", &GLComposit::compositeMatCap, true, matCap(true), 2e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.Backface = c.backface ? 1 : 0;
        const int current = v->Current;
        ((*v).*(c.pass))();
        EXPECT_EQ(v->Current, current); // no image pass ran
        EXPECT_FALSE(gl->glIsEnabled(GL_STENCIL_TEST));
        expectImage(image(*v), c.twin, c.tolerance);
    }
}

TEST_F(CompositionTest, IdsPickTheHueTexelOfTheSelectedChannels)
{
    auto v = sceneVisual();
    const Stored s(*v);
    const auto hues = readFloats(*r.Hues);
    const int hw = r.Hues->width(), hh = r.Hues->height();
    const Rgba background = plain(r.BackgroundColor);
    // Selectors 0 to 3 pick a channel of the first id target, 4 to 7 one of the second.
    const auto id = [&](int x, int y, int selector) {
        const size_t i = s.at(x, y);
        // The three-channel component target reads 1 in its fourth channel.
        const int32_t value =
            selector < 4 ? s.oie[4 * i + size_t(selector)] : (selector == 7 ? 1 : s.cpf[4 * i + size_t(selector - 4)]);
        // Drops the top four bits, which also rules out a negative value, so the remainders taken
        // below are valid texel indices.
        return value & 0x0FFFFFFF;
    };
    // Together the pairs use selectors 0 to 6. The pair {4, 4} takes column and row from the same
    // id.
    const int selectors[][2] = {{0, 1}, {4, 4}, {3, 6}, {2, 5}};
    for (const auto& sel : selectors) {
        SCOPED_TRACE(testing::Message() << "selectors " << sel[0] << ", " << sel[1]);
        r.IDsRender0 = uint8_t(sel[0]);
        r.IDsRender1 = uint8_t(sel[1]);
        v->compositeIDs();
        expectImage(
            image(*v),
            [&](int x, int y) -> Rgba {
                if (!s.covered(x, y))
                    return background;
                // The first id chooses the column and the second the row, and both wrap around at
                // the size of the hue texture.
                const int hx = id(x, y, sel[0]) % hw, hy = id(x, y, sel[1]) % hh;
                const float* t = &hues[4 * size_t(hy * hw + hx)];
                return {t[0], t[1], t[2], t[3]};
            },
            1e-5f);
    }
}

TEST_F(CompositionTest, DepthStyleRampsFromTheNearestAndRefreshesItsRangeOnRequest)
{
    auto v = sceneVisual();
    const Stored s(*v);
    // The range covers stencilled pixels alone; the depth of uncovered ones would widen it. For
    // this scene it runs from about 0.4009 at (6, 6) to 0.6086 at (57, 57), a scale near 4.8.
    float lo = 1.0f, hi = 0.0f;
    for (size_t i = 0; i < s.depth.size(); ++i)
        if (s.stencil[i]) {
            lo = std::min(lo, s.depth[i]);
            hi = std::max(hi, s.depth[i]);
        }
    r.RenderStyle = RenderStyle::rsDepth;
    // The flag is a one-time request: the composition computes the range, stores it in the two
    // fields checked below and clears the flag.
    r.ComputeDepthRange = 1;
    v->composite(0.0f);
    EXPECT_EQ(r.ComputeDepthRange, 0);
    EXPECT_FLOAT_EQ(r.DepthMapOffset, -lo);
    EXPECT_NEAR(r.DepthMapScale, 1.0f / (hi - lo), 1e-3f);
    // Finding the range must leave the viewport at the size of the visual, or later passes would
    // cover the wrong area.
    GLint viewport[4];
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], W);
    EXPECT_EQ(viewport[3], H);
    const auto twin = [&](int x, int y) -> Rgba {
        if (!s.covered(x, y))
            return {0, 0, 0, 0};
        const float d = (s.depth[s.at(x, y)] + r.DepthMapOffset) * r.DepthMapScale;
        return {1.0f - d, 1.0f - d, 1.0f - d, 1.0f};
    };
    expectImage(image(*v), twin, 1e-5f);
    EXPECT_NEAR(image(*v)[4 * s.at(6, 6)], 1.0f, 1e-4f); // the nearest pixel is white

    // Without a request the stored (user) offset and scale are kept.
    r.DepthMapOffset = -0.3f;
    // The twin reads offset and scale by reference, so the same one serves again. Pixel (6, 6) is
    // now (0.4009 - 0.3) * 2, about 0.202, which shows as a grey of 0.798.
    r.DepthMapScale = 2.0f;
    v->composite(0.0f);
    EXPECT_EQ(r.DepthMapOffset, -0.3f);
    expectImage(image(*v), twin, 1e-5f);
}

TEST_F(CompositionTest, StylesOutsideTheSevenLeaveTheImageAlone)
{
    auto v = sceneVisual();
    // A flat picture first gives the target known contents; the unknown style must then keep both
    // the texels and the choice of target.
    r.RenderStyle = RenderStyle::rsFlat;
    v->composite(0.0f);
    const int current = v->Current;
    const auto before = image(*v);
    r.RenderStyle = static_cast<RenderStyle>(7);
    v->composite(0.0f);
    EXPECT_EQ(v->Current, current);
    EXPECT_EQ(image(*v), before);
}

// Looks a texture up on the GPU at per-pixel coordinates, so that the twin
// uses exactly the filtered values: a cube map at (direction, level), a 2D
// texture at (u, v) with its own filtering.
std::vector<float> probeTexture(Texture* texture, const std::vector<float>& coordinates)
{
    // The coordinates travel as a float image of the target's size, so each fragment fetches its
    // own set by its pixel position. The result is stored in 32-bit floats to add no rounding of
    // its own.
    Shared<Texture2D> where = RenderTest::floatImage(W, H, coordinates);
    Shared<Texture2D> out(new Texture2D(W, H, GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_CLAMP_TO_EDGE, GL_NEAREST));
    FBOTexture target(out);
    static const std::string cube = wholeTargetProgram(R"(uniform samplerCube Image;
uniform sampler2D Where;
out vec4 FragColor;
void main()
{
    vec4 d = texelFetch(Where, ivec2(gl_FragCoord.xy), 0);
    FragColor = vec4(textureLod(Image, d.xyz, d.w).rgb, 1.0);
}
)");
    static const std::string flat = wholeTargetProgram(R"(uniform sampler2D Image;
uniform sampler2D Where;
out vec4 FragColor;
void main()
{
    FragColor = texture(Image, texelFetch(Where, ivec2(gl_FragCoord.xy), 0).xy);
}
)");
    const bool isCube = texture->target() == GL_TEXTURE_CUBE_MAP;
    Shared<Shader> program = ShaderManager::instance().get(isCube ? cube : flat, "", "");
    EXPECT_TRUE(target.enableDraw());
    gl->glDrawBuffer(GLenum(out->attachment));
    {
        GLAtomGroup m;
        m.add(program.get());
        m.add(texture);
        m.add(where.get());
        EXPECT_TRUE(m.enable());
        // Uniforms go to the program in use, so they are set after the group is enabled.
        Shader::setUniform1i("Image", texture->enableUnit());
        Shader::setUniform1i("Where", where->enableUnit());
        drawQuad();
    }
    FBO::bindDefault(tam::FboBind::Both);
    return RenderTest::readFloats(*out);
}

class PBRCompositionTest : public CompositionTest {
protected:
    void SetUp() override
    {
        // The base must run first, since it selects the flat style that is replaced at the end of
        // this method.
        CompositionTest::SetUp();
        // The frame loop compiles both at the start of every frame.
        ASSERT_TRUE(r.environment()->compile());
        ASSERT_TRUE(r.BRDF->compile());
        FBO::bindDefault(tam::FboBind::Both);
        r.RenderStyle = RenderStyle::rsPBR;
    }

    // The physically based result of every pixel of the visual's main layer,
    // by the split-sum formula, with the environment looked up on the GPU.
    std::function<Rgba(int, int)> twin(const Stored& s, float fieldOfView, const Rgba& uncovered)
    {
        // Angles below 10 degrees are raised to 10, so a field of view of 0 does not put the lens
        // at infinity.
        const double f = std::max(double(fieldOfView), 10.0) * kPi / 180.0;
        // The eye sits over the middle of the image, in pixel units, at the distance where the
        // width fills the angle: 32 / tan(15 degrees), about 119.4, for 30 degrees.
        const V3 whLens = {W / 2.0f, H / 2.0f, float((W / 2.0) / std::tan(f / 2.0))};
        Matrix3<float> rot;
        if (r.RotateEnvironment)
            rot = Matrix3<float>(r.EnvironmentRotation);
        // Index of the last mip level. The diffuse lookup uses that level, while the reflection
        // uses roughness times it.
        const float levels = float(r.environment()->Levels - 1);
        std::vector<float> nDirs(4 * size_t(W * H)), rDirs(4 * size_t(W * H)), lut(4 * size_t(W * H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const size_t i = s.at(x, y);
                const V3 N = s.n(x, y);
                const V3 V = normalize3(whLens - V3{float(x), float(y), 0.0f});
                const V3 I = V * -1.0f;
                // Mirror direction of the view ray about the normal. The rotation applies to this
                // direction alone; the normal goes into the diffuse lookup unrotated.
                const V3 R0 = I - N * (2.0f * dot3(N, I));
                const V3 R = {R0.x * rot[0][0] + R0.y * rot[1][0] + R0.z * rot[2][0],
                              R0.x * rot[0][1] + R0.y * rot[1][1] + R0.z * rot[2][1],
                              R0.x * rot[0][2] + R0.y * rot[1][2] + R0.z * rot[2][2]};
                const float roughness = std::min(0.98f, std::max(0.02f, s.material[4 * i]));
                const float probeN[4] = {N.x, N.y, N.z, levels}, probeR[4] = {R.x, R.y, R.z, roughness * levels};
                for (int c = 0; c < 4; ++c) {
                    nDirs[4 * i + size_t(c)] = probeN[c];
                    rDirs[4 * i + size_t(c)] = probeR[c];
                }
                lut[4 * i] = std::min(1.0f, std::max(0.0f, dot3(N, V)));
                lut[4 * i + 1] = roughness;
            }
        // The lookups are done once, before the twin runs. Shared pointers keep the arrays alive
        // after this method returns and make copies of the twin cheap.
        auto envN = std::make_shared<std::vector<float>>(probeTexture(r.environment(), nDirs));
        auto envR = std::make_shared<std::vector<float>>(probeTexture(r.environment(), rDirs));
        auto brdf = std::make_shared<std::vector<float>>(probeTexture(r.BRDF, lut));
        const bool glow = r.Glow != 0;
        const float strength = r.GlowStrength;
        // Glow, strength and lens are copied, so the settings have to be in place before the twin
        // is built. The snapshot is held by reference and must outlive the twin.
        return [=, &s](int x, int y) -> Rgba {
            if (!s.covered(x, y))
                return uncovered;
            const uint32_t flags = s.flags(x, y);
            if (flags & 0x100000u)
                return {0.0f, 1.0f, 0.0f, 1.0f};
            const size_t i = s.at(x, y);
            const float roughness = std::min(0.98f, std::max(0.02f, s.material[4 * i]));
            const float metalness = std::min(0.98f, std::max(0.02f, s.material[4 * i + 1]));
            const float* albedo = &s.color[4 * i];
            const V3 N = s.n(x, y);
            const V3 V = normalize3(whLens - V3{float(x), float(y), 0.0f});
            const float NV = std::min(1.0f, std::max(0.0f, dot3(N, V)));
            const float ab[2] = {(*brdf)[4 * i], (*brdf)[4 * i + 1]};
            Rgba out;
            float fresnelSum = 0.0f;
            for (size_t c = 0; c < 3; ++c) {
                // Reflectance at a head-on view goes from 0.04 for non-metals to the albedo for
                // metals: an albedo of 0.8 at metalness 0.5 gives 0.42.
                const float F0 = mixf(0.04f, albedo[c], metalness);
                // The term grows as the view becomes grazing: NV = 1 leaves F0, NV = 0 reaches the
                // larger of F0 and 1 - roughness.
                const float F = F0 + (std::max(1.0f - roughness, F0) - F0) * std::pow(1.0f - NV, 5.0f);
                // Diffuse light gets what is not reflected, and metals get nearly none.
                const float kD = (1.0f - F) * (1.0f - metalness);
                const float diffuse = (*envN)[4 * i + c] * albedo[c];
                const float fresnel = F * ab[0] + ab[1];
                fresnelSum += fresnel;
                const float ambient = kD * diffuse + (*envR)[4 * i + c] * fresnel;
                out[c] = (flags & 1u) ? ambient : albedo[c];
                // Glow is added after the choice between lit and unlit, so unlit pixels glow too.
                if (glow) {
                    float g = s.light[4 * i + c] * strength;
                    if (flags & 2u)
                        g *= albedo[c];
                    out[c] += g;
                }
            }
            // Strong reflection makes a see-through surface more opaque: the mean Fresnel term of
            // the three channels moves the alpha towards 1.
            out[3] = mixf(albedo[3], 1.0f, fresnelSum / 3.0f);
            return out;
        };
    }
};

TEST_F(PBRCompositionTest, SplitSumLightingWithAndWithoutGlow)
{
    auto v = sceneVisual();
    const Stored s(*v);
    // Uncovered pixels keep the albedo target's background.
    const size_t corner = 0;
    const Rgba background = {s.color[corner], s.color[corner + 1], s.color[corner + 2], s.color[corner + 3]};
    for (int glow : {1, 0}) {
        SCOPED_TRACE(glow ? "glow" : "no glow");
        r.Glow = uint8_t(glow);
        const float fov = 30.0f;
        v->compositePBR(true, fov);
        // The twin is built anew in each round because it copies the glow setting.
        expectImage(image(*v), twin(s, fov, background), 2e-3f, 2e-3f);
    }
}

TEST_F(PBRCompositionTest, PreviewFieldOfViewAndRotatedEnvironment)
{
    auto v = sceneVisual();
    const Stored s(*v);
    const Rgba background = {s.color[0], s.color[1], s.color[2], s.color[3]};
    // A quarter turn about the vertical axis.
    r.RotateEnvironment = 1;
    r.EnvironmentRotation = Matrix3<double>(dvec3(0, 0, -1), dvec3(0, 1, 0), dvec3(1, 0, 0));
    v->compositePBR(true, 0.0f); // the previews pass 0: 10 degrees are used
    const auto rotated = image(*v);
    expectImage(rotated, twin(s, 0.0f, background), 2e-3f, 2e-3f);
    r.RotateEnvironment = 0;
    v->compositePBR(true, 0.0f);
    // Guards against a rotation ignored by both sides: the picture must change once the rotation
    // is off.
    EXPECT_NE(image(*v), rotated);
}

TEST_F(PBRCompositionTest, ClearedAlbedoHoldsTheBackgroundThroughGammaAndExposure)
{
    GLVisual v(W, H);
    gl->glViewport(0, 0, W, H);
    v.OpaquePasses = v.TransparentPasses = 0;
    v.clearLayers();
    v.compositePBR(true, 30.0f);
    const auto want = r.linearColor(r.BackgroundColor);
    const Image got = Image::fromFloats(W, H, image(v));
    for (int c = 0; c < 4; ++c) {
        // The limit is 0.001 up to a value of 1 and grows in proportion above it, as the spacing
        // of half floats does: a value of 4 may be off by 0.004. Limits therefore differ by
        // channel, and the channels are compared one at a time.
        const ImageLimits halfFloat{1e-3f * std::max(1.0f, want[size_t(c)])};
        ASSERT_TRUE(imagesMatch(got.channel(c), Image::filled(W, H, {want[size_t(c)]}), halfFloat, {},
                                "albedo channel " + std::to_string(c)));
    }
}

TEST_F(PBRCompositionTest, SeeThroughLayerIsComposedOnlyWhenItHasContent)
{
    auto v = sceneVisual();
    fillLayer(*v->Transparent->Layers, styleScene());
    const Stored s(*v->Transparent);
    Texture2D* target = v->Transparent->currentTarget();
    // A uniform marker reveals any write to the target, and it is also what uncovered pixels must
    // still show after the second composition.
    const std::vector<float> marker(4 * size_t(W * H), 7.0f);
    uploadTexels(target, GL_RGBA, GL_FLOAT, marker.data());

    v->TransparentFilled = {false, false};
    v->composite(30.0f);
    EXPECT_EQ(readFloats(*target), marker);

    // Setting the second entry alone is enough for the see-through layer to be composed.
    v->TransparentFilled = {false, true};
    r.Sculpting = 1; // keeps the stored normals, as the twin reads them
    v->composite(30.0f);
    // Without copyColor the uncovered pixels keep what the target held.
    expectImage(readFloats(*v->Transparent->currentTarget()), twin(s, 30.0f, {7, 7, 7, 7}), 2e-3f, 2e-3f);
}

TEST_F(CompositionTest, EdgesTakeTheContourColourWhereDepthOrNormalJumps)
{
    auto v = sceneVisual();
    const Stored s(*v);
    r.EdgeDetection = 1;
    r.ContourColor = wvec4{0x1000, 0x2000, 0xff00, 0x8000};
    const Rgba contour = plain(r.ContourColor);
    const Rgba background = plain(r.BackgroundColor), objects = plain(r.ObjectsColor);
    const float dz = 1.0f / (2.0f * v->Layers->Far);
    EXPECT_FLOAT_EQ(dz, 5e-5f);
    const int current = v->Current;
    v->compositeFlat();
    // The edge pass reads one target and writes the other, then makes the written one current.
    EXPECT_EQ(v->Current, 1 - current);
    int edges = 0;
    const auto twin = [&](int x, int y) -> Rgba {
        if (!s.covered(x, y))
            return background;
        // Differences are taken to the next column and the next row. At the image border the
        // neighbour is the pixel itself, which gives no edge.
        const int x1 = std::min(x + 1, W - 1), y1 = std::min(y + 1, H - 1);
        const float d0 = s.depth[s.at(x, y)];
        const float d = std::max(std::fabs(s.depth[s.at(x1, y)] - d0), std::fabs(s.depth[s.at(x, y1)] - d0));
        // e is 1 where there is no edge and 0 on a full one. Jumps below 0.0005 leave it at 1 and
        // jumps above 0.001 bring it to 0.
        float e = 1.0f - smoothstepf(10.0f * dz, 20.0f * dz, d);
        const V3 n = s.n(x, y), nx = s.n(x1, y), ny = s.n(x, y1);
        const V3 m = {std::max(std::fabs(nx.x - n.x), std::fabs(ny.x - n.x)),
                      std::max(std::fabs(nx.y - n.y), std::fabs(ny.y - n.y)),
                      std::max(std::fabs(nx.z - n.z), std::fabs(ny.z - n.z))};
        // The product lets either kind of jump, in depth or in normal, make an edge.
        e *= 1.0f - smoothstepf(0.0f, 0.3f, dot3(m, m));
        // Counted as a side effect of the comparison, so the total is valid only after expectImage
        // has run.
        edges += e < 0.5f;
        Rgba out;
        for (size_t c = 0; c < 3; ++c) {
            // The contour's alpha sets its strength. With 0x8000, about one half, the blue of a
            // full edge lies midway between 0.531 and 0.996, near 0.764.
            const float c0 = mixf(objects[c], contour[c], contour[3]);
            out[c] = mixf(c0, objects[c], e);
        }
        out[3] = objects[3];
        return out;
    };
    expectImage(image(*v), twin, 1e-5f);
    // The depth step at x = 40 and the rims of the square and of its hole.
    EXPECT_GT(edges, 2 * 50);
}

TEST_F(CompositionTest, AmbientOcclusionShadesCreasesWithTheLimitedContourColour)
{
    // A plane facing the view on the left, a crease on the right.
    std::vector<LayerPixel> pixels(size_t(W * H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            LayerPixel& p = pixels[size_t(y * W + x)];
            p.covered = y >= 4;
            // The depth rises from 0.5 at column 32 to 0.508 at column 48 and falls back to 0.5005
            // at column 63. The normals stay the same throughout, so the crease exists in the
            // depth alone.
            p.depth = 0.5f + (x >= 32 ? 0.0005f * float(16 - std::abs(x - 48)) : 0.0f);
            p.normal[2] = 1.0f;
            p.flags = 0x40000001u;
        }
    auto v = sceneVisual(pixels);
    Camera camera;
    v->setupMatrices(camera);            // the projection and pixel scale the pass reads
    r.RenderStyle = RenderStyle::rsFlat; // the shade is converted by style
    r.ContourColor = wvec4{0xffff, 0x8000, 0x0000, 0x8000};
    r.SSAOStrength = 1e12f; // any occlusion at all gives the full shade
    r.Time = 0.0;
    const Rgba background = plain(r.BackgroundColor), objects = plain(r.ObjectsColor);
    // A red of 0xffff would be 1.0, but the shade is expected at the lower limit; green and blue
    // pass unchanged, and the alpha stays that of the objects.
    const Rgba shade = {0.99607843f, float(0x8000) / 65535.0f, 0.0f, objects[3]};

    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "wireframe" : "ssao");
        r.SSAO = uint8_t(mode == 0);
        r.Wireframe = uint8_t(mode == 1); // turns on both image passes
        v->compositeFlat();
        const Image got = Image::fromFloats(W, H, image(*v));
        const auto isShade = [&](int x, int y) {
            const float* g = got.pixel(x, y);
            return std::fabs(g[0] - shade[0]) < 1e-5f && std::fabs(g[1] - shade[1]) < 1e-5f &&
                   std::fabs(g[2] - shade[2]) < 1e-5f && g[3] == shade[3];
        };
        int shaded = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                shaded += isShade(x, y);
        // Uncovered pixels and the plane away from the crease keep their
        // colour; without the edge pass a pixel is either untouched or fully
        // shaded.
        const Image unshaded = Image::generate(W, H, 4, [&](int, int y, float* out) {
            const Rgba& want = y < 4 ? background : objects;
            std::copy(want.begin(), want.end(), out);
        });
        // Selects the pixels to compare. Columns below 24 keep a margin of 8 from the crease. With
        // occlusion alone, any other pixel that is not the full shade is compared too, so a partly
        // shaded one fails.
        const auto kept = [&](int x, int y) { return y < 4 || x < 24 || (mode == 0 && !isShade(x, y)); };
        EXPECT_TRUE(imagesMatch(got, unshaded, ImageLimits{1e-6f}, kept, mode ? "wireframe" : "ssao"));
        // Shaded pixels are left out of the comparison near the crease, so this count proves that
        // the occlusion took effect.
        EXPECT_GT(shaded, 10);
    }
}

} // namespace
} // namespace tam::test
