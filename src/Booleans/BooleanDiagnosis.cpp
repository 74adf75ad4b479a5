// Why a boolean is refused: the checks that name what is wrong with an
// operand, made where the operation needs them (a collapsed solid before
// the stages) or once it has failed (an operand that crosses itself).
#include "Booleans/BooleanParallel.h"
#include "Booleans/BooleanStages.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tam {

namespace {

// Signed volume (against origin) and area of one alive face, its corners
// at position(v).
template <class Position>
void measureFace(const Mesh& mesh, const Mesh::Face& f, const dvec3& origin, const Position& position,
                 ShellMeasure& into)
{
    const Mesh::Edge& first = mesh.edges[std::size_t(f.edge)];
    const dvec3 o = position(first.v0) - origin;
    int h = first.next;
    dvec3 p = position(mesh.edges[std::size_t(h)].v0) - origin;
    for (h = mesh.edges[std::size_t(h)].next; h != f.edge; h = mesh.edges[std::size_t(h)].next) {
        const dvec3 q = position(mesh.edges[std::size_t(h)].v0) - origin;
        into.volume += dot(o, cross(p, q)) / 6;
        into.area += cross(p - o, q - o).length() / 2;
        p = q;
    }
}

} // namespace

void ShellMeasure::add(const ShellMeasure& o)
{
    volume += o.volume;
    area += o.area;
}

std::vector<ShellMeasure> measureFaces(const Mesh& mesh, const dvec3& origin, const std::vector<dvec3>* exact)
{
    std::vector<ShellMeasure> out(mesh.faces.size());
    forBlocks(mesh.faces.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f) {
            if (!mesh.faces[f].alive())
                continue;
            if (exact)
                measureFace(
                    mesh, mesh.faces[f], origin, [&](int v) { return (*exact)[std::size_t(v)]; }, out[f]);
            else
                measureFace(
                    mesh, mesh.faces[f], origin, [&](int v) { return dvec3(mesh.verts[std::size_t(v)].position); },
                    out[f]);
        }
    });
    return out;
}

std::vector<ShellMeasure> measureShells(const Mesh& mesh, const std::vector<ShellMeasure>& faces)
{
    // Faces whose component is out of range (ids not yet numbered) count
    // as one more shell.
    const int count = std::max(0, mesh.ComponentCount);
    std::vector<ShellMeasure> shells(std::size_t(count) + 1);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const Mesh::Face& face = mesh.faces[f];
        if (!face.alive())
            continue;
        const int c = face.component;
        ShellMeasure& shell = shells[c >= 0 && c < count ? std::size_t(c) : std::size_t(count)];
        shell.add(faces[f]);
        ++shell.faces;
    }
    return shells;
}

bool hasCollapsedShell(const Mesh& mesh)
{
    if (mesh.verts.empty())
        return false;
    const dvec3 origin(mesh.verts[0].position);
    const std::vector<ShellMeasure> shells = measureShells(mesh, measureFaces(mesh, origin, nullptr));
    for (const ShellMeasure& s : shells) {
        // A solid's volume grows as its area to the power 1.5; a shell
        // squeezed flat or into a point keeps none of it.
        if (s.faces > 0 && std::abs(s.volume) <= 1e-12 * s.area * std::sqrt(s.area))
            return true;
    }
    return false;
}

bool meshIntersectsItself(const Mesh& mesh)
{
    BooleanOperand operand;
    prepareBooleanOperand(mesh, operand, mat34::identity());
    const BooleanGrid grid = booleanGrid(operand, operand);
    CellMap edges, triangles;
    bucketBooleanOperand(operand, grid, operand.box, edges, triangles);
    HitMap hits, sameHits;
    collectBooleanHits(operand, operand, edges, triangles, edges, triangles, hits, sameHits);
    const Mesh& searched = *operand.mesh;
    for (const auto& entry : hits) {
        const Mesh::Edge& e = searched.edges[std::size_t(pairLow(entry.first))];
        const int* corners = &operand.corners[3 * std::size_t(pairHigh(entry.first))];
        // An edge meets the triangles around its own ends there.
        const bool neighbour = std::find(corners, corners + 3, e.v0) != corners + 3 ||
                               std::find(corners, corners + 3, e.v1) != corners + 3;
        if (!neighbour)
            return true;
    }
    return false;
}

} // namespace tam
