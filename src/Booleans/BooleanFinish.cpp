// The last stage of the booleans: the sewn result already has every twin,
// loop and orientation right, so of a topology rebuild only the stored
// half-edges, the vertex flags, the compaction and the ids remain to do.
// The records come out as the rebuild would leave them, except that the
// compaction keeps the order of the records that stay.
#include "Booleans/BooleanParallel.h"
#include "Booleans/BooleanStages.h"

namespace tam {

namespace {

bool inRange(int i, std::size_t n)
{
    return i >= 0 && std::size_t(i) < n;
}

// Each vertex stores the last alive half-edge that ends at it; the two sides
// of an edge share its sharp mark; hard marks the vertices a sharp edge
// meets. False on a link out of range.
bool storeHalfEdges(Mesh& mesh, std::vector<uint8_t>& hard)
{
    auto& edges = mesh.edges;
    for (Mesh::Vertex& v : mesh.verts)
        v.e = Mesh::None;
    const int edgeCount = int(edges.size());
    for (int h = 0; h < edgeCount; ++h) {
        Mesh::Edge& e = edges[h];
        if (!e.alive())
            continue;
        if (!inRange(e.v0, hard.size()) || !inRange(e.v1, hard.size()) || !inRange(e.twin, edges.size()))
            return false;
        mesh.verts[e.v1].e = h;
        if (e.twin < h) {
            Mesh::Edge& t = edges[e.twin];
            const bool sharp = e.isSharp() || t.isSharp();
            e.set(Mesh::efSharp, sharp);
            t.set(Mesh::efSharp, sharp);
            if (sharp && inRange(t.v1, hard.size()))
                hard[t.v1] = 1;
        }
        if (e.isSharp())
            hard[e.v1] = 1;
    }
    return true;
}

// A vertex no alive half-edge ends at goes (the removed pieces' own). True
// when a vertex is dead.
bool dropUnusedVertices(Mesh& mesh)
{
    bool dead = false;
    for (Mesh::Vertex& v : mesh.verts) {
        if (v.alive() && v.e == Mesh::None)
            v.set(Mesh::vfAlive, false);
        dead = dead || !v.alive();
    }
    return dead;
}

// New indices of the alive records in order, -1 for the dead; returns how
// many are alive.
template <class Alive>
int rankAlive(std::size_t count, const Alive& alive, std::vector<int>& rank)
{
    rank.resize(count);
    const std::size_t blocks = (count + kBooleanBlock - 1) / kBooleanBlock;
    std::vector<int> start(blocks + 1, 0);
    forBlocks(count, [&](std::size_t begin, std::size_t end) {
        int n = 0;
        for (std::size_t i = begin; i < end; ++i)
            n += alive(i) ? 1 : 0;
        start[begin / kBooleanBlock + 1] = n;
    });
    for (std::size_t b = 0; b < blocks; ++b)
        start[b + 1] += start[b];
    forBlocks(count, [&](std::size_t begin, std::size_t end) {
        int next = start[begin / kBooleanBlock];
        for (std::size_t i = begin; i < end; ++i)
            rank[i] = alive(i) ? next++ : -1;
    });
    return start[blocks];
}

// Moves the alive records of one list down to their ranks in place,
// renaming the links; a rank is never above its index, so one forward pass
// reads every record before anything lands on it.
template <class Record, class Rename>
void compactList(std::vector<Record>& list, const std::vector<int>& rank, int alive, const Rename& rename)
{
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i)
        if (rank[i] >= 0) {
            Record r = list[i];
            rename(r);
            list[std::size_t(rank[i])] = r;
        }
    list.resize(std::size_t(alive));
}

// Dead records go, the alive keeping their order; every link of an alive
// record names an alive one in a closed mesh. In place: the lists are
// large and already in memory.
void compactResult(Mesh& mesh)
{
    std::vector<int> vr, er, fr;
    const int nv = rankAlive(
        mesh.verts.size(), [&](std::size_t i) { return mesh.verts[i].alive(); }, vr);
    const int ne = rankAlive(
        mesh.edges.size(), [&](std::size_t i) { return mesh.edges[i].alive(); }, er);
    const int nf = rankAlive(
        mesh.faces.size(), [&](std::size_t i) { return mesh.faces[i].alive(); }, fr);
    const auto corner = [](auto&) {};
    if (mesh.cornerMaterials.size() == mesh.edges.size())
        compactList(mesh.cornerMaterials, er, ne, corner);
    if (mesh.cornerValues.size() == mesh.edges.size())
        compactList(mesh.cornerValues, er, ne, corner);
    compactList(mesh.verts, vr, nv, [&](Mesh::Vertex& v) { v.e = er[std::size_t(v.e)]; });
    compactList(mesh.edges, er, ne, [&](Mesh::Edge& e) {
        e.v0 = vr[std::size_t(e.v0)];
        e.v1 = vr[std::size_t(e.v1)];
        e.prev = er[std::size_t(e.prev)];
        e.next = er[std::size_t(e.next)];
        e.twin = er[std::size_t(e.twin)];
        e.face = fr[std::size_t(e.face)];
    });
    compactList(mesh.faces, fr, nf, [&](Mesh::Face& f) { f.edge = er[std::size_t(f.edge)]; });
    // Every face a fan of its corners less two.
    mesh.TriangleTotal = ne - 2 * nf;
    mesh.NeedsCompaction = false;
    mesh.touch();
}

} // namespace

bool finishBooleanResult(Mesh& mesh)
{
    std::vector<uint8_t> hard(mesh.verts.size(), 0);
    if (!storeHalfEdges(mesh, hard))
        return false;
    const bool deadVertices = dropUnusedVertices(mesh);
    // The walks below trust the links.
    if (!isClosedMesh(mesh))
        return false;
    const int vertexCount = int(mesh.verts.size());
    for (int v = 0; v < vertexCount; ++v) {
        Mesh::Vertex& vertex = mesh.verts[v];
        if (!vertex.alive())
            continue;
        if (hard[std::size_t(v)]) {
            mesh.updateVertexSharpness(v);
            mesh.updateVertexAnchor(v);
        } else {
            vertex.set(Mesh::vfSharp | Mesh::vfAnchor | Mesh::vfBorder, false);
        }
    }
    if (deadVertices || mesh.NeedsCompaction)
        compactResult(mesh);
    mesh.updateComponents();
    return true;
}

} // namespace tam
