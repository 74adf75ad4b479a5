// Marching Cubes from column lists: closed surfaces of the right volume,
// from single solids and from their column-wise combinations.
#include "MeshBuilders.h"
#include "VoxelShapes.h"

#include "Voxel/MarchingCubes.h"
#include "Voxel/MarchingCubesTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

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
            tam::combineColumns(a.axes[axis], b.axes[axis], tam::VoxelOperation(c.kind));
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

// The cube walk as plainly as it can be put: every cube around each inside
// run of the axis-0 columns, marked visited in a set; corners inside by
// counting crossings; vertices through the crossing maps, one per lattice
// edge; triangles by emitCubeTriangles. Records normalised, in cell
// coordinates, without finishing; midpoints receives the positions of the
// vertices of edges without a crossing.
Mesh referenceSurface(const VoxelSet& set, std::vector<std::array<float, 3>>& midpoints)
{
    tam::CrossingMap maps[3];
    for (int axis = 0; axis < 3; ++axis)
        tam::buildCrossingMap(set.axes[axis], maps[axis]);
    // A trailing crossing without a partner opens no run.
    auto inside = [&](int x, int y, int z) {
        const auto column = set.axes[0].columns.find(tam::columnKey(x, y));
        if (column == set.axes[0].columns.end())
            return false;
        const size_t even = column->second.size() & ~size_t(1);
        return std::count_if(column->second.begin(), column->second.begin() + long(even),
                             [z](float c) { return c < float(z); }) %
                   2 ==
               1;
    };
    const int cornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int edgeRecord[3] = {1, 2, 0}; // x-, y- and z-edges
    Mesh mesh(tam::AttributeLayout::None);
    std::set<uint64_t> visited;
    std::unordered_map<uint64_t, int> edgeVertex[3];
    auto processCube = [&](int x, int y, int z) {
        unsigned cubeCase = 0;
        for (int c = 0; c < 8; ++c)
            if (inside(x + cornerOffset[c][0], y + cornerOffset[c][1], z + cornerOffset[c][2]))
                cubeCase |= 1u << c;
        int vertices[12];
        for (int e = 0; e < 12; ++e) {
            vertices[e] = -1;
            const int* c0 = cornerOffset[tam::MarchingCubesEdgeCorners[e][0]];
            const int* c1 = cornerOffset[tam::MarchingCubesEdgeCorners[e][1]];
            if (((cubeCase >> tam::MarchingCubesEdgeCorners[e][0]) & 1) ==
                ((cubeCase >> tam::MarchingCubesEdgeCorners[e][1]) & 1))
                continue;
            const int lo[3] = {x + std::min(c0[0], c1[0]), y + std::min(c0[1], c1[1]), z + std::min(c0[2], c1[2])};
            const int direction = c0[0] != c1[0] ? 0 : c0[1] != c1[1] ? 1 : 2;
            const auto found = edgeVertex[direction].find(tam::cellKey(lo[0], lo[1], lo[2]));
            if (found != edgeVertex[direction].end()) {
                vertices[e] = found->second;
                continue;
            }
            const tam::CrossingMap& map = maps[edgeRecord[direction]];
            vec3 p = vec3(float(lo[0]), float(lo[1]), float(lo[2]));
            if (map.contains(lo[0], lo[1], lo[2]))
                p = map.crossing(lo[0], lo[1], lo[2]);
            else {
                p[direction] += 0.5f;
                midpoints.push_back({p.x, p.y, p.z});
            }
            vertices[e] = mesh.addVertex(p);
            edgeVertex[direction][tam::cellKey(lo[0], lo[1], lo[2])] = vertices[e];
        }
        tam::emitCubeTriangles(mesh, uint8_t(cubeCase), vertices);
    };
    for (const auto& [key, list] : set.axes[0].columns) {
        const int x = tam::columnA(key), y = tam::columnB(key);
        for (size_t k = 0; k + 1 < list.size(); k += 2)
            for (int z = int(std::floor(list[k])); z <= int(std::floor(list[k + 1])); ++z)
                for (const auto [dx, dy] : {std::array<int, 2>{-1, -1}, {0, -1}, {0, 0}, {-1, 0}})
                    if (visited.insert(tam::cellKey(x + dx, y + dy, z)).second)
                        processCube(x + dx, y + dy, z);
    }
    return mesh;
}

// The triangles as corner positions, each turned to start at its least
// corner (keeping its orientation), sorted.
std::vector<std::array<float, 9>> triangleList(const Mesh& m)
{
    std::vector<std::array<float, 9>> out;
    for (const Mesh::Face& f : m.faces) {
        const std::vector<int> v = m.faceVertices(f);
        std::array<std::array<float, 3>, 3> corners;
        for (int k = 0; k < 3; ++k)
            corners[k] = {m.verts[v[k]].position.x, m.verts[v[k]].position.y, m.verts[v[k]].position.z};
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        std::array<float, 9> flat;
        for (int k = 0; k < 9; ++k)
            flat[k] = corners[k / 3][k % 3];
        out.push_back(flat);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Solids the walk must get exactly right: curved, combined, touching,
// missing a crossing, with a crossing left over, and in two pieces.
struct WalkCase {
    const char* name;
    VoxelSet set;
    int components;
};

std::vector<WalkCase> walkCases()
{
    std::vector<WalkCase> cases;
    cases.push_back({"sphere", voxelizeExactly(sphereShape(dvec3(0.1, -0.2, 0.3), 0.8), -1, 1.1, 0.05), 1});
    {
        VoxelSet a = voxelizeExactly(boxShape(dvec3(0, 0, 0), dvec3(1, 1, 1)), 0, 1.5, 0.1);
        const VoxelSet b = voxelizeExactly(sphereShape(dvec3(1, 1, 1), 0.6), 0, 1.5, 0.1);
        for (int axis = 0; axis < 3; ++axis)
            tam::subtractColumns(a.axes[axis], b.axes[axis]);
        cases.push_back({"box less sphere", std::move(a), 1});
    }
    {
        VoxelSet a = voxelizeExactly(boxShape(dvec3(0, 0, 0), dvec3(1, 1, 1)), 0, 2, 0.1);
        const VoxelSet b = voxelizeExactly(boxShape(dvec3(1, 0, 0), dvec3(2, 1, 1)), 0, 2, 0.1);
        for (int axis = 0; axis < 3; ++axis)
            tam::unionColumns(a.axes[axis], b.axes[axis]);
        cases.push_back({"touching boxes", std::move(a), 1});
    }
    {
        VoxelSet a = voxelizeExactly(boxShape(dvec3(0, 0, 0), dvec3(1, 1, 1)), 0, 1, 0.25);
        a.axes[1].columns.erase(tam::columnKey(1, 1));
        a.axes[2].columns.erase(tam::columnKey(2, 1));
        cases.push_back({"missing crossings", std::move(a), 1});
    }
    {
        VoxelSet a = voxelizeExactly(boxShape(dvec3(0, 0, 0), dvec3(1, 1, 1)), 0, 1, 0.25);
        a.axes[0].columns[tam::columnKey(2, 2)].push_back(5.5f);
        cases.push_back({"leftover crossing", std::move(a), 1});
    }
    {
        VoxelSet a = voxelizeExactly(sphereShape(dvec3(0.3, 0.3, 0.3), 0.25), 0, 2, 0.05);
        const VoxelSet b = voxelizeExactly(boxShape(dvec3(1, 1.2, 0.9), dvec3(1.7, 1.9, 1.3)), 0, 2, 0.05);
        for (int axis = 0; axis < 3; ++axis)
            tam::unionColumns(a.axes[axis], b.axes[axis]);
        cases.push_back({"two pieces", std::move(a), 2});
    }
    return cases;
}

TEST_F(MarchingCubesTest, TheWalkFindsTheReferenceTriangles)
{
    for (WalkCase& c : walkCases()) {
        SCOPED_TRACE(c.name);
        for (auto& record : c.set.axes)
            tam::normalizeColumns(record);
        Mesh walked(tam::AttributeLayout::None);
        std::vector<int> fallback;
        EXPECT_EQ(tam::walkCubes(c.set.axes[0], c.set.axes[1], c.set.axes[2], walked, fallback),
                  tam::CubeSurface::Closed);
        std::vector<std::array<float, 3>> midpoints;
        const Mesh reference = referenceSurface(c.set, midpoints);
        ASSERT_FALSE(reference.faces.empty());
        EXPECT_EQ(walked.verts.size(), reference.verts.size());
        EXPECT_TRUE(triangleList(walked) == triangleList(reference));
        std::vector<std::array<float, 3>> fallbackPoints;
        for (int v : fallback)
            fallbackPoints.push_back(
                {walked.verts[v].position.x, walked.verts[v].position.y, walked.verts[v].position.z});
        std::sort(midpoints.begin(), midpoints.end());
        std::sort(fallbackPoints.begin(), fallbackPoints.end());
        EXPECT_EQ(fallbackPoints, midpoints);
    }
}

// The records the walk completes itself are those the general rebuild
// derives from the bare triangles: twins, stored half-edges, vertex flags,
// components and patches.
TEST_F(MarchingCubesTest, TheWalkRecordsMatchARebuild)
{
    for (WalkCase& c : walkCases()) {
        SCOPED_TRACE(c.name);
        auto m = march(c.set);
        expectClosed(*m);
        EXPECT_EQ(m->ComponentCount, c.components);
        Mesh rebuilt(*m);
        for (Mesh::Edge& e : rebuilt.edges)
            e.twin = -1;
        for (Mesh::Face& f : rebuilt.faces)
            f.component = f.patch = -1;
        rebuilt.rebuild(tam::BoundsMode::BoxOnly);
        ASSERT_EQ(rebuilt.edges.size(), m->edges.size());
        for (size_t h = 0; h < m->edges.size(); ++h)
            ASSERT_EQ(rebuilt.edges[h].twin, m->edges[h].twin) << h;
        for (size_t v = 0; v < m->verts.size(); ++v) {
            ASSERT_EQ(rebuilt.verts[v].e, m->verts[v].e) << v;
            ASSERT_EQ(rebuilt.verts[v].flags, m->verts[v].flags) << v;
        }
        for (size_t f = 0; f < m->faces.size(); ++f) {
            ASSERT_EQ(rebuilt.faces[f].component, m->faces[f].component) << f;
            ASSERT_EQ(rebuilt.faces[f].patch, m->faces[f].patch) << f;
        }
        EXPECT_EQ(rebuilt.ComponentCount, m->ComponentCount);
        EXPECT_EQ(rebuilt.PatchCount, m->PatchCount);
    }
}

// The finishing as plainly as it can be put, on the walk's own surface:
// into the voxelisation space, fallback vertices to their ring averages one
// after the other, then every vertex half-way to its ring mean within the
// plane fitted to its ring, all from the old positions.
TEST_F(MarchingCubesTest, FinishingMovesVerticesWithinTheirRingPlanes)
{
    for (WalkCase& c : walkCases()) {
        SCOPED_TRACE(c.name);
        VoxelSet copy = c.set;
        auto m = march(copy);
        for (auto& record : c.set.axes)
            tam::normalizeColumns(record);
        Mesh expected(tam::AttributeLayout::None);
        std::vector<int> fallback;
        tam::walkCubes(c.set.axes[0], c.set.axes[1], c.set.axes[2], expected, fallback);
        for (Mesh::Vertex& v : expected.verts)
            v.position = vec3(c.set.axes[0].transform.transformPoint(dvec3(v.position)));
        for (int v : fallback)
            expected.verts[v].position = expected.ringAverage(expected.verts[v]);
        std::vector<vec3> ring;
        std::vector<vec3> moved;
        for (const Mesh::Vertex& v : expected.verts) {
            ring.clear();
            vec3 mean;
            for (int q : expected.vertexNeighbours(v)) {
                ring.push_back(expected.verts[q].position);
                mean += ring.back();
            }
            mean /= float(ring.size());
            const vec3 n = tam::bestFitPlaneNormal(tam::ScratchArray{ring.data(), int(ring.size())});
            moved.push_back(v.position + tam::tangentialPart(mean - v.position, n) / 2.0f);
        }
        ASSERT_EQ(m->verts.size(), moved.size());
        const float s = float(c.set.axes[0].transform.axis(0).x);
        for (size_t v = 0; v < moved.size(); ++v)
            ASSERT_LT((m->verts[v].position - moved[v]).length(), 1e-4f * s) << v;
    }
}

// The same solid at a hundredth and a thousandth of the size, at the same
// voxel count, gives the same surface scaled down: a ring's plane does not
// get lost because the ring is small.
TEST_F(MarchingCubesTest, TheSurfaceDoesNotDependOnScale)
{
    auto surface = [this](double scale) {
        VoxelSet set = voxelizeExactly(sphereShape(dvec3(0.1, -0.2, 0.3) * scale, 0.8 * scale), -1 * scale, 1.1 * scale,
                                       0.05 * scale);
        return march(set);
    };
    const auto unit = surface(1.0);
    for (double scale : {0.01, 0.001}) {
        SCOPED_TRACE(scale);
        const auto small = surface(scale);
        ASSERT_EQ(small->verts.size(), unit->verts.size());
        for (size_t v = 0; v < unit->verts.size(); ++v)
            ASSERT_LT((small->verts[v].position / float(scale) - unit->verts[v].position).length(), 1e-4f) << v;
    }
}

TEST_F(MarchingCubesTest, PlaneFitOfRings)
{
    for (float scale : {1.0f, 0.01f, 0.0001f}) {
        SCOPED_TRACE(scale);
        vec3 points[5] = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0), vec3(0.5f, 0.5f, 0)};
        for (vec3& p : points)
            p *= scale;
        tam::ScratchArray three{points, 3};
        expectNear(tam::bestFitPlaneNormal(three), vec3(0, 0, 1));
        tam::ScratchArray five{points, 5};
        const vec3 n = tam::bestFitPlaneNormal(five);
        EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-5f);
        // Collinear points have no plane: a zero normal, so the move is plain.
        vec3 line[4] = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(2, 0, 0), vec3(3, 0, 0)};
        for (vec3& p : line)
            p *= scale;
        EXPECT_EQ(tam::bestFitPlaneNormal(tam::ScratchArray{line, 4}), vec3());
        EXPECT_EQ(tam::bestFitPlaneNormal(tam::ScratchArray{line, 3}).lengthSquared(), 0.0f);
    }
    EXPECT_EQ(tam::tangentialPart(vec3(1, 2, 3), vec3(0, 0, 1)), vec3(1, 2, 0));
}

} // namespace
