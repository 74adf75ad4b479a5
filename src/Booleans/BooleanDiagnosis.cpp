// Why a boolean is refused: the checks that name what is wrong with an
// operand, made where the operation needs them (a collapsed solid before
// the stages) or once it has failed (an operand that crosses itself).
#include "Booleans/BooleanParallel.h"
#include "Booleans/BooleanStages.h"

#include <algorithm>
#include <cmath>

namespace tam {

namespace {

// Shells beyond this many are summed on one thread.
constexpr std::size_t kShellsInBlocks = 64;

// The measure of a triangle given by its corners against origin.
ShellMeasure measureCorners(const Mesh& mesh, const int* corner, const dvec3& origin)
{
    const auto at = [&](int k) { return dvec3(mesh.verts[std::size_t(corner[k])].position); };
    dvec3 twice;
    return measureTriangle(at(0), at(1), at(2), origin, twice);
}

// Adds the faces [begin, end) to their shells, reading a triangle's corners
// from corners when given. The faces of a shell mostly lie together, so the
// sums of the shell at hand stay in a local until the shell changes: adding
// each face into its slot would wait on the last face's store.
void addFaces(const Mesh& mesh, std::size_t begin, std::size_t end, const ShellOrigin& from,
              std::vector<ShellMeasure>& shells)
{
    const std::size_t last = shells.size() - 1;
    const auto position = [&](int v) { return dvec3(mesh.verts[std::size_t(v)].position); };
    ShellMeasure run;
    std::size_t current = last;
    for (std::size_t f = begin; f < end; ++f) {
        const Mesh::Face& face = mesh.faces[f];
        if (!face.alive())
            continue;
        const int c = face.component;
        const std::size_t shell = c >= 0 && std::size_t(c) < last ? std::size_t(c) : last;
        if (shell != current) {
            shells[current].add(run);
            run = ShellMeasure();
            current = shell;
        }
        run.add(from.corners ? measureCorners(mesh, &(*from.corners)[3 * f], from.origin)
                             : measureFace(mesh, face, from.origin, position));
        ++run.faces;
        run.toolFaces += f >= from.firstTool ? 1 : 0;
    }
    shells[current].add(run);
}

} // namespace

std::vector<ShellMeasure> measureShells(const Mesh& mesh, const ShellOrigin& from)
{
    const std::size_t last = std::size_t(std::max(0, mesh.ComponentCount));
    const std::size_t faceCount = mesh.faces.size();
    std::vector<ShellMeasure> shells(last + 1);
    if (last >= kShellsInBlocks || faceCount <= kBooleanBlock) {
        addFaces(mesh, 0, faceCount, from, shells);
        return shells;
    }
    // Summed block by block and then in block order: the same sums on any
    // number of threads.
    std::vector<std::vector<ShellMeasure>> blocks((faceCount + kBooleanBlock - 1) / kBooleanBlock);
    forBlocks(faceCount, [&](std::size_t begin, std::size_t end) {
        std::vector<ShellMeasure>& local = blocks[begin / kBooleanBlock];
        local.resize(last + 1);
        addFaces(mesh, begin, end, from, local);
    });
    for (const std::vector<ShellMeasure>& block : blocks)
        for (std::size_t c = 0; c <= last; ++c)
            shells[c].add(block[c]);
    return shells;
}

bool hasCollapsedShell(const Mesh& mesh, const std::vector<int>* corners)
{
    if (mesh.verts.empty())
        return false;
    ShellOrigin from;
    from.origin = dvec3(mesh.verts[0].position);
    if (corners && corners->size() == 3 * mesh.faces.size())
        from.corners = corners;
    for (const ShellMeasure& s : measureShells(mesh, from)) {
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
