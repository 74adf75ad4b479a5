// Picking at the cursor on small views with known layer contents: the
// background, a surface at the centre, the navigation circle, a thin curve in
// front of a surface, the transparent layer, and every pick kind.
#include "LayerContent.h"
#include "OpenGL/ReadPixel.h"
#include "RenderFixture.h"
#include "Viewport/GLView.h"
#include "platform/KeyboardState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using namespace tam;
using namespace tam::test;

constexpr int W = 192, H = 128;
constexpr int kFlagBits = int(0x80000000u);

class PickingGLTest : public ViewTest {
protected:
    std::vector<LayerPixel> pixels = std::vector<LayerPixel>(size_t(W * H));

    void SetUp() override
    {
        ViewTest::SetUp();
        view = std::make_unique<GLView>(W, H);
        view->resize(W, H);
        view->updateProjection(true);
        GLView::Mode = GLView::ModeChosen = ViewMode::vmAssemble;
        keyboardState.clear();
    }
    void TearDown() override
    {
        keyboardState.clear();
        ViewTest::TearDown();
    }

    LayerPixel& at(int x, int y) { return pixels[size_t(y * W + x)]; }
    // A surface facing the viewer over the rectangle, object id 3 with the
    // flag bits set, component ids (4, 5, 6).
    void surface(int x0, int y0, int x1, int y1, float depth)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                LayerPixel& p = at(x, y);
                p.covered = true;
                p.depth = depth;
                p.normal[2] = 1.0f;
                p.oie[0] = 3 | kFlagBits;
                p.oie[3] = 9;
                p.cpf[0] = 4;
                p.cpf[1] = 5;
                p.cpf[2] = 6;
            }
    }
    void curvePixel(int x, int y, float depth, int id)
    {
        LayerPixel& p = at(x, y);
        p.covered = true;
        p.depth = depth;
        p.normal[0] = 1.0f;
        p.flags = GLLayer::rfCurve;
        p.oie[0] = id;
        p.cpf[0] = p.cpf[1] = p.cpf[2] = 0;
    }
    void fill() { fillLayer(*view->Layers, pixels); }
    PickSample pickAt(int x, int y, int projection, const PickSample* reference = nullptr)
    {
        view->MouseX = x;
        view->MouseY = y;
        return view->pickAtMouse(static_cast<PickProjection>(projection), reference);
    }
};

TEST_F(PickingGLTest, TheBackgroundGivesAPointOnTheImagePlane)
{
    fill();
    const PickSample s = pickAt(20, 20, 2);
    EXPECT_EQ(s.Kind, PickSample::ImagePlane);
    EXPECT_FALSE(s.Hit);
    EXPECT_FLOAT_EQ(s.Depth, view->imagePlaneDepth());
    EXPECT_EQ(s.Ids[0], 0);
    const vec3 expected = view->screenToWorld(vec2(20, 20), s.Depth);
    EXPECT_NEAR((s.Position - expected).length(), 0.0f, 1e-6f);
    EXPECT_NEAR(s.Normal.z, 1.0f, 1e-6f);
    EXPECT_EQ(s.Object, nullptr);
}

TEST_F(PickingGLTest, ASurfaceAtTheCentreIsHitWithItsIdsDepthAndNormal)
{
    surface(24, 16, 40, 32, 0.25f);
    fill();
    const PickSample s = pickAt(32, 24, 2);
    EXPECT_EQ(s.Kind, PickSample::Surface);
    EXPECT_TRUE(s.Hit);
    EXPECT_EQ(s.Ids[0], 3) << "the flag bits are masked off";
    EXPECT_EQ(s.Ids[3], 9);
    EXPECT_EQ(s.ComponentIds[0], 4);
    EXPECT_EQ(s.ComponentIds[2], 6);
    EXPECT_FLOAT_EQ(s.Depth, 0.25f);
    EXPECT_NEAR(s.Normal.z, 1.0f, 1e-6f);
    EXPECT_EQ(s.Pixel[0], 32);
    EXPECT_EQ(s.Pixel[1], 24);
    const vec3 expected = view->screenToWorld(vec2(32, 24), 0.25f);
    EXPECT_NEAR((s.Position - expected).length(), 0.0f, 1e-5f);
    EXPECT_NEAR(s.ViewDirection.z, 1.0f, 1e-6f);
    EXPECT_NEAR(view->PickFrame.origin().x, double(s.Position.x), 1e-6);
    // Just off the surface: the background.
    EXPECT_EQ(pickAt(41, 24, 2).Kind, PickSample::ImagePlane);
}

TEST_F(PickingGLTest, TheNavigationCircleAnswersBeforeAnythingIsRead)
{
    surface(0, 0, W - 1, H - 1, 0.5f);
    fill();
    // The circle is centred L = 40 pixels in from the top-right corner.
    const PickSample s = pickAt(W - 40, H - 40, 2);
    EXPECT_EQ(s.Kind, PickSample::AxisCube);
    EXPECT_FALSE(s.Hit);
    EXPECT_EQ(s.Ids[0], 0);
    EXPECT_EQ(s.Pixel[0], W - 40);
    EXPECT_NEAR(view->NavigationOffset[0], 0.0f, 1e-6f);
    // With a reference, outside Draw, the circle is not looked at.
    PickSample reference;
    reference.Kind = PickSample::Surface;
    EXPECT_NE(pickAt(W - 40, H - 40, 2, &reference).Kind, PickSample::AxisCube);
    // In Draw it is, and the rest of the reference is kept.
    GLView::Interaction = InteractionType::itDraw;
    reference.Ids[1] = 77;
    const PickSample d = pickAt(W - 40, H - 40, 2, &reference);
    EXPECT_EQ(d.Kind, PickSample::AxisCube);
    EXPECT_EQ(d.Ids[1], 77);
}

TEST_F(PickingGLTest, AThinCurveNearTheCursorWinsOverTheSurfaceUnderIt)
{
    surface(0, 0, W - 1, H - 1, 0.6f);
    // Nearest the viewer at row 20.
    for (int y = 0; y < H; ++y)
        curvePixel(30, y, 0.4f + 0.001f * float(std::abs(y - 20)), 2);
    fill();
    const PickSample s = pickAt(25, 20, 2);
    EXPECT_TRUE(s.Hit);
    EXPECT_EQ(s.Ids[0], 2);
    EXPECT_FLOAT_EQ(s.Depth, 0.4f);
    EXPECT_EQ(s.Pixel[0], 30) << "snapped onto the curve";
    EXPECT_EQ(s.Pixel[1], 20);

    // Without snapping the ids and depth are the curve's, the pixel the cursor's.
    view->SnapCurves = false;
    const PickSample t = pickAt(25, 20, 2);
    EXPECT_EQ(t.Ids[0], 2);
    EXPECT_FLOAT_EQ(t.Depth, 0.4f);
    EXPECT_EQ(t.Pixel[0], 25);
    EXPECT_NEAR((t.Position - view->screenToWorld(vec2(25, 20), 0.4f)).length(), 0.0f, 1e-5f);
    view->SnapCurves = true;

    // Nine pixels away the curve is out of reach.
    EXPECT_EQ(pickAt(21, 20, 2).Ids[0], 3);
}

TEST_F(PickingGLTest, OfTwoCurvePixelsAtOneDepthTheSmallerOffsetWins)
{
    surface(0, 0, W - 1, H - 1, 0.6f);
    curvePixel(29, 22, 0.4f, 5);
    curvePixel(35, 18, 0.4f, 6);
    fill();
    const PickSample s = pickAt(32, 20, 2);
    EXPECT_EQ(s.Ids[0], 5);
    EXPECT_EQ(s.Pixel[0], 29);
    EXPECT_EQ(s.Pixel[1], 22);
}

TEST_F(PickingGLTest, TheTransparentLayerFallsBackToTheOpaqueOneAndLPicksOpaque)
{
    surface(0, 0, W - 1, H - 1, 0.6f);
    fill();
    std::vector<LayerPixel> glass(size_t(W * H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 32; ++x) {
            LayerPixel& p = glass[size_t(y * W + x)];
            p.covered = true;
            p.depth = 0.3f;
            p.normal[2] = 1.0f;
            p.oie[0] = 8;
        }
    fillLayer(*view->Transparent->Layers, glass);
    view->TransparentFilled[0] = true;
    EXPECT_EQ(pickAt(10, 10, 2).Ids[0], 8);
    EXPECT_EQ(pickAt(50, 10, 2).Ids[0], 3) << "empty there: the opaque layer";
    uint8_t keys[256] = {};
    keys[int('L')] = 0x80;
    keyboardState.update(keys);
    EXPECT_EQ(pickAt(10, 10, 2).Ids[0], 3);
    view->TransparentFilled[0] = false;
}

TEST_F(PickingGLTest, EveryPickKindFromProjectionsAndReferences)
{
    surface(24, 16, 40, 32, 0.25f);
    fill();
    const PickSample press = pickAt(32, 24, 2);
    ASSERT_EQ(press.Kind, PickSample::Surface);

    // On the object with a reference: a hit, the reference's ids, a delta.
    PickSample ref = press;
    ref.Kind = PickSample::NormalPlane;
    ref.Ids[0] = 11;
    const PickSample moved = pickAt(36, 26, 2, &ref);
    EXPECT_EQ(moved.Kind, PickSample::Surface);
    EXPECT_EQ(moved.Ids[0], 11);
    EXPECT_NEAR((moved.Delta - (moved.Position - ref.Position)).length(), 0.0f, 1e-6f);
    EXPECT_GT(moved.Delta.x, 0.0f);
    // A miss keeps the reference's kind.
    EXPECT_EQ(pickAt(100, 60, 2, &ref).Kind, PickSample::NormalPlane);

    EXPECT_EQ(pickAt(36, 26, 1, &press).Kind, PickSample::SameDepth);
    EXPECT_EQ(pickAt(36, 26, 4, &press).Kind, PickSample::TangentPlane);
    PickSample sideways = press;
    sideways.Normal = vec3(1, 0, 0);
    EXPECT_EQ(pickAt(36, 30, 3, &sideways).Kind, PickSample::NormalPlane);
    EXPECT_EQ(pickAt(36, 30, 5, &sideways).Kind, PickSample::AlongNormal);
    // A geometric projection without a reference gives nothing.
    EXPECT_EQ(pickAt(36, 26, 1).Kind, PickSample::None);
    // P forces a fresh pick on the object.
    uint8_t keys[256] = {};
    keys[int('P')] = 0x80;
    keyboardState.update(keys);
    EXPECT_EQ(pickAt(36, 26, 1).Kind, PickSample::Surface);
}

// The search window as the card drew it: the GrowIDs program over the
// layer's depth and normal targets about (x, y), and the layer pixel it gives
// at the window's centre.
struct WindowPixel {
    int x, y;
};
WindowPixel searchOnCard(GLView& view, GLLayer& layer, int x, int y)
{
    const int r = view.SelectionRadius;
    EXPECT_TRUE(view.SelectionWindow->enableDraw());
    gl->glDrawBuffer(GLenum(view.SelectionWindow->texture.back()->attachment));
    {
        GLAtomGroup m;
        Texture2D* depth = layer.depthStencil().get();
        m.add(ShaderManager::instance().ShaderGrowIDs);
        m.add(depth);
        m.add(layer.Normal);
        EXPECT_TRUE(m.enable());
        gl->glViewport(0, 0, view.SelectionSize, view.SelectionSize);
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDisable(GL_STENCIL_TEST);
        Shader::setUniform1i("iDepth", depth->enableUnit());
        Shader::setUniform1i("iNormal", layer.Normal->enableUnit());
        Shader::setUniform2i("iMouse", x - r, y - r);
        drawQuad();
    }
    Shader::unbind();
    EXPECT_TRUE(view.SelectionWindow->enableRead());
    gl->glReadBuffer(GLenum(view.SelectionWindow->texture.back()->attachment));
    const Ints4 centre = readPixel<Ints4>(r, r, GL_RG_INTEGER, GL_INT);
    FBO::bindDefault(FboBind::Both);
    gl->glViewport(0, 0, view.Width, view.Height);
    return {centre.v[0], centre.v[1]};
}

// Curves scattered over a surface with holes, with ties of depth, pixels
// behind the surface, and curves along the layer's edges; the pick at every
// cursor of a grid (corners, edges and just past them included) reads the
// pixel the card's search window chose.
TEST_F(PickingGLTest, TheSearchForANearCurveChoosesAsTheCardsWindowDid)
{
    surface(0, 0, W - 1, H - 1, 0.6f);
    for (int y = 40; y < 60; ++y)
        for (int x = 100; x < 130; ++x)
            at(x, y) = LayerPixel(); // a hole: the background
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // Few depths, so that ties are common; 0.7 lies behind the surface.
    const float depths[] = {0.3f, 0.4f, 0.4f, 0.5f, 0.7f};
    for (int k = 0; k < 160; ++k)
        curvePixel(int(next() % W), int(next() % H), depths[next() % 5], 100 + k);
    for (int y = 0; y < H; y += 2) {
        curvePixel(0, y, 0.45f, 1);
        curvePixel(W - 1, y, 0.45f, 2);
    }
    for (int x = 0; x < W; x += 3) {
        curvePixel(x, 0, 0.35f + 0.01f * float(x % 4), 3);
        curvePixel(x, H - 1, 0.35f, 4);
    }
    fill();

    int snapped = 0;
    for (int y = -4; y <= H + 3; y += 5)
        for (int x = -3; x <= W + 2; x += 5) {
            // The navigation circle answers before any read.
            if (std::hypot(float(x - (W - 40)), float(y - (H - 40))) < 40.0f)
                continue;
            const WindowPixel expected = searchOnCard(*view, *view->Layers, x, y);
            const PickSample s = pickAt(x, y, 2);
            ASSERT_EQ(s.Pixel[0], expected.x) << "cursor " << x << ", " << y;
            ASSERT_EQ(s.Pixel[1], expected.y) << "cursor " << x << ", " << y;
            snapped += expected.x != x || expected.y != y;
        }
    EXPECT_GT(snapped, 200) << "the layer puts curves within reach of most cursors";
}

} // namespace
