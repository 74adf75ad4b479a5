// The mesh record: sizes and bytes of the current layout, write/read round
// trips, every older layout (fixtures written here from the layout tables,
// one per version boundary) and damaged records.
#include "MeshBuilders.h"

#include "io/FileStream.h"
#include "Scene/Scene.h"

#include "util/Parallel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using tam::IFile;
using tam::Mesh;
using tam::OFile;
using tam::vec3;
using tam::wvec4;
using namespace tam::test;

constexpr uint32_t kMeshTag = 0xE0000001u;

// Little-endian memory images, as the files hold them.
struct Bytes {
    std::vector<char> data;

    template <class T>
    Bytes& put(const T& v)
    {
        const char* p = reinterpret_cast<const char*>(&v);
        data.insert(data.end(), p, p + sizeof(T));
        return *this;
    }
    Bytes& u8(int v) { return put(uint8_t(v)); }
    Bytes& i32(int v) { return put(int32_t(v)); }
    Bytes& u32(uint32_t v) { return put(v); }
    Bytes& f32(float v) { return put(v); }
    Bytes& zeros(int n)
    {
        data.insert(data.end(), std::size_t(n), 0);
        return *this;
    }
};

class MeshRecordTest : public MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        version = tam::Scene::FileVersion;
        tam::Scene::FileVersion = 20210211;
    }
    void TearDown() override
    {
        tam::Scene::FileVersion = version;
        MeshFixture::TearDown();
    }

    // The whole record as the writer puts it in a file.
    std::vector<char> written(const Mesh& m)
    {
        const std::string path = dir.filePath("record.bin").toStdString();
        OFile out(path);
        EXPECT_TRUE(m.writeWithTag(out, kMeshTag));
        EXPECT_TRUE(out.close());
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }

    // Reads a body (the bytes after tag and size) under a file version.
    static void readBody(Mesh& m, const std::vector<char>& body, int fileVersion)
    {
        IFile in(body.data(), body.size());
        in.setVersion(fileVersion);
        m.read(in);
    }
    // A damaged body leaves an empty, invalid mesh and one message.
    void expectRejected(const std::vector<char>& body, int fileVersion, const char* message)
    {
        logs.clear();
        Mesh m;
        readBody(m, body, fileVersion);
        EXPECT_TRUE(m.Invalid);
        EXPECT_TRUE(m.verts.empty() && m.edges.empty() && m.faces.empty());
        ASSERT_EQ(logs.size(), 1);
        EXPECT_TRUE(logs[0].contains(message)) << logs[0].toStdString();
    }
    // The record of m read back: the links, faces and twins of m, and the
    // same bytes written again.
    void expectReadAsWritten(const Mesh& m, const std::vector<char>& bytes)
    {
        Mesh r;
        readBody(r, bodyOf(bytes), 20210211);
        ASSERT_FALSE(r.Invalid);
        ASSERT_EQ(r.edges.size(), m.edges.size());
        EXPECT_EQ(r.faces.size(), m.faces.size());
        EXPECT_EQ(r.TriangleTotal, m.TriangleTotal);
        std::size_t differing = 0;
        for (std::size_t h = 0; h < m.edges.size(); ++h) {
            const Mesh::Edge &a = r.edges[h], &b = m.edges[h];
            differing += a.v0 != b.v0 || a.next != b.next || a.twin != b.twin || a.face != b.face;
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_TRUE(written(r) == bytes);
    }
    static std::vector<char> bodyOf(const std::vector<char>& record)
    {
        return std::vector<char>(record.begin() + 8, record.end());
    }

    QTemporaryDir dir;
    int version = 0;
};

Mesh* triangle(int kind)
{
    auto* m = new Mesh(tam::AttributeLayout(kind));
    m->addVertex(vec3(0, 0, 0));
    m->addVertex(vec3(1, 0, 0));
    m->addVertex(vec3(0, 1, 0));
    m->addFace({0, 1, 2});
    m->rebuild(tam::BoundsMode::BoxOnly);
    return m;
}

TEST_F(MeshRecordTest, OneTriangleRecordSizeByKind)
{
    const struct {
        int kind;
        int size;
    } cases[] = {{0, 99}, {1, 159}, {2, 111}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<Mesh> m(triangle(c.kind));
        EXPECT_EQ(m->fileSize(), c.size);
        EXPECT_EQ(m->recordSize(), uint64_t(c.size));
        const std::vector<char> bytes = written(*m);
        ASSERT_EQ(int(bytes.size()), c.size);
        uint32_t tag, size, vertices, edges;
        std::memcpy(&tag, &bytes[0], 4);
        std::memcpy(&size, &bytes[4], 4);
        std::memcpy(&vertices, &bytes[25], 4);
        std::memcpy(&edges, &bytes[29 + 13 * 3], 4);
        EXPECT_EQ(tag, kMeshTag);
        EXPECT_EQ(int(size), c.size);
        EXPECT_EQ(bytes[24], char(c.kind));
        EXPECT_EQ(vertices, 3u);
        EXPECT_EQ(edges, 3u);
    }
}

// Write, read and write again, for each kind: the records come back as they
// were (bits 0 to 4 of every flag byte, the corner data), one face per loop
// with twins paired, and the second record is byte for byte the first.
TEST_F(MeshRecordTest, RoundTripKeepsRecordsAndBytes)
{
    for (int kind = 0; kind <= 2; ++kind) {
        SCOPED_TRACE(kind);
        Mesh m;
        addCube(m);
        m.rebuild(tam::BoundsMode::BoxOnly);
        m.setAttributeKind(tam::AttributeLayout(kind));
        m.Offset = vec3(1.5f, -2.0f, 0.25f);
        m.Scale = 3.0f;
        for (std::size_t h = 0; h < m.edges.size(); ++h) {
            if (kind == 1) {
                Mesh::CornerMaterial& c = m.cornerMaterials[h];
                c.Color = wvec4{uint16_t(h), 2, 3, 65535};
                c.Light = wvec4{4, uint16_t(5 + h), 6, 7};
                c.Rough = int16_t(100 + h);
                c.Metal = int16_t(-200 - int(h));
            } else if (kind == 2) {
                m.cornerValues[h] = 0xA5000000u + uint32_t(h);
            }
        }
        // An alive half-edge with the outside mark of the booleans, and a
        // vertex with its spare bit.
        m.edges[3].flags = Mesh::efAlive | Mesh::efOutside;
        m.verts[2].set(Mesh::vfSpare, true);

        const std::vector<char> first = written(m);
        const std::size_t entry = kind == 1 ? 29 : kind == 2 ? 13 : 9;
        const std::size_t edge3 = 33 + 13 * m.verts.size() + 3 * entry;
        EXPECT_EQ(uint8_t(first[edge3 + 8]), 0xF1) << "bit 4 repeats into bits 5 to 7";
        if (kind == 1) {
            int16_t a, b;
            std::memcpy(&a, &first[edge3 + 25], 2);
            std::memcpy(&b, &first[edge3 + 27], 2);
            EXPECT_EQ(a, -203) << "Metal first";
            EXPECT_EQ(b, 103) << "then Rough";
        }

        Mesh r;
        readBody(r, bodyOf(first), 20210211);
        ASSERT_FALSE(r.Invalid);
        EXPECT_MESH_VALID(r);
        EXPECT_EQ(r.AttributeKind, tam::AttributeLayout(kind));
        EXPECT_EQ(r.Offset, m.Offset);
        EXPECT_EQ(r.Scale, m.Scale);
        ASSERT_EQ(r.verts.size(), m.verts.size());
        ASSERT_EQ(r.edges.size(), m.edges.size());
        EXPECT_EQ(r.faces.size(), 6u);
        for (std::size_t v = 0; v < m.verts.size(); ++v) {
            EXPECT_EQ(r.verts[v].position, m.verts[v].position);
            EXPECT_EQ(r.verts[v].flags, m.verts[v].flags);
        }
        for (std::size_t h = 0; h < m.edges.size(); ++h) {
            EXPECT_EQ(r.edges[h].v0, m.edges[h].v0);
            EXPECT_EQ(r.edges[h].v1, m.edges[h].v1);
            EXPECT_EQ(r.edges[h].prev, m.edges[h].prev);
            EXPECT_EQ(r.edges[h].next, m.edges[h].next);
            EXPECT_EQ(r.edges[h].flags, m.edges[h].flags);
            EXPECT_GE(r.edges[h].twin, 0);
        }
        EXPECT_EQ(r.edges[3].flags, Mesh::efAlive | Mesh::efOutside);
        EXPECT_EQ(r.cornerMaterials, m.cornerMaterials);
        EXPECT_EQ(r.cornerValues, m.cornerValues);
        EXPECT_EQ(written(r), first);
    }
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

// Dead records are written as they stand and dropped by the reader's rebuild.
TEST_F(MeshRecordTest, DeadRecordsAreWrittenAndDroppedOnReading)
{
    Mesh m;
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    const int first = m.faces[0].edge;
    for (int h : m.loopEdges(first))
        m.edges[h].set(Mesh::efAlive, false);
    m.faces[0].set(Mesh::ffAlive, false);
    m.NeedsCompaction = true;
    const std::vector<char> bytes = written(m);
    EXPECT_EQ(bytes.size(), std::size_t(33 + 13 * 8 + 9 * 24));

    Mesh r;
    readBody(r, bodyOf(bytes), 20210211);
    ASSERT_FALSE(r.Invalid);
    EXPECT_MESH_VALID(r);
    EXPECT_EQ(r.faces.size(), 5u);
    EXPECT_EQ(r.edges.size(), 20u);
    EXPECT_EQ(r.TriangleTotal, 10);
}

// A loop that passes a vertex twice is read as the loops between its visits
// of that vertex, each passing every vertex once; pieces of one or two
// half-edges bound no face and are dropped, with a vertex no other loop
// uses. Corners are listed as addFace takes them.
TEST_F(MeshRecordTest, LoopsThatVisitAVertexTwiceAreSplitThere)
{
    std::vector<int> long70; // a 40-gon and a 30-gon meeting at vertex 0
    for (int i = 0; i < 40; ++i)
        long70.push_back(i);
    long70.push_back(0);
    for (int i = 40; i < 69; ++i)
        long70.push_back(i);
    const struct {
        const char* what;
        std::vector<int> corners;
        std::vector<int> loopSizes; // of the faces read, in face order (by lowest half-edge)
        std::size_t vertices;
    } cases[] = {
        {"two triangles", {0, 1, 2, 0, 3, 4}, {3, 3}, 5},
        {"a triangle and a piece of two", {0, 1, 0, 2, 3}, {3}, 3},
        {"a triangle and a half-edge from a vertex to itself", {0, 1, 1, 2}, {3}, 3},
        {"a hexagon and a quad", {0, 1, 2, 3, 4, 5, 0, 6, 7, 8}, {4, 6}, 9},
        {"a loop longer than the reader walks", long70, {30, 40}, 69},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh m;
        const int vertexCount = *std::max_element(c.corners.begin(), c.corners.end()) + 1;
        for (int i = 0; i < vertexCount; ++i)
            m.addVertex(vec3(std::cos(0.1f * float(i)), std::sin(0.1f * float(i)), 0.01f * float(i)));
        m.addFace(c.corners);
        Mesh r;
        readBody(r, bodyOf(written(m)), 20210211);
        ASSERT_FALSE(r.Invalid);
        EXPECT_MESH_VALID(r);
        EXPECT_EQ(r.verts.size(), c.vertices);
        std::vector<int> sizes;
        int triangles = 0;
        for (const Mesh::Face& f : r.faces) {
            std::vector<int> corners = r.faceVertices(f);
            sizes.push_back(int(corners.size()));
            triangles += int(corners.size()) - 2;
            std::sort(corners.begin(), corners.end());
            EXPECT_EQ(std::adjacent_find(corners.begin(), corners.end()), corners.end()) << "a corner repeats";
        }
        EXPECT_EQ(sizes, c.loopSizes);
        EXPECT_EQ(r.TriangleTotal, triangles);
    }
}

// A record of several write blocks is the header, then every vertex entry
// and every half-edge entry in turn, encoded as writeHalfEdge encodes one;
// reading it back gives the links, faces and twins of the mesh written.
TEST_F(MeshRecordTest, LargeRecordIsEveryEntryInTurn)
{
    // 361,201 vertices and 1,440,000 half-edges: more than one block of
    // vertex entries and of half-edge entries of every kind.
    Mesh m = builtGrid(600);
    for (std::size_t v = 0; v < m.verts.size(); v += 7)
        m.verts[v].set(Mesh::vfSpare, true);
    for (int kind = 0; kind <= 2; ++kind) {
        SCOPED_TRACE(kind);
        m.setAttributeKind(tam::AttributeLayout(kind));
        for (std::size_t h = 0; h < m.edges.size(); ++h) {
            if (kind == 1)
                m.cornerMaterials[h].Color = wvec4{uint16_t(h), uint16_t(h >> 16), 3, 4};
            else if (kind == 2)
                m.cornerValues[h] = uint32_t(h) * 2654435761u;
        }
        const std::vector<char> bytes = written(m);
        Bytes expected;
        expected.data.assign(bytes.begin(), bytes.begin() + std::min<std::size_t>(29, bytes.size()));
        for (const Mesh::Vertex& v : m.verts) {
            const int f = int(v.flags);
            expected.put(v.position).u8((f & 0x10) ? (f | 0xE0) : f);
        }
        expected.u32(uint32_t(m.edges.size()));
        uint8_t entry[29];
        for (int h = 0; h < int(m.edges.size()); ++h) {
            const std::size_t n = m.writeHalfEdge(h, entry);
            expected.data.insert(expected.data.end(), entry, entry + n);
        }
        ASSERT_EQ(bytes.size(), expected.data.size());
        EXPECT_TRUE(bytes == expected.data);

        expectReadAsWritten(m, bytes);
    }
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

// Half-edges stored in any order, with loops strewn over the whole list
// (so that nearly every link leads to another part of the reading), read as
// the mesh they were taken from, renumbered.
// The body of a record of grid (written as bytes) with half-edge h stored
// at moved(h).
template <class Moved>
std::vector<char> strewnBody(const Mesh& grid, const std::vector<char>& bytes, const Moved& moved)
{
    const std::size_t V = grid.verts.size(), E = grid.edges.size();
    std::vector<int> from(E);
    for (std::size_t h = 0; h < E; ++h)
        from[std::size_t(moved(int(h)))] = int(h);
    std::vector<char> body(bytes.begin() + 8, bytes.begin() + 8 + 21 + 13 * std::ptrdiff_t(V) + 4);
    uint8_t entry[29];
    for (std::size_t k = 0; k < E; ++k) {
        const std::size_t n = grid.writeHalfEdge(from[k], entry);
        const int32_t prev = moved(grid.edges[std::size_t(from[k])].prev);
        std::memcpy(entry + 4, &prev, 4);
        body.insert(body.end(), entry, entry + n);
    }
    return body;
}

int strewn(std::size_t h, std::size_t E)
{
    return int((h * 7919u) % E); // 7919 is prime to the grids' 40,000
}

TEST_F(MeshRecordTest, HalfEdgesInAnyOrderReadAsTheirMesh)
{
    const Mesh grid = builtGrid(100); // 40,000 half-edges
    const std::size_t E = grid.edges.size();
    const auto moved = [E](int h) { return strewn(std::size_t(h), E); };
    const std::vector<char> body = strewnBody(grid, written(grid), moved);
    Mesh r;
    readBody(r, body, 20210211);
    ASSERT_FALSE(r.Invalid);
    ASSERT_EQ(r.edges.size(), E);
    EXPECT_EQ(r.faces.size(), grid.faces.size());
    EXPECT_EQ(r.TriangleTotal, grid.TriangleTotal);
    EXPECT_EQ(r.ComponentCount, grid.ComponentCount);
    std::size_t differing = 0;
    for (std::size_t h = 0; h < E; ++h) {
        const Mesh::Edge &a = r.edges[std::size_t(moved(int(h)))], &b = grid.edges[h];
        differing += a.v0 != b.v0 || a.v1 != b.v1 || a.next != moved(b.next) ||
                     a.twin != (b.twin < 0 ? -1 : moved(b.twin)); // border half-edges have none
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

// How many half-edge and face records of a and b (of the same sizes)
// differ in their links, sets or flags.
std::size_t differingRecords(const Mesh& a, const Mesh& b)
{
    std::size_t differing = 0;
    for (std::size_t h = 0; h < a.edges.size(); ++h) {
        const Mesh::Edge &x = a.edges[h], &y = b.edges[h];
        differing += x.v0 != y.v0 || x.v1 != y.v1 || x.prev != y.prev || x.next != y.next || x.twin != y.twin ||
                     x.face != y.face || x.flags != y.flags;
    }
    for (std::size_t f = 0; f < a.faces.size(); ++f)
        differing += a.faces[f].edge != b.faces[f].edge || a.faces[f].component != b.faces[f].component ||
                     a.faces[f].patch != b.faces[f].patch;
    return differing;
}

// The reader counts on its way what the rebuild would count again, and a
// large mesh is rebuilt in parts (components joined as the twins are
// stored): every record it reads, whole, with dead records or damaged,
// small or large, in order or strewn, must give on one thread what the
// reading on every core gives.
TEST_F(MeshRecordTest, OneThreadReadsAsEveryCore)
{
    const Mesh grid = builtGrid(100);
    const std::vector<char> good = bodyOf(written(grid));
    // Over half a million half-edges, in several parts; a few sharp pairs
    // split the patches.
    Mesh large = builtGrid(371); // the parts do not end between loops
    for (std::size_t h = 0; h < large.edges.size(); h += 997)
        for (const int side : {int(h), large.edges[h].twin})
            if (side >= 0)
                large.edges[std::size_t(side)].set(Mesh::efSharp, true);
    const std::vector<char> largeBody = bodyOf(written(large));
    const std::vector<char> largeStrewn =
        strewnBody(large, written(large), [&](int h) { return strewn(std::size_t(h), large.edges.size()); });
    // The large mesh with a face turned round (its orientation is mended), a
    // dead face, and a link out of the list: the reading on every core
    // writes the records where it would otherwise leave them to the rebuild.
    Mesh turned = large, withDead = large;
    for (const int h : turned.loopEdges(turned.faces[5000].edge))
        turned.edges[std::size_t(h)].flip();
    for (const int h : withDead.loopEdges(withDead.faces[7000].edge))
        withDead.edges[std::size_t(h)].set(Mesh::efAlive, false);
    withDead.faces[7000].set(Mesh::ffAlive, false);
    const std::vector<char> largeTurned = bodyOf(written(turned)), largeDead = bodyOf(written(withDead));
    std::vector<char> largeBadLink = largeBody;
    const int32_t farAway = int32_t(large.edges.size()) + 11;
    std::memcpy(&largeBadLink[21 + 13 * large.verts.size() + 4 + 9 * 400000 + 4], &farAway, 4);
    const std::size_t edge0 = 21 + 13 * grid.verts.size() + 4;
    const std::vector<char> scattered =
        strewnBody(grid, written(grid), [&](int h) { return strewn(std::size_t(h), grid.edges.size()); });
    std::vector<char> badEnd = good, badLink = good;
    const int32_t outside = int32_t(grid.verts.size()) + 5, nowhere = -7;
    std::memcpy(&badEnd[edge0 + 9 * 30000], &outside, 4);
    std::memcpy(&badLink[edge0 + 9 * 20000 + 4], &nowhere, 4);
    Mesh cube;
    addCube(cube);
    cube.rebuild(tam::BoundsMode::BoxOnly);
    for (int h : cube.loopEdges(cube.faces[0].edge))
        cube.edges[std::size_t(h)].set(Mesh::efAlive, false);
    cube.faces[0].set(Mesh::ffAlive, false);
    const std::vector<char> dead = bodyOf(written(cube));
    for (const std::vector<char>* body :
         std::vector<const std::vector<char>*>{&good, &scattered, &badEnd, &badLink, &dead, &largeBody, &largeStrewn,
                                               &largeTurned, &largeDead, &largeBadLink}) {
        Mesh all, one;
        logs.clear();
        readBody(all, *body, 20210211);
        const QStringList allLogs = logs;
        logs.clear();
        tbb::task_arena(1).execute([&] { readBody(one, *body, 20210211); });
        EXPECT_EQ(logs, allLogs);
        ASSERT_EQ(one.Invalid, all.Invalid);
        ASSERT_EQ(one.edges.size(), all.edges.size());
        ASSERT_EQ(one.faces.size(), all.faces.size());
        ASSERT_EQ(one.verts.size(), all.verts.size());
        EXPECT_EQ(one.ComponentCount, all.ComponentCount);
        EXPECT_EQ(one.PatchCount, all.PatchCount);
        std::size_t differing = differingRecords(one, all);
        for (std::size_t v = 0; v < all.verts.size(); ++v)
            differing += one.verts[v].e != all.verts[v].e || one.verts[v].flags != all.verts[v].flags;
        EXPECT_EQ(differing, 0u);
    }
    // Both ways share the claiming and the numbering: the large mesh read in
    // order must also come back as it was written.
    Mesh back;
    readBody(back, largeBody, 20210211);
    ASSERT_EQ(back.edges.size(), large.edges.size());
    ASSERT_EQ(back.faces.size(), large.faces.size());
    EXPECT_EQ(differingRecords(back, large), 0u);
    EXPECT_EQ(back.TriangleTotal, large.TriangleTotal);
    EXPECT_EQ(back.PatchCount, large.PatchCount);
}

// Loops of many half-edges (the caps of a prism of 100 sides) come back
// as they were written.
TEST_F(MeshRecordTest, LongLoopsReadAsWritten)
{
    Mesh m;
    const int n = 100;
    for (int z = 0; z < 2; ++z)
        for (int k = 0; k < n; ++k)
            m.addVertex(vec3(std::cos(0.0628f * float(k)), std::sin(0.0628f * float(k)), float(z)));
    std::vector<int> bottom, top;
    for (int k = 0; k < n; ++k) {
        bottom.push_back(n - 1 - k);
        top.push_back(n + k);
        m.addFace({k, (k + 1) % n, n + (k + 1) % n, n + k});
    }
    m.addFace(bottom);
    m.addFace(top);
    m.rebuild(tam::BoundsMode::BoxOnly);
    ASSERT_EQ(m.faces.size(), std::size_t(n + 2));
    expectReadAsWritten(m, written(m));
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

// --- Older layouts ---

enum class Layout { Current, HalfEdges, WideTriangles, NarrowTriangles };

// One triangle (0,0,0), (1,0,0), (0,1,0) in a layout of the version table.
// Corner 0 carries colour (255, 128, 0, 255) in the 8-bit form, the values
// below in the 16-bit forms; the edge from corner 0 to corner 1 is sharp.
std::vector<char> triangleBody(Layout layout)
{
    Bytes b;
    b.f32(0.5f).f32(0.25f).f32(0).f32(2.0f); // Offset, Scale
    if (layout == Layout::Current)
        b.u8(1);
    const vec3 points[3] = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    b.u32(3);
    for (const vec3& p : points)
        b.put(p).u8(layout == Layout::Current ? 1 : 0);
    const wvec4 color{1000, 2000, 3000, 4000}, light{5, 6, 7, 8};
    switch (layout) {
    case Layout::Current:
    case Layout::HalfEdges: {
        b.u32(3);
        // Half-edge j ends at corner j and follows half-edge j - 1.
        for (int j = 0; j < 3; ++j) {
            const bool sharp = j == 1;
            b.i32(j).i32((j + 2) % 3);
            if (layout == Layout::Current)
                b.u8(sharp ? 0x03 : 0x01).put(color).put(light).put(int16_t(-20)).put(int16_t(10));
            else
                b.u8(sharp ? 0x04 : 0x00).put(color).put(light).put(int16_t(10)).put(int16_t(-20));
        }
        if (layout == Layout::HalfEdges)
            b.i32(2).zeros(10);
        break;
    }
    case Layout::WideTriangles:
        b.i32(1);
        for (int j = 0; j < 3; ++j)
            b.i32(j).put(color).put(light).put(int16_t(10)).put(int16_t(-20));
        b.u8(0x04);
        break;
    case Layout::NarrowTriangles:
        b.i32(1);
        for (int j = 0; j < 3; ++j)
            b.i32(j).u8(255).u8(128).u8(0).u8(255).u8(1).u8(2).u8(3).u8(4);
        b.zeros(4).u8(0x04);
        break;
    }
    return b.data;
}

TEST_F(MeshRecordTest, EveryLayoutBoundaryReads)
{
    const struct {
        int version;
        Layout layout;
    } cases[] = {
        {0, Layout::NarrowTriangles},      {20060411, Layout::NarrowTriangles}, {20160914, Layout::NarrowTriangles},
        {20160915, Layout::WideTriangles}, {20180604, Layout::WideTriangles},   {20180605, Layout::HalfEdges},
        {20200405, Layout::HalfEdges},     {20200406, Layout::Current},         {20210211, Layout::Current},
    };
    const Mesh::CornerMaterial white;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const std::vector<char> body = triangleBody(c.layout);
        IFile in(body.data(), body.size());
        in.setVersion(c.version);
        Mesh m(in);
        ASSERT_FALSE(m.Invalid) << logs.join("|").toStdString();
        EXPECT_TRUE(in.eof()) << "the whole body is consumed";
        EXPECT_MESH_VALID(m);
        EXPECT_EQ(m.Offset, vec3(0.5f, 0.25f, 0));
        EXPECT_EQ(m.Scale, 2.0f);
        EXPECT_EQ(m.AttributeKind, tam::AttributeLayout::Materials);
        ASSERT_EQ(m.verts.size(), 3u);
        ASSERT_EQ(m.edges.size(), 3u);
        ASSERT_EQ(m.faces.size(), 1u);
        EXPECT_EQ(m.verts[1].position, vec3(1, 0, 0));
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(m.edges[j].v1, j);
            EXPECT_EQ(m.edges[j].v0, (j + 2) % 3);
            EXPECT_EQ(m.edges[j].isSharp(), j == 1) << "the edge from corner 0 to corner 1";
        }
        const Mesh::CornerMaterial& corner = m.cornerMaterials[0];
        switch (c.layout) {
        case Layout::Current:
            EXPECT_EQ(corner.Color, (wvec4{1000, 2000, 3000, 4000}));
            EXPECT_EQ(corner.Metal, -20);
            EXPECT_EQ(corner.Rough, 10);
            break;
        case Layout::HalfEdges:
            EXPECT_EQ(corner, white) << "the corner image is read over";
            break;
        case Layout::WideTriangles:
            EXPECT_EQ(corner.Color, (wvec4{1000, 2000, 3000, 4000}));
            EXPECT_EQ(corner.Light, (wvec4{5, 6, 7, 8}));
            EXPECT_EQ(corner.Rough, 10);
            EXPECT_EQ(corner.Metal, -20);
            break;
        case Layout::NarrowTriangles:
            EXPECT_EQ(corner.Color, (wvec4{65280, 32768, 0, 65280}));
            EXPECT_EQ(corner.Light, (wvec4{256, 512, 768, 1024}));
            EXPECT_EQ(corner.Rough, 0);
            EXPECT_EQ(corner.Metal, 0);
            break;
        }
    }
}

// Version 20190212: vertex byte 0x20 is alive, sharp and anchor, half-edge
// byte 0x04 alive and sharp; the rebuild keeps the anchor only where a
// sharp edge meets the vertex.
TEST_F(MeshRecordTest, HalfEdgeLayoutFlagBytes)
{
    Mesh source;
    for (int i = 0; i < 4; ++i)
        source.addVertex(vec3(float(i & 1), float(i >> 1), float(i == 3)));
    addTetrahedron(source, 0, 1, 2, 3);
    source.rebuild(tam::BoundsMode::BoxOnly);
    ASSERT_EQ(source.verts.size(), 4u);

    Bytes b;
    b.f32(0).f32(0).f32(0).f32(1);
    b.u32(4);
    for (const Mesh::Vertex& v : source.verts)
        b.put(v.position).u8(0x20);
    b.u32(uint32_t(source.edges.size()));
    for (const Mesh::Edge& e : source.edges) {
        const bool sharp = (e.v0 == 0 && e.v1 == 1) || (e.v0 == 1 && e.v1 == 0);
        b.i32(e.v1).i32(e.prev).u8(sharp ? 0x04 : 0x00).zeros(20);
    }
    b.i32(0);

    Mesh m;
    readBody(m, b.data, 20190212);
    ASSERT_FALSE(m.Invalid);
    EXPECT_MESH_VALID(m);
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        const bool onSharpEdge = v == 0 || v == 1;
        EXPECT_TRUE(m.verts[v].alive());
        EXPECT_EQ(m.verts[v].isSharp(), onSharpEdge);
        EXPECT_EQ(m.verts[v].isAnchor(), onSharpEdge);
    }
    int sharp = 0;
    for (const Mesh::Edge& e : m.edges)
        sharp += e.isSharp();
    EXPECT_EQ(sharp, 2);
}

// --- Damaged records ---

// Every cut of a record is rejected without a crash, leaving an empty,
// invalid mesh.
TEST_F(MeshRecordTest, TruncatedRecordsAreRejected)
{
    for (Layout layout : {Layout::Current, Layout::HalfEdges, Layout::WideTriangles, Layout::NarrowTriangles}) {
        const int fileVersion = layout == Layout::Current         ? 20210211
                                : layout == Layout::HalfEdges     ? 20190212
                                : layout == Layout::WideTriangles ? 20170621
                                                                  : 20060411;
        const std::vector<char> body = triangleBody(layout);
        for (std::size_t n = 0; n < body.size(); ++n) {
            SCOPED_TRACE(n);
            Mesh m;
            readBody(m, std::vector<char>(body.begin(), body.begin() + long(n)), fileVersion);
            EXPECT_TRUE(m.Invalid);
            EXPECT_TRUE(m.verts.empty() && m.edges.empty() && m.faces.empty());
            EXPECT_MESH_VALID(m);
        }
    }
    EXPECT_TRUE(logs.filter("Damaged mesh record").size() == logs.size());
}

TEST_F(MeshRecordTest, DamagedCountsIndicesAndLinksAreRejected)
{
    Mesh cube;
    addCube(cube);
    cube.rebuild(tam::BoundsMode::BoxOnly);
    const std::vector<char> good = bodyOf(written(cube));
    const std::size_t V = 8, E = 24;
    const std::size_t vertexCount = 17, edgeCount = 21 + 13 * V, edge0 = edgeCount + 4;
    auto at = [&](std::size_t h, std::size_t field) { return edge0 + 9 * h + field; };
    auto patched = [&](std::size_t offset, int32_t value) {
        std::vector<char> b = good;
        std::memcpy(&b[offset], &value, 4);
        return b;
    };
    std::vector<char> twice = good;
    std::memcpy(&twice[at(5, 4)], &twice[at(6, 4)], 4);
    std::vector<char> deadVertex = good;
    int32_t end0;
    std::memcpy(&end0, &good[at(0, 0)], 4);
    deadVertex[vertexCount + 4 + 13 * std::size_t(end0) + 12] = 0;
    std::vector<char> badKind = good;
    badKind[16] = 3;

    // Two half-edges that follow each other: a permutation with a loop of 2.
    Bytes two;
    two.f32(0).f32(0).f32(0).f32(1).u8(0).u32(3);
    for (int i = 0; i < 3; ++i)
        two.put(vec3(float(i), 0, 0)).u8(1);
    two.u32(2).i32(1).i32(1).u8(1).i32(0).i32(0).u8(1);

    const struct {
        const char* name;
        std::vector<char> body;
        int version;
        const char* message;
    } cases[] = {
        {"vertex count beyond the bytes", patched(vertexCount, -1), 20210211, "vertices do not fit"},
        {"half-edge count beyond the bytes", patched(edgeCount, 1000), 20210211, "half-edges do not fit"},
        {"half-edge count beyond the index fields", patched(edgeCount, (1 << 26) + 1), 20210211, "refused"},
        {"end vertex beyond the list", patched(at(5, 0), 8), 20210211, "ends at vertex 8"},
        {"negative end vertex", patched(at(5, 0), -1), 20210211, "ends at vertex -1"},
        {"end vertex dead", deadVertex, 20210211, "half-edge 0 ends at vertex"},
        {"link beyond the list", patched(at(5, 4), int32_t(E)), 20210211, "follows half-edge 24"},
        {"link order not a permutation", twice, 20210211, "followed twice"},
        {"loop of two half-edges", two.data, 20210211, "closes a loop of 2"},
        {"unknown attribute kind", badKind, 20210211, "attribute kind 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRejected(c.body, c.version, c.message);
    }
}

// Faults spread over a record the checks split between the cores: faults
// of the links come before loops of one or two, and of each the one at the
// lowest half-edge is reported.
TEST_F(MeshRecordTest, TheFirstFaultOfALargeRecordIsReported)
{
    const Mesh grid = builtGrid(100); // 40,000 half-edges in loops of four
    const std::vector<char> good = bodyOf(written(grid));
    const std::size_t V = grid.verts.size();
    const std::size_t edge0 = 21 + 13 * V + 4;
    const auto poke = [&](std::vector<char>& b, std::size_t h, std::size_t field, int32_t value) {
        std::memcpy(&b[edge0 + 9 * h + field], &value, 4);
    };
    // The loop of face f, from its first half-edge.
    const auto loop = [&](int f) {
        std::vector<int> l{grid.faces[std::size_t(f)].edge};
        for (int k = 0; k < 3; ++k)
            l.push_back(grid.edges[std::size_t(l.back())].next);
        return l;
    };
    // Still a permutation: the first half-edge alone, the other three in a loop.
    const auto loopOfOne = [&](std::vector<char>& b, int f) {
        const std::vector<int> l = loop(f);
        poke(b, std::size_t(l[0]), 4, l[0]);
        poke(b, std::size_t(l[1]), 4, l[3]);
        return l[0];
    };
    const auto endFault = [&](std::vector<char>& b, std::size_t h) { poke(b, h, 0, int32_t(V) + 5); };
    const auto linkFault = [&](std::vector<char>& b, std::size_t h) { poke(b, h, 4, int32_t(grid.edges.size())); };
    const int low = loop(10)[0], high = loop(9000)[0];
    ASSERT_LT(low, 16384);
    ASSERT_GT(high, 2 * 16384);

    std::vector<char> loopThenEnd = good, twoLoops = good, twoLinks = good, twice = good;
    loopOfOne(loopThenEnd, 10);
    endFault(loopThenEnd, 35000);
    loopOfOne(twoLoops, 9000);
    loopOfOne(twoLoops, 10);
    endFault(twoLinks, 35000);
    linkFault(twoLinks, 20000);
    poke(twice, 30000, 4, grid.edges[100].prev);
    const struct {
        const char* name;
        const std::vector<char>& body;
        QString message;
    } cases[] = {
        {"a short loop early, an end vertex late", loopThenEnd,
         QString("half-edge 35000 ends at vertex %1").arg(V + 5)},
        {"short loops in two spans", twoLoops, QString("half-edge %1 closes a loop of 1").arg(low)},
        {"link faults in two spans", twoLinks, QString("half-edge 20000 follows half-edge %1").arg(grid.edges.size())},
        {"one half-edge followed from two spans", twice,
         QString("half-edge %1 is followed twice").arg(grid.edges[100].prev)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRejected(c.body, 20210211, c.message.toStdString().c_str());
    }
}

TEST_F(MeshRecordTest, DamagedOlderLayoutsAreRejected)
{
    auto withTriangles = [](Layout layout, int32_t count, int32_t index) {
        std::vector<char> b = triangleBody(layout);
        const std::size_t at = 16 + 4 + 13 * 3;
        std::memcpy(&b[at], &count, 4);
        std::memcpy(&b[at + 4], &index, 4);
        return b;
    };
    std::vector<char> trailer = triangleBody(Layout::HalfEdges);
    const int32_t minusOne = -1, huge = 1 << 28;
    std::vector<char> hugeTrailer = trailer;
    std::memcpy(&trailer[trailer.size() - 14], &minusOne, 4);
    std::memcpy(&hugeTrailer[hugeTrailer.size() - 14], &huge, 4);

    const struct {
        const char* name;
        std::vector<char> body;
        int version;
        const char* message;
    } cases[] = {
        {"negative triangle count", withTriangles(Layout::WideTriangles, -1, 0), 20170621, "-1 triangles"},
        {"triangles beyond the bytes", withTriangles(Layout::WideTriangles, 5, 0), 20170621, "do not fit"},
        {"triangles beyond the index fields", withTriangles(Layout::NarrowTriangles, 1 << 25, 0), 0, "refused"},
        {"corner vertex beyond the list", withTriangles(Layout::NarrowTriangles, 1, 3), 0, "uses vertex 3"},
        {"negative trailer", trailer, 20190212, "trailer"},
        {"trailer beyond the bytes", hugeTrailer, 20190212, "trailer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRejected(c.body, c.version, c.message);
    }
}

TEST_F(MeshRecordTest, WriteFailureIsReported)
{
    Mesh m;
    addGrid(m, 40);
    m.rebuild(tam::BoundsMode::BoxOnly);
    ASSERT_GT(m.recordSize(), 50000u) << "more than the stream buffers before writing";
    OFile full("/dev/full");
    ASSERT_TRUE(full.isOpen());
    EXPECT_FALSE(m.writeWithTag(full, kMeshTag));
    EXPECT_FALSE(full.close());

    OFile closed;
    std::unique_ptr<Mesh> t(triangle(0));
    EXPECT_FALSE(t->writeWithTag(closed, kMeshTag));
}

} // namespace
