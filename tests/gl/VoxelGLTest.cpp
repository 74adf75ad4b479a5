// Voxelisation by depth peeling and the voxel booleans on the graphics card,
// checked against the exact column lists of the same solids.
#include "MeshBuilders.h"
#include "RenderFixture.h"
#include "VoxelShapes.h"

#include "Scene/Voxel.h"
#include "Scene/Command.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Material.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tam::test {
namespace {

// Checks the depth-peeled column records, the meshes built from them and the undoable commands on
// top. Most solids start as a unit cube that box() stretches to the wanted corners, so volumes and
// crossings can be worked out by hand. The peeling tests compare the columns themselves, while the
// later ones judge the result mesh by expectClosed() and by its signed volume. Messages collected
// in logs tell a refused request from a quiet one, and must be cleared before a count is taken.
// The last test goes through the shared undo history, which it empties before and after use.
class VoxelGLTest : public RenderTest, protected LogCapture {
protected:
    // A closed box [min, max] as a rebuilt quad mesh.
    static std::unique_ptr<Mesh> box(const vec3& min, const vec3& max)
    {
        // The cube's corners have coordinates 0 or 1, so each one lands on min or max: with min
        // 0.5 and max 1.5, a 1 becomes 0.5 + 1 * 1 = 1.5. Keep max above min on each axis, since a
        // single reversed axis would turn the faces inside out.
        auto m = std::make_unique<Mesh>(tam::AttributeLayout::None);
        addCube(*m);
        for (auto& v : m->verts)
            for (int k = 0; k < 3; ++k)
                v.position[k] = min[k] + v.position[k] * (max[k] - min[k]);
        // Must follow the loop, so that the bounds are taken from the moved vertices.
        m->rebuild(tam::BoundsMode::BoxOnly);
        return m;
    }

    // Closed means that no edge is without a twin and no vertex is without an edge. A failing
    // ASSERT leaves only this helper; the calling test runs on.
    static void expectClosed(const Mesh& m)
    {
        EXPECT_MESH_VALID(m);
        for (const Mesh::Edge& e : m.edges)
            ASSERT_GE(e.twin, 0);
        for (const Mesh::Vertex& v : m.verts)
            ASSERT_GE(v.e, 0);
    }
};

TEST_F(VoxelGLTest, UnitCubeAtAQuarterPeelsTwoLayersPerColumn)
{
    auto cube = box(vec3(0, 0, 0), vec3(1, 1, 1));
    VoxelColumns r[3] = {VoxelColumns(0), VoxelColumns(1), VoxelColumns(2)};
    ASSERT_EQ(renderDepthLayers(r[0], r[1], r[2], *cube, mat34(), 0.25), PeelResult::Peeled);
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_EQ(r[axis].transform, columnTransform(axis, 0.25));
        // An edge of 1 at cell size 0.25 gives 4 x 4 = 16 columns along each axis.
        ASSERT_EQ(r[axis].columns.size(), 16u);
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) {
                const auto it = r[axis].columns.find(columnKey(a, b));
                ASSERT_NE(it, r[axis].columns.end());
                ASSERT_EQ(it->second.size(), 2u);
                // Crossings are in cells, with whole numbers at the cell centres: a coordinate x
                // is stored as x / 0.25 - 0.5. The faces at 0 and 1 therefore give -0.5 and 3.5,
                // and the cells 0 to 3 lie between them.
                EXPECT_NEAR(it->second[0], -0.5f, 1e-4f);
                EXPECT_NEAR(it->second[1], 3.5f, 1e-4f);
            }
    }
}

TEST_F(VoxelGLTest, PeeledCrossingsMatchTheExactColumns)
{
    // Off the lattice, with the model placement doing the moving.
    const double s = 0.1;
    auto unit = box(vec3(0, 0, 0), vec3(1, 1, 1));
    mat34 model;
    // Scales the unit cube to edges of 0.63, 0.83 and 1.03. With the origin set below, the far
    // corner is (0.36, 1.14, 1.079), the same box that is given to voxelizeExactly().
    for (int k = 0; k < 3; ++k) {
        dvec3 axis;
        axis[k] = 0.63 + 0.2 * k;
        model.setAxis(k, axis);
    }
    model.setOrigin(dvec3(-0.27, 0.31, 0.049));
    VoxelColumns r[3] = {VoxelColumns(0), VoxelColumns(1), VoxelColumns(2)};
    ASSERT_EQ(renderDepthLayers(r[0], r[1], r[2], *unit, model, s), PeelResult::Peeled);
    const VoxelSet exact = voxelizeExactly(boxShape(dvec3(-0.27, 0.31, 0.049), dvec3(0.36, 1.14, 1.079)), -1, 2, s);
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        // Equal counts, together with finding each exact key below, prove that the peeling made no
        // extra columns.
        ASSERT_EQ(r[axis].columns.size(), exact.axes[axis].columns.size());
        for (const auto& [key, list] : exact.axes[axis].columns) {
            const auto it = r[axis].columns.find(key);
            ASSERT_NE(it, r[axis].columns.end());
            ASSERT_EQ(it->second.size(), list.size());
            // The tolerance is in cells: 2e-3 of a 0.1 cell is 0.0002 world units.
            for (size_t k = 0; k < list.size(); ++k)
                EXPECT_NEAR(it->second[k], list[k], 2e-3f);
        }
    }
}

// No vertices, or loose vertices without a face (as a stored record may
// hold them): nothing to draw.
TEST_F(VoxelGLTest, AnElementWithoutGeometryLeavesTheRecordsEmpty)
{
    Mesh empty(tam::AttributeLayout::None);
    Mesh loose(tam::AttributeLayout::None);
    // Three corners of a triangle that is never added as a face, so the vertex count alone does
    // not show that there is nothing to draw.
    for (const vec3& p : {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)})
        loose.addVertex(p);
    loose.finishLoading();
    for (Mesh* m : {&empty, &loose}) {
        SCOPED_TRACE(m->verts.size());
        VoxelColumns r[3] = {VoxelColumns(0), VoxelColumns(1), VoxelColumns(2)};
        EXPECT_EQ(renderDepthLayers(r[0], r[1], r[2], *m, mat34(), 0.25), PeelResult::NoGeometry);
        for (const auto& record : r)
            EXPECT_TRUE(record.columns.empty());
        // Nothing to replace the object with: no result, and the caller keeps it.
        EXPECT_EQ(voxelizeMesh(*m, 0.25), nullptr);
    }
    // The other operand of a union is taken alone.
    auto cube = box(vec3(0, 0, 0), vec3(1, 1, 1));
    std::unique_ptr<Mesh> both(voxelBoolean(*cube, loose, mat34(), mat34(), 0.25, VoxelOperation::Union));
    ASSERT_NE(both, nullptr);
    expectClosed(*both);
}

TEST_F(VoxelGLTest, VoxelizeGivesAClosedMeshOfTheSameVolume)
{
    auto cube = box(vec3(0, 0, 0), vec3(1, 1, 1));
    // The stored coordinates are placed: the result lands in model space.
    cube->Offset = vec3(2, 0, 0);
    // A stored position p stands for (p - Offset) / Scale, so the corners stored at 2 and 4 mean 0
    // and 1. Were the placement ignored, the volume would come out as 8 instead of 1.
    cube->Scale = 2.0f;
    for (auto& v : cube->verts)
        v.position = v.position * 2.0f + vec3(2, 0, 0);
    std::unique_ptr<Mesh> m(voxelizeMesh(*cube, 0.05));
    ASSERT_TRUE(m);
    expectClosed(*m);
    EXPECT_EQ(m->Offset, vec3(0, 0, 0));
    EXPECT_EQ(m->Scale, 1.0f);
    EXPECT_NEAR(signedVolume6(*m) / 6.0, 1.0, 0.03);
    EXPECT_FALSE(logs.contains("Mesh with holes!"));
}

TEST_F(VoxelGLTest, BooleansOfTwoCubesHaveTheirVolumes)
{
    auto a = box(vec3(0, 0, 0), vec3(1, 1, 1));
    auto b = box(vec3(0, 0, 0), vec3(1, 1, 1));
    // a placed at (1, 0, 0) in the world, b at (1.5, 0.5, 0.5).
    const mat34 ma = mat34::translation(dvec3(1, 0, 0));
    const mat34 mb = mat34::translation(dvec3(1.5, 0.5, 0.5));
    // In the world the cubes share a block of edge 0.5, which is 0.125. The union is 2 - 0.125 =
    // 1.875, the intersection 0.125, and a without b 1 - 0.125 = 0.875. The order must match the
    // values of VoxelOperation, because the loop casts its index.
    const double volumes[3] = {1.875, 0.125, 0.875};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        std::unique_ptr<Mesh> m(voxelBoolean(*a, *b, ma, mb, 0.05, VoxelOperation(kind)));
        ASSERT_TRUE(m);
        expectClosed(*m);
        EXPECT_NEAR(signedVolume6(*m) / 6.0, volumes[kind], volumes[kind] * 0.05);
        // In a's model space: the result starts at a's corner.
        double lowest = 1e9;
        for (const auto& v : m->verts)
            lowest = std::min(lowest, double(v.position.x));
        // The intersection starts at x = 1.5 in the world, which is 0.5 from a's corner at 1. The
        // tolerance is a little over one cell of 0.05.
        EXPECT_NEAR(lowest, kind == 0 || kind == 2 ? 0.0 : 0.5, 0.06);
    }
    // Any other kind: a alone.
    std::unique_ptr<Mesh> alone(voxelBoolean(*a, *b, ma, mb, 0.05, VoxelOperation(7)));
    ASSERT_TRUE(alone);
    EXPECT_NEAR(signedVolume6(*alone) / 6.0, 1.0, 0.05);
    EXPECT_FALSE(logs.contains("Mesh with holes!"));
}

TEST_F(VoxelGLTest, InvalidRequestsGiveNoResultAndAWarning)
{
    auto a = box(vec3(0, 0, 0), vec3(1, 1, 1));
    auto b = box(vec3(0.5f, 0.5f, 0.5f), vec3(1.5f, 1.5f, 1.5f));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN needs its own case because it compares false with everything, so a plain test for s <= 0
    // lets it through. The size 1e-7 is positive and finite, but would cut each edge into ten
    // million cells.
    for (double s : {0.0, -0.1, nan, std::numeric_limits<double>::infinity(), 1e-7}) {
        SCOPED_TRACE(s);
        logs.clear();
        EXPECT_EQ(voxelizeMesh(*a, s), nullptr);
        EXPECT_EQ(voxelBoolean(*a, *b, mat34(), mat34(), s, VoxelOperation::Union), nullptr);
        // One message from each of the two calls.
        EXPECT_EQ(logs.size(), 2);
    }
    // Cells beyond the packable range.
    mat34 far = mat34::translation(dvec3(3e6, 0, 0));
    EXPECT_EQ(voxelBoolean(*a, *b, mat34(), far, 1.0, VoxelOperation::Union), nullptr);
    // A singular placement of the kept object.
    mat34 flat;
    // A zero Z axis leaves the placement without an inverse, and the result has to be carried back
    // into the first object's model space.
    flat.setAxis(2, dvec3(0, 0, 0));
    // Drops whatever the calls before have logged, so that the count below belongs to this request
    // alone.
    logs.clear();
    EXPECT_EQ(voxelBoolean(*a, *b, flat, mat34(), 0.1, VoxelOperation::Union), nullptr);
    EXPECT_EQ(logs.size(), 1);
    // Disjoint solids intersect to nothing: the object stays as it was.
    logs.clear();
    EXPECT_EQ(voxelBoolean(*a, *b, mat34(), mat34::translation(dvec3(5, 0, 0)), 0.1, VoxelOperation::Intersection),
              nullptr);
    EXPECT_EQ(logs.size(), 1);
}

TEST_F(VoxelGLTest, CommandsReplaceTheElementUndoablyOrLeaveItAlone)
{
    History& history = History::instance();
    // The history is shared by the whole program; the exact counts below hold only if it starts
    // empty and is recording.
    history.clear();
    history.Enabled = true;
    // Holding first for the whole test keeps the original element alive, so comparing pointers
    // reliably shows whether undo brought back that very object.
    Shared<Element> first(box(vec3(0, 0, 0), vec3(1, 1, 1)).release());
    Shared<Element> second(box(vec3(0, 0, 0), vec3(1, 1, 1)).release());
    std::unique_ptr<Tool> target(new Tool(first, mat34(), mat34(), Material()));
    std::unique_ptr<Tool> other(new Tool(second, mat34(), mat34(), Material()));
    // The commands take no cell size as an argument; they read it from the target.
    target->VoxelSize = 0.1;

    ASSERT_TRUE(
        applyVoxelBoolean(*target, *other, mat34(), mat34::translation(dvec3(0.5, 0.5, 0.5)), VoxelOperation::Union));
    ASSERT_EQ(history.count(), 1);
    ASSERT_NE(target->element(), first.get());
    ASSERT_TRUE(target->element()->isMesh());
    EXPECT_NEAR(signedVolume6(*static_cast<Mesh*>(target->element())) / 6.0, 1.875, 0.1);
    history.undo();
    EXPECT_EQ(target->element(), first.get());
    history.redo();
    EXPECT_NE(target->element(), first.get());
    // The union stays in the history as an undone entry, which count() still includes. The failing
    // requests must leave it there, and the next successful command replaces it.
    history.undo();

    // A failing request changes neither the object nor the history.
    target->VoxelSize = 0;
    // Both cubes fill the same space here, so an intersection exists and only the zero cell size
    // can make the request fail.
    EXPECT_FALSE(applyVoxelBoolean(*target, *other, mat34(), mat34(), VoxelOperation::Intersection));
    EXPECT_FALSE(applyVoxelize(*target));
    EXPECT_EQ(target->element(), first.get());
    EXPECT_EQ(history.count(), 1);

    target->VoxelSize = 0.1;
    ASSERT_TRUE(applyVoxelize(*target));
    ASSERT_NE(target->element(), first.get());
    ASSERT_EQ(history.count(), 1); // the undone boolean was dropped
    EXPECT_EQ(history.last()->name(), "Voxelize");
    history.undo();
    EXPECT_EQ(target->element(), first.get());
    // The history outlives the two tools, so its entries are dropped while the tools still exist.
    history.clear();
}

} // namespace
} // namespace tam::test
