// Face and corner normals with smooth groups, smooth-group representatives,
// bounds and placement.
#include "MeshBuilders.h"

#include "Scene/Elements/Mesh/MeshNormals.h"
#include "Scene/VertexBuffer.h"
#include "memory/ScratchLease.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <deque>
#include <functional>

namespace {

using tam::Mesh;
using tam::vec3;
using namespace tam::test;

class MeshNormalsTest : public MeshFixture { };

// Half floats keep about three decimal digits.
constexpr float kHalf = 2e-3f;

TEST_F(MeshNormalsTest, PolygonNormals)
{
    struct Case {
        const char* name;
        std::vector<vec3> points;
        vec3 normal;
        vec3 doubleNormal; // where double precision still has a direction
    };
    const Case cases[] = {
        {"square ccw", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, {0, 0, 1}},
        {"square cw", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 0, -1}, {0, 0, -1}},
        {"triangle in xz", {{0, 0, 0}, {0, 0, 2}, {3, 0, 0}}, {0, 1, 0}, {0, 1, 0}},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 0}, {0, 0, 0}},
        {"all one point", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {0, 0, 0}, {0, 0, 0}},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, {0, 0, 0}, {0, 0, 0}},
        {"overflowing", {{0, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}}, {0, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vec3 n = tam::polygonNormal(c.points.data(), int(c.points.size()));
        EXPECT_TRUE(finite(n));
        expectNear(n, c.normal);
        std::vector<tam::dvec3> d;
        for (const vec3& p : c.points)
            d.emplace_back(p);
        const tam::dvec3 nd = tam::polygonNormalDouble(d.data(), int(d.size()));
        expectNear(vec3(nd), c.doubleNormal);
    }
}

TEST_F(MeshNormalsTest, FaceNormalsAndCentres)
{
    Mesh m;
    addPolygons(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}},
                {{0, 1, 2, 3}, {0, 3, 2, 1}, {0, 2, 4}}); // the last degenerate: collinear
    m.updateNormals();
    expectNear(m.faces.normalVector(0), vec3(0, 0, 1));
    expectNear(m.faces.centreVector(0), vec3(0.5f, 0.5f, 0));
    expectNear(m.faces.normalVector(1), vec3(0, 0, -1));
    EXPECT_EQ(m.faces.normalVector(2), vec3(0, 0, 0));
    for (std::size_t h = 0; h < m.edges.size(); ++h)
        EXPECT_TRUE(finite(m.edges.normalVector(h)));
    expectNear(vec3(m.faceNormalDouble(m.faces[0])), vec3(0, 0, 1));
    EXPECT_EQ(m.BoxMax[0], 2.0);
    EXPECT_EQ(m.BoxMin[2], 0.0);
}

TEST_F(MeshNormalsTest, CornerNormalsFollowSmoothGroups)
{
    // All sharp: each corner takes its face's normal; none sharp: the
    // normalised sum of the faces around the vertex.
    for (bool sharp : {true, false}) {
        SCOPED_TRACE(sharp);
        Mesh m;
        addCube(m, sharp ? std::vector<bool>(4, true) : std::vector<bool>());
        m.rebuild(tam::BoundsMode::BoxOnly);
        m.updateNormals();
        for (std::size_t f = 0; f < m.faces.size(); ++f) {
            for (int h : m.loopEdges(m.faces[f].edge)) {
                const vec3 n = m.edges.normalVector(std::size_t(h));
                if (sharp) {
                    expectNear(n, m.faces.normalVector(std::size_t(f)), kHalf);
                } else {
                    const vec3 p = m.verts[m.edges[h].v1].position;
                    const vec3 expected = tam::normalized(p * 2.0f - vec3(1, 1, 1));
                    expectNear(n, expected, kHalf);
                }
            }
        }
    }
    // A flat open grid: every corner has the plane normal, border ones too.
    Mesh grid;
    addGrid(grid, 3);
    grid.rebuild(tam::BoundsMode::BoxOnly);
    grid.updateNormals();
    for (std::size_t h = 0; h < grid.edges.size(); ++h)
        expectNear(grid.edges.normalVector(h), vec3(0, 0, 1), kHalf);
}

// Two tetrahedra touching at one vertex: its corners form two fans, and the
// stored half-edge opens only one. Every corner gets its fan's normal, smooth
// or sharp.
TEST_F(MeshNormalsTest, CornerNormalsOfEveryFanWhereSolidsTouch)
{
    for (bool sharp : {false, true}) {
        SCOPED_TRACE(sharp ? "sharp" : "smooth");
        Mesh m;
        const int apex = addTetrahedraTouchingAtAVertex(m);
        m.rebuild(tam::BoundsMode::BoxOnly);
        EXPECT_MESH_VALID(m);
        if (sharp)
            m.markSharpEdges(0);
        m.updateNormals();
        int apexCorners = 0;
        for (std::size_t h = 0; h < m.edges.size(); ++h) {
            const Mesh::Edge& e = m.edges[h];
            if (e.v1 != apex)
                continue;
            ++apexCorners;
            const vec3 n = m.edges.normalVector(h);
            // The apex fan of a tetrahedron: its three faces there.
            vec3 expected = m.faces.normalVector(std::size_t(e.face));
            if (!sharp) {
                vec3 sum;
                const int first = e.face / 4 * 4;
                for (int f = first; f < first + 4; ++f) {
                    bool atApex = false;
                    for (int g : m.loopEdges(m.faces[f].edge))
                        atApex = atApex || m.edges[g].v1 == apex;
                    if (atApex)
                        sum += m.faces.normalVector(std::size_t(f));
                }
                expected = tam::normalized(sum);
            }
            expectNear(n, expected, kHalf);
        }
        EXPECT_EQ(apexCorners, 6);
    }
}

TEST_F(MeshNormalsTest, DegenerateFacesLeaveNoNaN)
{
    // A pyramid whose apex lies in its base plane: its side faces are flat
    // slivers, and two of its base corners coincide.
    Mesh m;
    addPolygons(m, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}},
                {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
    m.rebuild(tam::BoundsMode::Centroid);
    EXPECT_MESH_VALID(m);
    m.updateNormals();
    EXPECT_EQ(m.faces.normalVector(2), vec3(0, 0, 0));
    for (std::size_t h = 0; h < m.edges.size(); ++h)
        EXPECT_TRUE(finite(m.edges.normalVector(h)));
    m.subdivide(true);
    EXPECT_MESH_VALID(m);
    m.updateNormals();
    for (const Mesh::Vertex& v : m.verts)
        EXPECT_TRUE(finite(v.position));
    for (std::size_t h = 0; h < m.edges.size(); ++h)
        EXPECT_TRUE(finite(m.edges.normalVector(h)));
}

TEST_F(MeshNormalsTest, SmoothGroupRepresentatives)
{
    Mesh m;
    addCube(m, std::vector<bool>(4, true));
    m.rebuild(tam::BoundsMode::BoxOnly);
    for (int v = 0; v < 8; ++v) {
        const std::vector<int> groups = m.normalGroupEdges(m.verts[v]);
        ASSERT_EQ(groups.size(), 3u) << v;
        std::vector<int> incoming;
        for (std::size_t h = 0; h < m.edges.size(); ++h)
            if (m.edges[h].v1 == v)
                incoming.push_back(int(h));
        ASSERT_EQ(incoming.size(), 3u);
        for (int h : incoming) {
            // Each corner of a sharp cube is its own group.
            EXPECT_EQ(m.normalGroupEdge(h), h);
            EXPECT_NE(std::find(groups.begin(), groups.end(), m.normalGroupEdge(h)), groups.end());
        }
    }
    // Smooth: one group per vertex, represented by the stored half-edge.
    m.clearSharpMarks();
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(m.normalGroupEdges(m.verts[v]), std::vector<int>{m.verts[v].e});
        for (std::size_t h = 0; h < m.edges.size(); ++h) {
            if (m.edges[h].v1 == v) {
                EXPECT_EQ(m.normalGroupEdge(int(h)), m.verts[v].e);
            }
        }
    }
    // A crease: the two groups of a vertex on a sharp line across a grid.
    Mesh grid;
    addGrid(grid, 2);
    for (std::size_t h = 0; h < grid.edges.size(); ++h) {
        Mesh::Edge& e = grid.edges[h];
        if (grid.verts[e.v0].position.x == 1 && grid.verts[e.v1].position.x == 1)
            e.set(Mesh::efSharp, true);
    }
    grid.rebuild(tam::BoundsMode::BoxOnly);
    const std::vector<int> crease = grid.normalGroupEdges(grid.verts[4]);
    ASSERT_EQ(crease.size(), 2u);
    for (int h : grid.vertexEdgePairs(grid.verts[4])) {
        if (grid.edges[h].v1 != 4)
            continue;
        const int g = grid.normalGroupEdge(h);
        EXPECT_TRUE(g == crease[0] || g == crease[1]);
        // Both corners of a face on one side of the crease share a group.
        const bool left = grid.faceCentre(grid.faces[grid.edges[h].face]).x < 1;
        const bool groupLeft = grid.faceCentre(grid.faces[grid.edges[g].face]).x < 1;
        EXPECT_EQ(left, groupLeft);
    }
}

TEST_F(MeshNormalsTest, SetVertexNormalAndAutoNormals)
{
    Mesh m;
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    m.setVertexNormal(m.verts[7], vec3(0, 1, 0));
    for (std::size_t h = 0; h < m.edges.size(); ++h) {
        if (m.edges[h].v1 == 7) {
            EXPECT_EQ(m.edges.normalVector(h), vec3(0, 1, 0));
        }
    }
    // With AutoNormals off a refresh changes nothing, not even the box.
    m.AutoNormals = false;
    m.verts[0].position = vec3(-5, 0, 0);
    m.BoxMin[0] = 123;
    m.updateNormals();
    EXPECT_EQ(m.BoxMin[0], 123);
    EXPECT_EQ(m.faces.normalVector(0), vec3(0, 0, 0));
    for (std::size_t h = 0; h < m.edges.size(); ++h) {
        if (m.edges[h].v1 == 7) {
            EXPECT_EQ(m.edges.normalVector(h), vec3(0, 1, 0));
        }
    }
    m.AutoNormals = true;
    m.normalBuffer()->Dirty = false;
    m.updateNormals();
    EXPECT_EQ(m.BoxMin[0], -5);
    EXPECT_TRUE(m.normalBuffer()->Dirty);
}

// The working face normals are taken from the scratch pad when it is free,
// otherwise from the heap: the result is the same.
TEST_F(MeshNormalsTest, WorkingMemoryFallsBackToTheHeapWhenThePadIsBusy)
{
    Mesh free, busy;
    addCube(free);
    free.rebuild(tam::BoundsMode::BoxOnly);
    addCube(busy);
    busy.rebuild(tam::BoundsMode::BoxOnly);
    free.updateNormals();
    {
        tam::ScratchLease<tam::ScratchPad0> holder(16);
        ASSERT_TRUE(holder.onPad());
        busy.updateNormals();
    }
    for (std::size_t h = 0; h < free.edges.size(); ++h)
        EXPECT_EQ(std::memcmp(free.edges.normal(h), busy.edges.normal(h), 6), 0);
}

// The mesh tells whether its normals are still those of its last whole
// refresh: anything that marks the records changed, and a refresh that
// could not reach every corner from its vertex, leave it unsure.
TEST_F(MeshNormalsTest, NormalsAreCurrentOnlyUntilTheRecordsChange)
{
    struct Case {
        const char* name;
        std::function<bool(Mesh&)> afterRefresh; // normalsCurrent of what it leaves
        bool current;
    };
    const Case cases[] = {
        {"refreshed", [](Mesh& m) { return m.normalsCurrent(); }, true},
        {"copied", [](Mesh& m) { return Mesh(m).normalsCurrent(); }, false},
        {"positions marked",
         [](Mesh& m) {
             m.verts[0].position.x += 0.25f;
             m.markForUpload(m.positionBuffer());
             return m.normalsCurrent();
         },
         false},
        {"geometry changed",
         [](Mesh& m) {
             m.geometryChanged();
             return m.normalsCurrent();
         },
         false},
        {"sharp marks",
         [](Mesh& m) {
             m.markSharpEdges(30.0f);
             return m.normalsCurrent();
         },
         false},
        {"rebuilt",
         [](Mesh& m) {
             m.rebuild(tam::BoundsMode::BoxOnly);
             return m.normalsCurrent();
         },
         false},
        {"positions swapped back",
         [](Mesh& m) {
             std::deque<Mesh::PositionEntry> entries{{2, vec3(0.5f, 0.5f, 2.0f)}};
             m.swapPositions(entries);
             return m.normalsCurrent();
         },
         false},
        {"refreshed with normals kept",
         [](Mesh& m) {
             m.AutoNormals = false;
             m.updateNormals();
             return m.normalsCurrent();
         },
         false},
        {"refreshed where solids touch",
         [](Mesh& m) {
             m.clear();
             addTetrahedraTouchingAtAVertex(m);
             m.rebuild(tam::BoundsMode::BoxOnly);
             m.updateNormals();
             return m.normalsCurrent();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        addCube(m);
        m.rebuild(tam::BoundsMode::BoxOnly);
        EXPECT_FALSE(m.normalsCurrent());
        m.updateNormals();
        EXPECT_EQ(c.afterRefresh(m), c.current);
    }
}

TEST_F(MeshNormalsTest, BoundsModes)
{
    Mesh cube;
    for (int i = 0; i < 8; ++i)
        cube.addVertex(vec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    cube.updateBounds(tam::BoundsMode::Centroid);
    EXPECT_EQ(cube.Offset, vec3(0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(cube.Scale, std::sqrt(3.0f));
    cube.updateBounds(tam::BoundsMode::BoxCentre);
    EXPECT_EQ(cube.Offset, vec3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(cube.Scale, 1.0f);
    cube.Offset = vec3(9, 9, 9);
    cube.updateBounds(tam::BoundsMode::BoxOnly);
    EXPECT_EQ(cube.Offset, vec3(9, 9, 9));
    EXPECT_EQ(cube.BoxMin[1], 0.0);
    EXPECT_EQ(cube.BoxMax[2], 1.0);

    double box[6];
    tam::mat34 m = tam::mat34::translation(tam::dvec3(10, 0, 0));
    cube.boundingBox(box, m);
    EXPECT_EQ(box[0], 10.0);
    EXPECT_EQ(box[3], 11.0);

    for (tam::BoundsMode mode : {tam::BoundsMode::Centroid, tam::BoundsMode::BoxCentre}) {
        Mesh one;
        one.addVertex(vec3(3, 4, 5));
        one.Scale = 7;
        one.updateBounds(mode);
        EXPECT_EQ(one.Offset, vec3(3, 4, 5));
        EXPECT_EQ(one.Scale, 1.0f) << int(mode);
    }
    Mesh none;
    none.Scale = 7;
    none.updateBounds(tam::BoundsMode::BoxCentre);
    EXPECT_EQ(none.Scale, 7.0f);
    none.boundingBox(box, tam::mat34::identity());
    EXPECT_EQ(box[0], double(FLT_MAX));
    EXPECT_EQ(box[3], -double(FLT_MAX));
}

TEST_F(MeshNormalsTest, ProjectToSphere)
{
    Mesh m;
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxCentre); // Offset (0.5, 0.5, 0.5), Scale 1
    m.addVertex(vec3(0.5f, 0.5f, 0.5f));   // at the centre: stays
    m.projectToSphere();
    for (int v = 0; v < 8; ++v)
        EXPECT_NEAR((m.verts[v].position - m.Offset).length(), 0.5f, 1e-6f);
    EXPECT_EQ(m.verts[8].position, vec3(0.5f, 0.5f, 0.5f));
}

} // namespace
