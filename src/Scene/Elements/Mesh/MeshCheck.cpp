#include "Scene/Elements/Mesh/MeshCheck.h"

#include "Scene/Elements/Mesh/Mesh.h"

#include <sstream>

namespace tam {

std::string checkMesh(const Mesh& mesh, const MeshCheckOptions& options)
{
    std::ostringstream out;
    int problems = 0;
    auto fail = [&](const std::string& text) {
        if (problems++ < 12)
            out << text << "\n";
    };
    auto str = [](auto&&... parts) {
        std::ostringstream s;
        (s << ... << parts);
        return s.str();
    };

    const int V = int(mesh.verts.size()), E = int(mesh.edges.size()), F = int(mesh.faces.size());
    if (E > Mesh::RecordLimit || F > Mesh::RecordLimit)
        fail(str("more records than the 27-bit fields hold: ", E, " half-edges, ", F, " faces"));
    const std::size_t materials = mesh.AttributeKind == 1 ? std::size_t(E) : 0;
    const std::size_t values = mesh.AttributeKind == 2 ? std::size_t(E) : 0;
    if (mesh.cornerMaterials.size() != materials)
        fail(str("kind ", mesh.AttributeKind, ": ", mesh.cornerMaterials.size(), " corner materials for ", E,
                 " half-edges"));
    if (mesh.cornerValues.size() != values)
        fail(str("kind ", mesh.AttributeKind, ": ", mesh.cornerValues.size(), " corner values for ", E, " half-edges"));

    auto vertexOk = [&](int v) { return v >= 0 && v < V && mesh.verts[v].alive(); };
    auto edgeOk = [&](int h) { return h >= 0 && h < E && mesh.edges[h].alive(); };
    auto faceOk = [&](int f) { return f >= 0 && f < F && mesh.faces[f].alive(); };

    int aliveEdges = 0;
    for (int h = 0; h < E; ++h) {
        const Mesh::Edge& e = mesh.edges[h];
        if (!e.alive()) {
            if (options.compact)
                fail(str("dead half-edge ", h));
            continue;
        }
        ++aliveEdges;
        if (!vertexOk(e.v0) || !vertexOk(e.v1)) {
            fail(str("half-edge ", h, " runs ", e.v0, " -> ", e.v1, ", not between alive vertices"));
            continue;
        }
        if (!edgeOk(e.prev) || !edgeOk(e.next)) {
            fail(str("half-edge ", h, ": prev ", e.prev, " or next ", e.next, " is not an alive half-edge"));
            continue;
        }
        if (mesh.edges[e.prev].next != h || mesh.edges[e.next].prev != h)
            fail(str("half-edge ", h, ": loop links are not mutual"));
        if (mesh.edges[e.prev].v1 != e.v0)
            fail(str("half-edge ", h, " starts at ", e.v0, " but its prev ends at ", mesh.edges[e.prev].v1));
        if (!faceOk(e.face))
            fail(str("half-edge ", h, ": face ", int(e.face), " is not an alive face"));
        if (e.twin != -1) {
            if (!edgeOk(e.twin)) {
                fail(str("half-edge ", h, ": twin ", e.twin, " is not an alive half-edge"));
            } else {
                const Mesh::Edge& t = mesh.edges[e.twin];
                if (t.twin != h)
                    fail(str("half-edge ", h, ": twin ", e.twin, " has twin ", t.twin));
                if (t.v0 != e.v1 || t.v1 != e.v0)
                    fail(str("half-edge ", h, " (", e.v0, " -> ", e.v1, ") and its twin (", t.v0, " -> ", t.v1,
                             ") are not reversed"));
            }
        }
    }

    long long loopTotal = 0, triangles = 0;
    bool loopsOk = true;
    for (int f = 0; f < F; ++f) {
        const Mesh::Face& face = mesh.faces[f];
        if (!face.alive()) {
            if (options.compact)
                fail(str("dead face ", f));
            continue;
        }
        if (!edgeOk(face.edge)) {
            fail(str("face ", f, ": first half-edge ", face.edge, " is not alive"));
            loopsOk = false;
            continue;
        }
        int h = face.edge, steps = 0;
        bool closed = false;
        while (steps <= E) {
            if (!edgeOk(h) || mesh.edges[h].face != f) {
                fail(str("face ", f, ": loop meets half-edge ", h, " of another face or dead"));
                break;
            }
            ++steps;
            h = mesh.edges[h].next;
            if (h == face.edge) {
                closed = true;
                break;
            }
        }
        if (!closed) {
            loopsOk = false;
            fail(str("face ", f, ": loop does not close"));
            continue;
        }
        if (steps < 3)
            fail(str("face ", f, " has ", steps, " corners"));
        loopTotal += steps;
        triangles += steps - 2;
        if (options.ids) {
            if (face.component < 0 || face.component >= mesh.ComponentCount)
                fail(str("face ", f, ": component ", int(face.component), " outside 0..", mesh.ComponentCount - 1));
            if (face.patch < 0 || face.patch >= mesh.PatchCount)
                fail(str("face ", f, ": patch ", face.patch, " outside 0..", mesh.PatchCount - 1));
        }
    }
    if (loopsOk && loopTotal != aliveEdges)
        fail(str("face loops hold ", loopTotal, " half-edges, ", aliveEdges, " are alive"));
    if (options.triangleTotal && loopsOk && triangles != mesh.TriangleTotal)
        fail(str("TriangleTotal is ", mesh.TriangleTotal, ", the faces hold ", triangles));

    for (int v = 0; v < V; ++v) {
        const Mesh::Vertex& vertex = mesh.verts[v];
        if (!vertex.alive()) {
            if (options.compact)
                fail(str("dead vertex ", v));
            continue;
        }
        const int e = vertex.e;
        if (e < -1 || e >= E) {
            fail(str("vertex ", v, ": stored half-edge ", e, " out of range"));
            continue;
        }
        if (!options.storedEdges)
            continue;
        if (!edgeOk(e) || mesh.edges[e].v1 != v) {
            fail(str("vertex ", v, ": stored half-edge ", e, " does not end at it"));
            continue;
        }
        if (vertex.isBorder() != (mesh.edges[e].twin < 0))
            fail(str("vertex ", v, ": border bit ", vertex.isBorder(), " but stored half-edge twin ",
                     mesh.edges[e].twin));
    }

    if (problems > 12)
        out << "... " << problems - 12 << " more\n";
    return out.str();
}

} // namespace tam
