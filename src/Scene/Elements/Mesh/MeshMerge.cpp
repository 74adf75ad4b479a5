// Appending and welding meshes, splitting edges and the ring averages of
// smoothing.
#include "Scene/Elements/Mesh/MeshMerge.h"

#include "util/Assert.h"
#include "util/Log.h"
#include "util/Parallel.h"

#include <unordered_set>

namespace tam {

namespace {

// Appends n corner records for half-edges copied from src, starting at src
// index first; src == dst copies within the list.
void appendCorners(Mesh& dst, const Mesh& src, std::size_t first, std::size_t n)
{
    if (dst.AttributeKind == AttributeLayout::Materials) {
        const bool copy = src.AttributeKind == AttributeLayout::Materials && src.cornerMaterials.size() >= first + n;
        for (std::size_t i = 0; i < n; ++i)
            dst.cornerMaterials.push_back(copy ? Mesh::CornerMaterial(src.cornerMaterials[first + i])
                                               : Mesh::CornerMaterial());
    } else if (dst.AttributeKind == AttributeLayout::Values) {
        const bool copy = src.AttributeKind == AttributeLayout::Values && src.cornerValues.size() >= first + n;
        for (std::size_t i = 0; i < n; ++i)
            dst.cornerValues.push_back(copy ? uint32_t(src.cornerValues[first + i]) : 0u);
    }
}

// Appends the first edgeCount half-edges (with their corners) and faceCount
// faces of src unchanged. Indexed copies: src may be dst, whose lists grow
// while they are read.
void appendLoops(Mesh& dst, const Mesh& src, int edgeCount, int faceCount)
{
    for (int i = 0; i < edgeCount; ++i) {
        const Mesh::Edge e = src.edges[i];
        const Mesh::CornerNormal n = src.edges.normals[std::size_t(i)];
        dst.edges.push_back(e);
        dst.edges.normals.back() = n;
    }
    appendCorners(dst, src, 0, std::size_t(edgeCount));
    for (int i = 0; i < faceCount; ++i) {
        dst.faces.push_back(src.faces[i]);
        dst.faces.normals.back() = src.faces.normals[std::size_t(i)];
    }
}

// Moves the links of the half-edges and faces appendLoops put at
// firstEdge and firstFace into dst's numbering; vertex maps each end vertex
// (start before end, half-edge by half-edge).
template <class VertexMap>
void relinkAppended(Mesh& dst, int firstEdge, int edgeCount, int firstFace, int faceCount, VertexMap vertex)
{
    for (int h = firstEdge; h < firstEdge + edgeCount; ++h) {
        Mesh::Edge& e = dst.edges[h];
        e.v0 = vertex(e.v0);
        e.v1 = vertex(e.v1);
        e.prev += firstEdge;
        e.next += firstEdge;
        if (e.twin >= 0)
            e.twin += firstEdge;
        if (e.face != Mesh::None)
            e.face = e.face + firstFace;
    }
    for (int f = firstFace; f < firstFace + faceCount; ++f)
        dst.faces[f].edge += firstEdge;
}

template <class Positions>
vec3 ringAverageWith(const Mesh& mesh, const Mesh::Vertex& v, const vec3& own, const Positions& position)
{
    if (v.isAnchor())
        return own;
    const int h0 = v.e;
    if (h0 < 0)
        return own;
    const auto& edges = mesh.edges;
    vec3 sum;
    int count = 0;
    if (!v.isSharp()) {
        // The whole one-ring. A ring left open by stale flags is averaged
        // over the part the walk reaches.
        int h = h0;
        while (true) {
            sum += position(edges[h].v0);
            ++count;
            const int t = edges[edges[h].next].twin;
            if (t < 0 || t == h0)
                break;
            h = t;
        }
    } else {
        // The neighbours along sharp and border edges; with three or more
        // of them the vertex is a corner and stays put.
        if (edges[h0].isSharpOrBorder()) {
            sum += position(edges[h0].v0);
            count = 1;
        }
        int h = h0;
        while (true) {
            const Mesh::Edge& o = edges[edges[h].next];
            if (o.twin == h0)
                break;
            if (o.isSharpOrBorder()) {
                if (count == 2)
                    return own;
                sum += position(o.v1);
                ++count;
            }
            if (o.twin < 0)
                break;
            h = o.twin;
        }
    }
    // A vertex marked sharp with no sharp edge left (a stale mark) has
    // nothing to average: it keeps its place rather than becoming NaN.
    if (count == 0)
        return own;
    return sum / float(count);
}

} // namespace

bool appendMesh(Mesh& dst, const Mesh& src, const mat34& m)
{
    const int srcV = int(src.verts.size()), srcE = int(src.edges.size()), srcF = int(src.faces.size());
    if (!dst.roomFor(srcE, srcF, "Appending a mesh"))
        return false;
    const int V = int(dst.verts.size()), E = int(dst.edges.size()), F = int(dst.faces.size());
    const int C = dst.ComponentCount, P = dst.PatchCount;
    const int triangles = src.TriangleTotal, components = src.ComponentCount, patches = src.PatchCount;

    // The lists are sized once and filled in blocks on the cores. Copies go
    // by index: src may be dst, whose first records stay where they are.
    dst.verts.resizeUnwritten(std::size_t(V + srcV));
    dst.edges.resizeUnwritten(std::size_t(E + srcE));
    dst.faces.resizeUnwritten(std::size_t(F + srcF));
    appendCorners(dst, src, 0, std::size_t(srcE));
    const bool identity = m == mat34::identity();
    forBlocks(std::size_t(srcV), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            Mesh::Vertex v = src.verts[i];
            if (!identity)
                v.position = vec3(m.transformPoint(dvec3(v.position)));
            if (v.e != Mesh::None)
                v.e = v.e + E;
            dst.verts[std::size_t(V) + i] = v;
        }
    });
    forBlocks(std::size_t(srcE), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            Mesh::Edge e = src.edges[i];
            e.v0 += V;
            e.v1 += V;
            e.prev += E;
            e.next += E;
            if (e.twin >= 0)
                e.twin += E;
            if (e.face != Mesh::None)
                e.face = e.face + F;
            dst.edges[std::size_t(E) + i] = e;
            dst.edges.normals[std::size_t(E) + i] = src.edges.normals[i];
        }
    });
    forBlocks(std::size_t(srcF), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            Mesh::Face f = src.faces[i];
            f.edge += E;
            if (f.component != Mesh::None)
                f.component = f.component + C;
            if (f.patch >= 0)
                f.patch += P;
            dst.faces[std::size_t(F) + i] = f;
            dst.faces.normals[std::size_t(F) + i] = src.faces.normals[i];
        }
    });
    dst.TriangleTotal += triangles;
    dst.ComponentCount += components;
    dst.PatchCount += patches;
    return true;
}

bool appendMeshWelded(Mesh& dst, const Mesh& src, const std::unordered_map<int, int>& vertexMap, int base,
                      const mat34& m)
{
    if (vertexMap.empty())
        return appendMesh(dst, src, m);
    if (&src == &dst) {
        const Mesh copy(src); // NOLINT(performance-unnecessary-copy-initialization): src is dst, which grows
        return appendMeshWelded(dst, copy, vertexMap, base, m);
    }
    const int srcE = int(src.edges.size()), srcF = int(src.faces.size());
    if (!dst.roomFor(srcE, srcF, "Welding a mesh"))
        return false;
    const int E = int(dst.edges.size()), F = int(dst.faces.size());

    // Where each src vertex lands. One the map does not name (or names
    // outside dst) would otherwise have no place in dst: it is added as a
    // vertex of its own, and the border half-edges at it stay open. So is
    // one that names a dst vertex another src vertex already took: two
    // corners of a face on one vertex would leave a face that folds onto
    // itself, which no later rebuild can repair.
    const bool identity = m == mat34::identity();
    const int existing = int(dst.verts.size());
    std::vector<int> landing(src.verts.size(), -1);
    std::unordered_set<int> taken;
    auto land = [&](int k) {
        int& to = landing[std::size_t(k)];
        if (to < 0) {
            const auto found = vertexMap.find(k);
            const int mapped = found != vertexMap.end() ? base + found->second : -1;
            if (mapped >= 0 && mapped < existing && taken.insert(mapped).second) {
                to = mapped;
            } else {
                const vec3 p = src.verts[k].position;
                to = dst.addVertex(identity ? p : vec3(m.transformPoint(dvec3(p))));
            }
        }
        return to;
    };

    appendLoops(dst, src, srcE, srcF);

    // All indices first, so that the border search below walks only
    // consistent records.
    relinkAppended(dst, E, srcE, F, srcF, land);

    bool unmatched = false;
    for (int h = E; h < E + srcE; ++h) {
        Mesh::Edge& e = dst.edges[h];
        if (!e.alive() || e.twin >= 0)
            continue;
        dst.verts[e.v0].set(Mesh::vfBorder, false);
        dst.verts[e.v1].set(Mesh::vfBorder, false);
        int partner = dst.findEdge(e.v0, e.v1);
        if (partner < 0 || partner >= E)
            partner = dst.findEdge(e.v1, e.v0);
        if (partner < 0 || partner >= E) {
            unmatched = true;
            continue;
        }
        e.twin = partner;
        dst.edges[partner].twin = h;
        e.set(Mesh::efSharp, true);
        dst.edges[partner].set(Mesh::efSharp, true);
    }
    dst.TriangleTotal += src.TriangleTotal;
    if (unmatched)
        logLine("Welded border does not match: some edges were left open. ", LogLevel::Warning);
    dst.rebuild(BoundsMode::BoxOnly);
    return true;
}

int Mesh::splitEdge(Edge& edge, int edgeIndex, int midVertex)
{
    TAM_ASSERT(&edge == &edges[std::size_t(edgeIndex)]);
    const int a = edge.v0, b = edge.v1;
    const int t = edge.twin;
    const int face = edge.face;
    const int oldNext = edge.next;
    const bool border = t < 0;
    const bool hard = edge.isSharp() || border;
    if (midVertex < 0)
        midVertex = addVertex((verts[a].position + verts[b].position) * 0.5f);

    Vertex& mid = verts[midVertex];
    mid.e = edgeIndex;
    mid.set(vfSharp, hard);
    mid.set(vfBorder, border);
    if (!hard)
        mid.set(vfAnchor, false);

    // Appending moves the records: from here on they are reached by index.
    const int second = border ? -1 : int(edges.size()) + 1;
    const int g = addHalfEdge(midVertex, b, edgeIndex, oldNext, second, face, hard);
    edges[oldNext].prev = g;
    if (verts[b].e == edgeIndex)
        verts[b].e = g;
    edges[edgeIndex].next = g;
    edges[edgeIndex].v1 = midVertex;

    if (border) {
        TriangleTotal += 1;
    } else {
        const int twinPrev = edges[t].prev;
        const int u = addHalfEdge(b, midVertex, twinPrev, t, g, edges[t].face, hard);
        edges[twinPrev].next = u;
        edges[t].prev = u;
        edges[t].v0 = midVertex;
        TriangleTotal += 2;
    }
    return midVertex;
}

vec3 Mesh::ringAverage(const Vertex& v) const
{
    return ringAverageWith(*this, v, v.position, [this](int i) { return verts[i].position; });
}

vec3 ringAverageOfCopy(const Mesh& mesh, int vertex, const vec3* positions)
{
    return ringAverageWith(mesh, mesh.verts[vertex], positions[vertex], [positions](int i) { return positions[i]; });
}

} // namespace tam
