/*
 * Tests the half-edge records of a mesh against each other and reports the violations as text,
 * without changing the mesh. checkMesh builds a temporary checker and runs four passes in a fixed
 * order: sizes, half-edges, faces, vertices. The passes share the failure count and text that
 * fail() keeps, and the face pass also needs the alive half-edge total counted by the half-edge
 * pass. Indices are tested for range and life before they are followed, so a damaged mesh yields
 * messages rather than reads outside the lists.
 */
#include "Scene/Elements/Mesh/MeshCheck.h"

#include "Scene/Elements/Mesh/Mesh.h"

#include <sstream>

namespace tam {

namespace {

// Joins its arguments into one string by streaming them left to right, so numbers and text mix
// freely in a message.
template <class... Parts>
std::string str(Parts&&... parts)
{
    std::ostringstream s;
    (s << ... << parts);
    return s.str();
}

// One check of one mesh: the first few violations are written out, the
// rest only counted.
class MeshChecker {
public:
    // Keeps references to both arguments, so the checker must not outlive them. The record counts
    // are taken once here, so the mesh must not change size during the run.
    MeshChecker(const Mesh& checked, const MeshCheckOptions& asked)
        : mesh(checked), options(asked), V(int(checked.verts.size())), E(int(checked.edges.size())),
          F(int(checked.faces.size()))
    {
    }

    std::string run()
    {
        checkSizes();
        checkEdges();
        checkFaces();
        checkVertices();
        // With 15 problems, 12 are written out and this adds "... 3 more".
        if (problems > MaxListed)
            out << "... " << problems - MaxListed << " more\n";
        return out.str();
    }

private:
    static constexpr int MaxListed = 12;

    const Mesh& mesh;
    const MeshCheckOptions& options;
    const int V, E, F;
    std::ostringstream out;
    int problems = 0;
    // Filled by checkEdges and compared in checkFaces, hence the order in run().
    int aliveEdges = 0;

    void fail(const std::string& text)
    {
        // The count goes up even when the text is dropped, which is what lets run() tell how many
        // were left out.
        if (problems++ < MaxListed)
            out << text << "\n";
    }
    // The range test comes first, so the record is read only for a valid index; -1 simply gives
    // false.
    bool vertexOk(int v) const { return v >= 0 && v < V && mesh.verts[v].alive(); }
    bool edgeOk(int h) const { return h >= 0 && h < E && mesh.edges[h].alive(); }
    bool faceOk(int f) const { return f >= 0 && f < F && mesh.faces[f].alive(); }

    // Record counts against the field widths and the corner lists.
    void checkSizes()
    {
        if (E > Mesh::RecordLimit || F > Mesh::RecordLimit)
            fail(str("more records than the 27-bit fields hold: ", E, " half-edges, ", F, " faces"));
        // A corner list has one entry per half-edge in its own attribute kind and must be empty in
        // the others, so leftovers from another kind are reported too. Corner normals are required
        // in every kind.
        const std::size_t materials = mesh.AttributeKind == AttributeLayout::Materials ? std::size_t(E) : 0;
        const std::size_t values = mesh.AttributeKind == AttributeLayout::Values ? std::size_t(E) : 0;
        if (mesh.cornerMaterials.size() != materials)
            fail(str("kind ", int(mesh.AttributeKind), ": ", mesh.cornerMaterials.size(), " corner materials for ", E,
                     " half-edges"));
        if (mesh.cornerValues.size() != values)
            fail(str("kind ", int(mesh.AttributeKind), ": ", mesh.cornerValues.size(), " corner values for ", E,
                     " half-edges"));
        if (mesh.edges.normals.size() != std::size_t(E))
            fail(str(mesh.edges.normals.size(), " corner normals for ", E, " half-edges"));
    }

    // Needs a half-edge with a twin. A half-edge 2 -> 7 must have a twin 7 -> 2 that names it
    // back.
    void checkTwin(int h, const Mesh::Edge& e)
    {
        if (!edgeOk(e.twin)) {
            fail(str("half-edge ", h, ": twin ", e.twin, " is not an alive half-edge"));
            return;
        }
        const Mesh::Edge& t = mesh.edges[e.twin];
        if (t.twin != h)
            fail(str("half-edge ", h, ": twin ", e.twin, " has twin ", t.twin));
        if (t.v0 != e.v1 || t.v1 != e.v0)
            fail(str("half-edge ", h, " (", e.v0, " -> ", e.v1, ") and its twin (", t.v0, " -> ", t.v1,
                     ") are not reversed"));
    }

    // Ends, loop links, face and twin of every alive half-edge.
    void checkEdges()
    {
        for (int h = 0; h < E; ++h) {
            const Mesh::Edge& e = mesh.edges[h];
            if (!e.alive()) {
                if (options.compact)
                    fail(str("dead half-edge ", h));
                continue;
            }
            // Counted before the tests below can skip the record, because the total compared with
            // the face loops covers all alive half-edges, faulty or not.
            ++aliveEdges;
            if (!vertexOk(e.v0) || !vertexOk(e.v1)) {
                fail(str("half-edge ", h, " runs ", e.v0, " -> ", e.v1, ", not between alive vertices"));
                continue;
            }
            // The link tests below index the list with prev and next, so a bad one ends the checks
            // of this half-edge here.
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
            // Only -1 means a border without a twin; other negative values go on to checkTwin and
            // fail there.
            if (e.twin != -1)
                checkTwin(h, e);
        }
    }

    // The corner count of face f's loop, or -1 when the loop leaves the face
    // or does not close.
    int walkLoop(int f, const Mesh::Face& face)
    {
        int h = face.edge, steps = 0;
        // The step limit ends walks that never come back to the start: with links 0 -> 1 -> 2 ->
        // 1, a walk from 0 would circle between 1 and 2 forever.
        while (steps <= E) {
            if (!edgeOk(h) || mesh.edges[h].face != f) {
                fail(str("face ", f, ": loop meets half-edge ", h, " of another face or dead"));
                break;
            }
            ++steps;
            h = mesh.edges[h].next;
            if (h == face.edge)
                return steps;
        }
        fail(str("face ", f, ": loop does not close"));
        return -1;
    }

    // Loops, ids and the totals over the faces.
    void checkFaces()
    {
        long long loopTotal = 0, triangles = 0;
        // Cleared by any face whose loop could not be counted; the totals are then incomplete, and
        // comparing them would only add misleading messages.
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
            const int steps = walkLoop(f, face);
            if (steps < 0) {
                loopsOk = false;
                continue;
            }
            if (steps < 3)
                fail(str("face ", f, " has ", steps, " corners"));
            loopTotal += steps;
            // A loop of n corners makes n - 2 triangles, so a quad adds 2.
            triangles += steps - 2;
            if (options.ids) {
                if (face.component < 0 || face.component >= mesh.ComponentCount)
                    fail(str("face ", f, ": component ", int(face.component), " outside 0..", mesh.ComponentCount - 1));
                if (face.patch < 0 || face.patch >= mesh.PatchCount)
                    fail(str("face ", f, ": patch ", face.patch, " outside 0..", mesh.PatchCount - 1));
            }
        }
        // Each walk accepts only half-edges naming its own face, so no half-edge is counted for
        // two faces. Equal totals therefore mean that every alive half-edge lies in a face loop; a
        // larger alive count means some name a face whose loop misses them.
        if (loopsOk && loopTotal != aliveEdges)
            fail(str("face loops hold ", loopTotal, " half-edges, ", aliveEdges, " are alive"));
        if (options.triangleTotal && loopsOk && triangles != mesh.TriangleTotal)
            fail(str("TriangleTotal is ", mesh.TriangleTotal, ", the faces hold ", triangles));
    }

    // Stored half-edges and border bits.
    void checkVertices()
    {
        for (int v = 0; v < V; ++v) {
            const Mesh::Vertex& vertex = mesh.verts[v];
            if (!vertex.alive()) {
                if (options.compact)
                    fail(str("dead vertex ", v));
                continue;
            }
            const int e = vertex.e;
            // -1, no stored half-edge, passes this range test and is accepted when storedEdges is
            // off; otherwise the edgeOk test below rejects it.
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
            // The border bit must be set exactly when the stored half-edge has no twin.
            if (vertex.isBorder() != (mesh.edges[e].twin < 0))
                fail(str("vertex ", v, ": border bit ", vertex.isBorder(), " but stored half-edge twin ",
                         mesh.edges[e].twin));
        }
    }
};

} // namespace

std::string checkMesh(const Mesh& mesh, const MeshCheckOptions& options)
{
    return MeshChecker(mesh, options).run();
}

} // namespace tam
