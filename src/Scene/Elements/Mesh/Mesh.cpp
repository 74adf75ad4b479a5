#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshBuffers.h"
#include "Scene/Elements/Mesh/MeshStrokeTrack.h"

#include "util/Assert.h"
#include "util/Log.h"
#include "math/Half.h"
#include "util/Parallel.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>
#include <utility>

namespace tam {

static_assert(sizeof(Mesh::Vertex) == 16, "vertex record: position and one packed word");
static_assert(sizeof(Mesh::Edge) == 24, "half-edge record: five indices and one packed word");
static_assert(sizeof(Mesh::CornerNormal) == 6, "corner normal: three halves");
static_assert(sizeof(Mesh::FaceShading) == 12, "face shading: six halves");
static_assert(sizeof(Mesh::Face) == 12, "face record: two indices and one packed word");
static_assert(sizeof(Mesh::CornerMaterial) == 20, "corner record: the first 20 bytes of a Material");

template <class Record, class Shading>
void Mesh::ShadedList<Record, Shading>::resizeUnwritten(size_type n)
{
    const size_type old = normals.size();
    Base::resizeUnwritten(n);
    normals.resizeUnwritten(n);
    if (n > old)
        forBlocks(n - old, [&](std::size_t from, std::size_t to) {
            std::memset(static_cast<void*>(normals.data() + old + from), 0, (to - from) * sizeof(Shading));
        });
}

template class Mesh::ShadedList<Mesh::Edge, Mesh::CornerNormal>;
template class Mesh::ShadedList<Mesh::Face, Mesh::FaceShading>;

vec3 Mesh::EdgeList::normalVector(std::size_t h) const
{
    const uint16_t* n = normal(h);
    return halfToVector3(n[0], n[1], n[2]);
}

void Mesh::EdgeList::setNormal(std::size_t h, const vec3& n)
{
    uint16_t* at = normal(h);
    at[0] = floatToHalf(n.x);
    at[1] = floatToHalf(n.y);
    at[2] = floatToHalf(n.z);
}

vec3 Mesh::FaceList::normalVector(std::size_t f) const
{
    const uint16_t* n = normals[f].normal;
    return halfToVector3(n[0], n[1], n[2]);
}

vec3 Mesh::FaceList::centreVector(std::size_t f) const
{
    const uint16_t* c = normals[f].centre;
    return halfToVector3(c[0], c[1], c[2]);
}

Mesh::Mesh(AttributeLayout attributeKind) : MeshVBO(attributeKind) { }

Mesh::Mesh(const Mesh& other)
    : MeshVBO(other), verts(other.verts), edges(other.edges), cornerMaterials(other.cornerMaterials),
      cornerValues(other.cornerValues), faces(other.faces), AutoNormals(other.AutoNormals),
      TriangleTotal(other.TriangleTotal), ComponentCount(other.ComponentCount), PatchCount(other.PatchCount),
      NeedsCompaction(other.NeedsCompaction)
{
}

Mesh::~Mesh() = default;

void Mesh::setBuffersDirty(bool d)
{
    if (d) {
        ArrayLayout.reset();
        Track.reset();
        NormalsCurrent = false;
    }
    MeshVBO::setBuffersDirty(d);
}

void Mesh::resetBuffers()
{
    ArrayLayout.reset();
    Track.reset();
    NormalsCurrent = false;
    MeshVBO::resetBuffers();
}

void Mesh::markForUpload(VertexBuffer* buffer)
{
    Track.reset();
    if (ArrayLayout)
        ArrayLayout->renewShown();
    NormalsCurrent = false;
    ElementVBO::markForUpload(buffer);
}

Mesh* Mesh::clone()
{
    auto* copy = new Mesh(*this);
    copy->copyPlacement(*this);
    return copy;
}

std::deque<vec3> Mesh::positions(const mat34& m) const
{
    std::deque<vec3> out;
    const bool identity = m == mat34::identity();
    for (const Vertex& v : verts) {
        const vec3 p = fromElement(v.position);
        out.push_back(identity ? p : vec3(m.transformPoint(dvec3(p))));
    }
    return out;
}

void Mesh::setAttributeKind(AttributeLayout kind)
{
    MeshVBO::setAttributeKind(kind);
    cornerMaterials.resize(kind == AttributeLayout::Materials ? edges.size() : 0);
    cornerValues.resize(kind == AttributeLayout::Values ? edges.size() : 0, 0u);
}

void Mesh::rebuild(BoundsMode boundsMode)
{
    if (verts.size() < 3)
        return;
    Invalid = !rebuildTopology(FaceIds::Derive);
    updateBounds(boundsMode);
    touch();
    resetBuffers();
}

void Mesh::finishLoading()
{
    if (verts.size() < 3)
        return;
    updateBounds(BoundsMode::BoxOnly);
    touch();
    resetBuffers();
}

bool Mesh::roomFor(long long moreEdges, long long moreFaces, const char* what) const
{
    if (static_cast<long long>(edges.size()) + moreEdges <= RecordLimit &&
        static_cast<long long>(faces.size()) + moreFaces <= RecordLimit)
        return true;
    logLine(QString("%1 refused: the mesh would have more than %2 half-edges or faces. ").arg(what).arg(RecordLimit),
            LogLevel::Warning);
    return false;
}

// --- Building ---

int Mesh::addVertex(const vec3& position)
{
    Vertex v;
    v.position = position;
    v.e = None;
    v.flags = vfAlive;
    verts.push_back(v);
    return int(verts.size()) - 1;
}

int Mesh::appendHalfEdgeRecord(int v0, int v1, int prev, int next, int twin, int face, bool sharp)
{
    edges.push_back(Edge::make(v0, v1, prev, next, twin, face, sharp ? (efAlive | efSharp) : efAlive));
    return int(edges.size()) - 1;
}

int Mesh::addHalfEdge(int v0, int v1, int prev, int next, int twin, int face, bool sharp)
{
    const int h = appendHalfEdgeRecord(v0, v1, prev, next, twin, face, sharp);
    if (AttributeKind == AttributeLayout::Materials)
        cornerMaterials.emplace_back();
    else if (AttributeKind == AttributeLayout::Values)
        cornerValues.resize(edges.size(), 0u);
    return h;
}

int Mesh::addHalfEdge(int v0, int v1, int prev, int next, int twin, int face)
{
    return addHalfEdge(v0, v1, prev, next, twin, face, false);
}

int Mesh::addHalfEdge(int v0, int v1, int prev, int next, int twin, int face, const CornerMaterial& m)
{
    return addHalfEdge(v0, v1, prev, next, twin, face, false, m);
}

int Mesh::addHalfEdge(int v0, int v1, int prev, int next, int twin, int face, bool sharp, const CornerMaterial& m)
{
    // Only kind-1 meshes take explicit corner records; appending it in place
    // of the default keeps the list as long as the half-edge list.
    const int h = appendHalfEdgeRecord(v0, v1, prev, next, twin, face, sharp);
    cornerMaterials.push_back(m);
    return h;
}

int Mesh::addFaceRecord(int edge, int component, int patch)
{
    Face f;
    f.edge = edge;
    f.patch = patch;
    f.component = component;
    f.flags = ffAlive;
    faces.push_back(f);
    return int(faces.size()) - 1;
}

int Mesh::addFace(const std::vector<int>& indices)
{
    return addFace(indices, {}, {});
}

int Mesh::addFace(const std::vector<int>& indices, const std::vector<bool>& sharp)
{
    return addFace(indices, sharp, {});
}

int Mesh::addFace(const std::vector<int>& indices, const std::vector<bool>& sharp,
                  const std::vector<CornerMaterial>& corners)
{
    const int n = int(indices.size());
    const int a = int(edges.size());
    const int f = addFaceRecord(a, None, -1);
    for (int j = 0; j < n; ++j) {
        const int before = j == 0 ? n - 1 : j - 1;
        const int after = j == n - 1 ? 0 : j + 1;
        const bool s = !sharp.empty() && sharp[before];
        addHalfEdge(indices[before], indices[j], a + before, a + after, -1, f, s);
    }
    TriangleTotal += n - 2;
    if (!corners.empty() && AttributeKind == AttributeLayout::Materials)
        for (int j = 0; j < n; ++j)
            cornerMaterials[a + j] = corners[j];
    return f;
}

void Mesh::reserve(std::size_t vertexCount, std::size_t halfEdgeCount, std::size_t faceCount)
{
    verts.reserve(vertexCount);
    edges.reserve(halfEdgeCount);
    faces.reserve(faceCount);
    if (AttributeKind == AttributeLayout::Materials)
        cornerMaterials.reserve(halfEdgeCount);
    else if (AttributeKind == AttributeLayout::Values)
        cornerValues.reserve(halfEdgeCount);
}

int Mesh::addFaces(const int* indices, int faceCount, int size)
{
    const int firstFace = int(faces.size());
    const std::size_t firstEdge = edges.size();
    const std::size_t halfEdges = std::size_t(faceCount) * std::size_t(size);
    // fillFace writes every field of the new records.
    resizeEdges(int(firstEdge + halfEdges), NewRecords::Unwritten);
    faces.resizeUnwritten(faces.size() + std::size_t(faceCount));
    Edge* e = edges.data() + firstEdge;
    Face* f = faces.data() + firstFace;
    // Every face has its own records: large batches are filled in blocks
    // on the cores.
    constexpr int kFacesPerBlock = 1 << 16;
    const int blocks = std::max(1, std::min(64, faceCount / kFacesPerBlock));
    const auto fillBlock = [&](std::size_t b) {
        const int begin = int(int64_t(faceCount) * int64_t(b) / blocks);
        const int end = int(int64_t(faceCount) * int64_t(b + 1) / blocks);
        for (int k = begin; k < end; ++k) {
            const int a = int(firstEdge) + k * size;
            fillFace(indices + std::size_t(k) * std::size_t(size), size, a, firstFace + k, e + std::size_t(k) * size,
                     f[k]);
        }
    };
    if (blocks == 1)
        fillBlock(0);
    else
        parallelFor(std::size_t(blocks), fillBlock);
    TriangleTotal += faceCount * (size - 2);
    return firstFace;
}

int Mesh::addFaces(const int* indices, const int* sizes, int faceCount)
{
    const FaceBatch list{indices, sizes, faceCount};
    return addFaces(&list, 1);
}

namespace {

// A span of one list's faces, filled on its own; its first half-edge
// follows from the sizes of the spans before it.
struct FaceSpan {
    std::size_t list;
    std::size_t begin, end; // faces of the list
    std::size_t firstEdge;  // counted from the first new half-edge
    long long triangles;
};

std::vector<FaceSpan> cutFaceSpans(const Mesh::FaceBatch* lists, std::size_t listCount)
{
    constexpr std::size_t kSpan = 16384;
    std::vector<FaceSpan> spans;
    for (std::size_t l = 0; l < listCount; ++l)
        for (std::size_t k = 0; k < std::size_t(std::max(lists[l].faceCount, 0)); k += kSpan)
            spans.push_back(FaceSpan{l, k, std::min(std::size_t(lists[l].faceCount), k + kSpan), 0, 0});
    parallelFor(spans.size(), [&](std::size_t s) {
        std::size_t n = 0;
        for (std::size_t k = spans[s].begin; k < spans[s].end; ++k)
            n += std::size_t(lists[spans[s].list].sizes[k]);
        spans[s].firstEdge = n;
    });
    std::size_t edges = 0;
    for (FaceSpan& span : spans)
        edges += std::exchange(span.firstEdge, edges);
    return spans;
}

} // namespace

int Mesh::addFaces(const FaceBatch* lists, std::size_t listCount)
{
    std::vector<FaceSpan> spans = cutFaceSpans(lists, listCount);
    std::size_t newEdges = 0, newFaces = 0;
    for (std::size_t l = 0; l < listCount; ++l)
        newFaces += std::size_t(std::max(lists[l].faceCount, 0));
    if (!spans.empty()) {
        const FaceSpan& last = spans.back();
        newEdges = last.firstEdge;
        for (std::size_t k = last.begin; k < last.end; ++k)
            newEdges += std::size_t(lists[last.list].sizes[k]);
    }
    const int firstFace = int(faces.size());
    const std::size_t firstEdge = edges.size();
    // fillFace writes every field of the new records.
    resizeEdges(int(firstEdge + newEdges), NewRecords::Unwritten);
    faces.resizeUnwritten(faces.size() + newFaces);
    // Each list's corners start where its first span's half-edges do.
    std::vector<std::size_t> listFirstEdge(listCount, 0), listFirstFace(listCount + 1, 0);
    for (const FaceSpan& span : spans)
        if (span.begin == 0)
            listFirstEdge[span.list] = span.firstEdge;
    for (std::size_t l = 0; l < listCount; ++l)
        listFirstFace[l + 1] = listFirstFace[l] + std::size_t(std::max(lists[l].faceCount, 0));
    parallelFor(spans.size(), [&](std::size_t s) {
        FaceSpan& span = spans[s];
        const FaceBatch& list = lists[span.list];
        std::size_t a = firstEdge + span.firstEdge;
        const int* corners = list.corners + (span.firstEdge - listFirstEdge[span.list]);
        const std::size_t face = std::size_t(firstFace) + listFirstFace[span.list];
        for (std::size_t k = span.begin; k < span.end; ++k) {
            const int n = list.sizes[k];
            fillFace(corners, n, int(a), int(face + k), edges.data() + a, faces[face + k]);
            span.triangles += n - 2;
            a += std::size_t(n);
            corners += n;
        }
    });
    for (const FaceSpan& span : spans)
        TriangleTotal += int(span.triangles);
    return firstFace;
}

// The records addFace appends for one face of n corners whose half-edges
// start at index a, written in place.
void Mesh::fillFace(const int* indices, int n, int a, int face, Edge* out, Face& record)
{
    for (int j = 0; j < n; ++j) {
        const int before = j == 0 ? n - 1 : j - 1;
        const int after = j == n - 1 ? 0 : j + 1;
        Edge& h = out[j];
        h.v0 = indices[before];
        h.v1 = indices[j];
        h.prev = a + before;
        h.next = a + after;
        h.twin = -1;
        h.face = face;
        h.flags = efAlive;
    }
    record.edge = a;
    record.patch = -1;
    record.component = None;
    record.flags = ffAlive;
}

int Mesh::addFaceReusingEdges(const std::vector<int>& indices, const std::unordered_map<uint64_t, int>& edgeMap)
{
    TAM_ASSERT(indices.size() >= 3);
    const int n = int(indices.size());
    const int f = int(faces.size());
    int first = -1, previous = -1;
    for (int i = 0; i < n; ++i) {
        const int from = indices[i == 0 ? n - 1 : i - 1];
        const int to = indices[i];
        const uint64_t key = (uint64_t(uint32_t(to)) << 32) | uint32_t(from);
        int w;
        const auto found = edgeMap.find(key);
        if (found != edgeMap.end()) {
            const int m = found->second;
            w = m < 0 ? ~m : m;
            Edge& reused = edges[w];
            reused.face = f;
            reused.prev = previous;
            if (m < 0)
                reused.set(efSharp, true);
        } else {
            w = addHalfEdge(from, to, previous, -1, -1, f);
        }
        if (previous >= 0)
            edges[previous].next = w;
        else
            first = w;
        previous = w;
    }
    edges[first].prev = previous;
    edges[previous].next = first;
    addFaceRecord(first, None, -1);
    TriangleTotal += n - 2;
    return f;
}

void Mesh::clear()
{
    verts.clear();
    edges.clear();
    cornerMaterials.clear();
    cornerValues.clear();
    faces.clear();
    TriangleTotal = 0;
    ComponentCount = 0;
    PatchCount = 0;
    NeedsCompaction = false;
}

// --- Sizing and copying ---

namespace {

template <class List>
void resizeList(List& list, int n, Mesh::NewRecords added)
{
    if (added == Mesh::NewRecords::Unwritten)
        list.resizeUnwritten(std::size_t(n));
    else
        list.resize(std::size_t(n));
}

} // namespace

void Mesh::resizeVertices(int n, NewRecords added)
{
    resizeList(verts, n, added);
}

void Mesh::resizeFaces(int n, NewRecords added)
{
    resizeList(faces, n, added);
}

void Mesh::resizeEdges(int n, NewRecords added)
{
    resizeList(edges, n, added);
    if (AttributeKind == AttributeLayout::Materials)
        cornerMaterials.resize(std::size_t(n));
    else if (AttributeKind == AttributeLayout::Values)
        cornerValues.resize(std::size_t(n), 0u);
}

void Mesh::copyCorner(int dst, int src)
{
    if (AttributeKind == AttributeLayout::Materials)
        cornerMaterials[dst] = cornerMaterials[src];
    else if (AttributeKind == AttributeLayout::Values)
        cornerValues[dst] = cornerValues[src];
}

void Mesh::copyHalfEdge(int dst, int src)
{
    edges.copy(std::size_t(dst), std::size_t(src));
    copyCorner(dst, src);
}

// --- Face queries ---

std::vector<int> Mesh::loopEdges(int edge) const
{
    std::vector<int> out;
    int h = edge;
    do {
        out.push_back(h);
        h = edges[h].next;
    } while (h != edge);
    return out;
}

std::vector<int> Mesh::faceVertices(const Face& face) const
{
    std::vector<int> out;
    int h = face.edge;
    do {
        out.push_back(edges[h].v0);
        h = edges[h].next;
    } while (h != face.edge);
    return out;
}

std::vector<int> Mesh::faceCorners(const Face& face) const
{
    std::vector<int> out;
    int h = face.edge;
    do {
        out.push_back(edges[h].v0);
        out.push_back(h);
        h = edges[h].next;
    } while (h != face.edge);
    return out;
}

int Mesh::faceSize(const Face& face) const
{
    int n = 0;
    int h = face.edge;
    do {
        ++n;
        h = edges[h].next;
    } while (h != face.edge);
    return n;
}

vec3 Mesh::faceCentre(const Face& face) const
{
    vec3 sum;
    int n = 0;
    int h = face.edge;
    do {
        sum += verts[edges[h].v0].position;
        ++n;
        h = edges[h].next;
    } while (h != face.edge);
    return sum / float(n);
}

std::set<int> Mesh::faceNeighbours(const Face& face) const
{
    std::set<int> out;
    int h = face.edge;
    do {
        const int t = edges[h].twin;
        if (t >= 0)
            out.insert(edges[t].face);
        h = edges[h].next;
    } while (h != face.edge);
    return out;
}

// --- Vertex queries ---

std::vector<int> Mesh::vertexNeighbours(const Vertex& v) const
{
    std::vector<int> out;
    const int start = v.e;
    if (start < 0)
        return out;
    int h = start;
    while (true) {
        out.push_back(edges[h].v0);
        const int t = edges[edges[h].next].twin;
        if (t < 0 || t == start)
            break;
        h = t;
    }
    return out;
}

std::vector<int> Mesh::vertexEdgePairs(const Vertex& v) const
{
    std::vector<int> out;
    const int start = v.e;
    if (start < 0)
        return out;
    int h = start;
    while (edges[h].alive()) {
        out.push_back(h);
        out.push_back(edges[h].next);
        const int t = edges[edges[h].next].twin;
        if (t < 0 || t == start)
            break;
        h = t;
    }
    return out;
}

int Mesh::findEdge(int from, int to) const
{
    const int start = verts[to].e;
    if (start < 0)
        return -1;
    // The weld calls this while it is still pairing the appended borders, so
    // the fan may loop without passing its start again: a fan has at most as
    // many half-edges as the mesh.
    int h = start;
    for (std::size_t steps = 0; steps < edges.size(); ++steps) {
        if (edges[h].v0 == from)
            return h;
        const int t = edges[edges[h].next].twin;
        if (t < 0 || t == start)
            return -1;
        h = t;
    }
    return -1;
}

int Mesh::findEdgeFace(int from, int to) const
{
    const int h = findEdge(from, to);
    return h < 0 ? -1 : int(edges[h].face);
}

// --- Whole-mesh operations ---

void Mesh::triangulateFace(Face& face, int faceIndex, bool tagSourceFace)
{
    const int component = face.component;
    if (tagSourceFace)
        face.patch = faceIndex;
    const int patch = face.patch;

    int d = face.edge;
    const int apex = edges[d].v0;
    const int last = edges[d].prev;
    int g = edges[d].next;
    int h = int(edges.size());
    int current = faceIndex;
    while (edges[g].next != last) {
        const int v = edges[g].next;
        const int w = edges[g].v1;
        // Closing half-edge of the triangle (d, g, h); it stands for the
        // corner at the apex, which the polygon's last half-edge held.
        addHalfEdge(w, apex, g, d, h + 1, current);
        copyCorner(h, last);
        edges[g].next = h;
        edges[d].prev = h;

        const int rest = addFaceRecord(v, component, patch);
        const bool closing = edges[v].next == last;
        addHalfEdge(apex, w, closing ? last : h + 2, v, h, rest);
        copyCorner(h + 1, g);
        edges[v].face = rest;
        edges[v].prev = h + 1;
        if (closing) {
            edges[last].face = rest;
            edges[last].next = h + 1;
            break;
        }
        g = v;
        d = h + 1;
        h += 2;
        current = rest;
    }
}

void Mesh::triangulate(bool tagSourceFace)
{
    const int count = int(faces.size());
    for (int i = 0; i < count; ++i)
        if (faces[i].alive())
            triangulateFace(faces[i], i, tagSourceFace);
    setBuffersDirty(true);
}

void Mesh::geometryChanged()
{
    setBuffersDirty(true);
    touch();
}

} // namespace tam
