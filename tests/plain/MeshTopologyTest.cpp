// Rebuilding raw meshes: twin pairing, non-manifold cutting, orientation
// repair, vertex flags, compaction, components and patches, sharp marks.
#include "MeshBuilders.h"

#include "Scene/Elements/Mesh/MeshMerge.h"
#include "util/Parallel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using tam::Mesh;
using tam::vec3;
using namespace tam::test;

class MeshTopologyTest : public MeshFixture { };

TEST_F(MeshTopologyTest, TwoTrianglesShareOneEdgePair)
{
    Mesh m;
    for (int i = 0; i < 4; ++i)
        m.addVertex(vec3(float(i & 1), float(i >> 1), 0));
    m.addFace({0, 1, 2});
    m.addFace({2, 1, 3});
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
    EXPECT_FALSE(m.Invalid);
    int paired = 0;
    for (const Mesh::Edge& e : m.edges) {
        if (e.twin >= 0) {
            ++paired;
            EXPECT_TRUE((e.v0 == 1 && e.v1 == 2) || (e.v0 == 2 && e.v1 == 1));
        }
    }
    EXPECT_EQ(paired, 2);
    for (const Mesh::Vertex& v : m.verts) {
        EXPECT_TRUE(v.isBorder());
        EXPECT_TRUE(v.isSharp());
        EXPECT_FALSE(v.isAnchor());
        EXPECT_EQ(m.edges[v.e].twin, -1);
    }
    EXPECT_TRUE(logs.isEmpty());
}

// A strip of three quads whose middle one is wound the other way, a fan of
// three triangles on one edge, and the same fan while the log is muted.
TEST_F(MeshTopologyTest, RepairsAreMadeAndReported)
{
    struct Case {
        const char* name;
        bool nonManifold;
        bool mute;
        QStringList expected;
    };
    const Case cases[] = {
        {"reversed quad", false, false, {"Fixed orientations. "}},
        {"three triangles on an edge", true, false, {"Mesh has non-manifold features. "}},
        {"muted", true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        Mesh m;
        if (!c.nonManifold) {
            for (int i = 0; i < 8; ++i)
                m.addVertex(vec3(float(i / 2), float(i % 2), 0));
            m.addFace({0, 2, 3, 1});
            m.addFace({2, 3, 5, 4}); // reversed
            m.addFace({4, 6, 7, 5});
        } else {
            m.addVertex(vec3(0, 0, 0));
            m.addVertex(vec3(1, 0, 0));
            m.addVertex(vec3(0.5f, 1, 0));
            m.addVertex(vec3(0.5f, -1, 0));
            m.addVertex(vec3(0.5f, 0, 1));
            m.addFace({0, 1, 2});
            m.addFace({1, 0, 3});
            m.addFace({0, 1, 4});
        }
        Communicate::instance().MuteNextLog = c.mute;
        m.rebuild(tam::BoundsMode::BoxOnly);
        EXPECT_MESH_VALID(m);
        EXPECT_EQ(logs, c.expected);
        EXPECT_FALSE(Communicate::instance().MuteNextLog);
        if (!c.nonManifold) {
            // All faces now agree with the first: every inner edge is a
            // pair, all normals +z.
            int paired = 0;
            for (const Mesh::Edge& e : m.edges)
                paired += e.twin >= 0;
            EXPECT_EQ(paired, 4);
            m.updateNormals();
            for (std::size_t f = 0; f < m.faces.size(); ++f)
                expectNear(m.faces.normalVector(f), vec3(0, 0, 1));
        } else {
            for (const Mesh::Edge& e : m.edges)
                EXPECT_EQ(e.twin, -1);
        }
        // A second rebuild has nothing left to fix.
        logs.clear();
        if (!c.nonManifold) {
            m.rebuild(tam::BoundsMode::BoxOnly);
            EXPECT_TRUE(logs.isEmpty());
        }
    }
}

// A mesh large enough to be paired in parts on several cores, made of many
// copies of a small piece with repairs to make, rebuilds every copy exactly
// as the piece rebuilds alone (indices, components and patches shifted).
TEST_F(MeshTopologyTest, ALargeMeshRebuildsInPartsAsEachPieceAlone)
{
    // A strip of three quads with its middle one reversed and a cube with
    // one edge marked from one side; a fan of three triangles on one edge
    // beside a grid.
    const auto strip = [](Mesh& m) {
        const int b = int(m.verts.size());
        for (int i = 0; i < 8; ++i)
            m.addVertex(vec3(float(i / 2), float(i % 2), 0));
        m.addFace({b + 0, b + 2, b + 3, b + 1});
        m.addFace({b + 2, b + 3, b + 5, b + 4});
        m.addFace({b + 4, b + 6, b + 7, b + 5});
        addCube(m);
        m.edges[m.edges.size() - 3].set(Mesh::efSharp, true);
    };
    const auto fan = [](Mesh& m) {
        const int b = int(m.verts.size());
        for (const vec3& p : {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0.5f, 1, 0), vec3(0.5f, -1, 0), vec3(0.5f, 0, 1)})
            m.addVertex(p);
        m.addFace({b + 0, b + 1, b + 2});
        m.addFace({b + 1, b + 0, b + 3});
        m.addFace({b + 0, b + 1, b + 4});
        addGrid(m, 3);
    };
    const std::function<void(Mesh&)> pieces[] = {strip, fan};
    for (const auto& addPiece : pieces) {
        Mesh one;
        addPiece(one);
        one.rebuild(tam::BoundsMode::BoxOnly);
        const QStringList expectedLogs = logs;
        ASSERT_FALSE(expectedLogs.isEmpty());
        logs.clear();
        const int copies = 16000; // enough vertices and half-edges for several parts
        Mesh many;
        for (int c = 0; c < copies; ++c)
            addPiece(many);
        many.rebuild(tam::BoundsMode::BoxOnly);
        EXPECT_EQ(logs, expectedLogs);
        logs.clear();
        const int nv = int(one.verts.size()), ne = int(one.edges.size()), nf = int(one.faces.size());
        ASSERT_EQ(many.verts.size(), std::size_t(nv) * copies);
        ASSERT_EQ(many.edges.size(), std::size_t(ne) * copies);
        ASSERT_EQ(many.faces.size(), std::size_t(nf) * copies);
        EXPECT_EQ(many.ComponentCount, one.ComponentCount * copies);
        EXPECT_EQ(many.PatchCount, one.PatchCount * copies);
        int mismatches = 0;
        const auto shift = [](int index, int by) { return index < 0 ? index : index + by; };
        for (int c = 0; c < copies; ++c) {
            for (int i = 0; i < nv; ++i) {
                const Mesh::Vertex &a = one.verts[i], &b = many.verts[c * nv + i];
                mismatches += b.e != shift(a.e, c * ne) || b.flags != a.flags;
            }
            for (int i = 0; i < ne; ++i) {
                const Mesh::Edge &a = one.edges[i], &b = many.edges[c * ne + i];
                mismatches += b.v0 != a.v0 + c * nv || b.v1 != a.v1 + c * nv || b.prev != a.prev + c * ne ||
                              b.next != a.next + c * ne || b.twin != shift(a.twin, c * ne) ||
                              b.face != a.face + c * nf || b.flags != a.flags;
            }
            for (int i = 0; i < nf; ++i) {
                const Mesh::Face &a = one.faces[i], &b = many.faces[c * nf + i];
                mismatches += b.edge != a.edge + c * ne || b.component != a.component + c * one.ComponentCount ||
                              b.patch != a.patch + c * one.PatchCount || b.flags != a.flags;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Large meshes are bucketed in parts on the cores; one thread buckets at
// once. Dead records, a reversed face and a sharp mark make every pass of
// the rebuild take part.
TEST_F(MeshTopologyTest, PairingInPartsGivesTheSingleThreadResult)
{
    Mesh raw;
    addGrid(raw, 370); // over half a million half-edges
    for (std::size_t f = 3; f < raw.faces.size(); f += 7) {
        raw.faces[f].set(Mesh::ffAlive, false);
        for (int h : raw.faceLoopEdges(int(f)))
            raw.edges[std::size_t(h)].set(Mesh::efAlive, false);
    }
    raw.reverseFace(5);
    raw.edges[100].set(Mesh::efSharp, true);
    Mesh serial(raw), parallel(raw);
    tam::withThreads(1, [&] { serial.rebuild(tam::BoundsMode::BoxOnly); });
    parallel.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(parallel);
    EXPECT_LT(parallel.faces.size(), raw.faces.size());
    EXPECT_EQ(firstDifference(serial, parallel), "");
}

// Alone on one thread the rebuild joins the component sets while it stores
// the twins; the ids must be the ones the separate pass gives, patches split
// by a sharp line included.
TEST_F(MeshTopologyTest, ComponentsJoinedWithTheTwinsMatchTheSeparatePass)
{
    Mesh raw;
    addGrid(raw, 370); // over half a million half-edges
    addGrid(raw, 20);  // a second component over the first one's corner
    for (Mesh::Edge& e : raw.edges)
        if (raw.verts[e.v0].position.x == 100.0f && raw.verts[e.v1].position.x == 100.0f)
            e.set(Mesh::efSharp, true);
    Mesh serial(raw), parallel(raw);
    tam::withThreads(1, [&] { serial.rebuild(tam::BoundsMode::BoxOnly); });
    parallel.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_EQ(serial.ComponentCount, 2);
    EXPECT_EQ(serial.PatchCount, 3);
    Mesh separate(serial);
    for (Mesh::Face& f : separate.faces)
        f.component = f.patch = 0;
    separate.updateComponents();
    EXPECT_EQ(firstDifference(serial, separate), "");
    EXPECT_EQ(firstDifference(serial, parallel), "");
}

TEST_F(MeshTopologyTest, AnUnusedVertexGoesAndTheLastTakesItsIndex)
{
    Mesh m;
    m.addVertex(vec3(9, 9, 9)); // used by no face
    addCube(m);                 // vertices 1 .. 8
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
    ASSERT_EQ(m.verts.size(), 8u);
    EXPECT_EQ(m.verts[0].position, vec3(1, 1, 1)); // the old vertex 8
    for (const Mesh::Edge& e : m.edges) {
        EXPECT_LT(e.v0, 8);
        EXPECT_LT(e.v1, 8);
    }
    expectNear(m.faceCentre(m.faces[1]), vec3(0.5f, 0.5f, 1));
}

// Two tetrahedra touching at one vertex: the moved vertex must be renamed in
// both fans, not only in the one its stored half-edge walks.
TEST_F(MeshTopologyTest, CompactionRenamesAMovedVertexInEveryFan)
{
    Mesh m;
    m.addVertex(vec3(9, 9, 9)); // unused: the last vertex moves here
    const vec3 corners[6] = {{-2, -1, -1}, {-2, 1, -1}, {-2, 0, 1}, {2, -1, -1}, {2, 1, -1}, {2, 0, 1}};
    for (const vec3& p : corners)
        m.addVertex(p);
    const int apex = m.addVertex(vec3(0, 0, 0)); // vertex 7, shared
    addTetrahedron(m, 1, 2, 3, apex);
    addTetrahedron(m, 4, 6, 5, apex);
    std::vector<std::vector<vec3>> before;
    for (std::size_t f = 0; f < m.faces.size(); ++f)
        before.push_back(faceCornerPositions(m, int(f)));

    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
    ASSERT_EQ(m.verts.size(), 7u);
    EXPECT_EQ(m.verts[0].position, vec3(0, 0, 0));
    ASSERT_EQ(m.faces.size(), before.size());
    for (std::size_t f = 0; f < m.faces.size(); ++f)
        EXPECT_EQ(faceCornerPositions(m, int(f)), before[f]) << "face " << f;
    EXPECT_EQ(m.ComponentCount, 2);
}

TEST_F(MeshTopologyTest, KilledFacesAreCompactedAndNoLongerCounted)
{
    Mesh m;
    addGrid(m, 1);              // face 0, a quad to be killed
    addCube(m);                 // vertices 4 .. 11, faces 1 .. 6
    m.addFace({0, 1, 2, 3, 4}); // a pentagon over the quad's vertices, killed too
    for (int f : {0, 7}) {
        m.faces[f].set(Mesh::ffAlive, false);
        for (int h : m.loopEdges(m.faces[f].edge))
            m.edges[h].set(Mesh::efAlive, false);
    }
    EXPECT_EQ(m.TriangleTotal, 2 + 12 + 3);
    m.NeedsCompaction = true;
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
    EXPECT_EQ(m.verts.size(), 8u);
    EXPECT_EQ(m.edges.size(), 24u);
    EXPECT_EQ(m.faces.size(), 6u);
    EXPECT_EQ(m.TriangleTotal, 12);
    EXPECT_FALSE(m.NeedsCompaction);
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(MeshTopologyTest, AnEdgeMarkedFromOneSideIsSharpOnBothAndAtBothEnds)
{
    Mesh m;
    for (int i = 0; i < 8; ++i)
        m.addVertex(vec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    m.addFace({0, 2, 3, 1}, {true, false, false, false}); // marks 0 -> 2 only
    m.addFace({4, 5, 7, 6});
    m.addFace({0, 1, 5, 4});
    m.addFace({2, 6, 7, 3});
    m.addFace({0, 4, 6, 2});
    m.addFace({1, 3, 7, 5});
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
    for (const Mesh::Edge& e : m.edges) {
        const bool marked = (e.v0 == 0 && e.v1 == 2) || (e.v0 == 2 && e.v1 == 0);
        EXPECT_EQ(e.isSharp(), marked) << e.v0 << " -> " << e.v1;
    }
    for (int v = 0; v < 8; ++v) {
        const bool end = v == 0 || v == 2;
        EXPECT_EQ(m.verts[v].isSharp(), end) << v;
        EXPECT_FALSE(m.verts[v].isAnchor()) << v;
        if (end) { // smooth groups start at a sharp incoming half-edge
            EXPECT_TRUE(m.edges[m.verts[v].e].isSharp()) << v;
        }
    }
    EXPECT_EQ(m.PatchCount, 1);
}

TEST_F(MeshTopologyTest, AnchorsAreWhereMoreThanTwoHardEdgesMeet)
{
    // A grid with one sharp line across its middle: the line's ends on the
    // border have three hard edges (anchors), its inner vertices two.
    Mesh m;
    addGrid(m, 2);
    m.rebuild(tam::BoundsMode::BoxOnly);
    for (std::size_t h = 0; h < m.edges.size(); ++h) {
        Mesh::Edge& e = m.edges[h];
        if (m.verts[e.v0].position.y == 1 && m.verts[e.v1].position.y == 1)
            e.set(Mesh::efSharp, true);
    }
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
    const bool anchor[9] = {false, false, false, true, false, true, false, false, false};
    for (int v = 0; v < 9; ++v) {
        EXPECT_TRUE(m.verts[v].isSharp()) << v; // all on the border or on the line
        EXPECT_EQ(m.verts[v].isAnchor(), anchor[v]) << v;
        EXPECT_EQ(m.verts[v].isBorder(), v != 4) << v;
    }
    EXPECT_EQ(m.PatchCount, 2);
}

TEST_F(MeshTopologyTest, ComponentsAndPatches)
{
    struct Case {
        const char* name;
        int cubes;
        bool sharp;
        int components;
        int patches;
    };
    for (const Case c : {Case{"smooth cube", 1, false, 1, 1}, Case{"sharp cube", 1, true, 1, 6},
                         Case{"two smooth cubes", 2, false, 2, 2}, Case{"two sharp cubes", 2, true, 2, 12}}) {
        SCOPED_TRACE(c.name);
        Mesh m;
        for (int i = 0; i < c.cubes; ++i)
            addCube(m, c.sharp ? std::vector<bool>(4, true) : std::vector<bool>());
        m.rebuild(tam::BoundsMode::BoxOnly);
        EXPECT_MESH_VALID(m);
        EXPECT_EQ(m.ComponentCount, c.components);
        EXPECT_EQ(m.PatchCount, c.patches);
        EXPECT_EQ(m.faces[5].component, 0);
        if (c.cubes == 2) {
            EXPECT_EQ(m.faces[6].component, 1);
        }
    }
}

TEST_F(MeshTopologyTest, SharpMarksByAngle)
{
    Mesh m;
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    m.markSharpEdges(30);
    EXPECT_MESH_VALID(m);
    for (const Mesh::Edge& e : m.edges)
        EXPECT_TRUE(e.isSharp());
    // The vertex bits follow at once: a cube corner has three sharp edges.
    for (const Mesh::Vertex& v : m.verts) {
        EXPECT_TRUE(v.isSharp());
        EXPECT_TRUE(v.isAnchor());
        EXPECT_TRUE(m.edges[v.e].isSharp());
    }
    EXPECT_EQ(m.PatchCount, 6);
    EXPECT_TRUE(m.AutoNormals);

    m.markSharpEdges(100); // the faces meet at 90 degrees
    EXPECT_MESH_VALID(m);
    for (const Mesh::Edge& e : m.edges)
        EXPECT_FALSE(e.isSharp());
    for (const Mesh::Vertex& v : m.verts)
        EXPECT_FALSE(v.isSharp() || v.isAnchor());
    EXPECT_EQ(m.PatchCount, 1);

    m.markSharpEdges(0);
    EXPECT_MESH_VALID(m);
    for (const Mesh::Edge& e : m.edges)
        EXPECT_TRUE(e.isSharp());
    for (const Mesh::Vertex& v : m.verts)
        EXPECT_TRUE(v.isSharp());
    m.clearSharpMarks();
    EXPECT_MESH_VALID(m);
    for (const Mesh::Edge& e : m.edges)
        EXPECT_FALSE(e.isSharp());
    for (const Mesh::Vertex& v : m.verts)
        EXPECT_FALSE(v.isSharp() || v.isAnchor());

    // On an open grid the border vertices stay sharp.
    Mesh grid;
    addGrid(grid, 2);
    grid.rebuild(tam::BoundsMode::BoxOnly);
    grid.markSharpEdges(0);
    grid.clearSharpMarks();
    for (int v = 0; v < 9; ++v)
        EXPECT_EQ(grid.verts[v].isSharp(), v != 4) << v;
    EXPECT_MESH_VALID(grid);
}

// Dead faces before the live ones must not shift the normals the marks
// compare: each face's own normal is used.
TEST_F(MeshTopologyTest, SharpMarksIgnoreDeadFacesBeforeTheLiveOnes)
{
    Mesh m;
    m.addVertex(vec3(5, 0, 0));
    m.addVertex(vec3(5, 1, 0));
    m.addVertex(vec3(5, 0, 1));
    m.addFace({0, 1, 2}); // face 0, killed below
    addGrid(m, 2);        // vertices 3 .. 11, faces 1 .. 4
    m.rebuild(tam::BoundsMode::BoxOnly);
    // Fold the grid along its middle column by 60 degrees.
    for (int v = 3; v < 12; ++v) {
        vec3& p = m.verts[v].position;
        if (p.x == 2) {
            p.x = 1.5f;
            p.z = 0.8660254f;
        }
    }
    m.faces[0].set(Mesh::ffAlive, false);
    for (int h : m.loopEdges(m.faces[0].edge))
        m.edges[h].set(Mesh::efAlive, false);
    m.NeedsCompaction = true;

    m.markSharpEdges(45);
    for (const Mesh::Edge& e : m.edges) {
        if (!e.alive() || e.twin < 0)
            continue;
        const bool fold = m.verts[e.v0].position.x == 1 && m.verts[e.v1].position.x == 1;
        EXPECT_EQ(e.isSharp(), fold) << e.v0 << " -> " << e.v1;
    }
    m.markSharpEdges(75);
    for (const Mesh::Edge& e : m.edges) {
        if (e.alive() && e.twin >= 0) {
            EXPECT_FALSE(e.isSharp()) << e.v0 << " -> " << e.v1;
        }
    }
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
}

TEST_F(MeshTopologyTest, SharpMarksFromNormalIndices)
{
    Mesh m;
    for (int i = 0; i < 4; ++i)
        m.addVertex(vec3(float(i & 1), float(i >> 1), 0));
    m.addFace({0, 1, 3}); // half-edges 0: 3->0, 1: 0->1, 2: 1->3
    m.addFace({0, 3, 2}); // half-edges 3: 2->0, 4: 0->3, 5: 3->2
    // Normal indices per corner: the shared corner 3 uses normal 7 in the
    // first face and 8 in the second, corner 0 uses 1 in both.
    std::unordered_map<int, std::pair<int, int>> normals{{0, {7, 1}}, {1, {1, 2}}, {2, {2, 7}},
                                                         {3, {4, 1}}, {4, {1, 8}}, {5, {8, 4}}};
    m.rebuildImported(normals, tam::BoundsMode::BoxCentre);
    EXPECT_MESH_VALID(m);
    const int diagonal = m.findEdge(0, 3);
    ASSERT_GE(diagonal, 0);
    EXPECT_TRUE(m.edges[diagonal].isSharp());
    EXPECT_TRUE(m.edges[m.edges[diagonal].twin].isSharp());
    EXPECT_EQ(m.Offset, vec3(0.5f, 0.5f, 0));
    EXPECT_EQ(m.Scale, 1.0f);

    normals[4] = {1, 7};
    normals[3] = {4, 1};
    m.rebuildImported(normals, tam::BoundsMode::BoxCentre);
    EXPECT_FALSE(m.edges[diagonal].isSharp());
}

TEST_F(MeshTopologyTest, RebuildFromEdgesMakesOneFacePerLoop)
{
    // A cube; grids large enough to be claimed in parts on the cores, one
    // of them beside a loop of 100 corners.
    for (const int grid : {0, 420, -420}) {
        SCOPED_TRACE(grid);
        Mesh source;
        if (grid == 0) {
            addCube(source);
        } else {
            addGrid(source, std::abs(grid));
        }
        if (grid < 0) {
            std::vector<int> ring;
            for (int i = 0; i < 100; ++i)
                ring.push_back(source.addVertex(vec3(std::cos(0.0628f * float(i)), std::sin(0.0628f * float(i)), 5)));
            source.addFace(ring);
        }
        source.rebuild(tam::BoundsMode::BoxOnly);
        // Only what a record keeps: end vertex, prev and flags.
        Mesh m;
        m.verts = source.verts;
        for (Mesh::Vertex& v : m.verts)
            v.e = Mesh::None;
        for (const Mesh::Edge& e : source.edges) {
            Mesh::Edge r = e;
            r.v0 = -1;
            r.next = -1;
            r.twin = -1;
            r.face = Mesh::None;
            m.edges.push_back(r);
        }
        m.rebuildFromEdges();
        if (grid == 0) {
            EXPECT_MESH_VALID(m);
            EXPECT_EQ(m.faces.size(), 6u);
            EXPECT_EQ(m.TriangleTotal, 12);
        }
        ASSERT_EQ(m.faces.size(), source.faces.size());
        EXPECT_EQ(m.TriangleTotal, source.TriangleTotal);
        EXPECT_EQ(m.ComponentCount, source.ComponentCount);
        int mismatches = 0;
        for (std::size_t h = 0; h < m.edges.size(); ++h) {
            const Mesh::Edge &a = m.edges[h], &b = source.edges[h];
            mismatches += a.v0 != b.v0 || a.twin != b.twin || a.next != b.next || a.face != b.face;
        }
        for (std::size_t f = 0; f < m.faces.size(); ++f)
            mismatches += m.faces[f].edge != source.faces[f].edge ||
                          m.faces[f].component != source.faces[f].component ||
                          m.faces[f].patch != source.faces[f].patch;
        EXPECT_EQ(mismatches, 0);
    }
    // Too few vertices: nothing happens at all.
    Mesh two;
    two.addVertex(vec3());
    two.addVertex(vec3(1, 0, 0));
    const int64_t stamp = two.Stamp;
    two.Invalid = true;
    two.rebuild(tam::BoundsMode::Centroid);
    EXPECT_TRUE(two.Invalid);
    EXPECT_EQ(two.Stamp, stamp);
}

} // namespace
