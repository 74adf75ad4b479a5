// Appending and welding meshes, edge splits and ring averages.
#include "MeshBuilders.h"

#include "Scene/Elements/Mesh/MeshMerge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using tam::Mesh;
using tam::vec3;
using namespace tam::test;

class MeshMergeTest : public MeshFixture { };

TEST_F(MeshMergeTest, AppendingAMeshToItselfDoublesIt)
{
    Mesh m(tam::AttributeLayout::Materials);
    addCube(m, std::vector<bool>(4, true));
    m.rebuild(tam::BoundsMode::BoxOnly);
    m.cornerMaterials[3].Rough = 77;
    ASSERT_TRUE(tam::appendMesh(m, m, tam::mat34::identity()));
    ASSERT_EQ(m.verts.size(), 16u);
    ASSERT_EQ(m.edges.size(), 48u);
    ASSERT_EQ(m.faces.size(), 12u);
    EXPECT_EQ(m.cornerMaterials.size(), 48u);
    EXPECT_EQ(m.cornerMaterials[27].Rough, 77);
    EXPECT_EQ(m.TriangleTotal, 24);
    EXPECT_EQ(m.ComponentCount, 2);
    EXPECT_EQ(m.PatchCount, 12);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(m.verts[k + 8].position, m.verts[k].position);
        EXPECT_EQ(m.verts[k + 8].e, m.verts[k].e + 24);
    }
    for (int h = 24; h < 48; ++h) {
        const Mesh::Edge& e = m.edges[h];
        EXPECT_GE(e.v0, 8);
        EXPECT_GE(e.v1, 8);
        EXPECT_GE(e.prev, 24);
        EXPECT_GE(e.next, 24);
        EXPECT_GE(e.twin, 24);
        EXPECT_GE(e.face, 6);
    }
    for (int f = 6; f < 12; ++f) {
        EXPECT_EQ(m.faces[f].component, 1);
        EXPECT_EQ(m.faces[f].patch, m.faces[f - 6].patch + 6);
    }
    EXPECT_MESH_VALID(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
    EXPECT_EQ(m.verts.size(), 16u);
    EXPECT_EQ(m.ComponentCount, 2);
    // The copies lie on each other but share no vertex: nothing to repair.
    EXPECT_TRUE(logs.isEmpty());
}

// Corner normals live beside the half-edge records: every edit that copies
// or moves records must take them along. Each planted normal names its
// half-edge by its two ends' positions (exact in half floats), whatever the
// records' numbering becomes.
vec3 plantedNormal(const Mesh& m, std::size_t h)
{
    return m.verts[std::size_t(m.edges[h].v0)].position + m.verts[std::size_t(m.edges[h].v1)].position * 2.0f;
}

std::string strayNormal(const Mesh& m)
{
    if (m.edges.normals.size() != m.edges.size())
        return "the normals are not in step with the records";
    for (std::size_t h = 0; h < m.edges.size(); ++h)
        if (m.edges[h].alive() && m.edges.normalVector(h) != plantedNormal(m, h))
            return "half-edge " + std::to_string(h);
    return std::string();
}

TEST_F(MeshMergeTest, CornerNormalsTravelWithTheirHalfEdges)
{
    // Each case edits the two cubes, or appends them to a third mesh, and
    // names the mesh to check.
    struct Case {
        const char* name;
        Mesh* (*edit)(Mesh& cubes, Mesh& other);
    };
    const Case cases[] = {
        {"appended to itself",
         [](Mesh& m, Mesh&) {
             EXPECT_TRUE(tam::appendMesh(m, m, tam::mat34::identity()));
             return &m;
         }},
        {"appended to another",
         [](Mesh& m, Mesh& other) {
             EXPECT_TRUE(tam::appendMesh(other, m, tam::mat34::identity()));
             return &other;
         }},
        {"compacted after the first cube died",
         [](Mesh& m, Mesh&) {
             for (std::size_t f = 0; f < 6; ++f) {
                 for (int h : m.loopEdges(m.faces[f].edge)) {
                     m.edges[std::size_t(h)].set(Mesh::efAlive, false);
                     m.verts[std::size_t(m.edges[std::size_t(h)].v1)].set(Mesh::vfAlive, false);
                 }
                 m.faces[f].set(Mesh::ffAlive, false);
             }
             m.NeedsCompaction = true;
             m.compactMesh(true);
             EXPECT_EQ(m.edges.size(), 24u);
             return &m;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m, other;
        addCube(m);
        addCube(m);
        for (std::size_t v = 8; v < 16; ++v)
            m.verts[v].position = m.verts[v].position + vec3(2, 0, 0);
        addCube(other);
        for (Mesh* mesh : {&m, &other}) {
            mesh->rebuild(tam::BoundsMode::BoxOnly);
            mesh->AutoNormals = false;
            for (std::size_t h = 0; h < mesh->edges.size(); ++h)
                mesh->edges.setNormal(h, plantedNormal(*mesh, h));
        }
        EXPECT_EQ(strayNormal(*c.edit(m, other)), std::string());
        EXPECT_MESH_VALID(m);
    }
    // The mesh check sees a list of normals out of step.
    Mesh m;
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    m.edges.normals.pop_back();
    EXPECT_NE(tam::checkMesh(m).find("23 corner normals for 24 half-edges"), std::string::npos);
}

TEST_F(MeshMergeTest, AppendingMovesOnlyTheAppendedVertices)
{
    Mesh grid;
    addGrid(grid, 1);
    grid.rebuild(tam::BoundsMode::BoxOnly);
    for (bool identity : {true, false}) {
        SCOPED_TRACE(identity);
        Mesh m;
        addCube(m);
        m.rebuild(tam::BoundsMode::BoxOnly);
        const vec3 odd(0.1f, 0.7f, 0.3f);
        m.verts[0].position = odd;
        const tam::mat34 t = identity ? tam::mat34::identity() : tam::mat34::translation(tam::dvec3(1, 0, 0));
        Mesh src(m);
        ASSERT_TRUE(tam::appendMesh(m, src, t));
        ASSERT_TRUE(tam::appendMesh(m, grid, t));
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(m.verts[k].position, src.verts[k].position);
            const vec3 shift = identity ? vec3() : vec3(1, 0, 0);
            EXPECT_EQ(m.verts[k + 8].position, src.verts[k].position + shift);
        }
        EXPECT_EQ(m.verts[8].position, identity ? odd : odd + vec3(1, 0, 0));
        // The grid's border half-edges stay borders.
        for (int h = 48; h < 52; ++h)
            EXPECT_EQ(m.edges[h].twin, -1);
        EXPECT_EQ(m.faces[12].component, 2);
        EXPECT_EQ(m.faces[12].patch, 2);
        EXPECT_MESH_VALID(m);
    }
}

TEST_F(MeshMergeTest, AnEmptyWeldMapIsAPlainAppend)
{
    Mesh a, b, src;
    addCube(src);
    src.rebuild(tam::BoundsMode::BoxOnly);
    const tam::mat34 t = tam::mat34::translation(tam::dvec3(0, 2, 0));
    tam::appendMesh(a, src, t);
    tam::appendMeshWelded(b, src, {}, 5, t);
    ASSERT_EQ(a.verts.size(), b.verts.size());
    for (std::size_t k = 0; k < a.verts.size(); ++k)
        EXPECT_EQ(a.verts[k].position, b.verts[k].position);
    for (std::size_t h = 0; h < a.edges.size(); ++h) {
        const Mesh::Edge &x = a.edges[h], &y = b.edges[h];
        EXPECT_TRUE(x.v0 == y.v0 && x.v1 == y.v1 && x.prev == y.prev && x.next == y.next && x.twin == y.twin &&
                    x.face == y.face && x.flags == y.flags)
            << h;
    }
    EXPECT_EQ(a.TriangleTotal, b.TriangleTotal);
}

// An open box (the cube without its top) and a cap on its rim.
struct OpenBox {
    Mesh box;
    Mesh cap;
    OpenBox()
    {
        for (int i = 0; i < 8; ++i)
            box.addVertex(vec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
        const int quads[5][4] = {{0, 2, 3, 1}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : quads)
            box.addFace({q[0], q[1], q[2], q[3]});
        box.rebuild(tam::BoundsMode::BoxOnly);
        for (int i = 0; i < 4; ++i)
            cap.addVertex(vec3(float(i & 1), float(i >> 1), 1));
        cap.addFace({0, 1, 3, 2});
        cap.rebuild(tam::BoundsMode::BoxOnly);
    }
};

TEST_F(MeshMergeTest, WeldingACapClosesTheBox)
{
    OpenBox o;
    const std::unordered_map<int, int> map{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    ASSERT_TRUE(tam::appendMeshWelded(o.box, o.cap, map, 4, tam::mat34::identity()));
    EXPECT_MESH_VALID(o.box);
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
    EXPECT_EQ(o.box.verts.size(), 8u);
    EXPECT_EQ(o.box.faces.size(), 6u);
    EXPECT_EQ(o.box.TriangleTotal, 12);
    for (const Mesh::Edge& e : o.box.edges)
        EXPECT_GE(e.twin, 0);
    // The glued rim is marked sharp from both sides, and nothing else is.
    for (const Mesh::Edge& e : o.box.edges) {
        const bool rim = o.box.verts[e.v0].position.z == 1 && o.box.verts[e.v1].position.z == 1;
        EXPECT_EQ(e.isSharp(), rim);
    }
    for (const Mesh::Vertex& v : o.box.verts)
        EXPECT_FALSE(v.isBorder());
}

// A src vertex the map does not name, a border the destination does not
// have, and two src vertices named onto one: the welding goes on, the
// unmatched edges stay open and the log says so; no vertex is silently
// mapped onto another, and no face folds onto itself.
TEST_F(MeshMergeTest, AMismatchedWeldLeavesEdgesOpenWithAWarning)
{
    struct Case {
        const char* name;
        std::unordered_map<int, int> map;
        std::size_t vertices;
        int open;
        vec3 appended; // the cap corner added as a vertex of its own, placed by the transform
    };
    const Case cases[] = {
        {"missing key", {{0, 0}, {1, 1}, {2, 2}}, 9, 2, vec3(1, 1, 6)},
        {"no such border", {{0, 0}, {1, 1}, {2, 2}, {3, -4}}, 8, 2, vec3()},
        {"outside the destination", {{0, 0}, {1, 1}, {2, 2}, {3, 100}}, 9, 2, vec3(1, 1, 6)},
        {"two keys on one vertex", {{0, 0}, {1, 1}, {2, 3}, {3, 3}}, 9, 3, vec3(1, 1, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        OpenBox o;
        ASSERT_TRUE(tam::appendMeshWelded(o.box, o.cap, c.map, 4, tam::mat34::translation(tam::dvec3(0, 0, 5))));
        EXPECT_MESH_VALID(o.box);
        ASSERT_EQ(o.box.verts.size(), c.vertices);
        if (c.vertices == 9) {
            EXPECT_EQ(o.box.verts[8].position, c.appended);
        }
        int open = 0;
        for (const Mesh::Edge& e : o.box.edges)
            open += e.twin < 0 && o.box.faces[e.face].edge >= 20; // the cap's
        EXPECT_EQ(open, c.open);
        EXPECT_TRUE(logs.contains("Welded border does not match: some edges were left open. "))
            << logs.join("|").toStdString();
    }
}

TEST_F(MeshMergeTest, AFanThatLoopsShortOfItsStartEndsTheEdgeSearch)
{
    // What a weld half-way through pairing can leave: the fan around v
    // enters a loop of one half-edge that never leads back to v's own.
    Mesh m = builtCube();
    const int v = 0, h0 = m.verts[v].e;
    const int h1 = m.edges[std::size_t(h0)].twin;
    m.edges[std::size_t(m.edges[std::size_t(h0)].next)].twin = h1;
    m.edges[std::size_t(m.edges[std::size_t(h1)].next)].twin = h1;
    EXPECT_EQ(m.findEdge(-1, v), -1);
}

TEST_F(MeshMergeTest, SplitEdge)
{
    struct Case {
        const char* name;
        bool border;
        bool givenVertex;
    };
    for (const Case c : {Case{"interior", false, false}, Case{"border", true, false}, Case{"given", false, true}}) {
        SCOPED_TRACE(c.name);
        Mesh m;
        for (int i = 0; i < 4; ++i)
            m.addVertex(vec3(float(i & 1), float(i >> 1), 0));
        m.addFace({0, 1, 3});
        m.addFace({0, 3, 2});
        m.rebuild(tam::BoundsMode::BoxOnly);
        const int given = c.givenVertex ? m.addVertex(vec3(0.25f, 0.25f, 0)) : -1;
        const std::size_t V = m.verts.size(), E = m.edges.size();
        const int T = m.TriangleTotal;
        const int h = c.border ? m.findEdge(0, 1) : m.findEdge(0, 3);
        ASSERT_GE(h, 0);
        // No spare room: the split's appends move the record it was given.
        m.edges.shrink_to_fit();
        m.verts.shrink_to_fit();
        const int mid = m.splitEdge(m.edges[h], h, given);
        EXPECT_EQ(m.verts.size(), V + (c.givenVertex ? 0 : 1));
        EXPECT_EQ(m.edges.size(), E + (c.border ? 1 : 2));
        EXPECT_EQ(m.TriangleTotal, T + (c.border ? 1 : 2));
        if (c.givenVertex) {
            EXPECT_EQ(mid, given);
        } else {
            EXPECT_EQ(m.verts[mid].position, c.border ? vec3(0.5f, 0, 0) : vec3(0.5f, 0.5f, 0));
        }
        EXPECT_EQ(m.verts[mid].isBorder(), c.border);
        EXPECT_EQ(m.verts[mid].isSharp(), c.border);
        EXPECT_EQ(m.edges[h].v1, mid);
        EXPECT_MESH_VALID(m);
        m.rebuild(tam::BoundsMode::BoxOnly);
        EXPECT_MESH_VALID(m);
    }
}

TEST_F(MeshMergeTest, RingAverages)
{
    Mesh m;
    addGrid(m, 2); // 3 x 3 vertices, index x + 3y
    m.verts[4].position.z = 3;
    m.rebuild(tam::BoundsMode::BoxOnly);
    // Interior: the mean of its four neighbours.
    expectNear(m.ringAverage(m.verts[4]), vec3(1, 1, 0));
    // Border (sharp-marked): the mean of its two border neighbours.
    expectNear(m.ringAverage(m.verts[1]), vec3(1, 0, 0));
    expectNear(m.ringAverage(m.verts[3]), vec3(0, 1, 0));
    // A corner has two border edges: their far ends.
    expectNear(m.ringAverage(m.verts[0]), vec3(0.5f, 0.5f, 0));
    // An anchor stays.
    m.verts[1].set(Mesh::vfAnchor, true);
    EXPECT_EQ(m.ringAverage(m.verts[1]), vec3(1, 0, 0));
    // Three sharp edges: it stays.
    for (std::size_t h = 0; h < m.edges.size(); ++h)
        if (m.edges[h].v0 == 7 || m.edges[h].v1 == 7)
            m.edges[h].set(Mesh::efSharp, true);
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_EQ(m.ringAverage(m.verts[7]), vec3(1, 2, 0));
    // A sharp mark with no sharp edge left has nothing to average and keeps
    // its place instead of becoming NaN.
    m.clearSharpMarks();
    m.verts[4].set(Mesh::vfSharp, true);
    const vec3 stale = m.ringAverage(m.verts[4]);
    EXPECT_TRUE(finite(stale));
    EXPECT_EQ(stale, vec3(1, 1, 3));

    // The stroke copy is read instead of the records.
    std::vector<vec3> copy(9);
    for (int i = 0; i < 9; ++i)
        copy[i] = m.verts[i].position + vec3(0, 0, 10);
    m.verts[4].set(Mesh::vfSharp, false);
    expectNear(tam::ringAverageOfCopy(m, 4, copy.data()), vec3(1, 1, 10));
}

} // namespace
