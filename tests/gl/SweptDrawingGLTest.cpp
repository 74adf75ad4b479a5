// Drawing a swept surface from buffers written straight from its curves:
// six vertices per quad, and face ids that name the quad under a pixel.
#include "LayerContent.h"
#include "SceneDrawFixture.h"
#include "OpenGL/FBO.h"
#include "Viewport/GLLayer.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/SceneHistory.h"
#include "input/Sculptor.h"
#include "Scene/InstanceList.h"
#include "Scene/Tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tam::test {
namespace {

constexpr int S = 64;

// Height at which the ray straight down through (x, y) meets triangle abc,
// or -infinity when it misses.
double hitHeight(double x, double y, const dvec3& a, const dvec3& b, const dvec3& c)
{
    const double d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::fabs(d) < 1e-12)
        return -INFINITY;
    const double u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / d;
    const double v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / d;
    if (u < 0 || v < 0 || u + v > 1)
        return -INFINITY;
    return a.z + u * (b.z - a.z) + v * (c.z - a.z);
}

// The face id of the nearest quad under (x, y), -1 for none.
int expectedFaceId(const Tube& tube, double x, double y)
{
    double best = -INFINITY;
    int id = -1;
    for (std::size_t a = 0; a < tube.Axis->Segments.size(); ++a)
        for (std::size_t s = 0; s < tube.Section->Segments.size(); ++s) {
            const CurveSegment &sa = tube.Axis->Segments[a], &ss = tube.Section->Segments[s];
            bool collapsed = false;
            const mat34 F0 = tube.axisFrame(sa.P0, collapsed), F1 = tube.axisFrame(sa.P1, collapsed);
            const dvec3 S0(tube.sectionPoint(ss.P0)), S1(tube.sectionPoint(ss.P1));
            const dvec3 c00 = F0.transformPoint(S0), c10 = F1.transformPoint(S0);
            const dvec3 c01 = F0.transformPoint(S1), c11 = F1.transformPoint(S1);
            const double h = std::max(hitHeight(x, y, c00, c10, c01), hitHeight(x, y, c11, c01, c10));
            if (h > best) {
                best = h;
                id = int((a << 16) | s);
            }
        }
    return id;
}

using SweptDrawingTest = SceneDrawTest;

} // namespace

TEST_F(SweptDrawingTest, SixVerticesPerQuadAndFaceIdsNameTheQuadUnderAPixel)
{
    std::vector<vec3> axisPoints;
    for (int i = 0; i < 5; ++i)
        axisPoints.push_back(vec3(-0.8f + 0.4f * float(i), 0.05f * float(i), 0));
    const Shared<Curve> axis(new Curve(axisPoints, false, BoundsMode::BoxOnly));
    auto* tube = new Tube(axis, Shared<Curve>(createPolygonCurve(8, false)), mat34());
    root.addChild(new Tool(Shared<Element>(tube), mat34(), mat34(), Material()));
    rebuildList();

    GLLayer layer(S, S);
    drawList(layer, TRenderState::oneSided(rtPLAIN));
    EXPECT_EQ(tube->DrawCount, 6 * 4 * 8);

    const auto cpf = readInts(*layer.ComponentPatchFaces);
    const auto objects = readInts(*layer.ObjectItemsElement);
    int probed = 0;
    for (int px = 6; px < S; px += 9)
        for (int py = 20; py < 44; py += 5) {
            const double x = (px + 0.5) / S * 2 - 1, y = (py + 0.5) / S * 2 - 1;
            const int expected = expectedFaceId(*tube, x, y);
            const std::size_t i = std::size_t(py * S + px);
            if (expected < 0) {
                EXPECT_EQ(objects[4 * i], 0) << px << "," << py;
                continue;
            }
            ++probed;
            EXPECT_EQ(objects[4 * i], 1) << px << "," << py;
            EXPECT_EQ(cpf[4 * i + 2], expected) << px << "," << py;
        }
    EXPECT_GT(probed, 10);
}

// The view draws the curve under edit over the image: only while the
// surface is being edited, in the given colour, placed by the object's drawn
// transform of the given base.
TEST_F(SweptDrawingTest, TheCurveUnderEditDrawsInTheGivenColourOnlyWhileEditing)
{
    // Pixel row 32 of S: its centre in clip space.
    constexpr float row32 = 0.5f / 32.0f;
    std::vector<vec3> axisPoints;
    for (int i = 0; i < 5; ++i)
        axisPoints.push_back(vec3(-0.8f + 0.4f * float(i), row32, 0));
    const Shared<Curve> axis(new Curve(axisPoints, false, BoundsMode::BoxOnly));
    auto* tube = new Tube(axis, Shared<Curve>(createPolygonCurve(8, false)), mat34());
    Tool* tool = root.addChild(new Tool(Shared<Element>(tube), mat34(), mat34(), Material()));
    Tool* group = root.addChild(new Tool(Shared<Element>(), mat34(), mat34(), Material()));

    const Shared<Texture2D> target = floatTarget(S, S);
    FBOTexture fbo(target);
    ASSERT_TRUE(fbo.enableDraw());
    gl->glViewport(0, 0, S, S);
    const uint8_t rgba[4] = {0x20, 0xFF, 0x00, 0x80};
    // Eight pixels up: the base moves the drawn curve from row 32 to row 40.
    const mat34 base = mat34::translation(dvec3(0, 0.25, 0));
    int lit = 0;
    auto drawnRows = [&](Tool* t) {
        lit = 0;
        clearTo(*target, 0, 0, 0, 0);
        t->drawEditCurve(base, rgba);
        Shader::unbind();
        const std::vector<float> texels = readFloats(*target);
        std::vector<int> rows;
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                const float* p = &texels[std::size_t(4 * (y * S + x))];
                if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0)
                    continue;
                EXPECT_NEAR(p[0], 0x20 / 255.0f, 1e-6) << x << "," << y;
                EXPECT_NEAR(p[1], 1.0f, 1e-6) << x << "," << y;
                EXPECT_NEAR(p[2], 0.0f, 1e-6) << x << "," << y;
                EXPECT_NEAR(p[3], 0x80 / 255.0f, 1e-6) << x << "," << y;
                if (rows.empty() || rows.back() != y)
                    rows.push_back(y);
                ++lit;
            }
        return rows;
    };
    EXPECT_TRUE(drawnRows(tool).empty());
    EXPECT_TRUE(drawnRows(group).empty());

    vec3 picked(0.1f, row32, 0.0f);
    tube->frameAt(picked, 2, 0);
    ASSERT_TRUE(tube->isEditing());
    EXPECT_EQ(drawnRows(tool), std::vector<int>{40});
    EXPECT_NEAR(lit, 51, 2); // x from -0.8 to 0.8
    tube->endEdit();
    EXPECT_TRUE(drawnRows(tool).empty());
    FBO::bindDefault(FboBind::Both);
}

// Under Quick Draw a stroke on the curve under edit leaves the surface's
// buffers as they were, and the first compile after the stroke catches up;
// without it they follow every frame. Both end on the same surface.
TEST_F(SweptDrawingTest, QuickDrawKeepsTheSurfaceUntilTheStrokeEnds)
{
    // Off, so that no command keeps the curves beyond the test.
    History& history = History::instance();
    const bool historyWas = history.Enabled;
    history.Enabled = false;
    std::vector<float> finalPositions[2];
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "Quick Draw" : "plain");
        quickDraw = quick;
        std::vector<vec3> axisPoints;
        for (int i = 0; i < 5; ++i)
            axisPoints.push_back(vec3(-0.8f + 0.4f * float(i), 0, 0));
        const Shared<Curve> axis(new Curve(axisPoints, false, BoundsMode::BoxOnly));
        const Shared<Element> e(new Tube(axis, Shared<Curve>(createPolygonCurve(8, false)), mat34()));
        ++Element::CLOCK;
        ASSERT_TRUE(e->compile());
        const std::vector<float> before = readBuffer(*static_cast<Tube&>(*e).positionBuffer());
        vec3 picked(0, 0, 0.5f);
        e->frameAt(picked, 2, 0);
        ASSERT_TRUE(e->isEditing());

        // The brush drags the middle of the axis up, one frame at a time.
        Sculptor stroke;
        stroke.Mode = SculptMode::smDeform;
        stroke.Axis = vec3(0, 0, 1);
        const StrokeList strokes{&stroke};
        void (Gesture::*steps[])() = {&Gesture::start, &Gesture::update, &Gesture::update, &Gesture::finish};
        for (int f = 0; f < 4; ++f) {
            (stroke.*steps[f])();
            BrushPoint b;
            b.position = vec3(0, 0.1f * float(f), 0);
            b.normal = vec3(0, 0, 1);
            b.radius = 0.5f;
            stroke.Points.push_back(b);
            e->sculpt(strokes, e, nullptr);
            // As every frame of the view does.
            ++Element::CLOCK;
            ASSERT_TRUE(e->compile());
            e->endEdit();
            const std::vector<float> now = readBuffer(*static_cast<Tube&>(*e).positionBuffer());
            if (f == 2) {
                EXPECT_EQ(now == before, quick) << "while the stroke runs";
            }
            if (f == 3) {
                EXPECT_NE(now, before) << "after the stroke";
                finalPositions[quick] = now;
            }
        }
    }
    EXPECT_EQ(finalPositions[0], finalPositions[1]);
    quickDraw = false;
    history.Enabled = historyWas;
}

} // namespace tam::test
