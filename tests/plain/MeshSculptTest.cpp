// Sculpt strokes on polygon meshes: the stroke copy, the brush steps and the
// undoable write-back.
#include "MeshBuilders.h"
#include "StrokeSupport.h"

#include "input/BrushProperties.h"
#include "Deformers/StampImage.h"
#include "input/Sculptor.h"
#include "input/InteractionTypes.h"
#include "Scene/Elements/Mesh/MeshCommands.h"
#include "Scene/SceneHistory.h"
#include "memory/ScratchLease.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace tam;
using namespace tam::test;

namespace {

std::vector<vec3> strokeCopyOf(const Mesh& m)
{
    const vec3* c = m.strokeCopy();
    return c ? std::vector<vec3>(c, c + m.verts.size()) : std::vector<vec3>();
}

class AllMax : public StampImage {
public:
    int width() const override { return 4; }
    int height() const override { return 4; }
    float maxValue() const override { return 1.0f; }
    float sample(float, float) const override { return 1.0f; }
};

class MeshSculptTest : public MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        History::instance().clear();
        History::instance().Enabled = true;
        savedBrushId = CurrentBrushId;
        for (int mode : {int(SculptMode::smAdd), int(SculptMode::smSmooth), int(SculptMode::smAddStampCenter)})
            saved.push_back(brushProperties(mode));
        mesh = new Mesh;
        element = Shared<Element>(mesh);
        addGrid(*mesh, 10); // vertex x + 11 y at (x, y, 0)
        mesh->rebuild(BoundsMode::BoxOnly);
        original = positionsOf(*mesh);
    }
    void TearDown() override
    {
        History::instance().clear();
        History::instance().Enabled = true;
        CurrentBrushId = savedBrushId;
        int i = 0;
        for (int mode : {int(SculptMode::smAdd), int(SculptMode::smSmooth), int(SculptMode::smAddStampCenter)})
            brushProperties(mode) = saved[std::size_t(i++)];
        element = Shared<Element>();
        MeshFixture::TearDown();
    }
    // The brush of mode in use, with strength, falloff and elevation.
    void useBrush(SculptMode mode, float strength, float falloff, float elevation)
    {
        CurrentBrushId = brushIdOf(mode);
        BrushProperties& p = brushProperties(brushIdOf(mode));
        p.Strength = strength;
        p.Falloff = falloff;
        p.Elevation = elevation;
    }

    Mesh* mesh = nullptr;
    Shared<Element> element;
    std::vector<vec3> original;
    int savedBrushId = 0;
    std::vector<BrushProperties> saved;
};

} // namespace

TEST_F(MeshSculptTest, AnAddStrokeEndsInOneCommandThatUndoesBitForBit)
{
    for (bool padBusy : {false, true}) {
        SCOPED_TRACE(padBusy ? "stroke copy on the heap" : "stroke copy on the pad");
        // Another user of the pad: the stroke copy takes memory of its own.
        std::unique_ptr<ScratchLease<ScratchPad3>> holder;
        if (padBusy)
            holder = std::make_unique<ScratchLease<ScratchPad3>>(16);
        // Falloff 0.5: the whole weight out to half the radius.
        useBrush(SculptMode::smAdd, 1.0f, 0.5f, 0.0f);
        Stroke s(element, SculptMode::smAdd, 1);
        s.start({brushAt(5, 5, 0, 2)});
        // The first call: one dab at half strength, on the copy only.
        EXPECT_TRUE(sameBits(positionsOf(*mesh), original));
        EXPECT_TRUE(mesh->Sculpting);
        EXPECT_FLOAT_EQ(strokeCopyOf(*mesh)[60].z, 1.0f);
        s.update({brushAt(5, 5, 0, 2)});
        EXPECT_FLOAT_EQ(strokeCopyOf(*mesh)[60].z, 2.0f);
        const std::vector<vec3> sculpted = strokeCopyOf(*mesh);
        s.finish({brushAt(5, 5, 0, 2)});
        EXPECT_FALSE(mesh->Sculpting);
        EXPECT_EQ(mesh->strokeCopy(), nullptr);
        ASSERT_TRUE(sameBits(positionsOf(*mesh), sculpted));

        ASSERT_EQ(History::instance().count(), 1);
        auto* c = dynamic_cast<CommandSculptMeshPositions*>(History::instance().last());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Type, 33);
        EXPECT_EQ(c->name(), "Sculpt Positions");
        ASSERT_EQ(c->Entries.size(), 9u); // the vertices within distance 2
        for (std::size_t i = 1; i < c->Entries.size(); ++i)
            EXPECT_LT(c->Entries[i - 1].index, c->Entries[i].index);

        History::instance().undo();
        EXPECT_TRUE(sameBits(positionsOf(*mesh), original));
        History::instance().redo();
        EXPECT_TRUE(sameBits(positionsOf(*mesh), sculpted));
        History::instance().undo();
        EXPECT_TRUE(sameBits(positionsOf(*mesh), original));
        History::instance().clear();
    }
}

TEST_F(MeshSculptTest, TheFinishingCallRunsTheBrushOnlyWithThreeCopies)
{
    useBrush(SculptMode::smAdd, 1.0f, 0.0f, 0.0f);
    for (int copies : {1, 2, 3}) {
        SCOPED_TRACE(copies);
        Stroke s(element, SculptMode::smAdd, copies);
        const std::vector<BrushPoint> points{brushAt(2, 2, 0, 1.5f), brushAt(5, 5, 0, 1.5f), brushAt(8, 8, 0, 1.5f)};
        s.start(points);
        s.update(points);
        const std::vector<vec3> beforeFinish = strokeCopyOf(*mesh);
        s.finish(points);
        EXPECT_EQ(sameBits(positionsOf(*mesh), beforeFinish), copies < 3);
        History::instance().undo();
        EXPECT_TRUE(sameBits(positionsOf(*mesh), original));
        History::instance().clear();
    }
}

TEST_F(MeshSculptTest, OnePointStrokesOfDraggingBrushesMoveNothing)
{
    // Deform, DeformVolume, Smooth, Grow, Pinch and Twist need a drag;
    // Chisel, Carve, Crease and Ridge need three samples.
    struct Case {
        SculptMode mode;
        int updates;
    };
    const Case cases[] = {{SculptMode::smDeform, 0}, {SculptMode::smDeformVolume, 0}, {SculptMode::smSmooth, 0},
                          {SculptMode::smGrow, 0},   {SculptMode::smPinch, 0},        {SculptMode::smTwist, 0},
                          {SculptMode::smChisel, 1}, {SculptMode::smCarve, 1},        {SculptMode::smCrease, 1},
                          {SculptMode::smRidge, 1}};
    // A bump, so that Smooth has something to do once it runs.
    mesh->verts[60].position.z = 0.5f;
    original = positionsOf(*mesh);
    for (const Case& c : cases) {
        SCOPED_TRACE(sculptModeName(c.mode));
        useBrush(c.mode, 1.0f, 0.0f, 0.5f);
        Stroke s(element, c.mode, 1);
        s.start({brushAt(5, 5, 0, 3)});
        for (int i = 0; i < c.updates; ++i)
            s.update({brushAt(6, 5, 0, 3)});
        EXPECT_TRUE(sameBits(strokeCopyOf(*mesh), original));
        s.update({brushAt(6, 5, 0, 3)});
        s.update({brushAt(7, 5.5f, 0, 3)});
        s.finish({brushAt(7, 5.5f, 0, 3)});
        EXPECT_FALSE(sameBits(positionsOf(*mesh), original)); // the brush works once it can
        History::instance().undo();
        History::instance().clear();
    }
}

TEST_F(MeshSculptTest, AModeWithoutABrushRecordsAnEmptyEntryAndHistoryOffRecordsNone)
{
    Stroke relax(element, SculptMode::smRelax, 1);
    relax.start({brushAt(5, 5, 0, 3)});
    relax.update({brushAt(6, 5, 0, 3)});
    relax.finish({brushAt(6, 5, 0, 3)});
    ASSERT_EQ(History::instance().count(), 1);
    EXPECT_TRUE(static_cast<CommandSculptMeshPositions*>(History::instance().last())->Entries.empty());
    EXPECT_TRUE(sameBits(positionsOf(*mesh), original));

    History::instance().clear();
    History::instance().Enabled = false;
    useBrush(SculptMode::smAdd, 1.0f, 0.5f, 0.0f);
    Stroke add(element, SculptMode::smAdd, 1);
    add.start({brushAt(5, 5, 0, 2)});
    add.finish({brushAt(5, 5, 0, 2)});
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_FLOAT_EQ(mesh->verts[60].position.z, 1.0f);
}

// A stroke that started with the Patch or Component selection moves only
// the part it started on: the part the pick read for the picked copy, the
// part nearest to its start for a symmetry copy.
TEST_F(MeshSculptTest, AStrokeKeepsToThePartItsSelectionNames)
{
    useBrush(SculptMode::smAdd, 1.0f, 0.0f, 0.0f);
    // Front half and back half of a cube whose faces are all patches of
    // their own; the brush at the front face reaches every corner.
    struct Case {
        ComponentSelection selection;
        bool backMoves;
    };
    for (const Case c : {Case{ComponentSelection::csElement, true}, Case{ComponentSelection::csAllPatches, true},
                         Case{ComponentSelection::csComponent, true}, Case{ComponentSelection::csPatch, false}}) {
        SCOPED_TRACE(int(c.selection));
        Mesh* cube = centredCube(2.0, {true, true, true, true});
        Shared<Element> owner(cube);
        int front = -1;
        for (std::size_t f = 0; f < cube->faces.size(); ++f) {
            const std::vector<int> corners = cube->faceVerticesOf(int(f));
            if (std::all_of(corners.begin(), corners.end(), [&](int v) { return cube->verts[v].position.z > 0; }))
                front = int(f);
        }
        ASSERT_GE(front, 0);
        const std::vector<vec3> before = positionsOf(*cube);
        BrushPoint at = brushAt(0, 0, 1, 3);
        at.componentId = cube->faces[front].component;
        at.patchId = cube->faces[front].patch;
        Stroke s(owner, SculptMode::smAdd, 1);
        s.copy(0).Selection = c.selection;
        s.start({at});
        s.update({at});
        s.finish({at});
        bool frontMoves = false, backMoves = false;
        for (std::size_t v = 0; v < before.size(); ++v)
            (before[v].z > 0 ? frontMoves : backMoves) |= !sameBits({cube->verts[v].position}, {before[v]});
        EXPECT_TRUE(frontMoves);
        EXPECT_EQ(backMoves, c.backMoves);
        History::instance().clear();
    }

    // Two grids side by side, one component each; the picked copy starts
    // on the left one, its mirror image on the right one.
    for (int copies : {1, 2}) {
        SCOPED_TRACE(copies);
        auto* pair = new Mesh;
        Shared<Element> owner(pair);
        addGrid(*pair, 4);
        const int split = int(pair->verts.size());
        addGrid(*pair, 4);
        for (int v = split; v < int(pair->verts.size()); ++v)
            pair->verts[v].position.x += 6;
        pair->rebuild(BoundsMode::BoxOnly);
        ASSERT_EQ(pair->ComponentCount, 2);
        const std::vector<vec3> before = positionsOf(*pair);
        BrushPoint left = brushAt(3, 2, 0, 2.5f);
        left.componentId = pair->faces[0].component;
        Stroke s(owner, SculptMode::smAdd, copies);
        for (int i = 0; i < copies; ++i)
            s.copy(i).Selection = ComponentSelection::csComponent;
        const std::vector<BrushPoint> points{left, brushAt(7, 2, 0, 2.5f)};
        s.start(points);
        s.update(points);
        s.finish(points);
        bool leftMoves = false, rightMoves = false;
        for (int v = 0; v < int(before.size()); ++v)
            (v < split ? leftMoves : rightMoves) |= !sameBits({pair->verts[v].position}, {before[v]});
        EXPECT_TRUE(leftMoves);
        EXPECT_EQ(rightMoves, copies == 2) << "a copy moves the part it starts on";
        History::instance().clear();
    }
}

TEST_F(MeshSculptTest, PaintStrokesLeaveTheMeshAlone)
{
    Stroke paint(element, SculptMode::smPaintMaterial, 1);
    paint.start({brushAt(5, 5, 0, 3)});
    EXPECT_FALSE(mesh->Sculpting);
    paint.finish({brushAt(5, 5, 0, 3)});
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_TRUE(sameBits(positionsOf(*mesh), original));
}

TEST_F(MeshSculptTest, TheCommandKeepsItsMeshAlive)
{
    useBrush(SculptMode::smAdd, 1.0f, 0.5f, 0.0f);
    {
        Stroke s(element, SculptMode::smAdd, 1);
        s.start({brushAt(5, 5, 0, 2)});
        s.finish({brushAt(5, 5, 0, 2)});
    }
    const int live = Element::COUNT;
    element = Shared<Element>(); // the object lets go of its mesh
    EXPECT_EQ(Element::COUNT, live);
    History::instance().undo(); // still a valid mesh to swap into
    EXPECT_TRUE(sameBits(positionsOf(*mesh), original));
    History::instance().clear();
    EXPECT_EQ(Element::COUNT, live - 1);
}

TEST_F(MeshSculptTest, SmoothMovesAFullyWeightedVertexToItsRingAverage)
{
    mesh->verts[60].position.z = 1.0f;
    original = positionsOf(*mesh);
    useBrush(SculptMode::smSmooth, 1.0f, 0.0f, 0.0f);
    Stroke s(element, SculptMode::smSmooth, 1);
    s.start({brushAt(5, 5, 1, 0.5f)});
    s.update({brushAt(5, 5.2f, 1, 0.5f)}); // k = min(0.5, 4 * 0.2 / 0.5): amount 0.5, weight 1 at the centre
    s.finish({brushAt(5, 5.2f, 1, 0.5f)});
    std::vector<vec3> expected = original;
    expected[60] = vec3(5, 5, 0);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expectNear(mesh->verts[i].position, expected[i], 1e-6f);
}

TEST_F(MeshSculptTest, AStampStartsEveryFrameFromTheUntouchedMesh)
{
    AllMax image;
    useBrush(SculptMode::smAddStampCenter, 0.5f, 0.0f, 0.0f);
    Stroke s(element, SculptMode::smAddStampCenter, 1);
    s.stamp = &image;
    s.start({brushAt(5, 5, 0, 1)}); // the current point on the first: nothing
    EXPECT_TRUE(sameBits(strokeCopyOf(*mesh), original));
    s.update({brushAt(6, 5, 0, 1)}); // L = 1: the centre rises by strength * L
    EXPECT_FLOAT_EQ(strokeCopyOf(*mesh)[60].z, 0.5f);
    s.update({brushAt(6.5f, 5, 0, 1)});
    EXPECT_FLOAT_EQ(strokeCopyOf(*mesh)[60].z, 0.75f); // not piled onto the last frame's
    s.update({brushAt(5, 5, 0, 1)});                   // back on the first point: no stamp at all
    EXPECT_TRUE(sameBits(strokeCopyOf(*mesh), original));
    s.finish({brushAt(5, 5, 0, 1)});
    EXPECT_TRUE(sameBits(positionsOf(*mesh), original));
    EXPECT_FALSE(mesh->StampStroke);
}
