// Sculpting a clay on the graphics card: the brush passes against the
// processor kernels they mirror, Smooth's guards, and strokes with their
// snapshot, finishing step and undo.
#include "input/BrushProperties.h"
#include "Deformers/Deformers.h"
#include "input/Sculptor.h"
#include "MeshBuilders.h"
#include "OpenGL/FBO.h"
#include "OpenGL/Passes.h"
#include "OpenGL/ShaderManager.h"
#include "input/InteractionTypes.h"
#include "RenderFixture.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/ClayGL.h"
#include "Scene/SceneHistory.h"

#include <gtest/gtest.h>

#include <QOpenGLFunctions_3_3_Core>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tam::test {
namespace {

// A wavy grid of n x n quads, vertex x + (n + 1) y.
Clay* gridClay(int n)
{
    Mesh m;
    addGrid(m, n);
    for (auto& v : m.verts)
        v.position.z = 0.3f * std::sin(v.position.x * 0.7f) * std::cos(v.position.y * 0.5f);
    m.rebuild(tam::BoundsMode::BoxOnly);
    return new Clay(m);
}

std::vector<vec3> positionsOf(Clay& c, int index)
{
    std::vector<vec3> out(size_t(c.vertexTexels()));
    c.readPositions(index, out.data());
    return out;
}

std::vector<vec3> currentPositions(Clay& c)
{
    return positionsOf(c, c.Current);
}

bool sameValues(const std::vector<vec3>& a, const std::vector<vec3>& b)
{
    return a == b;
}

class ClayBrushTest : public ElementRenderTest {
protected:
    bool history = true;
    std::vector<std::pair<int, BrushProperties>> saved;
    int brushId = 0;

    void SetUp() override
    {
        ElementRenderTest::SetUp();
        history = History::instance().Enabled;
        History::instance().clear();
        History::instance().Enabled = true;
        brushId = CurrentBrushId;
        for (int id : {int(SculptMode::smAdd), int(SculptMode::smDeform), int(SculptMode::smAddStampCenter)})
            saved.emplace_back(id, brushProperties(id));
    }
    void TearDown() override
    {
        History::instance().clear();
        History::instance().Enabled = history;
        Rendering::instance().Alpha = Shared<Texture>();
        for (const auto& b : saved)
            brushProperties(b.first) = b.second;
        CurrentBrushId = brushId;
        ElementRenderTest::TearDown();
    }

    // Runs one pass the way the stroke step does: fboV bound for drawing,
    // its viewport, tests off, then the displacements added in.
    static void runPass(Clay& c, const std::function<void()>& pass)
    {
        DrawStateKeeper keep;
        ASSERT_TRUE(c.fboV->enableDraw());
        gl->glViewport(0, 0, c.fboV->Width, c.fboV->Height);
        switchOffTests();
        pass();
        c.applyDeformations();
        FBO::bindDefault(tam::FboBind::Draw);
    }
};

// The GPU passes move every vertex as the processor kernel moves the same
// point, for two copies at once, with the falloff inside (0, 0.3) and at 1
// (where the ramp has no width), to 1e-5. At falloff 1 the two part ways
// for Add and Scrape: the pass weighs the whole sphere fully, the kernel
// nothing; Deform drags everything inside by the whole vector in both.
TEST_F(ClayBrushTest, PassesMatchTheProcessorKernels)
{
    const std::vector<vec3> centres = {vec3(5.0f, 5.0f, 0.1f), vec3(3.5f, 6.0f, -0.1f)};
    const std::vector<vec3> normals = {normalized(vec3(0.2f, 0.1f, 1.0f)), normalized(vec3(-0.3f, 0.0f, 1.0f))};
    const std::vector<vec3> drags = {vec3(0.4f, -0.2f, 0.3f), vec3(-0.1f, 0.5f, 0.0f)};
    const float r = 3.0f;
    struct Case {
        const char* name;
        std::function<void(Clay&, float)> gpu;
        std::function<void(int, vec3*, float)> cpu;
        bool agreeAtOne;
    };
    const Case cases[] = {
        {"add", [&](Clay& c, float f) { c.addSub(centres, normals, r, f, 0.7f, 1.0f, true); },
         [&](int n, vec3* p, float f) { deformerAddSub(n, p, centres, normals, r, f, 0.7f, 1.0f, true); }, false},
        {"scrape", [&](Clay& c, float f) { c.addSub(centres, normals, r, f, 0.4f, 0.3f, false); },
         [&](int n, vec3* p, float f) { deformerAddSub(n, p, centres, normals, r, f, 0.4f, 0.3f, false); }, false},
        {"deform", [&](Clay& c, float f) { c.deform(centres, drags, r, f); },
         [&](int n, vec3* p, float f) { deformerDeform(n, p, centres, drags, r, f); }, true},
        {"pinch", [&](Clay& c, float) { c.pinch(centres, 0.35f, r); },
         [&](int n, vec3* p, float) { deformerPinch(n, p, centres, 0.35f, r); }, true},
        {"grow", [&](Clay& c, float) { c.pinch(centres, -0.2f, r); },
         [&](int n, vec3* p, float) { deformerPinch(n, p, centres, -0.2f, r); }, true},
        {"twist", [&](Clay& c, float) { c.twist(centres, normals, std::cos(0.6f), std::sin(0.6f), r); },
         [&](int n, vec3* p, float) { deformerTwist(n, p, centres, normals, r, std::cos(0.6f), std::sin(0.6f)); },
         true},
    };
    for (const Case& k : cases)
        for (float falloff : {0.0f, 0.3f, 1.0f}) {
            if (falloff == 1.0f && !k.agreeAtOne)
                continue;
            std::unique_ptr<Clay> clay(gridClay(10));
            ASSERT_TRUE(clay->compile());
            const std::vector<vec3> before = currentPositions(*clay);
            std::vector<vec3> expected(before.begin(), before.begin() + clay->verts.size());
            k.cpu(int(expected.size()), expected.data(), falloff);
            runPass(*clay, [&] { k.gpu(*clay, falloff); });
            const std::vector<vec3> after = currentPositions(*clay);
            int moved = 0;
            for (size_t i = 0; i < expected.size(); ++i) {
                const vec3 d = after[i] - before[i], e = expected[i] - before[i];
                ASSERT_TRUE(finite(after[i])) << k.name << " " << falloff << " " << i;
                EXPECT_NEAR(d.x, e.x, 1e-5f) << k.name << " " << falloff << " " << i;
                EXPECT_NEAR(d.y, e.y, 1e-5f) << k.name << " " << falloff << " " << i;
                EXPECT_NEAR(d.z, e.z, 1e-5f) << k.name << " " << falloff << " " << i;
                moved += !(d == vec3());
            }
            EXPECT_GT(moved, 10) << k.name;
            EXPECT_LT(moved, int(expected.size())) << k.name;
            // Spare texels are never touched.
            for (size_t i = clay->verts.size(); i < after.size(); ++i)
                EXPECT_EQ(after[i], vec3()) << k.name;
        }
}

// The passes without a kernel counterpart here, at their defining points.
TEST_F(ClayBrushTest, DirectionalVolumeAndStampPassesAtKnownPoints)
{
    std::unique_ptr<Clay> clay(gridClay(10));
    ASSERT_TRUE(clay->compile());
    const std::vector<vec3> before = currentPositions(*clay);
    const int centre = 5 + 11 * 5;
    const vec3 c = before[size_t(centre)];
    // The volume drag moves the centre by the drag length along the frame's
    // third axis; everything at or beyond the radius stays.
    const vec3 drag = normalized(vec3(0.0f, 1.0f, 1.0f));
    runPass(*clay, [&] { clay->deformVolume({c}, {frameFromNormal(drag, false)}, 0.25f, 2.0f); });
    auto after = currentPositions(*clay);
    expectNear(after[size_t(centre)] - c, drag * 0.25f, 1e-5f);
    for (size_t i = 0; i < clay->verts.size(); ++i)
        if ((before[i] - c).length() >= 2.0f) {
            EXPECT_EQ(after[i], before[i]) << i;
        }

    // A chisel stroke along x raises the centre (inside the box) along the
    // normal and leaves points off the stroke's line beyond the box alone.
    const std::vector<vec3> moved = after;
    runPass(*clay, [&] { clay->addSubDir({c}, {vec3(1, 0, 0)}, {vec3(0, 0, 1)}, 2.0f, 0.0f, 0.5f, 0.5f, true); });
    after = currentPositions(*clay);
    EXPECT_GT(after[size_t(centre)].z, moved[size_t(centre)].z);
    for (size_t i = 0; i < clay->verts.size(); ++i)
        if (std::abs(moved[i].y - c.y) > 2.0f) {
            EXPECT_EQ(after[i], moved[i]) << i;
        }
}

// Smooth pulls a smooth vertex towards the mean of its neighbours; an
// anchor and a corner of three sharp edges stay, and so does a vertex none
// of whose neighbours counts (no division by zero).
TEST_F(ClayBrushTest, SmoothMovesOnlyWhatItShould)
{
    Mesh m;
    addGrid(m, 2);
    m.rebuild(tam::BoundsMode::BoxOnly);
    const int mid = 4;
    m.verts[mid].position.z = 1.0f;
    {
        Clay clay(m);
        ASSERT_TRUE(clay.compile());
        runPass(clay, [&] { clay.smooth({vec3(1, 1, 1)}, 0.5f, 10.0f); });
        EXPECT_NEAR(currentPositions(clay)[mid].z, 0.5f, 1e-6f);
    }
    {
        // All four edges at the middle vertex sharp, the vertex itself
        // smooth: none of its neighbours counts.
        Clay clay(m);
        for (auto& e : clay.edges)
            if (e.v0 == mid || e.v1 == mid)
                e.set(Mesh::efSharp, true);
        clay.verts[mid].set(Mesh::vfSharp, false);
        ASSERT_TRUE(clay.compile());
        const auto before = currentPositions(clay);
        runPass(clay, [&] { clay.smooth({vec3(1, 1, 1)}, 0.5f, 10.0f); });
        const auto after = currentPositions(clay);
        EXPECT_EQ(after[mid], before[mid]);
        for (size_t i = 0; i < clay.verts.size(); ++i)
            EXPECT_TRUE(finite(after[i])) << i;
    }
    Mesh cube;
    addCube(cube);
    cube.rebuild(tam::BoundsMode::BoxOnly);
    cube.markSharpEdges(0.0f);
    cube.verts[0].set(Mesh::vfAnchor, true);
    for (auto& v : cube.verts)
        v.position = v.position * 1.3f;
    Clay clay(cube);
    ASSERT_TRUE(clay.compile());
    const auto before = currentPositions(clay);
    runPass(clay, [&] { clay.smooth({vec3(0.6f, 0.6f, 0.6f)}, 0.5f, 10.0f); });
    EXPECT_TRUE(sameBits(currentPositions(clay), before));
}

// Drives the stroke copies through start, updates and finish, one sample
// per call, as the view does.
struct StrokeDriver {
    std::vector<std::unique_ptr<Sculptor>> copies;
    StrokeList list;

    StrokeDriver(SculptMode mode, int count)
    {
        for (int i = 0; i < count; ++i) {
            copies.emplace_back(new Sculptor);
            copies.back()->Mode = mode;
            copies.back()->Sign = int8_t(i % 2 ? -1 : 1);
            copies.back()->Axis = vec3(0, 0, 1);
            list.push_back(copies.back().get());
        }
    }
    void step(Clay& clay, const Shared<Element>& self, const vec3& at, float radius, int state)
    {
        for (auto& s : copies) {
            if (state == Gesture::Started)
                s->start();
            else if (state == Gesture::Updated)
                s->update();
            else
                s->finish();
            BrushPoint p;
            p.position = at;
            p.normal = vec3(0, 0, 1);
            p.radius = radius;
            s->Points.push_back(p);
        }
        clay.sculpt(list, self, nullptr);
    }
};

// A stroke ends in one "Sculpt Clay" entry whose undo and redo exchange
// the moved positions bit for bit; a stroke that moved nothing still
// records one, with nothing in it.
TEST_F(ClayBrushTest, StrokesRecordOneUndoableCommand)
{
    Clay* clay = gridClay(10);
    Shared<Element> handle(clay);
    ASSERT_TRUE(clay->compile());
    const auto start = currentPositions(*clay);
    brushProperties(brushIdOf(SculptMode::smAdd)).Strength = 0.5f;
    CurrentBrushId = brushIdOf(SculptMode::smAdd);
    StrokeDriver add(SculptMode::smAdd, 1);
    add.step(*clay, handle, vec3(5, 5, 0), 2.0f, Gesture::Started);
    add.step(*clay, handle, vec3(5.5f, 5, 0), 2.0f, Gesture::Updated);
    add.step(*clay, handle, vec3(6, 5, 0), 2.0f, Gesture::Finished);
    const auto sculpted = currentPositions(*clay);
    EXPECT_FALSE(sameBits(sculpted, start));
    ASSERT_EQ(History::instance().count(), 1);
    auto* command = dynamic_cast<CommandSculptClay*>(History::instance().last());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->name(), "Sculpt Clay");
    EXPECT_EQ(command->Element.get(), clay);
    EXPECT_FALSE(command->Positions.empty());
    EXPECT_LT(command->Positions.size(), clay->verts.size());

    // Undo gives back the values (a -0 the blending made +0 compares
    // equal); undo, redo, undo repeats them bit for bit.
    History::instance().undo();
    const auto undone = currentPositions(*clay);
    EXPECT_TRUE(sameValues(undone, start));
    History::instance().redo();
    EXPECT_TRUE(sameBits(currentPositions(*clay), sculpted));
    History::instance().undo();
    EXPECT_TRUE(sameBits(currentPositions(*clay), undone));

    // No drag: Deform moves nothing, and the entry is empty.
    History::instance().clear();
    CurrentBrushId = brushIdOf(SculptMode::smDeform);
    StrokeDriver still(SculptMode::smDeform, 1);
    for (int state : {Gesture::Started, Gesture::Updated, Gesture::Updated, Gesture::Finished})
        still.step(*clay, handle, vec3(5, 5, 0), 2.0f, state);
    ASSERT_EQ(History::instance().count(), 1);
    command = dynamic_cast<CommandSculptClay*>(History::instance().last());
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->Positions.empty());
    History::instance().undo();
    EXPECT_TRUE(sameValues(currentPositions(*clay), start));
}

// The finishing call runs a brush step only with three or more stroke
// copies; with the history off the stroke still sculpts but nothing is
// recorded.
TEST_F(ClayBrushTest, TheFinishingCallStepsOnlyWithThreeCopies)
{
    brushProperties(brushIdOf(SculptMode::smAdd)).Strength = 0.5f;
    CurrentBrushId = brushIdOf(SculptMode::smAdd);
    for (int copies : {1, 2, 3}) {
        Clay* clay = gridClay(10);
        Shared<Element> handle(clay);
        ASSERT_TRUE(clay->compile());
        StrokeDriver add(SculptMode::smAdd, copies);
        add.step(*clay, handle, vec3(5, 5, 0), 2.0f, Gesture::Started);
        add.step(*clay, handle, vec3(5.2f, 5, 0), 2.0f, Gesture::Updated);
        const auto before = currentPositions(*clay);
        add.step(*clay, handle, vec3(5.4f, 5, 0), 2.0f, Gesture::Finished);
        EXPECT_EQ(sameBits(currentPositions(*clay), before), copies < 3) << copies;
        History::instance().clear();
    }
    History::instance().Enabled = false;
    Clay* clay = gridClay(10);
    Shared<Element> handle(clay);
    ASSERT_TRUE(clay->compile());
    const auto start = currentPositions(*clay);
    StrokeDriver add(SculptMode::smAdd, 1);
    add.step(*clay, handle, vec3(5, 5, 0), 2.0f, Gesture::Started);
    add.step(*clay, handle, vec3(5.2f, 5, 0), 2.0f, Gesture::Finished);
    EXPECT_FALSE(sameBits(currentPositions(*clay), start));
    EXPECT_EQ(History::instance().count(), 0);

    // Without the handle that keeps the clay alive nothing is recorded.
    History::instance().Enabled = true;
    StrokeDriver unowned(SculptMode::smAdd, 1);
    unowned.step(*clay, Shared<Element>(), vec3(5, 5, 0), 2.0f, Gesture::Started);
    unowned.step(*clay, Shared<Element>(), vec3(5.2f, 5, 0), 2.0f, Gesture::Finished);
    EXPECT_EQ(History::instance().count(), 0);
}

// A stamp stroke shows its other positions texture while it lasts, adopts
// it at the end, and its undo restores the shape before the stroke.
TEST_F(ClayBrushTest, AStampStrokeWorksOnItsOtherTextureAndUndoes)
{
    std::vector<float> white(4 * 4 * 4, 1.0f);
    Shared<Texture2D> stamp = floatImage(4, 4, white);
    Rendering::instance().Alpha = stamp;
    brushProperties(brushIdOf(SculptMode::smAddStampCenter)).Strength = 0.5f;
    CurrentBrushId = brushIdOf(SculptMode::smAddStampCenter);
    Clay* clay = gridClay(10);
    Shared<Element> handle(clay);
    ASSERT_TRUE(clay->compile());
    const auto start = currentPositions(*clay);
    StrokeDriver stroke(SculptMode::smAddStampCenter, 1);
    stroke.step(*clay, handle, vec3(5, 5, 0), 1.0f, Gesture::Started);
    EXPECT_FALSE(clay->StampStroke); // no drag yet: nothing happens
    stroke.step(*clay, handle, vec3(5.5f, 5, 0), 1.0f, Gesture::Updated);
    EXPECT_TRUE(clay->StampStroke);
    EXPECT_TRUE(sameBits(currentPositions(*clay), start));
    const auto stamped = positionsOf(*clay, clay->Alternate);
    EXPECT_FALSE(sameBits(stamped, start));
    const int current = clay->Current;
    stroke.step(*clay, handle, vec3(5.5f, 5, 0), 1.0f, Gesture::Finished);
    EXPECT_FALSE(clay->StampStroke);
    EXPECT_NE(clay->Current, current);
    EXPECT_TRUE(sameBits(currentPositions(*clay), stamped));
    History::instance().undo();
    EXPECT_TRUE(sameValues(currentPositions(*clay), start));
}

// The table's painting, gradient and selection programs run over the vertex
// texels as the shaping passes do and leave the shape as it is; Continuous
// Add raises what the brush reaches by r * strength, Sub Plane cuts what
// stands above the brush plane down onto it, and neither reaches beyond r.
TEST_F(ClayBrushTest, TheRemainingBrushProgramsBindAsTheirSiblings)
{
    const ShaderManager& sm = ShaderManager::instance();
    const vec3 n(0, 0, 1);
    const float r = 2.0f;
    // Binds the program with the clay's vertex inputs and draws one quad
    // into the cleared displacements, additively, as the clay's passes do.
    auto runProgram = [](Clay& c, Shader* program, const std::function<void()>& uniforms) {
        runPass(c, [&] {
            gl->glDrawBuffer(GLenum(c.Deformations->attachment));
            const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            gl->glClearBufferfv(GL_COLOR, 0, zero);
            Texture2D* positions = c.Positions[std::size_t(c.Current)];
            GLAtomGroup group;
            group.add(program);
            group.add(c.VertsInfo);
            group.add(positions);
            ASSERT_TRUE(group.enable());
            Shader::setUniform1i("VertsInfo", c.VertsInfo->unit);
            Shader::setUniform1i("Positions", positions->unit);
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_ONE, GL_ONE);
            gl->glBlendEquation(GL_FUNC_ADD);
            uniforms();
            drawQuad();
            gl->glDisable(GL_BLEND);
        });
    };
    Shader* painting[] = {sm.ShaderClayPaint,    sm.ShaderClayPaintPatch,    sm.ShaderClayPaintComponent,
                          sm.ShaderClayGradient, sm.ShaderClayGradientPatch, sm.ShaderClayGradientComponent,
                          sm.ShaderClaySelect,   sm.ShaderClaySelectGradient};
    for (Shader* program : painting) {
        ASSERT_NE(program, nullptr);
        std::unique_ptr<Clay> clay(gridClay(10));
        ASSERT_TRUE(clay->compile());
        const std::vector<vec3> before = currentPositions(*clay);
        const vec3 c = before[5 + 11 * 5];
        runProgram(*clay, program, [&] {
            Shader::setUniform3f("PARAMETERS", 1.0f / r, 0.3f, 0.8f);
            Shader::setUniform3f("center", c.x, c.y, c.z);
            Shader::setUniform3f("direction", 3.0f, 0.0f, 0.0f);
        });
        // Adding the zero displacements may turn a -0 into 0: the values,
        // not the bits, stay.
        EXPECT_TRUE(sameValues(currentPositions(*clay), before));
    }

    std::unique_ptr<Clay> clay(gridClay(10));
    ASSERT_TRUE(clay->compile());
    const std::vector<vec3> before = currentPositions(*clay);
    const vec3 c = before[5 + 11 * 5] - vec3(0, 0, 0.1f);
    runProgram(*clay, sm.ShaderClayAddContinuous, [&] {
        Shader::setUniform3f("PARAMETERS", 1.0f / r, 1.0f, r * 0.25f);
        Shader::setUniform3f("center", c.x, c.y, c.z);
        Shader::setUniform3f("normal", n.x, n.y, n.z);
    });
    std::vector<vec3> after = currentPositions(*clay);
    for (std::size_t i = 0; i < clay->verts.size(); ++i) {
        const bool inside = (before[i] - c).length() < r;
        EXPECT_NEAR(after[i].z - before[i].z, inside ? 0.5f : 0.0f, 1e-5f) << i;
        EXPECT_EQ(after[i].x, before[i].x) << i;
    }

    const std::vector<vec3> raised = after;
    runProgram(*clay, sm.ShaderClaySubPlane, [&] {
        Shader::setUniform4f("PARAMETERS", 1.0f / r, 1.0f, 0.0f, 1.0f);
        Shader::setUniform3f("center", c.x, c.y, c.z);
        Shader::setUniform3f("normal", n.x, n.y, n.z);
    });
    after = currentPositions(*clay);
    int cut = 0;
    for (std::size_t i = 0; i < clay->verts.size(); ++i) {
        const bool inside = (raised[i] - c).length() < r;
        if (inside && raised[i].z > c.z) {
            EXPECT_NEAR(after[i].z, c.z, 1e-5f) << i;
            ++cut;
        } else {
            EXPECT_EQ(after[i], raised[i]) << i;
        }
    }
    EXPECT_GT(cut, 0);
}

} // namespace
} // namespace tam::test
