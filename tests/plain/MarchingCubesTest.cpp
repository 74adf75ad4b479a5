// Marching Cubes from column lists: closed surfaces of the right volume,
// from single solids and from their column-wise combinations.
#include "MeshBuilders.h"
#include "VoxelShapes.h"

#include "Voxel/MarchingCubes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using tam::dvec3;
using tam::Mesh;
using tam::vec3;
using namespace tam::test;

class MarchingCubesTest : public MeshFixture {
protected:
    std::unique_ptr<Mesh> march(VoxelSet& set)
    {
        Mesh* out = nullptr;
        EXPECT_TRUE(tam::marchingCubesFromLayers(set.axes[0], set.axes[1], set.axes[2], out));
        return std::unique_ptr<Mesh>(out);
    }

    // Closed, consistently oriented, no vertex without a ring, no warning.
    void expectClosed(const Mesh& m)
    {
        EXPECT_MESH_VALID(m);
        for (const Mesh::Edge& e : m.edges)
            ASSERT_GE(e.twin, 0);
        for (const Mesh::Vertex& v : m.verts)
            ASSERT_GE(v.e, 0);
        EXPECT_FALSE(logs.contains("Mesh with holes!"));
    }
};

TEST_F(MarchingCubesTest, EmptyRecordsGiveAnEmptyMeshWithoutWarning)
{
    VoxelSet set;
    auto m = march(set);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->verts.empty());
    EXPECT_TRUE(m->faces.empty());
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(MarchingCubesTest, BoxAndSphereAreClosedWithTheirVolume)
{
    struct Case {
        const char* name;
        ColumnIntervals shape;
        double lo, hi, s, volume, tolerance;
    };
    const double r = 0.8;
    const Case cases[] = {
        {"unit box", boxShape(dvec3(0, 0, 0), dvec3(1, 1, 1)), 0, 1, 0.25, 1.0, 0.15},
        {"fine box", boxShape(dvec3(0, 0, 0), dvec3(1, 1, 1)), 0, 1, 0.05, 1.0, 0.03},
        {"off-lattice box", boxShape(dvec3(-0.33, 0.11, 0.07), dvec3(0.52, 0.91, 1.31)), -0.33, 1.31, 0.04,
         0.85 * 0.8 * 1.24, 0.03},
        {"sphere", sphereShape(dvec3(0.1, -0.2, 0.3), r), -1, 1.1, 0.05, 4.0 / 3.0 * tam::kPi * r * r * r, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoxelSet set = voxelizeExactly(c.shape, c.lo, c.hi, c.s);
        auto m = march(set);
        ASSERT_FALSE(m->faces.empty());
        expectClosed(*m);
        EXPECT_EQ(m->ComponentCount, 1);
        EXPECT_NEAR(signedVolume6(*m) / 6.0, c.volume, c.volume * c.tolerance);
        // Surface vertices stay within a voxel of the solid's box.
        for (const Mesh::Vertex& v : m->verts)
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(v.position[k], c.lo - c.s);
                EXPECT_LE(v.position[k], c.hi + c.s);
            }
    }
}

TEST_F(MarchingCubesTest, CombinedColumnsGiveTheBooleanVolumes)
{
    // The unit cube and the cube shifted by (0.5, 0.5, 0.5).
    struct Case {
        int kind;
        double volume;
    };
    const Case cases[] = {{0, 1.875}, {1, 0.125}, {2, 0.875}};
    const double s = 0.05;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        VoxelSet a = voxelizeExactly(boxShape(dvec3(0, 0, 0), dvec3(1, 1, 1)), 0, 1.5, s);
        const VoxelSet b = voxelizeExactly(boxShape(dvec3(0.5, 0.5, 0.5), dvec3(1.5, 1.5, 1.5)), 0, 1.5, s);
        for (int axis = 0; axis < 3; ++axis)
            tam::combineColumns(a.axes[axis], b.axes[axis], c.kind);
        auto m = march(a);
        expectClosed(*m);
        EXPECT_NEAR(signedVolume6(*m) / 6.0, c.volume, c.volume * 0.05);
    }
}

TEST_F(MarchingCubesTest, TouchingSolidsUniteIntoOneClosedMesh)
{
    // Faces meeting at the same depth from opposite sides.
    const double s = 0.1;
    VoxelSet a = voxelizeExactly(boxShape(dvec3(0, 0, 0), dvec3(1, 1, 1)), 0, 2, s);
    const VoxelSet b = voxelizeExactly(boxShape(dvec3(1, 0, 0), dvec3(2, 1, 1)), 0, 2, s);
    for (int axis = 0; axis < 3; ++axis)
        tam::unionColumns(a.axes[axis], b.axes[axis]);
    auto m = march(a);
    expectClosed(*m);
    EXPECT_EQ(m->ComponentCount, 1);
    EXPECT_NEAR(signedVolume6(*m) / 6.0, 2.0, 0.1);
}

TEST_F(MarchingCubesTest, AnEdgeWithoutItsCrossingTakesTheRingAverage)
{
    const double s = 0.25;
    VoxelSet set = voxelizeExactly(boxShape(dvec3(0, 0, 0), dvec3(1, 1, 1)), 0, 1, s);
    // The x-axis record loses a column: its edges fall back to midpoints.
    set.axes[1].columns.erase(tam::columnKey(1, 1));
    auto m = march(set);
    expectClosed(*m);
    for (const Mesh::Vertex& v : m->verts)
        EXPECT_TRUE(finite(v.position));
    EXPECT_NEAR(signedVolume6(*m) / 6.0, 1.0, 0.2);
}

TEST_F(MarchingCubesTest, AnUnmatchedCrossingOpensNoRun)
{
    // An open surface peels to a column with an odd count: its last crossing
    // enters a run that never leaves, which would open the result.
    const double s = 0.25;
    VoxelSet set = voxelizeExactly(boxShape(dvec3(0, 0, 0), dvec3(1, 1, 1)), 0, 1, s);
    auto& column = set.axes[0].columns[tam::columnKey(1, 1)];
    column.push_back(column.back() + 0.2f); // pairs with the exit in its cell
    set.axes[0].columns[tam::columnKey(2, 2)].push_back(5.5f);
    auto m = march(set);
    expectClosed(*m);
    EXPECT_EQ(m->ComponentCount, 1);
}

TEST_F(MarchingCubesTest, PlaneFitOfRings)
{
    vec3 points[5] = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0), vec3(0.5f, 0.5f, 0)};
    tam::ScratchArray three{points, 3};
    expectNear(tam::bestFitPlaneNormal(three), vec3(0, 0, 1));
    tam::ScratchArray five{points, 5};
    const vec3 n = tam::bestFitPlaneNormal(five);
    EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-5f);
    // Collinear points have no plane: a zero normal, so the move is plain.
    vec3 line[4] = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(2, 0, 0), vec3(3, 0, 0)};
    EXPECT_EQ(tam::bestFitPlaneNormal(tam::ScratchArray{line, 4}), vec3());
    EXPECT_EQ(tam::tangentialPart(vec3(1, 2, 3), vec3(0, 0, 1)), vec3(1, 2, 0));
}

} // namespace
