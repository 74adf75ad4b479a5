// Building and querying half-edge meshes: faces, corner records, loops and
// vertex walks, fan triangulation, attribute kinds and copies.
#include "MeshBuilders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using tam::Mesh;
using tam::vec3;
using namespace tam::test;

// Adds no members to MeshFixture; deriving from it only gives these tests a suite name of their
// own.
class MeshBuildTest : public MeshFixture { };

// Corner order differs from vertex order here, so a builder that mixed up corner and vertex
// indices would fail. Half-edges 0 to 3 must run 3 -> 4, 4 -> 1, 1 -> 2 and 2 -> 3.
TEST_F(MeshBuildTest, AddFaceLinksALoopWhoseHalfEdgeJEndsAtCornerJ)
{
    Mesh m;
    for (int i = 0; i < 5; ++i)
        m.addVertex(vec3(float(i), float(i * i), 0));
    const int f = m.addFace({4, 1, 2, 3});
    EXPECT_EQ(f, 0);
    ASSERT_EQ(m.edges.size(), 4u);
    EXPECT_EQ(m.faces[0].edge, 0);
    EXPECT_EQ(m.faces[0].component, Mesh::None);
    EXPECT_EQ(m.faces[0].patch, -1);
    const int corners[4] = {4, 1, 2, 3};
    for (int j = 0; j < 4; ++j) {
        const Mesh::Edge& e = m.edges[j];
        // (j + 3) % 4 is j - 1 wrapped round without going negative: for j = 0 it gives 3, so
        // half-edge 0 starts at the last corner, vertex 3.
        EXPECT_EQ(e.v0, corners[(j + 3) % 4]);
        EXPECT_EQ(e.v1, corners[j]);
        EXPECT_EQ(e.prev, (j + 3) % 4);
        EXPECT_EQ(e.next, (j + 1) % 4);
        EXPECT_EQ(e.twin, -1);
        EXPECT_EQ(e.face, 0);
        EXPECT_EQ(e.flags, Mesh::efAlive);
    }
    // A face with n corners adds n - 2 triangles: 2 for the quad, then 1 more for the triangle
    // below, which makes 3.
    EXPECT_EQ(m.TriangleTotal, 2);
    // Sharp flag k belongs to the edge from corner k to corner k + 1. The new half-edges 4, 5 and
    // 6 run 4 -> 0, 0 -> 1 and 1 -> 4, so the flag at position 0 lands on half-edge 5, not on
    // half-edge 4.
    m.addFace({0, 1, 4}, {true, false, false});
    EXPECT_EQ(m.TriangleTotal, 3);
    // Only the edge from corner 0 to corner 1, which half-edge 1 of the face runs.
    EXPECT_FALSE(m.edges[4].isSharp());
    EXPECT_TRUE(m.edges[5].isSharp());
    EXPECT_EQ(m.edges[5].v0, 0);
    EXPECT_EQ(m.edges[5].v1, 1);
    EXPECT_FALSE(m.edges[6].isSharp());
    // Vertex 0 is a corner of the second face by now, yet it has no half-edge: addFace leaves that
    // link unset. Tests that walk around vertices therefore call rebuild first.
    EXPECT_EQ(m.verts[0].e, Mesh::None);
    EXPECT_EQ(m.verts[0].flags, Mesh::vfAlive);
}

// The bulk builders append exactly the records of one addFace per face.
TEST_F(MeshBuildTest, AddFacesInBulkMatchesAddingThemOneByOne)
{
    // Enough triangles for the bulk fill to run in several blocks.
    const std::vector<int> pattern = {0, 1, 2, 2, 1, 3, 3, 1, 4};
    std::vector<int> triangles;
    // Gives 150,000 triangles, which is 450,000 half-edges.
    for (int r = 0; r < 50000; ++r)
        triangles.insert(triangles.end(), pattern.begin(), pattern.end());
    const int triangleCount = int(triangles.size() / 3);
    // Three loops stored end to end, split by sizes into (0, 1, 2, 3), (4, 2, 1) and (4, 0, 3).
    // The sizes must add up to the length of this list, here 10.
    const std::vector<int> mixed = {0, 1, 2, 3, 4, 2, 1, 4, 0, 3};
    const std::vector<int> sizes = {4, 3, 3};
    // Every attribute layout is tried because the corner lists have to grow along with the
    // half-edges in bulk as well.
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        Mesh one(static_cast<tam::AttributeLayout>(kind)), bulk(static_cast<tam::AttributeLayout>(kind));
        for (Mesh* m : {&one, &bulk}) {
            for (int i = 0; i < 5; ++i)
                m->addVertex(vec3(float(i), float(i % 2), 0));
            // With a face already present, the bulk records start at face 1 and half-edge 3. A
            // builder that numbered its links from zero would show up in the comparison.
            m->addFace({4, 3, 2});
        }
        for (std::size_t k = 0; k < triangles.size(); k += 3)
            one.addFace({triangles[k], triangles[k + 1], triangles[k + 2]});
        one.addFace({0, 1, 2, 3});
        one.addFace({4, 2, 1});
        one.addFace({4, 0, 3});
        // addFaces returns the index of the first face it appends: 1 after the single starting
        // face, then 150,001 after the 150,000 triangles.
        EXPECT_EQ(bulk.addFaces(triangles.data(), triangleCount, 3), 1);
        EXPECT_EQ(bulk.addFaces(mixed.data(), sizes.data(), 3), 1 + triangleCount);
        ASSERT_EQ(bulk.edges.size(), one.edges.size());
        ASSERT_EQ(bulk.faces.size(), one.faces.size());
        for (std::size_t h = 0; h < one.edges.size(); ++h) {
            const Mesh::Edge &a = bulk.edges[h], &b = one.edges[h];
            // Normals are kept apart from the Edge records, so they are compared on their own; 6
            // bytes are the three 16-bit components. ASSERT_TRUE leaves the test at the first
            // mismatch instead of reporting thousands.
            ASSERT_TRUE(a.v0 == b.v0 && a.v1 == b.v1 && a.prev == b.prev && a.next == b.next && a.twin == b.twin &&
                        a.face == b.face && a.flags == b.flags &&
                        std::memcmp(bulk.edges.normal(h), one.edges.normal(h), 6) == 0)
                << h;
        }
        // Field by field: the bit-fields leave one padding bit that nobody initialises.
        for (std::size_t f = 0; f < one.faces.size(); ++f) {
            const Mesh::Face &a = bulk.faces[f], &b = one.faces[f];
            ASSERT_TRUE(a.edge == b.edge && a.patch == b.patch && a.component == b.component && a.flags == b.flags &&
                        std::memcmp(&bulk.faces.normals[f], &one.faces.normals[f], sizeof(Mesh::FaceShading)) == 0)
                << f;
        }
        EXPECT_EQ(bulk.cornerMaterials, one.cornerMaterials);
        EXPECT_EQ(bulk.cornerValues, one.cornerValues);
        EXPECT_EQ(bulk.TriangleTotal, one.TriangleTotal);
    }
}

// Many faces of mixed sizes, filled in parts side by side: still the
// records of one addFace per face, after the records already there
// (compared field by field, not with their padding).
TEST_F(MeshBuildTest, ManyBulkFacesOfMixedSizesMatchAddingThemOneByOne)
{
    // Sizes cycle through 3, 4, 5 and 6, so a face's first half-edge can't be found by multiplying
    // its index. It is the sum of all sizes before it, and parts filled side by side must agree on
    // those sums.
    const int faceCount = 50000;
    std::vector<int> sizes, indices;
    for (int k = 0; k < faceCount; ++k) {
        sizes.push_back(3 + k % 4);
        // The corners of one face lie 13 apart modulo 1000, at most 65 from the first, so no face
        // repeats a vertex.
        for (int j = 0; j < sizes.back(); ++j)
            indices.push_back((k * 7 + j * 13) % 1000);
    }
    Mesh one, bulk;
    for (Mesh* m : {&one, &bulk}) {
        for (int i = 0; i < 1000; ++i)
            m->addVertex(vec3(float(i), 0, 0));
        m->addFace({4, 3, 2});
    }
    const int* corners = indices.data();
    for (int n : sizes) {
        // Takes the next n indices as one loop and then steps past them, reading the flat list the
        // way the bulk call has to.
        one.addFace(std::vector<int>(corners, corners + n));
        corners += n;
    }
    EXPECT_EQ(bulk.addFaces(indices.data(), sizes.data(), faceCount), 1);
    ASSERT_EQ(bulk.edges.size(), one.edges.size());
    ASSERT_EQ(bulk.faces.size(), one.faces.size());
    // Mismatches are counted and checked once at the end, so a broken fill gives one failure with
    // its extent rather than one for each record.
    std::size_t differing = 0;
    for (std::size_t h = 0; h < one.edges.size(); ++h) {
        const Mesh::Edge &a = bulk.edges[h], &b = one.edges[h];
        // The negated comparison is a bool that adds 0 or 1.
        differing +=
            !(a.v0 == b.v0 && a.v1 == b.v1 && a.prev == b.prev && a.next == b.next && a.twin == b.twin &&
              a.face == b.face && a.flags == b.flags && std::memcmp(bulk.edges.normal(h), one.edges.normal(h), 6) == 0);
    }
    for (std::size_t f = 0; f < one.faces.size(); ++f) {
        const Mesh::Face &a = bulk.faces[f], &b = one.faces[f];
        differing += !(a.edge == b.edge && a.patch == b.patch && a.component == b.component && a.flags == b.flags &&
                       std::memcmp(&bulk.faces.normals[f], &one.faces.normals[f], sizeof(Mesh::FaceShading)) == 0);
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(bulk.TriangleTotal, one.TriangleTotal);
}

// Face (0, 1, 2) has half-edges 2 -> 0, 0 -> 1 and 1 -> 2. The record passed for corner j must sit
// at half-edge j, so looking a colour up by the end vertex v1 finds the right one.
TEST_F(MeshBuildTest, CornerRecordsGoToTheHalfEdgeEndingAtTheirCorner)
{
    Mesh m(tam::AttributeLayout::Materials);
    for (int i = 0; i < 3; ++i)
        m.addVertex(vec3(float(i), float(i == 2), 0));
    Mesh::CornerMaterial red, green, blue;
    red.Color = {0xFFFF, 0, 0, 0xFFFF};
    green.Color = {0, 0xFFFF, 0, 0xFFFF};
    blue.Color = {0, 0, 0xFFFF, 0xFFFF};
    // The empty second argument is the list of sharp flags; leaving it empty marks no edge.
    m.addFace({0, 1, 2}, {}, {red, green, blue});
    ASSERT_EQ(m.cornerMaterials.size(), 3u);
    const Mesh::CornerMaterial byVertex[3] = {red, green, blue};
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(m.cornerMaterials[j], byVertex[m.edges[j].v1]);
    // A plain face on a kind-1 mesh gets white corners; kind 2 unset values.
    m.addFace({2, 1, 0});
    EXPECT_EQ(m.cornerMaterials.size(), 6u);
    EXPECT_EQ(m.cornerMaterials[4], Mesh::CornerMaterial());
    Mesh values(tam::AttributeLayout::Values);
    addCube(values);
    // One record for each half-edge: six quads of four make 24. Only the list of the chosen layout
    // is filled.
    EXPECT_EQ(values.cornerValues.size(), 24u);
    EXPECT_TRUE(values.cornerMaterials.empty());
}

// The queries need the twins and vertex links that rebuild sets up, so it runs before them.
TEST_F(MeshBuildTest, FaceAndVertexQueriesOnAClosedCube)
{
    Mesh m;
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
    const Mesh::Face& top = m.faces[1]; // 4, 5, 7, 6
    // The walk lists the start vertex of each half-edge. The first half-edge runs from the last
    // corner to the first, 6 -> 4, so the list begins with 6 although the face was added as 4, 5,
    // 7, 6.
    EXPECT_EQ(m.faceVertices(top), (std::vector<int>{6, 4, 5, 7}));
    EXPECT_EQ(m.faceSize(top), 4);
    const std::vector<int> loop = m.loopEdges(top.edge);
    EXPECT_EQ(loop, (std::vector<int>{4, 5, 6, 7}));
    const std::vector<int> corners = m.faceCorners(top);
    // Pairs of start vertex and half-edge index, not vertex pairs: (6, 4), (4, 5), (5, 6), (7, 7).
    // Half-edge 6, for example, starts at vertex 5.
    EXPECT_EQ(corners, (std::vector<int>{6, 4, 4, 5, 5, 6, 7, 7}));
    expectNear(m.faceCentre(top), vec3(0.5f, 0.5f, 1.0f));
    // Neighbours are faces across a shared edge, so the face itself and face 0 on the opposite
    // side are absent.
    EXPECT_EQ(m.faceNeighbours(top), (std::set<int>{2, 3, 4, 5}));
    // Every vertex of a cube has three neighbours, each joined to it by a
    // half-edge that findEdge finds in both directions.
    for (int v = 0; v < 8; ++v) {
        const std::vector<int> ring = m.vertexNeighbours(m.verts[v]);
        ASSERT_EQ(ring.size(), 3u) << v;
        for (int n : ring) {
            // Each bit of a cube vertex's index stands for one axis, so joined vertices differ in
            // exactly one bit: 7 is joined to 6, 5 and 3.
            EXPECT_EQ(__builtin_popcount(unsigned(n ^ v)), 1) << v << " " << n;
            const int h = m.findEdge(n, v);
            ASSERT_GE(h, 0);
            EXPECT_EQ(m.edges[h].v0, n);
            EXPECT_EQ(m.edges[h].v1, v);
            EXPECT_EQ(m.findEdgeFace(n, v), m.edges[h].face);
        }
        // The list alternates between a half-edge that ends at v and the one that follows it,
        // which leaves v. Three faces meet at the vertex, hence six entries.
        const std::vector<int> pairs = m.vertexEdgePairs(m.verts[v]);
        ASSERT_EQ(pairs.size(), 6u);
        for (std::size_t i = 0; i < pairs.size(); i += 2) {
            EXPECT_EQ(m.edges[pairs[i]].v1, v);
            EXPECT_EQ(pairs[i + 1], m.edges[pairs[i]].next);
        }
    }
    // Vertices 0 and 7 are diagonal opposites with no edge between them; both lookups report that
    // with -1.
    EXPECT_EQ(m.findEdge(0, 7), -1);
    EXPECT_EQ(m.findEdgeFace(0, 7), -1);
}

TEST_F(MeshBuildTest, FindEdgeReachesEveryNeighbourOfABorderVertex)
{
    Mesh m;
    addGrid(m, 3);
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
    // findEdge against a search of every half-edge, on border vertices whose
    // stored half-edge is their border one.
    for (int b : {0, 1, 4, 7, 15}) {
        // The 16 vertices form a 4 by 4 grid: 0 and 15 are corners with one face, while 1, 4 and 7
        // lie on sides with two.
        const Mesh::Vertex& v = m.verts[b];
        ASSERT_TRUE(v.isBorder()) << b;
        ASSERT_EQ(m.edges[v.e].twin, -1);
        const bool corner = b == 0 || b == 15;
        // On a border this falls one short of the joined vertices: corner vertex 0 is joined to
        // two others but yields one. Code that needs them all can't rely on this list there.
        EXPECT_EQ(m.vertexNeighbours(v).size(), corner ? 1u : 2u) << b; // one per face around it
        for (int a = 0; a < 16; ++a) {
            // Direction matters. Along the border only one of the two half-edges exists, so -1 is
            // the right answer for a neighbour that is reached only from b.
            int expected = -1;
            for (std::size_t h = 0; h < m.edges.size(); ++h)
                if (m.edges[h].v0 == a && m.edges[h].v1 == b)
                    expected = int(h);
            EXPECT_EQ(m.findEdge(a, b), expected) << a << " -> " << b;
        }
    }
    EXPECT_EQ(m.vertexNeighbours(m.verts[5]).size(), 4u); // interior
}

TEST_F(MeshBuildTest, AddFaceReusingEdgesTakesOverMappedHalfEdges)
{
    Mesh m;
    for (int i = 0; i < 4; ++i)
        m.addVertex(vec3(float(i & 1), float(i >> 1), 0));
    // Two loose half-edges 1 -> 3 and 3 -> 2, the second marked sharp by ~.
    const int a = m.addHalfEdge(1, 3, -1, -1, -1, -1);
    const int b = m.addHalfEdge(3, 2, -1, -1, -1, -1);
    // The end vertex goes in the upper 32 bits and the start vertex in the lower: 1 -> 3 becomes
    // (3 << 32) | 1. Swapping them would look up the opposite direction.
    auto key = [](int from, int to) { return (uint64_t(uint32_t(to)) << 32) | uint32_t(from); };
    // ~ marks an entry as sharp by making it negative, and unlike a minus sign it also works for
    // index 0. Here b is 1 and is stored as -2.
    const std::unordered_map<uint64_t, int> map{{key(1, 3), a}, {key(3, 2), ~b}};
    const int f = m.addFaceReusingEdges({0, 1, 3, 2}, map);
    EXPECT_EQ(f, 0);
    // Two half-edges are reused and only the missing 2 -> 0 and 0 -> 1 are created, so the total
    // is four, not six.
    ASSERT_EQ(m.edges.size(), 4u);
    EXPECT_EQ(m.TriangleTotal, 2);
    EXPECT_FALSE(m.edges[a].isSharp());
    EXPECT_TRUE(m.edges[b].isSharp());
    EXPECT_EQ(m.edges[a].face, 0);
    EXPECT_EQ(m.edges[b].face, 0);
    // The loop is 2 -> 0, 0 -> 1, 1 -> 3, 3 -> 2, closed through prev and next.
    const std::vector<int> loop = m.loopEdges(m.faces[0].edge);
    ASSERT_EQ(loop.size(), 4u);
    // The face still starts with the half-edge that ends at its first corner, as with addFace,
    // even though that one is new and has a higher index than the reused ones.
    EXPECT_EQ(m.edges[loop[0]].v0, 2);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m.edges[loop[i]].next, loop[(i + 1) % 4]);
        EXPECT_EQ(m.edges[loop[(i + 1) % 4]].prev, loop[i]);
        EXPECT_EQ(m.edges[loop[i]].v1, m.edges[loop[(i + 1) % 4]].v0);
    }
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_MESH_VALID(m);
}

TEST_F(MeshBuildTest, TriangulateFaceFansFromTheStartOfTheFirstHalfEdge)
{
    // A quad built from (c0 .. c3) starts with the half-edge c3 -> c0, so the
    // fan runs from c3: (c3, c0, c1) keeps the face, (c3, c1, c2) is new.
    Mesh m(tam::AttributeLayout::Materials);
    for (int i = 0; i < 4; ++i)
        m.addVertex(vec3(float(i & 1), float(i >> 1), 0));
    std::vector<Mesh::CornerMaterial> colours(4); // by vertex
    for (int i = 0; i < 4; ++i)
        colours[i].Color = {uint16_t(1000 * (i + 1)), 0, 0, 0xFFFF};
    // Colours are passed in the order of the face's corners, 0, 1, 3, 2, so that colours[v]
    // belongs to vertex v and can be looked up by v1 later.
    m.addFace({0, 1, 3, 2}, {}, {colours[0], colours[1], colours[3], colours[2]});
    m.rebuild(tam::BoundsMode::BoxOnly);
    // A patch number other than the default shows that the new piece takes over the patch of the
    // face it came from.
    m.faces[0].patch = 7;
    m.triangulateFace(m.faces[0], 0, false);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.faceVertices(m.faces[0]), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(m.faceVertices(m.faces[1]), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(m.faces[1].patch, 7);
    EXPECT_EQ(m.faces[1].component, m.faces[0].component);
    // One diagonal adds two half-edges. Number 4, 1 -> 2, closes the piece that keeps face 0, and
    // number 5, 2 -> 1, closes the new face, so they are each other's twin.
    ASSERT_EQ(m.edges.size(), 6u);
    EXPECT_EQ(m.edges[4].v0, 1);
    EXPECT_EQ(m.edges[4].v1, 2);
    EXPECT_EQ(m.edges[5].v0, 2);
    EXPECT_EQ(m.edges[5].v1, 1);
    EXPECT_EQ(m.edges[4].twin, 5);
    EXPECT_EQ(m.edges[5].twin, 4);
    // Splitting leaves the total alone, since the quad already counted as two triangles.
    EXPECT_EQ(m.TriangleTotal, 2);
    // Each corner keeps its colour: the record at the half-edge ending there.
    ASSERT_EQ(m.cornerMaterials.size(), 6u);
    // The diagonal's half-edges need records of their own: number 4 ends at vertex 2 and takes
    // colours[2], number 5 ends at vertex 1 and takes colours[1].
    for (int f = 0; f < 2; ++f)
        for (int h : m.loopEdges(m.faces[f].edge))
            EXPECT_EQ(m.cornerMaterials[h], colours[m.edges[h].v1]) << "face " << f << " corner " << m.edges[h].v1;
    m.updateComponents();
    EXPECT_MESH_VALID(m);
}

TEST_F(MeshBuildTest, TriangulateSplitsEveryPolygonPresentAtTheStart)
{
    struct Case {
        int corners;
        bool tag;
    };
    for (const Case c : {Case{3, false}, Case{4, true}, Case{5, false}, Case{8, true}}) {
        SCOPED_TRACE(c.corners);
        Mesh m;
        std::vector<int> ring;
        for (int i = 0; i < c.corners; ++i) {
            const float a = 6.2831853f * float(i) / float(c.corners);
            ring.push_back(m.addVertex(vec3(std::cos(a), std::sin(a), 0)));
        }
        m.addFace(ring);
        // The same ring in reverse runs every edge the other way, so each half-edge finds a twin
        // and the two faces form a closed mesh.
        m.addFace(std::vector<int>(ring.rbegin(), ring.rend()));
        m.rebuild(tam::BoundsMode::BoxOnly);
        const std::size_t edgesBefore = m.edges.size();
        m.triangulate(c.tag);
        EXPECT_EQ(m.faces.size(), std::size_t(2 * (c.corners - 2)));
        // A face with n corners needs n - 3 diagonals of two half-edges each, and there are two
        // faces. For n = 8 that is 16 + 20 = 36, three for each of the 12 triangles; for n = 3
        // nothing is added.
        EXPECT_EQ(m.edges.size(), edgesBefore + std::size_t(4 * (c.corners - 3)));
        EXPECT_EQ(m.TriangleTotal, 2 * (c.corners - 2));
        for (std::size_t f = 0; f < m.faces.size(); ++f)
            EXPECT_EQ(m.faceSize(m.faces[f]), 3);
        if (c.tag) {
            // Face 0 keeps its first piece and its others come next; then face 1's.
            const std::size_t firstOfFaceOne = 2 + std::size_t(c.corners - 3);
            // With tagging, the patch is the index of the face a piece came from. For n = 8,
            // firstOfFaceOne is 7, so faces 0 and 2 to 6 carry patch 0, and faces 1 and 7 to 11
            // carry patch 1.
            for (std::size_t f = 0; f < m.faces.size(); ++f)
                EXPECT_EQ(m.faces[f].patch, f == 0 || (f >= 2 && f < firstOfFaceOne) ? 0 : 1) << f;
            m.updateComponents();
        }
        EXPECT_MESH_VALID(m);
        // The mesh must hold both with the links triangulate kept up itself and again after they
        // are rebuilt from scratch.
        m.rebuild(tam::BoundsMode::BoxOnly);
        EXPECT_MESH_VALID(m);
        EXPECT_TRUE(logs.isEmpty());
    }
}

TEST_F(MeshBuildTest, AttributeKindResizesTheCornerLists)
{
    Mesh m;
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    m.setAttributeKind(tam::AttributeLayout::Materials);
    EXPECT_EQ(m.cornerMaterials.size(), 24u);
    EXPECT_TRUE(m.cornerValues.empty());
    EXPECT_EQ(m.cornerMaterials[5], Mesh::CornerMaterial());
    m.cornerMaterials[5].Rough = 9;
    // Changing the layout drops the old list, including the Rough value just written; nothing is
    // carried over into the new one.
    m.setAttributeKind(tam::AttributeLayout::Values);
    EXPECT_TRUE(m.cornerMaterials.empty());
    EXPECT_EQ(m.cornerValues.size(), 24u);
    m.setAttributeKind(tam::AttributeLayout::None);
    EXPECT_TRUE(m.cornerMaterials.empty());
    EXPECT_TRUE(m.cornerValues.empty());
    EXPECT_MESH_VALID(m);

    m.setAttributeKind(tam::AttributeLayout::Materials);
    // The corner list must keep one record for each half-edge, so it grows and shrinks with the
    // edge list.
    m.resizeEdges(30);
    EXPECT_EQ(m.cornerMaterials.size(), 30u);
    m.resizeEdges(24);
    m.cornerMaterials[3].Metal = -5;
    m.edges[3].set(Mesh::efSpare, true);
    // The target comes first and the source second. Flags and corner record must both travel with
    // the half-edge.
    m.copyHalfEdge(4, 3);
    EXPECT_EQ(m.cornerMaterials[4].Metal, -5);
    EXPECT_TRUE(m.edges[4].has(Mesh::efSpare));
}

// Cleared means all zero, which is not what addVertex leaves: there e is None and the alive flag
// is set. A zero e would name half-edge 0, so a builder must fill in grown records before they are
// used.
bool cleared(const Mesh::Vertex& v)
{
    return v.position == vec3() && v.e == 0 && v.flags == 0;
}

// Takes the list and an index rather than an Edge, because the normal is stored beside the record
// and can't be reached from it.
bool cleared(const Mesh::EdgeList& edges, std::size_t h)
{
    const Mesh::Edge& e = edges[h];
    const uint16_t* n = edges.normal(h);
    return e.v0 == 0 && e.v1 == 0 && e.prev == 0 && e.next == 0 && e.twin == 0 && n[0] == 0 && n[1] == 0 && n[2] == 0 &&
           e.face == 0 && e.flags == 0;
}

bool cleared(const Mesh::Face& f)
{
    return f.edge == 0 && f.patch == 0 && f.component == 0 && f.flags == 0;
}

// Checks the shading record in the parallel list as well, since growing has to clear both.
bool cleared(const Mesh::FaceList& faces, std::size_t i)
{
    const Mesh::FaceShading& s = faces.normals[i];
    return cleared(faces[i]) && s.normal[0] == 0 && s.normal[1] == 0 && s.normal[2] == 0 && s.centre[0] == 0 &&
           s.centre[1] == 0 && s.centre[2] == 0;
}

// Lists keep their capacity when shrunk, so regrown records land on memory
// that held earlier ones: only resizeUnwritten may leave that showing.
TEST_F(MeshBuildTest, GrownRecordsAreZeroedUnlessLeftToTheBuilder)
{
    Mesh m = builtCube();
    const int V = int(m.verts.size()), E = int(m.edges.size()), F = int(m.faces.size());
    m.resizeVertices(1);
    m.resizeEdges(1);
    m.resizeFaces(1);
    m.resizeVertices(V);
    m.resizeEdges(E);
    m.resizeFaces(F);
    // Starts at 1 because record 0 survived the shrink and still holds its old contents.
    for (int i = 1; i < V; ++i)
        EXPECT_TRUE(cleared(m.verts[std::size_t(i)])) << i;
    for (int i = 1; i < E; ++i)
        EXPECT_TRUE(cleared(m.edges, std::size_t(i))) << i;
    for (int i = 1; i < F; ++i)
        EXPECT_TRUE(cleared(m.faces, std::size_t(i))) << i;

    // Covers the two other ways a list grows: construction with a count and emplace_back.
    tam::RecordList<Mesh::Face> list(3);
    list.emplace_back();
    for (const Mesh::Face& f : list)
        EXPECT_TRUE(cleared(f));
    m.resizeFaces(2, Mesh::NewRecords::Unwritten);
    m.resizeEdges(5, Mesh::NewRecords::Unwritten);
    EXPECT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.edges.size(), 5u);

    // Left to the builder means not written at all, even where a record's
    // members have default values: growing a large list would otherwise
    // cost a serial pass over it.
    m.verts[1].position = vec3(1, 2, 3);
    // Shrinking to one record and growing again puts vertex 1 back on the same memory, so the
    // position written above must still be readable.
    m.resizeVertices(1);
    m.resizeVertices(2, Mesh::NewRecords::Unwritten);
    EXPECT_EQ(m.verts[1].position, vec3(1, 2, 3));
}

TEST_F(MeshBuildTest, CloneCopiesEverythingWithANewIdAndThePlacement)
{
    Mesh m(tam::AttributeLayout::Materials);
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxCentre);
    m.cornerMaterials[0].Rough = 12;
    m.Offset = vec3(1, 2, 3);
    m.Scale = 4;
    std::unique_ptr<Mesh> copy(m.clone());
    EXPECT_NE(copy->Id, m.Id);
    EXPECT_EQ(copy->type(), tam::ElementType::etMESH);
    EXPECT_EQ(copy->verts.size(), 8u);
    EXPECT_EQ(copy->edges.size(), 24u);
    EXPECT_EQ(copy->cornerMaterials[0].Rough, 12);
    EXPECT_EQ(copy->Offset, vec3(1, 2, 3));
    EXPECT_EQ(copy->Scale, 4.0f);
    EXPECT_EQ(copy->TriangleTotal, 12);
    EXPECT_EQ(copy->ComponentCount, 1);
    EXPECT_MESH_VALID(*copy);
    EXPECT_FALSE(copy->isEmpty());
    EXPECT_EQ(copy->toMesh(), copy.get());

    // positions: element to model coordinates, then the matrix.
    m.Offset = vec3(0, 0, 0);
    m.Scale = 2;
    // The offset is zero, so only the scale acts: corner (1, 1, 1) divided by 2 gives 0.5. The
    // translation below is applied after that, giving z = 0.5 + 1 = 1.5; applied before it, z
    // would be 1.
    std::deque<vec3> p = m.positions(tam::mat34::identity());
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[7], vec3(0.5f, 0.5f, 0.5f));
    p = m.positions(tam::mat34::translation(tam::dvec3(0, 0, 1)));
    EXPECT_EQ(p[7], vec3(0.5f, 0.5f, 1.5f));

    Mesh loose;
    loose.addVertex(vec3());
    // A mesh counts as empty as long as it has no face, even if it has vertices.
    EXPECT_TRUE(loose.isEmpty());
}

TEST_F(MeshBuildTest, TheRecordLimitIsCheckedBeforeAnOperationGrowsTheMesh)
{
    Mesh m;
    addCube(m);
    // roomFor takes the half-edges and faces to be added, not the new totals. The cube has 24 and
    // 6, so these calls land exactly on the limit, which is allowed; the refused ones below go one
    // over.
    EXPECT_TRUE(m.roomFor(Mesh::RecordLimit - 24, 0, "Test"));
    EXPECT_TRUE(m.roomFor(0, Mesh::RecordLimit - 6, "Test"));
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_FALSE(m.roomFor(Mesh::RecordLimit - 23, 0, "Appending a mesh"));
    EXPECT_FALSE(m.roomFor(0, Mesh::RecordLimit - 5, "Appending a mesh"));
    // Each refusal logs one message that starts with the name of the operation passed in.
    ASSERT_EQ(logs.size(), 2);
    EXPECT_TRUE(logs[0].startsWith("Appending a mesh refused")) << logs[0].toStdString();
    EXPECT_EQ(levels[0], 1);
    // The largest index the fields hold.
    m.verts[0].e = Mesh::RecordLimit - 1;
    m.edges[0].face = Mesh::RecordLimit - 1;
    EXPECT_EQ(m.verts[0].e, Mesh::RecordLimit - 1);
    EXPECT_EQ(m.edges[0].face, Mesh::RecordLimit - 1);
    // None must read back as -1 after the largest index was stored, and neither write may disturb
    // the flags.
    m.edges[0].face = Mesh::None;
    EXPECT_EQ(m.edges[0].face, -1);
    EXPECT_EQ(m.edges[0].flags, Mesh::efAlive);
}

} // namespace
