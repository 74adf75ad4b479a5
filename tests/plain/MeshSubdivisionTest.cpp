// One step of subdivision: counts and numbering, face and edge points,
// smoothing rules, corner records of kind 1.
#include "MeshBuilders.h"

#include "Scene/Elements/Mesh/MeshSubdivision.h"
#include "memory/ScratchLease.h"
#include "util/Parallel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using tam::Mesh;
using tam::vec3;
using namespace tam::test;

class MeshSubdivisionTest : public MeshFixture { };

// An n x n grid, every third cell as two triangles, with a fan of a
// pentagon and two triangles beside it; uneven heights, random sharp
// marks, anchors, stale normals and corner records.
Mesh mixedMesh(int kind, int n)
{
    Mesh m(static_cast<tam::AttributeLayout>(kind));
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            m.addVertex(vec3(float(x), float(y), 0.1f * float((x * 7 + y * 3) % 5)));
    auto at = [&](int x, int y) { return x + (n + 1) * y; };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = at(x, y), b = at(x + 1, y), c = at(x + 1, y + 1), d = at(x, y + 1);
            if ((x + y) % 3 == 0) {
                m.addFace({a, b, c});
                m.addFace({a, c, d});
            } else {
                m.addFace({a, b, c, d});
            }
        }
    const int p = int(m.verts.size());
    for (int i = 0; i < 5; ++i)
        m.addVertex(vec3(float(n) + 2 + std::cos(float(i)), std::sin(float(i)), 0));
    const int c = m.addVertex(vec3(float(n) + 2, 0, 1));
    m.addFace({p, p + 1, p + 2, p + 3, p + 4});
    m.addFace({p + 4, c, p + 3});
    m.addFace({c, p + 4, p});
    m.rebuild(tam::BoundsMode::BoxOnly);
    std::mt19937 rng(7);
    for (Mesh::Vertex& v : m.verts)
        v.set(Mesh::vfAnchor, rng() % 13 == 0);
    for (std::size_t h = 0; h < m.edges.size(); ++h) {
        m.edges[h].set(Mesh::efSharp, rng() % 7 == 0);
        m.edges.normal(h)[0] = uint16_t(rng());
    }
    for (Mesh::CornerMaterial& r : m.cornerMaterials) {
        r.Color = {uint16_t(rng()), uint16_t(rng()), uint16_t(rng()), 65535};
        r.Light.z = uint16_t(rng());
        r.Rough = int16_t(rng());
    }
    return m;
}

TEST_F(MeshSubdivisionTest, SingleQuadAndSingleTriangle)
{
    Mesh quad;
    addGrid(quad, 1);
    quad.rebuild(tam::BoundsMode::BoxOnly);
    quad.verts[2].position = vec3(0, 2, 0); // not a square: the face point is the corner mean
    quad.subdivide(false);
    EXPECT_MESH_VALID(quad);
    ASSERT_EQ(quad.verts.size(), 9u);
    ASSERT_EQ(quad.faces.size(), 4u);
    EXPECT_EQ(quad.edges.size(), 16u);
    EXPECT_EQ(quad.TriangleTotal, 8);
    for (const Mesh::Face& f : quad.faces)
        EXPECT_EQ(quad.faceSize(f), 4);
    EXPECT_EQ(quad.verts[4].position, vec3(0.5f, 0.75f, 0)); // the face point comes first
    // Border edges are hard: their points are the midpoints, in the order
    // the half-edges are numbered.
    std::vector<vec3> mids;
    for (int v = 5; v < 9; ++v)
        mids.push_back(quad.verts[v].position);
    EXPECT_EQ(mids, (std::vector<vec3>{{0, 1, 0}, {0.5f, 0, 0}, {1, 0.5f, 0}, {0.5f, 1.5f, 0}}));
    for (int v = 5; v < 9; ++v) {
        EXPECT_TRUE(quad.verts[v].isBorder());
        EXPECT_TRUE(quad.verts[v].isSharp());
    }

    Mesh tri;
    addPolygons(tri, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{0, 1, 2}});
    tri.rebuild(tam::BoundsMode::BoxOnly);
    tri.subdivide(true);
    EXPECT_MESH_VALID(tri);
    ASSERT_EQ(tri.verts.size(), 6u);
    ASSERT_EQ(tri.faces.size(), 4u);
    EXPECT_EQ(tri.TriangleTotal, 4);
    // Face 0 becomes the centre triangle of the three midpoints.
    EXPECT_EQ(tri.faceVertices(tri.faces[0]), (std::vector<int>{5, 3, 4}));
    for (int f = 1; f < 4; ++f) {
        const std::vector<int> corners = tri.faceVertices(tri.faces[f]);
        EXPECT_EQ(corners.size(), 3u);
        EXPECT_LT(corners[0], 3) << "corner triangle " << f << " starts at its old corner";
    }
    // Smoothing a border corner: it moves towards its two border neighbours.
    expectNear(tri.verts[0].position, vec3(0.5f, 0.5f, 0));
}

TEST_F(MeshSubdivisionTest, ClosedCubeWithSmoothing)
{
    Mesh m;
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    const std::vector<vec3> before = positionsOf(m);
    m.subdivide(true);
    EXPECT_MESH_VALID(m);
    ASSERT_EQ(m.verts.size(), 26u);
    EXPECT_EQ(m.edges.size(), 96u);
    EXPECT_EQ(m.faces.size(), 24u);
    EXPECT_EQ(m.TriangleTotal, 48);
    // Face points 8 .. 13 are the face centres.
    const vec3 centres[6] = {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, {0.5f, 0, 0.5f},
                             {0.5f, 1, 0.5f}, {0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}};
    for (int f = 0; f < 6; ++f)
        expectNear(m.verts[8 + f].position, centres[f]);
    // Each edge point is the mean of its two ends and the two face centres.
    for (int v = 14; v < 26; ++v) {
        vec3 ends, faces;
        int nEnds = 0, nFaces = 0;
        for (int n : m.vertexNeighbours(m.verts[v])) {
            if (n < 8) {
                ends += before[n];
                ++nEnds;
            } else {
                faces += m.verts[n].position;
                ++nFaces;
            }
        }
        ASSERT_EQ(nEnds, 2) << v;
        ASSERT_EQ(nFaces, 2) << v;
        expectNear(m.verts[v].position, (ends + faces) * 0.25f);
    }
    // Each old corner lands on the mean of its three edge points.
    for (int v = 0; v < 8; ++v) {
        const std::vector<int> ring = m.vertexNeighbours(m.verts[v]);
        ASSERT_EQ(ring.size(), 3u);
        vec3 mean;
        for (int n : ring) {
            EXPECT_GE(n, 14);
            mean += m.verts[n].position;
        }
        expectNear(m.verts[v].position, mean / 3.0f);
    }
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_EQ(m.verts.size(), 26u);
}

TEST_F(MeshSubdivisionTest, AnEdgeBetweenAQuadAndATriangle)
{
    Mesh m;
    addPolygons(m, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {4, 1, 0}}, {{0, 1, 2, 3}, {2, 1, 4}});
    m.rebuild(tam::BoundsMode::BoxOnly);
    m.subdivide(false);
    EXPECT_MESH_VALID(m);
    EXPECT_EQ(m.faces.size(), 4u + 4u);
    // (P1 + P2 + F) / 3, F the quad's face point (1, 1, 0).
    const vec3 expected = (vec3(2, 0, 0) + vec3(2, 2, 0) + vec3(1, 1, 0)) / 3.0f;
    int found = 0;
    for (const Mesh::Vertex& v : m.verts)
        found += (v.position - expected).length() < 1e-6f;
    EXPECT_EQ(found, 1);
}

TEST_F(MeshSubdivisionTest, CreasesCornersAndAnchors)
{
    // The top rim of a cube is sharp: its corners are crease vertices and
    // move to 3/4 P + 1/8 (P1 + P2), the bottom ones follow the smooth rule.
    {
        Mesh m;
        addCube(m);
        m.rebuild(tam::BoundsMode::BoxOnly);
        for (Mesh::Edge& e : m.edges) {
            if (e.v0 >= 4 && e.v1 >= 4)
                e.set(Mesh::efSharp, true);
        }
        m.rebuild(tam::BoundsMode::BoxOnly);
        const std::vector<vec3> p = positionsOf(m);
        m.subdivide(true);
        EXPECT_MESH_VALID(m);
        const int rim[4][3] = {{4, 5, 6}, {5, 4, 7}, {6, 4, 7}, {7, 5, 6}};
        for (const auto& r : rim)
            expectNear(m.verts[r[0]].position, p[r[0]] * 0.75f + (p[r[1]] + p[r[2]]) * 0.125f);
    }
    // All edges sharp: every corner has three sharp edges and stays. All
    // anchored: nothing old moves, smooth edges or not.
    for (const bool anchored : {false, true}) {
        SCOPED_TRACE(anchored ? "all anchored" : "all sharp");
        Mesh m;
        addCube(m, anchored ? std::vector<bool>() : std::vector<bool>(4, true));
        m.rebuild(tam::BoundsMode::BoxOnly);
        if (anchored)
            for (Mesh::Vertex& v : m.verts)
                v.set(Mesh::vfAnchor, true);
        const std::vector<vec3> p = positionsOf(m);
        m.subdivide(true);
        EXPECT_MESH_VALID(m);
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ(m.verts[v].position, p[v]);
    }
    // A sharp mark without a sharp edge (a stale mark) leaves the vertex in
    // place instead of writing NaN into it.
    {
        Mesh m;
        addCube(m);
        m.rebuild(tam::BoundsMode::BoxOnly);
        m.verts[3].set(Mesh::vfSharp, true);
        const vec3 p = m.verts[3].position;
        m.subdivide(true);
        EXPECT_MESH_VALID(m);
        EXPECT_EQ(m.verts[3].position, p);
        for (const Mesh::Vertex& v : m.verts)
            EXPECT_TRUE(finite(v.position));
    }
}

TEST_F(MeshSubdivisionTest, CornerRecordsOfKindOne)
{
    Mesh m(tam::AttributeLayout::Materials);
    addGrid(m, 1);
    Mesh::CornerMaterial red;
    red.Color = {65535, 0, 0, 65535};
    red.Rough = 32767;
    red.Metal = -32768;
    for (auto& c : m.cornerMaterials)
        c = red;
    m.rebuild(tam::BoundsMode::BoxOnly);
    m.subdivide(true);
    EXPECT_MESH_VALID(m);
    ASSERT_EQ(m.cornerMaterials.size(), m.edges.size());
    Mesh::CornerMaterial stored = red;
    stored.Rough = 32766;
    stored.Metal = -32766;
    for (std::size_t h = 0; h < m.edges.size(); ++h) {
        const bool old = m.edges[h].v1 < 4;
        EXPECT_EQ(m.cornerMaterials[h], old ? red : stored) << h;
    }

    // Two colours across a smooth interior edge: the edge point takes the
    // mean of the corners beside it and of the two face points; the corners
    // at old vertices keep their records.
    Mesh two(tam::AttributeLayout::Materials);
    addGrid(two, 1);
    two.addVertex(vec3(2, 0, 0));
    two.addVertex(vec3(2, 1, 0));
    Mesh::CornerMaterial black;
    black.Color = {0, 0, 0, 65535};
    Mesh::CornerMaterial white;
    two.addFace({1, 4, 5, 3}, {}, {white, white, white, white});
    for (int h = 0; h < 4; ++h)
        two.cornerMaterials[h] = black;
    two.rebuild(tam::BoundsMode::BoxOnly);
    two.subdivide(false);
    EXPECT_MESH_VALID(two);
    int mid = -1;
    for (std::size_t v = 6; v < two.verts.size(); ++v)
        if (two.verts[v].position == vec3(1, 0.5f, 0))
            mid = int(v);
    ASSERT_GE(mid, 0);
    for (std::size_t h = 0; h < two.edges.size(); ++h) {
        const int v = two.edges[h].v1;
        const Mesh::CornerMaterial& c = two.cornerMaterials[h];
        if (v == mid) { // handled from the white side: (3 white + 1 black) / 4 on both sides
            EXPECT_EQ(c.Color.x, 49151) << h;
        } else if (v < 6) {
            EXPECT_EQ(c.Color.x, two.faceCentre(two.faces[two.edges[h].face]).x < 1 ? 0 : 65535) << h;
        }
    }

    // Kind 2 is left as it is but for the change stamp.
    Mesh values(tam::AttributeLayout::Values);
    addCube(values);
    values.rebuild(tam::BoundsMode::BoxOnly);
    values.Stamp = 0;
    values.subdivide(true);
    EXPECT_EQ(values.verts.size(), 8u);
    EXPECT_NE(values.Stamp, 0);
}

// The step runs its passes over blocks on all cores: the result must be the
// one a single thread gives, record for record, bit for bit.
TEST_F(MeshSubdivisionTest, AllCoresGiveTheSingleThreadResult)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        const Mesh base = mixedMesh(kind, 60);
        Mesh serial(base), parallel(base);
        tam::withThreads(1, [&] {
            serial.subdivide(true);
            serial.subdivide(false);
        });
        parallel.subdivide(true);
        parallel.subdivide(false);
        EXPECT_MESH_VALID(parallel);
        EXPECT_EQ(firstDifference(serial, parallel), "");
    }
}

// Damaged links are refused with a log line and the mesh left as it was.
TEST_F(MeshSubdivisionTest, DamagedLinksAreRefused)
{
    struct Damage {
        const char* what;
        void (*apply)(Mesh&);
    };
    const Damage damages[] = {
        {"twin not mutual", [](Mesh& m) { m.edges[0].twin = m.edges[0].twin == 5 ? 6 : 5; }},
        {"loop leaves its face", [](Mesh& m) { m.edges[m.faces[0].edge].face = 1; }},
        {"loop does not close", [](Mesh& m) { m.edges[m.faces[0].edge].next = m.faces[1].edge; }},
        {"end out of range", [](Mesh& m) { m.edges[3].v1 = 1000; }},
        {"alive half-edge of a dead face", [](Mesh& m) { m.faces[2].set(Mesh::ffAlive, false); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Mesh m = mixedMesh(1, 3);
        d.apply(m);
        const Mesh before(m);
        logs.clear();
        m.subdivide(true);
        EXPECT_EQ(firstDifference(m, before), "");
        ASSERT_EQ(logs.size(), 1);
        EXPECT_TRUE(logs[0].contains("Subdivision refused")) << logs[0].toStdString();
    }
}

TEST_F(MeshSubdivisionTest, RepeatedStepsStayConsistent)
{
    Mesh m(tam::AttributeLayout::Materials);
    addCube(m);
    m.addVertex(vec3(0.5f, 0.5f, 2));
    // Replace the top by a pyramid of triangles: quads and triangles mixed.
    m.faces[1].set(Mesh::ffAlive, false);
    for (int h : m.loopEdges(m.faces[1].edge))
        m.edges[h].set(Mesh::efAlive, false);
    m.NeedsCompaction = true;
    m.addFace({4, 5, 8});
    m.addFace({5, 7, 8});
    m.addFace({7, 6, 8});
    m.addFace({6, 4, 8});
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
    std::size_t faces = m.faces.size();
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const std::size_t triangles = std::size_t(m.TriangleTotal);
        m.subdivide(step != 1);
        EXPECT_MESH_VALID(m);
        EXPECT_EQ(std::size_t(m.TriangleTotal), triangles * 4); // quads and triangles only
        EXPECT_GT(m.faces.size(), faces);
        faces = m.faces.size();
    }
    EXPECT_TRUE(logs.isEmpty());

    // The working tables come from the heap while the pad is taken.
    Mesh a, b;
    addCube(a);
    a.rebuild(tam::BoundsMode::BoxOnly);
    addCube(b);
    b.rebuild(tam::BoundsMode::BoxOnly);
    a.subdivide(true);
    {
        tam::ScratchLease<tam::ScratchPad0> holder(16);
        b.subdivide(true);
    }
    EXPECT_EQ(positionsOf(a), positionsOf(b));
}

} // namespace
