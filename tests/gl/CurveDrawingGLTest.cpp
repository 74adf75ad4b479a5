// Curves on the graphics card: their programs, the line pairs of their
// vertex buffer, the ids they write and the frame texture.
#include "LayerContent.h"
#include "SceneDrawFixture.h"
#include "Viewport/GLLayer.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/Texture.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/InstanceList.h"
#include "Scene/Tool.h"
#include "Scene/VertexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tam::test {
namespace {

constexpr int S = 64;
// Pixel row 32 of S: its centre in clip space.
constexpr float kRow32 = 0.5f / 32.0f;

// The line lies at y = 1/64, which is 2 * 32.5 / 64 - 1. Its ends at x = -0.9 and 0.9 fall near
// pixels 3.2 and 60.8, so columns 8 to 55 are well inside. The caller takes ownership of the
// curve.
Curve* horizontalCurve()
{
    std::vector<vec3> p;
    for (float x : {-0.9f, -0.3f, 0.3f, 0.9f})
        p.emplace_back(x, kRow32, 0.0f);
    return new Curve(p, false, BoundsMode::BoxOnly);
}

using CurveDrawingTest = SceneDrawTest;

TEST_F(CurveDrawingTest, EveryCurveProgramCompiles)
{
    const ShaderManager& sm = ShaderManager::instance();
    for (Shader* p : {sm.ShaderCurveRender, sm.ShaderCurveRenderPBR, sm.ShaderCurveSnakeRender,
                      sm.ShaderCurveSnakeRenderPBR, sm.ShaderCurveColor}) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->enable()) << p->fragmentDefines;
    }
    EXPECT_EQ(sm.ShaderCurveRenderPBR->fragmentDefines, "RENDER_PBR");
    Shader::unbind();
}

TEST_F(CurveDrawingTest, SegmentsUploadAsLinePairsAndWriteTheCurvesIds)
{
    Curve* c = horizontalCurve();
    ASSERT_TRUE(c->compile());
    // Four points make three segments of two vertices each: 6 vertices, 18 floats.
    EXPECT_EQ(c->DrawCount, 6);
    const std::vector<float> v = readBuffer(*c->positionBuffer());
    ASSERT_EQ(v.size(), 18u);
    EXPECT_EQ(v[3], -0.3f); // segment 0 ends where segment 1 starts
    EXPECT_EQ(v[6], -0.3f);

    Curve empty;
    // A single point gives no segment, so there is nothing to compile.
    empty.addPoint(vec3(0, 0, 0), false, -1);
    EXPECT_FALSE(empty.compile());

    for (RenderStyle style : {RenderStyle::rsFlat, RenderStyle::rsPBR}) {
        root.deleteChildren();
        Rendering::instance().RenderStyle = style;
        // The first tool shares ownership of c, and deleteChildren may destroy it with the tool,
        // so the second style needs a new curve.
        Curve* drawn = style == RenderStyle::rsFlat ? c : horizontalCurve();
        root.addChild(new Tool(Shared<Element>(drawn), mat34(), mat34(), Material()));
        rebuildList();
        GLLayer layer(S, S);
        drawList(layer, TRenderState::oneSided(style == RenderStyle::rsPBR ? rtPBR : rtPLAIN));
        const auto ids = readInts(*layer.ObjectItemsElement);
        const auto flags = readFloats(*layer.Normal);
        for (int x = 8; x < 56; ++x) {
            const size_t i = size_t(32 * S + x);
            EXPECT_EQ(ids[4 * i], 1) << x;
            EXPECT_EQ(ids[4 * i + 3], drawn->Id) << x; // the element id -1 became the curve's
            EXPECT_EQ(floatAsFlags(flags[4 * i + 3]), 0x80100000u) << x;
            // The next row stays empty: the line is one pixel thick.
            EXPECT_EQ(ids[4 * (i + S)], 0) << x;
        }
    }
}

TEST_F(CurveDrawingTest, WhileSculptingEverySecondCompileUploads)
{
    std::unique_ptr<Curve> c(horizontalCurve());
    ASSERT_TRUE(c->compile());
    c->Sculpting = true;
    c->SculptFrame = 0;
    int uploads = 0;
    for (int k = 0; k < 2; ++k) {
        c->touch();
        ASSERT_TRUE(c->compile());
        // touch() makes the buffers dirty before each compile; clean buffers afterwards mean that
        // this call uploaded. The calls succeed either way, so the return value cannot tell.
        uploads += c->buffersDirty() ? 0 : 1;
    }
    EXPECT_EQ(uploads, 1);
    c->Sculpting = false;
}

TEST_F(CurveDrawingTest, FrameTextureHoldsFourTexelsPerPoint)
{
    std::vector<vec3> p;
    for (int i = 0; i < 10; ++i)
        p.emplace_back(float(i), 0.0f, 0.0f);
    Curve c(p, false, BoundsMode::BoxOnly);
    c.updateSegmentFrames(false);
    ASSERT_TRUE(c.updateFrameTexture());
    ASSERT_NE(c.FrameTexture, nullptr);
    // Ten points of four texels need 40; 6 by 7 holds 42, so the last two texels are spare and
    // stay unchecked below. Each texel has three floats, which makes 12 per point.
    EXPECT_EQ(c.FrameTexture->width(), 6);
    EXPECT_EQ(c.FrameTexture->height(), 7);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(c.FrameTexture->download(bytes));
    ASSERT_EQ(bytes.size(), size_t(6 * 7 * 3 * 4));
    std::vector<float> texels(bytes.size() / 4);
    std::memcpy(texels.data(), bytes.data(), bytes.size());
    for (size_t i = 0; i < 10; ++i)
        for (size_t k = 0; k < 12; ++k)
            EXPECT_EQ(texels[12 * i + k], c.PointFrames[i][k]) << i << " " << k;
    // Record 7 starts at texel 28, in row 4, and its last texel, 31, lies in row 5. Float 93 is
    // the first of that texel, the x of point 7.
    EXPECT_EQ(texels[12 * 7 + 9], 7.0f); // record 7's position continues on the next row
    EXPECT_FALSE(c.FrameTextureDirty);
}

} // namespace
} // namespace tam::test
