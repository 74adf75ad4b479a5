// One step of subdivision in place: face points for polygons, edge points
// on every edge, quads around face points and four triangles per triangle,
// then optional smoothing of the old vertices. Sharp and border edges are
// cut at their midpoints and anchors stay fixed.
//
// Every new count and index follows from the old lists, so the step sizes
// the lists once and then fills them in independent passes over blocks of
// faces, half-edges and vertices. The numbering is the one of a serial walk:
// face points in face order, then an edge point for each edge in the order
// of its higher-numbered half (every border half counts), then per face in
// face order its inner half-edges and its new faces.
//
// An old half-edge keeps its record for one of its two parts and gains a
// new half-edge for the other. The higher-numbered half h of an edge (or a
// border half) keeps the part from its start and gains g for the rest; its
// twin t keeps the part up to its end and gains u = g + 1 before it. So the
// twins of the parts follow from the old twin alone: h pairs with t and g
// with u.
#include "Scene/Elements/Mesh/MeshSubdivision.h"

#include "util/Log.h"
#include "util/Parallel.h"

#include <algorithm>
#include <vector>

namespace tam {

namespace {

using Edge = Mesh::Edge;
using Record = Mesh::CornerMaterial;

template <class T>
T clampTo(int64_t v, int64_t lo, int64_t hi)
{
    return T(std::min(hi, std::max(lo, v)));
}

Record meanOfTwo(const Record& a, const Record& b)
{
    CornerAttributeSum s;
    s.add(a);
    s.add(b);
    return s.dividedBy(2).pack();
}

// Items per block of a pass. A block numbers its items on from the totals
// of the blocks before it, so the result does not depend on the threads.
constexpr int BlockSize = 2048;

struct Blocks {
    int items;
    std::size_t count() const { return std::size_t((items + BlockSize - 1) / BlockSize); }
    int begin(std::size_t b) const { return int(b) * BlockSize; }
    int end(std::size_t b) const { return std::min(items, int(b + 1) * BlockSize); }
};

// What a block of faces or half-edges adds, and then (after the prefix sum)
// what the blocks before it added. `alive` counts alive half-edges in edge
// blocks and loop lengths in face blocks.
struct Tally {
    long long vertices = 0, edges = 0, faces = 0, alive = 0;
    bool damaged = false;
};

// Turns per-block tallies into the totals before each block; returns the sum.
Tally prefixSums(std::vector<Tally>& tallies)
{
    Tally sum;
    for (Tally& t : tallies) {
        const Tally own = t;
        t = sum;
        sum.vertices += own.vertices;
        sum.edges += own.edges;
        sum.faces += own.faces;
        sum.alive += own.alive;
        sum.damaged |= own.damaged;
    }
    return sum;
}

bool isSplitFirst(const Edge& e, int h)
{
    return e.twin <= h; // the higher-numbered half of an edge, or a border half
}

// What an old half-edge becomes: the half-edge it gains, the edge point at
// its middle, and whether its edge is hard (sharp or border).
struct Half {
    int32_t gained;
    int32_t point;
    bool hard;
};

// The working tables of one step.
struct Step {
    Mesh& mesh;
    bool attributes;
    int V0, E0, F0;
    int firstEdgePoint = 0, firstInnerEdge = 0;
    long long triangleGain = 0;
    std::vector<int> loopSize;  // per old face: its corners, 0 when dead
    std::vector<int> facePoint; // per old face: its face point, -1 for triangles and dead faces
    std::vector<Half> halves;   // per old half-edge
    std::vector<Record> faceRecord;
    std::vector<Tally> faceBlocks, edgeBlocks;

    Step(Mesh& m, bool withAttributes)
        : mesh(m), attributes(withAttributes), V0(int(m.verts.size())), E0(int(m.edges.size())), F0(int(m.faces.size()))
    {
    }
    const Half& half(int x) const { return halves[std::size_t(x)]; }
    int first(int x, const Edge& e) const { return isSplitFirst(e, x) ? x : half(x).gained; }
    int second(int x, const Edge& e) const { return isSplitFirst(e, x) ? half(x).gained : x; }
};

// 0. Counting, which also checks the links every later pass relies on:
// loops that close over alive half-edges of their own face with mutual
// links and matching ends, mutual twins running the other way, ends in
// range.
Tally countFaces(Step& s, std::size_t b, const Blocks& blocks)
{
    const Mesh& mesh = s.mesh;
    Tally t;
    for (int f = blocks.begin(b); f < blocks.end(b); ++f) {
        s.loopSize[std::size_t(f)] = 0;
        const Mesh::Face& face = mesh.faces[std::size_t(f)];
        if (!face.alive())
            continue;
        int k = 0;
        int h = face.edge;
        do {
            if (h < 0 || h >= s.E0 || ++k > s.E0 || !mesh.edges[std::size_t(h)].alive() ||
                mesh.edges[std::size_t(h)].face != f) {
                t.damaged = true;
                return t;
            }
            const int next = mesh.edges[std::size_t(h)].next;
            if (next < 0 || next >= s.E0 || mesh.edges[std::size_t(next)].prev != h ||
                mesh.edges[std::size_t(next)].v0 != mesh.edges[std::size_t(h)].v1) {
                t.damaged = true;
                return t;
            }
            h = next;
        } while (h != face.edge);
        if (k < 3) {
            t.damaged = true;
            return t;
        }
        s.loopSize[std::size_t(f)] = k;
        t.vertices += k == 3 ? 0 : 1;
        t.edges += k == 3 ? 6 : 2 * k;
        t.faces += k == 3 ? 3 : k - 1;
        t.alive += k;
    }
    return t;
}

Tally countEdges(const Step& s, std::size_t b, const Blocks& blocks)
{
    const auto& edges = s.mesh.edges;
    Tally t;
    for (int h = blocks.begin(b); h < blocks.end(b); ++h) {
        const Edge& e = edges[std::size_t(h)];
        if (!e.alive())
            continue;
        ++t.alive;
        const int tw = e.twin;
        t.damaged |= e.v0 < 0 || e.v0 >= s.V0 || e.v1 < 0 || e.v1 >= s.V0;
        if (tw >= 0) {
            const bool inRange = tw < s.E0 && tw != h;
            const Edge* twin = inRange ? &edges[std::size_t(tw)] : nullptr;
            t.damaged |= !twin || !twin->alive() || twin->twin != h || twin->v0 != e.v1 || twin->v1 != e.v0;
        }
        if (isSplitFirst(e, h)) {
            t.vertices += 1;
            t.edges += tw < 0 ? 1 : 2;
        }
    }
    return t;
}

// Counts and checks; false when the links are damaged.
bool planStep(Step& s)
{
    const Blocks faceBlocks{s.F0}, edgeBlocks{s.E0};
    s.loopSize.resize(std::size_t(s.F0));
    s.faceBlocks.resize(faceBlocks.count());
    s.edgeBlocks.resize(edgeBlocks.count());
    parallelFor(faceBlocks.count(), [&](std::size_t b) { s.faceBlocks[b] = countFaces(s, b, faceBlocks); });
    parallelFor(edgeBlocks.count(), [&](std::size_t b) { s.edgeBlocks[b] = countEdges(s, b, edgeBlocks); });
    const Tally faces = prefixSums(s.faceBlocks);
    const Tally edges = prefixSums(s.edgeBlocks);
    // Every alive half-edge lies in exactly one alive face's loop.
    if (faces.damaged || edges.damaged || faces.alive != edges.alive)
        return false;
    s.firstEdgePoint = s.V0 + int(faces.vertices);
    s.firstInnerEdge = s.E0 + int(edges.edges);
    // Each split adds a corner on each side, each polygon two triangles' worth.
    s.triangleGain = edges.edges + 2 * faces.vertices;
    Mesh& mesh = s.mesh;
    // The steps below write every added record whole: the counts above
    // are exactly the records they make.
    mesh.verts.resizeUnwritten(std::size_t(s.firstEdgePoint + edges.vertices));
    mesh.resizeEdges(s.firstInnerEdge + int(faces.edges), Mesh::NewRecords::Unwritten);
    mesh.faces.resizeUnwritten(std::size_t(s.F0 + faces.faces));
    s.facePoint.resize(std::size_t(s.F0));
    s.halves.resize(std::size_t(s.E0));
    if (s.attributes)
        s.faceRecord.resize(std::size_t(s.F0));
    return true;
}

// 1. Face points, in face order; triangles get none. A face point's stored
// half-edge is the first inner half-edge of its face, which ends there.
void addFacePoints(Step& s, std::size_t b, const Blocks& blocks)
{
    Mesh& mesh = s.mesh;
    int vertex = s.V0 + int(s.faceBlocks[b].vertices);
    int inner = s.firstInnerEdge + int(s.faceBlocks[b].edges);
    for (int f = blocks.begin(b); f < blocks.end(b); ++f) {
        const int k = s.loopSize[std::size_t(f)];
        s.facePoint[std::size_t(f)] = -1;
        if (k == 0)
            continue;
        const int firstInner = inner;
        inner += k == 3 ? 6 : 2 * k;
        if (k == 3)
            continue;
        const Mesh::Face& face = mesh.faces[std::size_t(f)];
        Mesh::Vertex& point = mesh.verts[std::size_t(vertex)];
        point.position = mesh.faceCentre(face);
        point.e = firstInner;
        point.flags = Mesh::vfAlive;
        if (s.attributes)
            s.faceRecord[std::size_t(f)] = mesh.faceAverageAttributes(face);
        s.facePoint[std::size_t(f)] = vertex++;
    }
}

// The edge point of smooth half-edge h: the mean of its ends and of the face
// points beside it.
vec3 smoothEdgePoint(const Step& s, const Edge& e)
{
    const auto& verts = s.mesh.verts;
    const int fa = s.facePoint[std::size_t(e.face)];
    const int fb = s.facePoint[std::size_t(s.mesh.edges[std::size_t(e.twin)].face)];
    vec3 sum = verts[std::size_t(e.v0)].position + verts[std::size_t(e.v1)].position;
    int n = 2;
    if (fa >= 0) {
        sum += verts[std::size_t(fa)].position;
        ++n;
    }
    if (fb >= 0) {
        sum += verts[std::size_t(fb)].position;
        ++n;
    }
    return sum / float(n);
}

// The corner records of a split of h (attribute meshes): the gained half g
// keeps h's old end corner; u, on the twin's side, ends at the edge point.
// A smooth edge point takes the mean of h's two corners and of the face
// points' records on both sides; a hard one the mean of each side's own.
void splitCornerRecords(Step& s, int h, const Edge& e, int g, bool hard)
{
    auto& corners = s.mesh.cornerMaterials;
    const auto& edges = s.mesh.edges;
    corners[std::size_t(g)] = corners[std::size_t(h)];
    if (e.twin < 0)
        return;
    const Edge& t = edges[std::size_t(e.twin)];
    if (hard) {
        corners[std::size_t(g + 1)] = meanOfTwo(corners[std::size_t(e.twin)], corners[std::size_t(t.prev)]);
        return;
    }
    CornerAttributeSum sum;
    sum.add(corners[std::size_t(h)]);
    sum.add(corners[std::size_t(e.prev)]);
    int n = 2;
    for (int f : {int(e.face), int(t.face)}) {
        if (s.facePoint[std::size_t(f)] >= 0) {
            sum.add(s.faceRecord[std::size_t(f)]);
            ++n;
        }
    }
    corners[std::size_t(g + 1)] = sum.dividedBy(n).pack();
}

// 2. Edge points, one per edge in the order of its higher-numbered half.
// Hard (sharp or border) edges are cut at their midpoints.
void addEdgePoints(Step& s, std::size_t b, const Blocks& blocks)
{
    Mesh& mesh = s.mesh;
    int vertex = s.firstEdgePoint + int(s.edgeBlocks[b].vertices);
    int gained = s.E0 + int(s.edgeBlocks[b].edges);
    for (int h = blocks.begin(b); h < blocks.end(b); ++h) {
        const Edge& e = mesh.edges[std::size_t(h)];
        if (!e.alive() || !isSplitFirst(e, h))
            continue;
        const bool border = e.twin < 0;
        const bool hard = border || e.isSharp();
        Mesh::Vertex& point = mesh.verts[std::size_t(vertex)];
        point.position = hard ? (mesh.verts[std::size_t(e.v0)].position + mesh.verts[std::size_t(e.v1)].position) * 0.5f
                              : smoothEdgePoint(s, e);
        point.e = h;
        point.flags = Mesh::vfAlive | (hard ? Mesh::vfSharp : 0u) | (border ? Mesh::vfBorder : 0u);
        s.halves[std::size_t(h)] = Half{gained, vertex, hard};
        if (!border)
            s.halves[std::size_t(e.twin)] = Half{gained + 1, vertex, hard};
        if (s.attributes)
            splitCornerRecords(s, h, e, gained, hard);
        ++vertex;
        gained += border ? 1 : 2;
    }
}

// 3. Attribute meshes: h now ends at its edge point and takes that corner's
// record, the twin's for a smooth edge, the mean of its own two old corners
// (kept by its gained half and by its predecessor's second part) otherwise.
void splitFirstCornerRecords(Step& s, std::size_t b, const Blocks& blocks)
{
    auto& corners = s.mesh.cornerMaterials;
    const auto& edges = s.mesh.edges;
    for (int h = blocks.begin(b); h < blocks.end(b); ++h) {
        const Edge& e = edges[std::size_t(h)];
        if (!e.alive() || !isSplitFirst(e, h))
            continue;
        const int g = s.half(h).gained;
        if (e.twin >= 0 && !e.isSharp()) {
            corners[std::size_t(h)] = corners[std::size_t(g + 1)];
        } else {
            const int p = s.second(e.prev, edges[std::size_t(e.prev)]);
            corners[std::size_t(h)] = meanOfTwo(corners[std::size_t(g)], corners[std::size_t(p)]);
        }
    }
}

// The smooth rule for old vertex v, whose stored half-edge x0 ends at it.
// Around v the new loops run from the edge point of an old half-edge x into
// v and on to the edge point of next(x), so walking the old links from x0
// visits the edge points in the order the new half-edges around v give.
vec3 smoothPosition(const Step& s, const vec3& p, int x0)
{
    const auto& edges = s.mesh.edges;
    const auto& verts = s.mesh.verts;
    vec3 s1, s2;
    int n = 0;
    int x = x0;
    while (true) {
        const int y = edges[std::size_t(x)].next;
        s1 += verts[std::size_t(s.half(x).point)].position;
        s2 += verts[std::size_t(s.half(y).point)].position;
        ++n;
        const int t = edges[std::size_t(y)].twin;
        if (t < 0 || t == x0)
            break;
        x = t;
    }
    const float nf = float(n);
    return (s2 + s1 * 2.0f) * (1.0f / (nf * nf)) + p * (1.0f - 3.0f / nf);
}

// 3. Old vertices. A stored half-edge split as a first half passes to its
// gained half. With smoothing, a vertex off the creases moves by the smooth
// rule; its ring holds only edge points, which do not move. A vertex whose
// stored half-edge is stale (dead, or not ending at it) has no ring to walk.
void updateOldVertices(Step& s, std::size_t b, const Blocks& blocks, bool smooth)
{
    Mesh& mesh = s.mesh;
    for (int v = blocks.begin(b); v < blocks.end(b); ++v) {
        Mesh::Vertex& vertex = mesh.verts[std::size_t(v)];
        const int x = vertex.e;
        if (x < 0 || x >= s.E0 || !mesh.edges[std::size_t(x)].alive() || mesh.edges[std::size_t(x)].v1 != v)
            continue;
        if (smooth && vertex.alive() && !vertex.isAnchor() && !vertex.isSharp())
            vertex.position = smoothPosition(s, vertex.position, x);
        if (isSplitFirst(mesh.edges[std::size_t(x)], x))
            vertex.e = s.half(x).gained;
    }
}

// A face loop after the splits: old corners c_i alternate with edge points
// m_i; A(i) runs c_i -> m_i and B(i) runs m_i -> c_(i+1). The loop starts at
// the face's first half-edge, or after it when that one keeps the part
// ending at the old corner. Indices wrap around the k old corners.
struct SplitLoop {
    int k = 0;
    std::vector<int> old;      // y_i, the old half-edges in loop order
    std::vector<Edge> records; // their old records
    std::vector<int> a, b, mid;

    // i in [-1, k].
    int wrap(int i) const { return i < 0 ? i + k : (i >= k ? i - k : i); }
    int A(int i) const { return a[std::size_t(wrap(i))]; }
    int B(int i) const { return b[std::size_t(wrap(i))]; }
    int m(int i) const { return mid[std::size_t(wrap(i))]; }
};

void readLoop(const Step& s, int f, SplitLoop& l)
{
    const auto& edges = s.mesh.edges;
    l.k = s.loopSize[std::size_t(f)];
    l.old.resize(std::size_t(l.k));
    l.records.resize(std::size_t(l.k));
    l.a.resize(std::size_t(l.k));
    l.b.resize(std::size_t(l.k));
    l.mid.resize(std::size_t(l.k));
    const int first = s.mesh.faces[std::size_t(f)].edge;
    const int start = isSplitFirst(edges[std::size_t(first)], first) ? first : edges[std::size_t(first)].next;
    int h = start;
    for (int i = 0; i < l.k; ++i, h = edges[std::size_t(h)].next) {
        const Edge& e = edges[std::size_t(h)];
        l.old[std::size_t(i)] = h;
        l.records[std::size_t(i)] = e;
        l.a[std::size_t(i)] = s.first(h, e);
        l.b[std::size_t(i)] = s.second(h, e);
        l.mid[std::size_t(i)] = s.half(h).point;
    }
}

// The two parts of old half-edge i with their final links: the kept one
// keeps its record (flags and normal), the gained one is plain, sharp when
// the edge was hard. The parts' twins are the twin's other parts.
void writeParts(Step& s, const SplitLoop& l, int i, int aPrev, int aNext, int aFace, int bPrev, int bNext, int bFace)
{
    auto& edges = s.mesh.edges;
    const Edge& old = l.records[std::size_t(i)];
    const int y = l.old[std::size_t(i)];
    const bool keepsFirst = isSplitFirst(old, y);
    const int gainedTwin = old.twin < 0 ? -1 : (keepsFirst ? l.b[std::size_t(i)] + 1 : l.a[std::size_t(i)] - 1);
    const int m = l.mid[std::size_t(i)];
    const uint32_t plain = Mesh::efAlive | (s.half(y).hard ? Mesh::efSharp : 0u);
    Edge kept = old;
    Edge gained;
    if (keepsFirst) {
        kept.v1 = m;
        kept.prev = aPrev, kept.next = aNext, kept.face = aFace;
        gained = Edge::make(m, old.v1, bPrev, bNext, gainedTwin, bFace, plain);
    } else {
        kept.v0 = m;
        kept.prev = bPrev, kept.next = bNext, kept.face = bFace;
        gained = Edge::make(old.v0, m, aPrev, aNext, gainedTwin, aFace, plain);
    }
    edges[std::size_t(y)] = kept;
    edges[std::size_t(keepsFirst ? l.b[std::size_t(i)] : l.a[std::size_t(i)])] = gained;
}

void addFaceRecords(Mesh& mesh, int first, int count, const int* edge, int f)
{
    const Mesh::Face& source = mesh.faces[std::size_t(f)];
    for (int j = 0; j < count; ++j) {
        Mesh::Face& face = mesh.faces[std::size_t(first + j)];
        face.edge = edge[j];
        face.patch = source.patch;
        face.component = source.component;
        face.flags = Mesh::ffAlive;
    }
}

// Three corner triangles F .. F+2 and the centre triangle n+1, n+3, n+5,
// which keeps the record of face f.
void splitTriangle(Step& s, int f, const SplitLoop& l, int n, int F)
{
    auto& edges = s.mesh.edges;
    const int m0 = l.m(0), m1 = l.m(1), m2 = l.m(2);
    edges[std::size_t(n)] = Edge::make(m0, m2, l.A(0), l.B(2), n + 1, F, Mesh::efAlive);
    edges[std::size_t(n + 1)] = Edge::make(m2, m0, n + 5, n + 3, n, f, Mesh::efAlive);
    edges[std::size_t(n + 2)] = Edge::make(m1, m0, l.A(1), l.B(0), n + 3, F + 1, Mesh::efAlive);
    edges[std::size_t(n + 3)] = Edge::make(m0, m1, n + 1, n + 5, n + 2, f, Mesh::efAlive);
    edges[std::size_t(n + 4)] = Edge::make(m2, m1, l.A(2), l.B(1), n + 5, F + 2, Mesh::efAlive);
    edges[std::size_t(n + 5)] = Edge::make(m1, m2, n + 3, n + 1, n + 4, f, Mesh::efAlive);
    for (int i = 0; i < 3; ++i)
        writeParts(s, l, i, l.B(i - 1), n + 2 * i, F + i, n + 2 * ((i + 1) % 3), l.A(i + 1), F + (i + 1) % 3);
    const int outer[3] = {l.A(0), l.A(1), l.A(2)};
    addFaceRecords(s.mesh, F, 3, outer, f);
    s.mesh.faces[std::size_t(f)].edge = n + 1;
    if (s.attributes) {
        // A new corner at an edge point takes this face's record there.
        auto& corners = s.mesh.cornerMaterials;
        const Record r0 = corners[std::size_t(l.A(0))], r1 = corners[std::size_t(l.A(1))],
                     r2 = corners[std::size_t(l.A(2))];
        const Record inner[6] = {r2, r0, r0, r1, r1, r2};
        std::copy(inner, inner + 6, corners.begin() + n);
    }
}

// Quads (c_j, m_j, face point, m_(j-1)) around the face point of face f; the
// quad at c0 keeps the record of f and the others follow in loop order.
void splitPolygon(Step& s, int f, const SplitLoop& l, int n, int F, std::vector<int>& firstEdges)
{
    auto& edges = s.mesh.edges;
    const int k = l.k;
    const int centre = s.facePoint[std::size_t(f)];
    auto quad = [&](int j) { return l.wrap(j) == 0 ? f : F + l.wrap(j) - 1; };
    auto X = [&](int j) { return n + 2 * l.wrap(j); };     // m_j -> centre
    auto Y = [&](int j) { return n + 2 * l.wrap(j) + 1; }; // centre -> m_j
    for (int j = 0; j < k; ++j) {
        edges[std::size_t(X(j))] = Edge::make(l.m(j), centre, l.A(j), Y(j - 1), Y(j), quad(j), Mesh::efAlive);
        edges[std::size_t(Y(j))] = Edge::make(centre, l.m(j), X(j + 1), l.B(j), X(j), quad(j + 1), Mesh::efAlive);
        writeParts(s, l, j, l.B(j - 1), X(j), quad(j), Y(j), l.A(j + 1), quad(j + 1));
    }
    firstEdges.resize(std::size_t(k - 1));
    for (int j = 1; j < k; ++j)
        firstEdges[std::size_t(j - 1)] = X(j);
    addFaceRecords(s.mesh, F, k - 1, firstEdges.data(), f);
    if (s.attributes) {
        auto& corners = s.mesh.cornerMaterials;
        for (int j = 0; j < k; ++j) {
            corners[std::size_t(X(j))] = s.faceRecord[std::size_t(f)];
            corners[std::size_t(Y(j))] = corners[std::size_t(l.A(j))];
        }
    }
}

// 4. Faces, in face order: four triangles per triangle, quads around the
// face point of a polygon. Each face writes its own half-edges, their
// gained halves, its inner half-edges and its new faces.
void splitFaces(Step& s, std::size_t b, const Blocks& blocks)
{
    int inner = s.firstInnerEdge + int(s.faceBlocks[b].edges);
    int added = s.F0 + int(s.faceBlocks[b].faces);
    SplitLoop loop;
    std::vector<int> firstEdges;
    for (int f = blocks.begin(b); f < blocks.end(b); ++f) {
        const int k = s.loopSize[std::size_t(f)];
        if (k == 0)
            continue;
        readLoop(s, f, loop);
        if (k == 3)
            splitTriangle(s, f, loop, inner, added);
        else
            splitPolygon(s, f, loop, inner, added, firstEdges);
        inner += k == 3 ? 6 : 2 * k;
        added += k == 3 ? 3 : k - 1;
    }
}

// 5. With smoothing, the old vertices on creases move halfway to the mean
// of their crease neighbours, edge points all.
void smoothCreaseVertices(Mesh& mesh, std::size_t b, const Blocks& blocks)
{
    for (int v = blocks.begin(b); v < blocks.end(b); ++v) {
        Mesh::Vertex& vertex = mesh.verts[std::size_t(v)];
        const int e = vertex.e;
        if (!vertex.alive() || vertex.isAnchor() || !vertex.isSharp() || e < 0 || !mesh.edges[std::size_t(e)].alive() ||
            mesh.edges[std::size_t(e)].v1 != v)
            continue;
        vertex.position = (mesh.ringAverage(vertex) + vertex.position) * 0.5f;
    }
}

void subdivideStep(Mesh& mesh, bool smooth, bool attributes)
{
    // Every half-edge is split and each face adds twice its corners in new
    // half-edges, four times as many in all; each face adds at most as many
    // faces as it has corners.
    const long long E0 = static_cast<long long>(mesh.edges.size());
    if (!mesh.roomFor(3LL * E0, E0, "Subdivision"))
        return;
    Step s(mesh, attributes);
    if (!planStep(s)) {
        logLine("Subdivision refused: the mesh's links are damaged. ", LogLevel::Warning);
        return;
    }
    const Blocks faceBlocks{s.F0}, edgeBlocks{s.E0}, vertexBlocks{s.V0};
    parallelFor(faceBlocks.count(), [&](std::size_t b) { addFacePoints(s, b, faceBlocks); });
    parallelFor(edgeBlocks.count(), [&](std::size_t b) { addEdgePoints(s, b, edgeBlocks); });
    parallelFor(vertexBlocks.count(), [&](std::size_t b) { updateOldVertices(s, b, vertexBlocks, smooth); });
    if (attributes)
        parallelFor(edgeBlocks.count(), [&](std::size_t b) { splitFirstCornerRecords(s, b, edgeBlocks); });
    parallelFor(faceBlocks.count(), [&](std::size_t b) { splitFaces(s, b, faceBlocks); });
    mesh.TriangleTotal += int(s.triangleGain);
    if (smooth)
        parallelFor(vertexBlocks.count(), [&](std::size_t b) { smoothCreaseVertices(mesh, b, vertexBlocks); });
    mesh.setBuffersDirty(true);
}

} // namespace

void CornerAttributeSum::add(const Mesh::CornerMaterial& m)
{
    color[0] += m.Color.x;
    color[1] += m.Color.y;
    color[2] += m.Color.z;
    color[3] += m.Color.w;
    light[0] += m.Light.x;
    light[1] += m.Light.y;
    light[2] += m.Light.z;
    light[3] += m.Light.w;
    rough += m.Rough;
    metal += m.Metal;
}

CornerAttributeSum CornerAttributeSum::dividedBy(int n) const
{
    CornerAttributeSum out;
    for (int i = 0; i < 4; ++i) {
        out.color[i] = color[i] / n;
        out.light[i] = light[i] / n;
    }
    out.rough = rough / n;
    out.metal = metal / n;
    return out;
}

Mesh::CornerMaterial CornerAttributeSum::pack() const
{
    Mesh::CornerMaterial m;
    m.Color.x = clampTo<uint16_t>(color[0], 0, 65535);
    m.Color.y = clampTo<uint16_t>(color[1], 0, 65535);
    m.Color.z = clampTo<uint16_t>(color[2], 0, 65535);
    m.Color.w = clampTo<uint16_t>(color[3], 0, 65535);
    m.Light.x = clampTo<uint16_t>(light[0], 0, 65535);
    m.Light.y = clampTo<uint16_t>(light[1], 0, 65535);
    m.Light.z = clampTo<uint16_t>(light[2], 0, 65535);
    m.Light.w = clampTo<uint16_t>(light[3], 0, 65535);
    m.Rough = clampTo<int16_t>(rough, -32766, 32766);
    m.Metal = clampTo<int16_t>(metal, -32766, 32766);
    return m;
}

Mesh::CornerMaterial Mesh::faceAverageAttributes(const Face& face) const
{
    CornerAttributeSum s;
    int n = 0;
    int h = face.edge;
    do {
        s.add(cornerMaterials[h]);
        ++n;
        h = edges[h].next;
    } while (h != face.edge);
    return s.dividedBy(n).pack();
}

void subdivideMeshPlain(Mesh& mesh, bool smooth)
{
    subdivideStep(mesh, smooth, false);
}

void subdivideMeshAttributes(Mesh& mesh, bool smooth)
{
    subdivideStep(mesh, smooth, true);
}

void Mesh::subdivide(bool smooth)
{
    if (AttributeKind == AttributeLayout::None)
        subdivideMeshPlain(*this, smooth);
    else if (AttributeKind == AttributeLayout::Materials)
        subdivideMeshAttributes(*this, smooth);
    touch();
}

} // namespace tam
