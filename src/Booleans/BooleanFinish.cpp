// The last stage of the booleans: the sewn result already has every twin,
// loop and orientation right, so of a topology rebuild only the stored
// half-edges, the vertex flags, the compaction and the ids remain to do.
// The records come out as the rebuild would leave them.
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
    mesh.compactMesh(deadVertices);
    mesh.updateComponents();
    return true;
}

} // namespace tam
