// Undo and redo of whole-mesh edits through snapshots.
#include "MeshBuilders.h"

#include "Scene/Elements/Mesh/MeshCommands.h"
#include "Scene/Elements/Mesh/MeshMerge.h"
#include "Scene/Command.h"
#include "Scene/SceneHistory.h"

#include <gtest/gtest.h>

namespace {

using tam::History;
using tam::Mesh;
using tam::Shared;
using tam::vec3;
using namespace tam::test;

// The history is one instance shared by the whole process, so it is emptied and switched on both
// before and after each test. A test that turns it off, or stops early at a failed assertion, then
// leaves nothing behind for the next one.
class MeshCommandsTest : public MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        History::instance().clear();
        History::instance().Enabled = true;
    }
    void TearDown() override
    {
        // Recorded commands hold counted references to their elements, so they are dropped here,
        // while the base fixture is still up.
        History::instance().clear();
        History::instance().Enabled = true;
        MeshFixture::TearDown();
    }
};

// Every record field the rebuild derives or keeps, normals aside.
void expectSameRecords(const Mesh& a, const Mesh& b)
{
    EXPECT_EQ(a.AttributeKind, b.AttributeKind);
    // The three size checks are assertions because the loops below index both meshes by a's sizes.
    // A failure leaves only this helper; the calling test runs on.
    ASSERT_EQ(a.verts.size(), b.verts.size());
    ASSERT_EQ(a.edges.size(), b.edges.size());
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (std::size_t i = 0; i < a.verts.size(); ++i) {
        EXPECT_EQ(a.verts[i].position, b.verts[i].position) << i;
        EXPECT_EQ(a.verts[i].e, b.verts[i].e) << i;
        EXPECT_EQ(a.verts[i].flags, b.verts[i].flags) << i;
    }
    for (std::size_t i = 0; i < a.edges.size(); ++i) {
        const Mesh::Edge &x = a.edges[i], &y = b.edges[i];
        // Links are compared as plain indices, so a restored mesh must have the same numbering as
        // the other one, not merely the same shape.
        EXPECT_TRUE(x.v0 == y.v0 && x.v1 == y.v1 && x.prev == y.prev && x.next == y.next && x.twin == y.twin &&
                    x.face == y.face && x.flags == y.flags)
            << "half-edge " << i;
    }
    for (std::size_t i = 0; i < a.faces.size(); ++i) {
        const Mesh::Face &x = a.faces[i], &y = b.faces[i];
        EXPECT_TRUE(x.edge == y.edge && x.patch == y.patch && x.component == y.component && x.flags == y.flags)
            << "face " << i;
    }
    EXPECT_EQ(a.cornerMaterials, b.cornerMaterials);
    EXPECT_EQ(a.cornerValues, b.cornerValues);
    EXPECT_EQ(a.TriangleTotal, b.TriangleTotal);
    EXPECT_EQ(a.ComponentCount, b.ComponentCount);
    EXPECT_EQ(a.PatchCount, b.PatchCount);
}

TEST_F(MeshCommandsTest, SubdivideUndoRedoUndo)
{
    struct Case {
        const char* name;
        int kind;
        bool open;
    };
    for (const Case c : {Case{"cube", 0, false}, Case{"coloured cube", 1, false}, Case{"open quad", 0, true}}) {
        SCOPED_TRACE(c.name);
        auto* mesh = new Mesh(tam::AttributeLayout(c.kind));
        Shared<tam::Element> element(mesh);
        if (c.open) {
            addGrid(*mesh, 1);
        } else {
            addCube(*mesh, {true, false, false, false});
        }
        // Gives each corner its own colour, so that a list restored in the wrong order shows up. A
        // cube has 24 corners, so h * 1000 reaches 23000 at most and fits in 16 bits.
        if (c.kind == 1)
            for (std::size_t h = 0; h < mesh->cornerMaterials.size(); ++h)
                mesh->cornerMaterials[h].Color = {uint16_t(h * 1000), uint16_t(65535 - h), 7, 65535};
        mesh->rebuild(tam::BoundsMode::BoxOnly);
        const Mesh before(*mesh);

        // Constructing the command takes the snapshot; the subdivision itself runs when the
        // command is pushed. The command must therefore be built while the mesh is still in the
        // state that undo should bring back.
        auto* command = new tam::CommandSubdivideMesh(element);
        EXPECT_EQ(command->Type, 45);
        EXPECT_EQ(command->name(), "Subdivide Mesh");
        History::instance().push(command);
        EXPECT_MESH_VALID(*mesh);
        // Each quad becomes four: the cube goes from 6 faces to 24, the open quad from 1 to 4.
        EXPECT_EQ(mesh->faces.size(), before.faces.size() * 4);
        const Mesh subdivided(*mesh);

        History::instance().undo();
        EXPECT_MESH_VALID(*mesh);
        expectSameRecords(*mesh, before);
        // The single quad has no neighbours, so all its half-edges are borders. Its subdivided
        // form has inner edges with twins, which undo must not leave behind.
        if (c.open) { // no stale twin from the larger mesh survives
            for (const Mesh::Edge& e : mesh->edges)
                EXPECT_EQ(e.twin, -1);
        }
        History::instance().redo();
        EXPECT_MESH_VALID(*mesh);
        expectSameRecords(*mesh, subdivided);
        for (std::size_t v = 0; v < mesh->verts.size(); ++v)
            EXPECT_EQ(mesh->verts[v].position, subdivided.verts[v].position);
        History::instance().undo();
        expectSameRecords(*mesh, before);
        EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
        History::instance().clear();
        // The command held a second reference to the mesh; once the history is cleared, only the
        // local one remains.
        EXPECT_EQ(element.useCount(), 1);
    }
}

TEST_F(MeshCommandsTest, SnapshotRestoresTheExactListsAfterAnyEdit)
{
    auto* mesh = new Mesh;
    Shared<tam::Element> element(mesh);
    addCube(*mesh);
    mesh->rebuild(tam::BoundsMode::BoxOnly);
    const Mesh before(*mesh);
    // Taken before the edit and pushed after it: this command only stores the state and leaves the
    // editing to its caller.
    auto* command = new tam::CommandSaveMesh(element);
    EXPECT_EQ(command->name(), "Empty Command");
    // The edit: a second cube, moved, and all edges sharp.
    Mesh other;
    addCube(other);
    other.rebuild(tam::BoundsMode::BoxOnly);
    // Moved three units along x, the second unit cube stays clear of the first and brings the mesh
    // from 8 vertices to 16.
    tam::appendMesh(*mesh, other, tam::mat34::translation(tam::dvec3(3, 0, 0)));
    mesh->rebuild(tam::BoundsMode::BoxOnly);
    mesh->markSharpEdges(0);
    History::instance().push(command);
    const Mesh after(*mesh);

    History::instance().undo();
    EXPECT_MESH_VALID(*mesh);
    expectSameRecords(*mesh, before);
    // Redo of a plain snapshot only flips its state: the edit is made again
    // by whoever recorded it.
    History::instance().redo();
    EXPECT_TRUE(command->Done);
    expectSameRecords(*mesh, before);
    // Redo left the 8 vertices of the restored cube in place, not the 16 of the edited mesh.
    EXPECT_NE(mesh->verts.size(), after.verts.size());
}

// The corner lists of a snapshot belong to the kind it was taken in: a
// kind changed since then is restored with them instead of reading past the
// stored list or dropping the colours.
TEST_F(MeshCommandsTest, SnapshotRestoresTheAttributeKindFirst)
{
    for (int kindThen : {0, 1, 2}) {
        for (int kindNow : {0, 1, 2}) {
            if (kindThen == kindNow)
                continue;
            SCOPED_TRACE(std::to_string(kindThen) + " -> " + std::to_string(kindNow));
            auto* mesh = new Mesh(tam::AttributeLayout(kindThen));
            Shared<tam::Element> element(mesh);
            addCube(*mesh);
            mesh->rebuild(tam::BoundsMode::BoxOnly);
            // Marks one corner in the list that this kind uses, so that losing or mixing up the
            // stored values fails the comparison. Kind 0 gets no mark.
            if (kindThen == 1)
                mesh->cornerMaterials[5].Rough = 321;
            if (kindThen == 2)
                mesh->cornerValues[5] = 0xCAFE;
            const Mesh before(*mesh);
            auto* command = new tam::CommandSubdivideMesh(element);
            // The kind changes between the snapshot and the push, so the subdivision runs on a
            // mesh of kindNow, while undo has to return to kindThen together with its corner
            // lists.
            mesh->setAttributeKind(tam::AttributeLayout(kindNow));
            History::instance().push(command);
            History::instance().undo();
            EXPECT_MESH_VALID(*mesh);
            expectSameRecords(*mesh, before);
            History::instance().clear();
        }
    }
}

// A mesh whose next step would pass the index fields' limit: the step's own
// room check refuses, as it does for a mesh of 2^24 half-edges.
class MeshAtTheLimit : public Mesh {
public:
    // The command reaches this override through the virtual call. Asking for RecordLimit makes the
    // room check fail even on a small cube, so the base subdivision is not run and the refusal is
    // logged.
    void subdivide(bool smooth) override
    {
        if (roomFor(RecordLimit, 0, "Subdivision"))
            Mesh::subdivide(smooth);
    }
};

TEST_F(MeshCommandsTest, ARefusedSubdivisionReportsFailureAndPushesNothing)
{
    auto* full = new MeshAtTheLimit;
    Shared<tam::Element> element(full);
    addCube(*full);
    full->rebuild(tam::BoundsMode::BoxOnly);
    const Mesh before(*full);
    // Emptied so that the single message expected below can only come from the refused step.
    logs.clear();
    EXPECT_FALSE(tam::pushSubdivideMesh(element));
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_EQ(element.useCount(), 1) << "the refused command is gone";
    expectSameRecords(*full, before);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].startsWith("Subdivision refused")) << logs[0].toStdString();

    // A mesh with room is subdivided and recorded.
    auto* mesh = new Mesh;
    Shared<tam::Element> other(mesh);
    addCube(*mesh);
    mesh->rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_TRUE(tam::pushSubdivideMesh(other));
    // An assertion, because the next line dereferences the last command.
    ASSERT_EQ(History::instance().count(), 1);
    EXPECT_EQ(History::instance().last()->name(), "Subdivide Mesh");
    EXPECT_EQ(mesh->faces.size(), 24u);
}

TEST_F(MeshCommandsTest, WithTheHistoryOffTheEditStaysAndNothingIsKept)
{
    // Must come before the command is constructed: with the history off, the constructor stores no
    // lists, as the empty checks below show.
    History::instance().Enabled = false;
    auto* mesh = new Mesh;
    Shared<tam::Element> element(mesh);
    addCube(*mesh);
    mesh->rebuild(tam::BoundsMode::BoxOnly);
    auto* command = new tam::CommandSubdivideMesh(element);
    EXPECT_TRUE(command->Vertices.empty());
    EXPECT_TRUE(command->FaceEdges.empty());
    // One reference is the local one, the other belongs to the command.
    EXPECT_EQ(element.useCount(), 2);
    // Push still carries out the subdivision, giving 6 * 4 = 24 faces, before it lets the command
    // go. The pointer must not be used after this line.
    History::instance().push(command); // deleted at once
    EXPECT_EQ(element.useCount(), 1);
    EXPECT_EQ(mesh->faces.size(), 24u);
    EXPECT_MESH_VALID(*mesh);
    EXPECT_EQ(History::instance().count(), 0);
}

} // namespace
