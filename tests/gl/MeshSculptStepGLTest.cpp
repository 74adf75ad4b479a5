// A sculpt stroke on a mesh whose buffers are up to date rewrites only the
// triangles around what its steps moved. Its twin, whose buffers are stale
// when the stroke begins, rebuilds them whole at every step: both must show
// the same bytes at every upload, and the same mesh at the end. The undo and
// redo of a stroke rewrite only the triangles around what they move, and
// must show the same bytes as a copy of the mesh built whole.
#include "GLTestContext.h"
#include "MeshBuilders.h"
#include "RenderFixture.h"

#include "Deformers/StampImage.h"
#include "OpenGL/CurrentContext.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshBuffers.h"
#include "Scene/Elements/Mesh/MeshCommands.h"
#include "Scene/PositionFetch.h"
#include "Scene/SceneHistory.h"
#include "Scene/VertexBuffer.h"
#include "Scene/Voxel.h"
#include "input/BrushProperties.h"
#include "input/InteractionTypes.h"
#include "input/Sculptor.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tam::test {
namespace {

std::vector<char> readBytes(const VertexBuffer& b)
{
    std::vector<char> out(std::size_t(b.Size));
    gl->glBindBuffer(GL_ARRAY_BUFFER, b.Id);
    gl->glGetBufferSubData(GL_ARRAY_BUFFER, 0, b.Size, out.data());
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
}

// The positions the mesh programs draw: while the mesh keeps a fetch (from
// a stroke on), those of the records each array vertex names; else the
// position array.
std::vector<char> shownPositions(const Mesh& m)
{
    if (!m.Fetch)
        return readBytes(*m.positionBuffer());
    const std::vector<char> corners = readBytes(m.Fetch->corners), points = readBytes(m.Fetch->points);
    std::vector<char> out(corners.size() / sizeof(int32_t) * kPositionBytes);
    for (std::size_t k = 0; k < corners.size() / sizeof(int32_t); ++k) {
        int32_t record = 0;
        std::memcpy(&record, &corners[k * sizeof(int32_t)], sizeof record);
        std::memcpy(&out[k * kPositionBytes], &points[std::size_t(record) * kPositionBytes], kPositionBytes);
    }
    return out;
}

class Ramp : public StampImage {
public:
    int width() const override { return 4; }
    int height() const override { return 4; }
    float maxValue() const override { return 4.0f; }
    float sample(float x, float) const override { return x; }
};

// A wavy n x n grid with a sharp crease along x = n / 2 and a few triangles:
// several chunks of vertices, smooth groups and faces of both sizes.
Mesh* wavyGrid(int n = 60)
{
    auto* m = new Mesh;
    addGrid(*m, n);
    for (Mesh::Vertex& v : m->verts)
        v.position.z = 0.5f * std::sin(v.position.x * 0.4f) * std::cos(v.position.y * 0.3f);
    m->triangulateFace(m->faces[100], 100, false);
    m->rebuild(BoundsMode::BoxOnly);
    for (std::size_t h = 0; h < m->edges.size(); ++h) {
        const Mesh::Edge& e = m->edges[h];
        const float crease = float(n / 2);
        if (m->verts[e.v0].position.x == crease && m->verts[e.v1].position.x == crease)
            m->edges[h].set(Mesh::efSharp, true);
    }
    m->updateVertexFlags();
    return m;
}

// One symmetric stroke (two copies, mirrored across x = 30 scale) on a mesh,
// its points and radius scaled.
class Stroke {
public:
    Stroke(Shared<Element> element, SculptMode mode, float scale = 1.0f) : element_(std::move(element)), scale_(scale)
    {
        for (int i = 0; i < 2; ++i) {
            copies_[i].Mode = mode;
            copies_[i].Axis = vec3(0, 0, 1);
            copies_[i].Sign = i ? -1 : 1;
            list_.push_back(&copies_[i]);
        }
    }
    void frame(void (Gesture::*step)(), const vec3& at, const StampImage* stamp)
    {
        for (int i = 0; i < 2; ++i) {
            (copies_[i].*step)();
            BrushPoint p;
            const vec3 scaled = at * scale_;
            p.position = i ? vec3(60.0f * scale_ - scaled.x, scaled.y, scaled.z) : scaled;
            p.normal = vec3(0, 0, 1);
            p.radius = 6.0f * scale_;
            p.weight = 1.0f;
            copies_[i].Points.push_back(p);
        }
        element_->sculpt(list_, element_, stamp);
    }

private:
    Shared<Element> element_;
    float scale_;
    Sculptor copies_[2];
    StrokeList list_;
};

void writeBytes(const VertexBuffer& b, int offset, const std::vector<char>& bytes)
{
    gl->glBindBuffer(GL_ARRAY_BUFFER, b.Id);
    gl->glBufferSubData(GL_ARRAY_BUFFER, offset, GLsizeiptr(bytes.size()), bytes.data());
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

std::string firstNormalDifference(const Mesh& a, const Mesh& b)
{
    for (std::size_t h = 0; h < a.edges.size(); ++h)
        if (std::memcmp(a.edges.normal(h), b.edges.normal(h), sizeof(Mesh::CornerNormal)) != 0)
            return "corner " + std::to_string(h);
    for (std::size_t f = 0; f < a.faces.size(); ++f)
        if (std::memcmp(&a.faces.normals[f], &b.faces.normals[f], sizeof(Mesh::FaceShading)) != 0)
            return "face " + std::to_string(f);
    return "";
}

class MeshSculptStepTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        History::instance().clear();
        savedBrushId = CurrentBrushId;
    }
    void TearDown() override
    {
        History::instance().clear();
        CurrentBrushId = savedBrushId;
    }
    int savedBrushId = 0;
};

TEST_F(MeshSculptStepTest, TrackedUploadsAndTheStrokeEndEqualAWholeRebuild)
{
    const Ramp ramp;
    // The larger grid spans several blocks of the kernels, which run side by
    // side, and its stroke crosses from one block to the next.
    for (int scale : {1, 2})
        for (SculptMode mode : {SculptMode::smClay, SculptMode::smSmooth, SculptMode::smTwist, SculptMode::smDeform,
                                SculptMode::smAddStampCenter}) {
            SCOPED_TRACE(std::to_string(scale) + " " + std::to_string(int(mode)));
            CurrentBrushId = brushIdOf(mode);
            BrushProperties& brush = brushProperties(CurrentBrushId);
            const BrushProperties kept = brush;
            brush.Strength = 0.5f;
            brush.Falloff = 0.3f;
            brush.Elevation = 0.5f;

            Mesh* tracked = wavyGrid(60 * scale);
            Shared<Element> trackedHandle(tracked);
            ASSERT_TRUE(tracked->compile());
            Mesh* whole = tracked->clone();
            Shared<Element> wholeHandle(whole);
            ASSERT_TRUE(whole->buffersDirty());
            Stroke a(trackedHandle, mode, float(scale)), b(wholeHandle, mode, float(scale));
            const Mesh before(*tracked);

            for (int k = 0; k <= 12; ++k) {
                const vec3 at(8.0f + 1.5f * float(k), 20.0f + 0.7f * float(k % 4), 0.0f);
                const auto step = k == 0 ? &Gesture::start : (k == 12 ? &Gesture::finish : &Gesture::update);
                a.frame(step, at, &ramp);
                b.frame(step, at, &ramp);
                if (k == 12)
                    break;
                ASSERT_EQ(std::memcmp(tracked->strokeCopy(), whole->strokeCopy(), tracked->verts.size() * sizeof(vec3)),
                          0)
                    << "step " << k;
                ASSERT_TRUE(tracked->compile());
                ASSERT_TRUE(whole->compile());
                // A stamp starts each frame afresh and so shows only at its end.
                if (!whole->buffersDirty()) {
                    ASSERT_EQ(shownPositions(*tracked), readBytes(*whole->positionBuffer())) << "step " << k;
                    // Every stroke that tracks what it moves reads the records.
                    EXPECT_EQ(tracked->Fetch != nullptr, k > 0) << "step " << k;
                }
            }
            ASSERT_TRUE(tracked->compile());
            ASSERT_TRUE(whole->compile());
            EXPECT_NE(firstDifference(*tracked, before), "") << "the stroke moves something";
            EXPECT_EQ(firstDifference(*tracked, *whole), "");
            EXPECT_EQ(firstNormalDifference(*tracked, *whole), "");
            EXPECT_EQ(shownPositions(*tracked), readBytes(*whole->positionBuffer()));
            // The programs may go on fetching the records' positions, and the
            // array around the stroke shows them too.
            EXPECT_EQ(readBytes(*tracked->positionBuffer()), readBytes(*whole->positionBuffer()));
            EXPECT_EQ(readBytes(*tracked->normalBuffer()), readBytes(*whole->normalBuffer()));
            EXPECT_EQ(std::memcmp(tracked->BoxMin, whole->BoxMin, sizeof tracked->BoxMin), 0);
            EXPECT_EQ(std::memcmp(tracked->BoxMax, whole->BoxMax, sizeof tracked->BoxMax), 0);
            brush = kept;
        }
}

// What happens to a mesh between two looks at its buffers; Redraw marks
// the positions for a whole rebuild, as an edit outside the history does.
// A shown stroke is drawn at every step, as in the window: its steps draw
// the records' positions, which the programs go on reading after it.
enum class Action { Stroke, ShownStroke, Undo, Redo, Compile, Redraw };
enum class StrokeShown { AtTheEnd, EachStep };

struct UndoCase {
    const char* name;
    std::vector<Action> actions;
    bool backToStart; // every stroke is undone at the end
};

// The stroke of the first test, with the Clay brush; the nth stroke of a
// mesh runs a little higher up, so that strokes overlap in part.
void clayStroke(const Shared<Element>& element, int nth, StrokeShown shown = StrokeShown::AtTheEnd)
{
    Stroke stroke(element, SculptMode::smClay);
    for (int k = 0; k <= 6; ++k) {
        const vec3 at(8.0f + 2.5f * float(k), 20.0f + 3.0f * float(nth), 0.0f);
        stroke.frame(k == 0 ? &Gesture::start : (k == 6 ? &Gesture::finish : &Gesture::update), at, nullptr);
        // A stroke draws its positions at every second compile.
        if (shown == StrokeShown::EachStep && k < 6) {
            for (int draw = 0; draw < 2; ++draw) {
                ASSERT_TRUE(element->compile());
            }
        }
    }
}

TEST_F(MeshSculptStepTest, UndoAndRedoOfStrokesEqualAWholeRebuildAndLeaveFarTrianglesAlone)
{
    using A = Action;
    const UndoCase cases[] = {
        {"undo, then redo", {A::Stroke, A::Compile, A::Undo, A::Compile, A::Redo, A::Compile}, false},
        {"undo before the stroke's end is shown", {A::Stroke, A::Undo, A::Compile, A::Redo, A::Compile}, false},
        {"two strokes undone and redone at once",
         {A::Stroke, A::Compile, A::Stroke, A::Compile, A::Undo, A::Undo, A::Compile, A::Redo, A::Redo, A::Compile},
         false},
        {"undo, redo and undo again",
         {A::Stroke, A::Compile, A::Undo, A::Compile, A::Redo, A::Compile, A::Undo, A::Compile},
         true},
        {"two strokes undone one at a time, then redone",
         {A::Stroke, A::Compile, A::Stroke, A::Compile, A::Undo, A::Compile, A::Undo, A::Compile, A::Redo, A::Compile,
          A::Redo, A::Compile, A::Undo, A::Compile},
         false},
        {"two undos shown at once after the later stroke's were learnt",
         {A::Stroke, A::Compile, A::Stroke, A::Compile, A::Undo, A::Compile, A::Redo, A::Compile, A::Undo, A::Undo,
          A::Compile, A::Redo, A::Compile},
         false},
        {"a whole rebuild between undo and redo",
         {A::Stroke, A::Compile, A::Undo, A::Compile, A::Redraw, A::Compile, A::Redo, A::Compile, A::Undo, A::Compile},
         true},
        {"undo and redo three times each",
         {A::Stroke, A::Compile, A::Undo, A::Compile, A::Redo, A::Compile, A::Undo, A::Compile, A::Redo, A::Compile,
          A::Undo, A::Compile},
         true},
        {"a new stroke after an undo",
         {A::Stroke, A::Compile, A::Undo, A::Compile, A::Stroke, A::Compile, A::Undo, A::Compile, A::Redo, A::Compile},
         false},
        {"shown strokes undone and redone one at a time",
         {A::ShownStroke, A::Compile, A::ShownStroke, A::Compile, A::Undo, A::Compile, A::Undo, A::Compile, A::Redo,
          A::Compile, A::Redo, A::Compile, A::Undo, A::Compile, A::Undo, A::Compile},
         true},
        {"shown strokes undone at once, then a whole rebuild",
         {A::ShownStroke, A::Compile, A::ShownStroke, A::Compile, A::Undo, A::Compile, A::Undo, A::Undo, A::Compile,
          A::Redraw, A::Compile, A::Redo, A::Compile},
         false},
        {"a shown stroke after an undo of another",
         {A::ShownStroke, A::Compile, A::Undo, A::Compile, A::ShownStroke, A::Compile, A::Undo, A::Compile, A::Redo,
          A::Compile},
         false},
    };
    CurrentBrushId = brushIdOf(SculptMode::smClay);
    BrushProperties& brush = brushProperties(CurrentBrushId);
    const BrushProperties kept = brush;
    brush.Strength = 0.5f;
    brush.Falloff = 0.3f;
    brush.Elevation = 0.5f;
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        History::instance().clear();
        Mesh* mesh = wavyGrid();
        Shared<Element> handle(mesh);
        ASSERT_TRUE(mesh->compile());
        const Mesh before(*mesh);
        int strokes = 0;
        for (std::size_t k = 0; k < c.actions.size(); ++k) {
            SCOPED_TRACE(k);
            const A action = c.actions[k];
            if (action == A::Stroke || action == A::ShownStroke) {
                const StrokeShown shown = action == A::ShownStroke ? StrokeShown::EachStep : StrokeShown::AtTheEnd;
                ASSERT_NO_FATAL_FAILURE(clayStroke(handle, strokes++, shown));
            }
            if (action == A::Undo)
                History::instance().undo();
            if (action == A::Redo)
                History::instance().redo();
            if (action == A::Redraw)
                mesh->markForUpload(mesh->positionBuffer());
            if (action != A::Compile)
                continue;
            // The first corners of the arrays lie far from every stroke: a
            // mark written there must outlive a refresh of the region.
            const bool undoing = k > 0 && (c.actions[k - 1] == A::Undo || c.actions[k - 1] == A::Redo);
            const std::vector<char> mark(std::size_t(3 * kNormalBytes), char(0x5a));
            std::vector<char> far;
            if (undoing) {
                far = readBytes(*mesh->normalBuffer());
                far.resize(mark.size());
                writeBytes(*mesh->normalBuffer(), 0, mark);
            }
            ASSERT_TRUE(mesh->compile());
            if (undoing) {
                std::vector<char> now = readBytes(*mesh->normalBuffer());
                now.resize(mark.size());
                EXPECT_EQ(now, mark) << "the refresh rewrote triangles far from the stroke";
                writeBytes(*mesh->normalBuffer(), 0, far);
            }
            Mesh* whole = mesh->clone();
            Shared<Element> wholeHandle(whole);
            ASSERT_TRUE(whole->buffersDirty());
            ASSERT_TRUE(whole->compile());
            EXPECT_EQ(firstNormalDifference(*mesh, *whole), "");
            EXPECT_EQ(shownPositions(*mesh), readBytes(*whole->positionBuffer()));
            EXPECT_EQ(readBytes(*mesh->normalBuffer()), readBytes(*whole->normalBuffer()));
            EXPECT_EQ(std::memcmp(mesh->BoxMin, whole->BoxMin, sizeof mesh->BoxMin), 0);
            EXPECT_EQ(std::memcmp(mesh->BoxMax, whole->BoxMax, sizeof mesh->BoxMax), 0);
        }
        if (c.backToStart) {
            EXPECT_EQ(firstDifference(*mesh, before), "");
            EXPECT_EQ(firstNormalDifference(*mesh, before), "");
        }
    }
    brush = kept;
}

// The undo and redo of a stroke learn its region and the box of each state
// once; later swaps take the box from the command instead of a pass over
// the mesh, and a whole rebuild in between makes them learn again.
TEST_F(MeshSculptStepTest, UndoAndRedoKeepTheRegionAndEachStatesBoxInTheCommand)
{
    CurrentBrushId = brushIdOf(SculptMode::smClay);
    Mesh* mesh = wavyGrid();
    Shared<Element> handle(mesh);
    ASSERT_TRUE(mesh->compile());
    const std::vector<double> startBox = {mesh->BoxMin[0], mesh->BoxMin[1], mesh->BoxMin[2],
                                          mesh->BoxMax[0], mesh->BoxMax[1], mesh->BoxMax[2]};
    clayStroke(handle, 0);
    ASSERT_TRUE(mesh->compile());
    auto* command = dynamic_cast<CommandSculptMeshPositions*>(History::instance().last());
    ASSERT_NE(command, nullptr);
    const MeshSwapMemo& memo = *command->Memo;
    ASSERT_TRUE(memo.there.known) << "the state the stroke began from";
    EXPECT_EQ(std::vector<double>(memo.there.box, memo.there.box + 6), startBox);

    History::instance().undo();
    ASSERT_TRUE(mesh->compile());
    EXPECT_TRUE(memo.regionKnown && memo.here.known && memo.there.known);
    EXPECT_FALSE(memo.faceRuns.empty() || memo.cornerRuns.empty());
    // A box planted in the command shows after the redo: it was not worked
    // out again.
    command->Memo->there.box[5] = 1000.0;
    History::instance().redo();
    ASSERT_TRUE(mesh->compile());
    EXPECT_EQ(mesh->BoxMax[2], 1000.0);

    // A whole refresh puts the true box back.
    mesh->markForUpload(mesh->normalBuffer());
    ASSERT_TRUE(mesh->compile());
    command->Memo->there.box[5] = 2000.0;
    History::instance().undo();
    ASSERT_TRUE(mesh->compile());
    EXPECT_EQ(mesh->BoxMax[2], startBox[5]) << "a memo from before a whole rebuild is not trusted";
}

// A stroke's end keeps the normals it began from and those it leads to in
// its command, and the undo copies them in instead of working them out;
// only the command that learnt last keeps any.
TEST_F(MeshSculptStepTest, OnlyTheStrokeThatLearntLastKeepsTheNormalsOfItsStates)
{
    CurrentBrushId = brushIdOf(SculptMode::smClay);
    Mesh* mesh = wavyGrid();
    Shared<Element> handle(mesh);
    ASSERT_TRUE(mesh->compile());
    const auto lastMemo = [] {
        auto* command = dynamic_cast<CommandSculptMeshPositions*>(History::instance().last());
        return command ? command->Memo : nullptr;
    };
    const auto sideHolds = [](const MeshSwapMemo::Side& side) {
        return side.normals && !side.cornerNormals.empty() && side.arrays && !side.arrayNormals.empty();
    };
    const auto sideHoldsNone = [](const MeshSwapMemo::Side& side) {
        return !side.normals && side.cornerNormals.empty() && side.faceHalves.empty() && !side.arrays &&
               side.arrayNormals.empty();
    };
    const auto holds = [&](const MeshSwapMemo& memo) { return sideHolds(memo.here) && sideHolds(memo.there); };
    const auto holdsNone = [&](const MeshSwapMemo& memo) {
        return sideHoldsNone(memo.here) && sideHoldsNone(memo.there);
    };
    clayStroke(handle, 0);
    ASSERT_TRUE(mesh->compile());
    const std::shared_ptr<MeshSwapMemo> first = lastMemo();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->regionKnown && holds(*first));
    clayStroke(handle, 1);
    ASSERT_TRUE(mesh->compile());
    const std::shared_ptr<MeshSwapMemo> second = lastMemo();
    ASSERT_TRUE(second);
    EXPECT_TRUE(holds(*second));
    EXPECT_TRUE(holdsNone(*first));

    // A corner normal planted in the command shows after the first undo,
    // and so does one planted in the normals its triangles draw.
    const uint16_t planted[3] = {0x1234, 0x2345, 0x3456}, drawn[3] = {0x4567, 0x5678, 0x6789};
    std::copy(planted, planted + 3, second->there.cornerNormals.begin());
    std::copy(drawn, drawn + 3, second->there.arrayNormals.begin());
    History::instance().undo();
    ASSERT_TRUE(mesh->compile());
    const uint16_t* corner = mesh->edges.normal(std::size_t(second->edgeRuns[0]));
    EXPECT_TRUE(std::equal(planted, planted + 3, corner)) << "the normals were worked out again";
    const std::vector<char> normals = readBytes(*mesh->normalBuffer());
    MeshArrayLayout layout;
    makeMeshArrayLayout(*mesh, 64, layout);
    const std::size_t firstDrawn = std::size_t(layout.faceStart[std::size_t(second->faceRuns[0])]);
    EXPECT_EQ(std::memcmp(&normals[firstDrawn * kNormalBytes], drawn, sizeof drawn), 0)
        << "the triangles' normals were written out of the corners again";

    History::instance().undo();
    ASSERT_TRUE(mesh->compile());
    EXPECT_TRUE(holds(*first));
    EXPECT_TRUE(holdsNone(*second));
}
// After an undo the programs may draw the positions from the records while
// the triangle arrays lag behind: a voxelisation, which draws the mesh
// itself, must see the records too.
class SculptedVoxelTest : public RenderTest { };

TEST_F(SculptedVoxelTest, AVoxelisationAfterAnUndoSeesTheRecords)
{
    const int brushId = CurrentBrushId;
    CurrentBrushId = brushIdOf(SculptMode::smClay);
    BrushProperties& brush = brushProperties(CurrentBrushId);
    const BrushProperties kept = brush;
    brush.Strength = 0.5f;
    History::instance().clear();
    Mesh* mesh = wavyGrid();
    Shared<Element> handle(mesh);
    ASSERT_TRUE(mesh->compile());
    ASSERT_NO_FATAL_FAILURE(clayStroke(handle, 0, StrokeShown::EachStep));
    ASSERT_TRUE(mesh->compile());
    ASSERT_NO_FATAL_FAILURE(clayStroke(handle, 1, StrokeShown::EachStep));
    ASSERT_TRUE(mesh->compile());
    History::instance().undo();
    ASSERT_TRUE(mesh->compile());
    History::instance().undo();
    ASSERT_TRUE(mesh->compile());
    EXPECT_NE(mesh->Fetch, nullptr) << "the undo wrote the records' positions alone";

    Mesh* whole = mesh->clone();
    Shared<Element> wholeHandle(whole);
    VoxelColumns seen[3] = {VoxelColumns(0), VoxelColumns(1), VoxelColumns(2)};
    VoxelColumns built[3] = {VoxelColumns(0), VoxelColumns(1), VoxelColumns(2)};
    ASSERT_EQ(renderDepthLayers(seen[0], seen[1], seen[2], *mesh, mat34(), 1.5), PeelResult::Peeled);
    ASSERT_EQ(renderDepthLayers(built[0], built[1], built[2], *whole, mat34(), 1.5), PeelResult::Peeled);
    std::size_t crossed = 0;
    for (int axis = 0; axis < 3; ++axis) {
        crossed += built[axis].columns.size();
        EXPECT_EQ(seen[axis].columns, built[axis].columns) << "axis " << axis;
    }
    EXPECT_GT(crossed, 0u) << "the grid crosses the columns of one axis";
    History::instance().clear();
    brush = kept;
    CurrentBrushId = brushId;
}

} // namespace
} // namespace tam::test
