// Turning raw records into a consistent half-edge mesh: twin pairing,
// non-manifold cutting, orientation repair, stored half-edges, vertex flags,
// component and patch ids, compaction, and the sharp-edge marks.
#include "Scene/Elements/Mesh/Mesh.h"

#include "Assert.h"
#include "Communicate.h"
#include "memory/ScratchLease.h"

#include <algorithm>
#include <cmath>

namespace tam {

namespace {

// Twin pairing of one vertex pair {lo, hi}: the half-edges on it, in index
// order, against a map that holds at most one entry per direction. This is
// the whole-mesh directed-edge map restricted to the two keys these
// half-edges can ever look up, so pairing pair by pair gives the same result
// as one pass in index order over the whole mesh.
struct PairState {
    int entry[2] = {-1, -1}; // map value for lo -> hi and hi -> lo
};

// What the pairing and the orientation repair found.
struct RepairState {
    bool nonManifold = false;
    bool conflict = false;
    bool fixedOrientation = false;
    // Every flip of the orientation repair, so that it can be undone.
    std::vector<int> flips;
};

// Pairs the half-edges of one vertex pair: keys[run .. runEnd) of a bucket,
// sorted by index; loop: both ends are one vertex (a degenerate half-edge is
// its own reverse).
void pairRun(std::vector<Mesh::Edge>& edges, const uint64_t* keys, std::size_t run, std::size_t runEnd, bool loop,
             RepairState& state)
{
    PairState map;
    for (std::size_t k = run; k < runEnd; ++k) {
        const int h = int(uint32_t(keys[k]) >> 1);
        const int dir = loop ? 0 : int(keys[k] & 1u);
        const int forward = dir, reverse = loop ? 0 : 1 - dir;
        if (map.entry[forward] >= 0) {
            if (map.entry[reverse] >= 0) {
                edges[h].twin = -1;
                edges[map.entry[forward]].twin = -1;
                edges[map.entry[reverse]].twin = -1;
                state.nonManifold = true;
            } else {
                edges[h].flip();
                state.flips.push_back(h);
                edges[h].twin = map.entry[forward];
                edges[map.entry[forward]].twin = h;
                map.entry[reverse] = h;
                state.conflict = true;
            }
        } else {
            if (map.entry[reverse] >= 0) {
                const int t = map.entry[reverse];
                edges[h].twin = t;
                edges[t].twin = h;
            }
            map.entry[forward] = h;
        }
    }
}

// 1. Twin pairing. Half-edges are bucketed by their lower vertex (a stable
// counting sort keeps index order), each bucket is sorted by the other
// vertex, and each run of one vertex pair is paired on its own. Incoming
// twins are dropped first: every twin is derived again from the vertex
// pairs, so a twin left pointing at a killed record cannot survive.
// keys holds one entry per half-edge, bucketEnd one per vertex and one more.
void pairTwins(Mesh& mesh, uint64_t* keys, int* bucketEnd, RepairState& state)
{
    auto& edges = mesh.edges;
    const int vertexCount = int(mesh.verts.size());
    std::fill(bucketEnd, bucketEnd + vertexCount + 1, 0);
    for (Mesh::Edge& e : edges) {
        if (!e.alive()) {
            mesh.NeedsCompaction = true;
            continue;
        }
        e.twin = -1;
        ++bucketEnd[std::min(e.v0, e.v1) + 1];
    }
    for (int v = 0; v < vertexCount; ++v)
        bucketEnd[v + 1] += bucketEnd[v];
    // Sort key: other vertex, then half-edge index, then the direction bit
    // (0 when the half-edge starts at the bucket's vertex).
    uint32_t index = 0;
    for (auto it = edges.cbegin(); it != edges.cend(); ++it, ++index) {
        const Mesh::Edge& e = *it;
        if (!e.alive())
            continue;
        const bool up = e.v0 <= e.v1;
        const uint32_t lo = uint32_t(up ? e.v0 : e.v1), hi = uint32_t(up ? e.v1 : e.v0);
        keys[bucketEnd[lo]++] = (uint64_t(hi) << 32) | (uint64_t(index) << 1) | (up ? 0u : 1u);
    }
    std::size_t begin = 0;
    for (int v = 0; v < vertexCount; ++v) {
        const std::size_t end = std::size_t(bucketEnd[v]);
        if (end - begin >= 2) {
            std::sort(keys + begin, keys + end);
            std::size_t run = begin;
            while (run < end) {
                const uint64_t hi = keys[run] >> 32;
                std::size_t runEnd = run + 1;
                while (runEnd < end && (keys[runEnd] >> 32) == hi)
                    ++runEnd;
                if (runEnd - run >= 2)
                    pairRun(edges, keys, run, runEnd, hi == uint64_t(v), state);
                run = runEnd;
            }
        }
        begin = end;
    }
}

// 2. Orientation: each connected piece takes the orientation of its
// lowest-indexed half-edge, spread across twins and along face loops.
void orientPieces(std::vector<Mesh::Edge>& edges, RepairState& state)
{
    const int edgeCount = int(edges.size());
    std::vector<uint8_t> visited(std::size_t(edgeCount), 0);
    std::vector<int> queue;
    // Takes q into the piece; reversed: q runs against the half-edge it was
    // reached from and is turned round.
    const auto reach = [&](int q, bool reversed) {
        if (visited[std::size_t(q)])
            return;
        visited[std::size_t(q)] = 1;
        queue.push_back(q);
        if (reversed) {
            edges[q].flip();
            state.flips.push_back(q);
            state.fixedOrientation = true;
        }
    };
    for (int s = 0; s < edgeCount; ++s) {
        if (visited[std::size_t(s)] || !edges[s].alive())
            continue;
        visited[std::size_t(s)] = 1;
        queue.clear();
        queue.push_back(s);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int r = queue[head];
            const int t = edges[r].twin;
            if (t >= 0)
                reach(t, edges[t].v0 == edges[r].v0);
            const int p = edges[r].prev;
            reach(p, edges[p].prev == r);
            const int n = edges[r].next;
            reach(n, edges[n].next == r);
        }
    }
}

// 2b. A surface that cannot be oriented (a Moebius band, faces that disagree
// around a loop) defeats the propagation: it leaves loops whose links no
// longer agree, or twins that run the same way. Broken loops take back every
// flip; then each twin pair that does not run both ways is cut apart, as
// non-manifold edges are.
void cutUnorientable(std::vector<Mesh::Edge>& edges, RepairState& state)
{
    const int edgeCount = int(edges.size());
    bool loopsHold = true;
    for (int r = 0; r < edgeCount && loopsHold; ++r) {
        const Mesh::Edge& e = edges[r];
        if (e.alive())
            loopsHold = edges[e.next].prev == r && edges[e.prev].next == r && edges[e.prev].v1 == e.v0;
    }
    if (!loopsHold) {
        for (int h : state.flips)
            edges[h].flip();
        state.fixedOrientation = false;
    }
    for (int h = 0; h < edgeCount; ++h) {
        Mesh::Edge& e = edges[h];
        if (!e.alive() || e.twin < 0)
            continue;
        Mesh::Edge& t = edges[e.twin];
        if (t.v0 != e.v1 || t.v1 != e.v0) {
            t.twin = -1;
            e.twin = -1;
            state.nonManifold = true;
        }
    }
}

// 3. Stored half-edges, chosen again from scratch (the last incoming one
// wins) so that none refers to a killed record. In the same pass a sharp
// mark on either side of an edge marks both sides; this comes before the
// vertex flags so that an edge marked from one face only still makes both of
// its vertices sharp. hard[v] is set for the vertices a sharp or border
// half-edge ends at.
void chooseStoredEdges(Mesh& mesh, uint8_t* hard)
{
    auto& edges = mesh.edges;
    std::fill(hard, hard + mesh.verts.size(), uint8_t(0));
    for (Mesh::Vertex& v : mesh.verts)
        v.e = Mesh::None;
    int h = 0;
    for (auto it = edges.begin(); it != edges.end(); ++it, ++h) {
        Mesh::Edge& e = *it;
        if (!e.alive())
            continue;
        mesh.verts[e.v1].e = h;
        if (e.twin >= 0 && e.twin < h) {
            Mesh::Edge& t = edges[e.twin];
            const bool sharp = e.isSharp() || t.isSharp();
            e.set(Mesh::efSharp, sharp);
            t.set(Mesh::efSharp, sharp);
            if (sharp)
                hard[t.v1] = 1;
        }
        if (e.isSharpOrBorder())
            hard[e.v1] = 1;
    }
}

// 4. Vertex liveness: a vertex no alive half-edge ends at goes. True when a
// dead vertex was met or made.
bool dropUnusedVertices(std::vector<Mesh::Vertex>& verts)
{
    bool compactVertices = false;
    for (Mesh::Vertex& v : verts) {
        if (!v.alive()) {
            compactVertices = true;
        } else if (v.e == Mesh::None) {
            v.set(Mesh::vfAlive, false);
            compactVertices = true;
        }
    }
    return compactVertices;
}

// 5. Vertex sharp, border and anchor bits. Only vertices with a sharp or
// border edge need the walks; on the others they would clear all three.
void updateHardVertexFlags(Mesh& mesh, const uint8_t* hard)
{
    const int vertexCount = int(mesh.verts.size());
    for (int v = 0; v < vertexCount; ++v) {
        Mesh::Vertex& vertex = mesh.verts[v];
        if (!vertex.alive())
            continue;
        if (hard[v]) {
            mesh.updateVertexSharpness(v);
            mesh.updateVertexAnchor(v);
        } else {
            vertex.set(Mesh::vfSharp | Mesh::vfAnchor | Mesh::vfBorder, false);
        }
    }
}

} // namespace

bool Mesh::rebuildTopology()
{
    const int edgeCount = int(edges.size());
    const int vertexCount = int(verts.size());
    RepairState state;

    // Working memory: the sort keys, then the bucket ends (reused for the
    // hard-vertex marks once the pairing is done).
    ScratchLease<ScratchPad0> lease(std::size_t(edgeCount) * sizeof(uint64_t) +
                                    (std::size_t(vertexCount) + 1) * sizeof(int));
    uint64_t* keys = lease.as<uint64_t>();
    int* bucketEnd = reinterpret_cast<int*>(keys + edgeCount);
    pairTwins(*this, keys, bucketEnd, state);
    if (state.conflict) {
        orientPieces(edges, state);
        cutUnorientable(edges, state);
    }
    uint8_t* hard = reinterpret_cast<uint8_t*>(bucketEnd);
    chooseStoredEdges(*this, hard);
    const bool compactVertices = dropUnusedVertices(verts);
    updateHardVertexFlags(*this, hard);

    // 6. Dead records go; compaction is forced when vertices died here or
    // edges were cut apart.
    compactMesh(compactVertices || state.nonManifold);

    // 7. Report.
    QString text;
    if (state.nonManifold)
        text += "Mesh has non-manifold features. ";
    if (state.fixedOrientation)
        text += "Fixed orientations. ";
    if (!text.isEmpty())
        Communicate::instance().logUnlessMuted(text, 1);
    return true;
}

int Mesh::claimLoop(int edge, int face)
{
    int size = 0;
    int h = edge;
    do {
        edges[h].face = face;
        ++size;
        h = edges[h].next;
    } while (h != edge);
    return size;
}

// Loops are stored through `prev` alone; `next` and each start vertex follow from it.
void Mesh::linkLoopsFromPrev()
{
    const int edgeCount = int(edges.size());
    for (int i = 0; i < edgeCount; ++i) {
        if (!edges[i].alive())
            continue;
        Edge& p = edges[edges[i].prev];
        edges[i].v0 = p.v1;
        p.next = i;
    }
}

void Mesh::finishLoopRebuild()
{
    rebuildTopology();
    updateComponents();
    touch();
    resetBuffers();
}

void Mesh::rebuildFromLoops()
{
    for (Edge& e : edges)
        e.twin = -1;
    linkLoopsFromPrev();
    TriangleTotal = 0;
    const int faceCount = int(faces.size());
    for (int f = 0; f < faceCount; ++f)
        if (faces[f].alive())
            TriangleTotal += claimLoop(faces[f].edge, f) - 2;
    finishLoopRebuild();
}

void Mesh::rebuildFromEdges()
{
    linkLoopsFromPrev();
    TriangleTotal = 0;
    const int edgeCount = int(edges.size());
    for (int i = 0; i < edgeCount; ++i) {
        if (!edges[i].alive() || edges[i].face != None)
            continue;
        TriangleTotal += claimLoop(i, addFaceRecord(i, None, -1)) - 2;
    }
    finishLoopRebuild();
}

void Mesh::rebuildImported(const std::unordered_map<int, std::pair<int, int>>& normalIndices, BoundsMode boundsMode)
{
    rebuildImported(
        [&normalIndices](int edge, std::pair<int, int>& ends) {
            const auto found = normalIndices.find(edge);
            if (found == normalIndices.end())
                return false;
            ends = found->second;
            return true;
        },
        boundsMode);
}

void Mesh::rebuildImported(const NormalIndexLookup& normalIndices, BoundsMode boundsMode)
{
    Invalid = !rebuildTopology();
    updateBounds(boundsMode);
    // The vertex flags change only around the edges the marks touch: the
    // walks run where a flag is set or a sharp or border edge ends, and
    // everywhere else they would leave the cleared flags as they are.
    std::vector<uint8_t> walk(verts.size(), 0);
    for (std::size_t v = 0; v < verts.size(); ++v)
        walk[v] = verts[v].has(vfSharp | vfBorder | vfAnchor);
    markSharpFromNormalIndices(normalIndices);
    for (const Edge& e : edges)
        if (e.alive() && e.isSharpOrBorder())
            walk[std::size_t(e.v1)] = 1;
    const int count = int(verts.size());
    for (int v = 0; v < count; ++v) {
        if (!walk[std::size_t(v)] || !verts[v].alive() || verts[v].e == None)
            continue;
        updateVertexSharpness(v);
        updateVertexAnchor(v);
    }
    updateComponents();
    touch();
    resetBuffers();
}

// --- Vertex flags ---

void Mesh::updateVertexFlags()
{
    const int count = int(verts.size());
    for (int v = 0; v < count; ++v) {
        if (!verts[v].alive() || verts[v].e == None)
            continue;
        updateVertexSharpness(v);
        updateVertexAnchor(v);
    }
}

void Mesh::updateVertexSharpness(int vertex)
{
    Vertex& v = verts[vertex];
    const bool anchor = v.isAnchor();
    v.set(vfSharp, false);
    v.set(vfAnchor, false);
    // Backward walk over the incoming half-edges: h -> prev(twin(h)).
    const int start = v.e;
    int h = start;
    do {
        const Edge& e = edges[h];
        if (e.twin < 0) {
            v.e = h;
            v.set(vfSharp | vfBorder, true);
            v.set(vfAnchor, anchor);
            return;
        }
        if (e.isSharp()) {
            v.e = h;
            v.set(vfSharp, true);
            v.set(vfAnchor, anchor);
        }
        h = edges[e.twin].prev;
    } while (h != start);
    v.set(vfBorder, false);
}

void Mesh::updateVertexAnchor(int vertex)
{
    Vertex& v = verts[vertex];
    if (!v.isSharp() || v.isAnchor())
        return;
    const int e = v.e;
    int count = edges[e].isSharpOrBorder() ? 1 : 0;
    int h = e;
    while (true) {
        const Edge& o = edges[edges[h].next];
        if (o.twin == e)
            return;
        if (o.isSharpOrBorder()) {
            if (++count > 2) {
                v.set(vfSharp | vfAnchor, true);
                return;
            }
        }
        if (o.twin < 0)
            return;
        h = o.twin;
    }
}

// --- Components and patches ---

namespace {

// Root of f's set, halving the path on the way. Roots are the lowest face
// index of their set.
int findRoot(int* parent, int f)
{
    while (parent[f] != f) {
        parent[f] = parent[parent[f]];
        f = parent[f];
    }
    return f;
}

void unite(int* parent, int a, int b)
{
    a = findRoot(parent, a);
    b = findRoot(parent, b);
    if (a < b)
        parent[b] = a;
    else if (b < a)
        parent[a] = b;
}

} // namespace

// Faces joined across twins (components), or across twins of edges that are
// not sharp (patches). Ids are handed out in the order of each set's lowest
// face index, as a flood fill from each unassigned face in index order would.
// Union-find over one sequential pass of the half-edges keeps this fast on
// large meshes.
void Mesh::updateComponents()
{
    const int faceCount = int(faces.size());
    ScratchLease<ScratchPad0> lease(std::size_t(faceCount) * 2 * sizeof(int));
    int* component = lease.as<int>();
    int* patch = component + faceCount;
    for (int f = 0; f < faceCount; ++f)
        component[f] = patch[f] = f;
    // Each pair once (its sharp marks agree after a rebuild): f(face, other, sharp).
    const auto forEachPair = [this](auto f) {
        const int edgeCount = int(edges.size());
        for (int h = 0; h < edgeCount; ++h) {
            const Edge& e = edges[std::size_t(h)];
            if (!e.alive() || e.twin < h || e.face < 0)
                continue;
            const int other = edges[std::size_t(e.twin)].face;
            if (other >= 0)
                f(int(e.face), other, e.isSharp());
        }
    };
    bool sharpPairs = false;
    forEachPair([&](int a, int b, bool sharp) {
        unite(component, a, b);
        sharpPairs = sharpPairs || sharp;
    });
    // Without a sharp pair the patches are the components, ids included.
    if (sharpPairs)
        forEachPair([&](int a, int b, bool sharp) {
            if (!sharp)
                unite(patch, a, b);
        });
    ComponentCount = 0;
    PatchCount = 0;
    for (int f = 0; f < faceCount; ++f) {
        Face& face = faces[f];
        if (!face.alive())
            continue;
        const int c = findRoot(component, f);
        face.component = c == f ? ComponentCount++ : int(faces[c].component);
        if (sharpPairs) {
            const int p = findRoot(patch, f);
            face.patch = p == f ? PatchCount++ : faces[p].patch;
        } else {
            face.patch = face.component;
        }
    }
    if (!sharpPairs)
        PatchCount = ComponentCount;
    markForUpload(componentPatchFaceBuffer());
}

// --- Compaction ---

void Mesh::compactMesh(bool force)
{
    if (!NeedsCompaction && !force) {
        touch();
        return;
    }

    // Vertices: the last alive ones move into the gaps. A moved vertex is
    // renamed in every half-edge that starts or ends at it: walking one fan
    // would miss the other fans of a vertex where solids touch.
    {
        const int count = int(verts.size());
        std::vector<int> rename;
        int i = 0, j = count - 1;
        while (true) {
            while (i < count && verts[i].alive())
                ++i;
            while (j >= 0 && !verts[j].alive())
                --j;
            if (i >= j)
                break;
            if (rename.empty())
                rename.assign(std::size_t(count), -1);
            rename[std::size_t(j)] = i;
            verts[i] = verts[j];
            verts[j].flags = 0;
            ++i;
            --j;
        }
        if (!rename.empty()) {
            for (Edge& e : edges) {
                if (!e.alive())
                    continue;
                if (rename[std::size_t(e.v0)] >= 0)
                    e.v0 = rename[std::size_t(e.v0)];
                if (rename[std::size_t(e.v1)] >= 0)
                    e.v1 = rename[std::size_t(e.v1)];
            }
        }
        int size = count;
        while (size > 0 && !verts[size - 1].alive())
            --size;
        verts.resize(std::size_t(size));
    }

    // Half-edges: every reference to a half-edge is local (its face's first
    // half-edge, its end vertex's stored half-edge, its twin, its loop
    // neighbours), so a move renames exactly those.
    {
        const int count = int(edges.size());
        int k = 0, j = count - 1;
        while (true) {
            while (k < count && edges[k].alive())
                ++k;
            while (j >= 0 && !edges[j].alive())
                --j;
            if (k >= j)
                break;
            Edge& e = edges[j];
            if (e.face >= 0 && faces[e.face].edge == j)
                faces[e.face].edge = k;
            if (verts[e.v1].e == j)
                verts[e.v1].e = k;
            TAM_ASSERT(verts[e.v0].e != j);
            if (e.twin >= 0)
                edges[e.twin].twin = k;
            edges[e.prev].next = k;
            edges[e.next].prev = k;
            copyHalfEdge(k, j);
            edges[j].flags = 0;
            ++k;
            --j;
        }
        int size = count;
        while (size > 0 && !edges[size - 1].alive())
            --size;
        resizeEdges(size);
    }

    // Faces.
    {
        const int count = int(faces.size());
        int l = 0, m = count - 1;
        while (true) {
            while (l < count && faces[l].alive())
                ++l;
            while (m >= 0 && !faces[m].alive())
                --m;
            if (l >= m)
                break;
            const int first = faces[m].edge;
            int h = first;
            do {
                edges[h].face = l;
                h = edges[h].next;
            } while (h != first);
            faces[l] = faces[m];
            faces[m].flags = 0;
            ++l;
            --m;
        }
        int size = count;
        while (size > 0 && !faces[size - 1].alive())
            --size;
        faces.resize(std::size_t(size));
    }

    // Faces killed by cutting and booleans left their triangles counted.
    TriangleTotal = 0;
    for (const Face& f : faces)
        TriangleTotal += faceSize(f) - 2;

    NeedsCompaction = false;
    touch();
}

// --- Sharp marks ---

void Mesh::markSharpEdges(float angleDegrees)
{
    if (angleDegrees == 0.0f) {
        for (Vertex& v : verts)
            v.set(vfSharp, true);
        for (Edge& e : edges)
            e.set(efSharp, true);
    } else {
        const double c = std::cos(double(angleDegrees) * 0.017453292519943295);
        // Indexed by face record, so that dead faces do not shift the lookup.
        std::vector<Vector3<double>> normals(faces.size());
        for (std::size_t f = 0; f < faces.size(); ++f)
            if (faces[f].alive())
                normals[f] = faceNormalDouble(faces[f]);
        for (Vertex& v : verts) {
            v.set(vfSharp, false);
            v.set(vfAnchor, false);
        }
        for (Edge& e : edges) {
            if (!e.alive())
                continue;
            const bool sharp =
                e.twin < 0 || c > dot(normals[std::size_t(edges[e.twin].face)], normals[std::size_t(e.face)]);
            e.set(efSharp, sharp);
        }
    }
    // The vertex bits follow the new marks at once: smooth groups and
    // smoothing start from them, and the mesh may be drawn or subdivided
    // before its next rebuild.
    updateVertexFlags();
    updateComponents();
    AutoNormals = true;
    markForUpload(normalBuffer());
}

void Mesh::clearSharpMarks()
{
    for (Vertex& v : verts) {
        if (!v.isBorder()) {
            v.set(vfSharp, false);
            v.set(vfAnchor, false);
        }
    }
    for (Edge& e : edges)
        e.set(efSharp, false);
    updateComponents();
    AutoNormals = true;
    markForUpload(normalBuffer());
}

void Mesh::markSharpFromNormalIndices(const NormalIndexLookup& normalIndices)
{
    const int count = int(edges.size());
    for (int i = 0; i < count; ++i) {
        const int t = edges[i].twin;
        if (t <= i)
            continue;
        std::pair<int, int> a, b;
        if (!normalIndices(i, a) || !normalIndices(t, b))
            continue;
        const bool sharp = !(b.first == a.second && b.second == a.first);
        edges[i].set(efSharp, sharp);
        edges[t].set(efSharp, sharp);
    }
}

} // namespace tam
