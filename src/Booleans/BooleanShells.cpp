// A target whose shells touch each other (along a line or at a point, as
// the union of two solids that touch leaves them) has one surface passing
// through the place twice. Where the tool crosses that place, two curve
// vertices fall on one point of a tool face and no run can trace the
// curves, however the tool is moved. The shells do not overlap, so the
// operation splits over them: each shell meets the tool alone, and the
// pieces are joined by unions, whose runs decide the touching as every run
// does (with the tool moved a hair and the curve vertices put back). A tool
// of such shells meets the target the same way and is split alike.
#include "Booleans/BooleanStages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace tam {

namespace {

// Shells whose union holds less than their summed volumes by more than
// this share overlap: the target crosses itself.
constexpr double kOverlap = 1e-9;
// Each shell is cut out of a copy of the whole target and takes a run or
// two of its own; beyond this many the split is not tried.
constexpr int kMostShells = 64;

// The shell of component c alone, closed and compact; null when the
// finish fails.
std::unique_ptr<Mesh> shellOf(const Mesh& mesh, int c)
{
    std::unique_ptr<Mesh> shell(new Mesh(mesh));
    for (Mesh::Face& f : shell->faces) {
        if (!f.alive() || int(f.component) == c)
            continue;
        int h = f.edge;
        do {
            Mesh::Edge& e = shell->edges[std::size_t(h)];
            e.set(Mesh::efAlive, false);
            h = e.next;
        } while (h != f.edge);
        f.set(Mesh::ffAlive, false);
    }
    shell->NeedsCompaction = true;
    if (!finishBooleanResult(*shell))
        return nullptr;
    return shell;
}

using EdgeKey = std::array<float, 6>;

// The place of the edge of h, the same for both directions.
EdgeKey edgeKey(const Mesh& mesh, int h)
{
    const Mesh::Edge& e = mesh.edges[std::size_t(h)];
    std::array<vec3, 2> ends = {mesh.verts[std::size_t(e.v0)].position, mesh.verts[std::size_t(e.v1)].position};
    const auto less = [](const vec3& p, const vec3& q) {
        return std::lexicographical_compare(&p.x, &p.x + 3, &q.x, &q.x + 3);
    };
    if (less(ends[1], ends[0]))
        std::swap(ends[0], ends[1]);
    return {ends[0].x, ends[0].y, ends[0].z, ends[1].x, ends[1].y, ends[1].z};
}

void pairTwins(Mesh& mesh, int g, int h)
{
    mesh.edges[std::size_t(g)].twin = h;
    mesh.edges[std::size_t(h)].twin = g;
    mesh.edges[std::size_t(g)].set(Mesh::efSharp, true);
    mesh.edges[std::size_t(h)].set(Mesh::efSharp, true);
}

// A surface that passes through a line twice with each pass crossing over
// to the other solid (the cube's top joined to the resting solid's side)
// holds two edges at one place along that line. Their half-edges pair again
// the other way round, each solid's faces with its own; false when no edge
// lies on another.
bool pairAlongTouchingLines(Mesh& mesh)
{
    std::map<EdgeKey, std::vector<int>> places;
    for (int h = 0; h < int(mesh.edges.size()); ++h)
        if (mesh.edges[std::size_t(h)].alive())
            places[edgeKey(mesh, h)].push_back(h);
    bool paired = false;
    for (const auto& place : places) {
        const std::vector<int>& halves = place.second;
        if (halves.size() != 4)
            continue;
        const int h1 = halves[0], t1 = mesh.edges[std::size_t(h1)].twin;
        const int h2 = halves[1] != t1 ? halves[1] : halves[2], t2 = mesh.edges[std::size_t(h2)].twin;
        std::array<int, 4> four = {h1, t1, h2, t2};
        std::sort(four.begin(), four.end());
        if (!std::equal(four.begin(), four.end(), halves.begin()))
            continue;
        // h1 pairs with whichever of the other pair runs against it.
        const vec3 start = mesh.verts[std::size_t(mesh.edges[std::size_t(h1)].v0)].position;
        const bool h2Along = mesh.verts[std::size_t(mesh.edges[std::size_t(h2)].v0)].position == start;
        pairTwins(mesh, h1, h2Along ? t2 : h2);
        pairTwins(mesh, t1, h2Along ? h2 : t2);
        paired = true;
    }
    return paired;
}

// Each fan of half-edges around a place gets a vertex of its own, the
// half-edges of one fan one vertex.
void vertexPerFan(Mesh& mesh)
{
    std::vector<char> claimed(mesh.verts.size(), 0), seen(mesh.edges.size(), 0);
    for (int h = 0; h < int(mesh.edges.size()); ++h) {
        if (!mesh.edges[std::size_t(h)].alive() || seen[std::size_t(h)])
            continue;
        int v = mesh.edges[std::size_t(h)].v0;
        if (claimed[std::size_t(v)])
            v = mesh.addVertex(mesh.verts[std::size_t(v)].position);
        claimed.resize(mesh.verts.size(), 0);
        claimed[std::size_t(v)] = 1;
        int g = h;
        do {
            seen[std::size_t(g)] = 1;
            mesh.edges[std::size_t(g)].v0 = v;
            const int in = mesh.edges[std::size_t(g)].prev;
            mesh.edges[std::size_t(in)].v1 = v;
            g = mesh.edges[std::size_t(in)].twin;
        } while (g != h && !seen[std::size_t(g)]);
    }
    mesh.NeedsCompaction = true;
}

// The shells of a target made of two or more solids side by side, each
// enclosing a volume of its own; empty for one shell, and for shells that
// bound a cavity (turned inward), which mean nothing alone.
std::vector<std::unique_ptr<Mesh>> solidShells(const Mesh& target)
{
    Mesh whole(target);
    whole.compactMesh(true);
    whole.updateComponents();
    std::vector<std::unique_ptr<Mesh>> shells;
    if (whole.ComponentCount < 2) {
        if (!pairAlongTouchingLines(whole))
            return shells;
        vertexPerFan(whole);
        if (!finishBooleanResult(whole) || whole.ComponentCount < 2)
            return shells;
    }
    if (whole.ComponentCount > kMostShells)
        return shells;
    for (int c = 0; c < whole.ComponentCount; ++c) {
        std::unique_ptr<Mesh> shell = shellOf(whole, c);
        if (!shell || !(meshVolume(*shell) > 0))
            return {};
        shells.push_back(std::move(shell));
    }
    return shells;
}

// The shells only touch: their union holds their summed volume.
bool sideBySide(const std::vector<std::unique_ptr<Mesh>>& shells, const mat34& ma, BooleanRuns runs)
{
    Mesh joined(*shells[0]);
    double sum = meshVolume(joined);
    for (std::size_t i = 1; i < shells.size(); ++i) {
        if (!runs(joined, *shells[i], ma, ma, BooleanOp::Union))
            return false;
        sum += meshVolume(*shells[i]);
    }
    return std::abs(meshVolume(joined) - sum) <= kOverlap * sum;
}

bool hasFaces(const Mesh& mesh)
{
    for (const Mesh::Face& f : mesh.faces)
        if (f.alive())
            return true;
    return false;
}

// Joins piece into result by a union, the first piece with faces becoming
// the result; false when the union is refused.
bool joinPiece(std::unique_ptr<Mesh>& result, std::unique_ptr<Mesh> piece, const mat34& m, BooleanRuns runs)
{
    if (!hasFaces(*piece))
        return true;
    if (!result) {
        result = std::move(piece);
        return true;
    }
    return static_cast<bool>(runs(*result, *piece, m, m, BooleanOp::Union));
}

// The target split: a union takes the tool into the first shell and the
// others into that; an intersection or a subtraction cuts each shell by the
// tool and joins what is left. False when a run is refused; result stays
// null when nothing is left.
bool overTargetShells(std::vector<std::unique_ptr<Mesh>>& shells, const Mesh& b, const mat34& ma, const mat34& mb,
                      BooleanOp op, BooleanRuns runs, std::unique_ptr<Mesh>& result)
{
    for (std::unique_ptr<Mesh>& shell : shells) {
        if (op != BooleanOp::Union || !result) {
            if (!runs(*shell, b, ma, mb, op))
                return false;
        }
        if (!joinPiece(result, std::move(shell), ma, runs))
            return false;
    }
    return true;
}

// The tool split: a union or a subtraction takes the tool's shells one
// after the other; an intersection keeps the target's part in each shell
// and joins those parts.
bool overToolShells(const Mesh& a, const std::vector<std::unique_ptr<Mesh>>& shells, const mat34& ma, const mat34& mb,
                    BooleanOp op, BooleanRuns runs, std::unique_ptr<Mesh>& result)
{
    if (op != BooleanOp::Intersection) {
        result.reset(new Mesh(a));
        for (const std::unique_ptr<Mesh>& shell : shells)
            if (!runs(*result, *shell, ma, mb, op))
                return false;
        return true;
    }
    for (const std::unique_ptr<Mesh>& shell : shells) {
        std::unique_ptr<Mesh> part(new Mesh(a));
        if (!runs(*part, *shell, ma, mb, op))
            return false;
        if (!joinPiece(result, std::move(part), ma, runs))
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<Mesh> booleanByShells(const Mesh& a, const Mesh& b, const mat34& ma, const mat34& mb, BooleanOp op,
                                      BooleanRuns runs)
{
    if (op != BooleanOp::Union && op != BooleanOp::Intersection && op != BooleanOp::Subtraction)
        return nullptr;
    // The target is split when its shells only touch, else the tool.
    std::unique_ptr<Mesh> result;
    std::vector<std::unique_ptr<Mesh>> shells = solidShells(a);
    if (!shells.empty() && sideBySide(shells, ma, runs)) {
        if (!overTargetShells(shells, b, ma, mb, op, runs, result))
            return nullptr;
    } else {
        shells = solidShells(b);
        if (shells.empty() || !sideBySide(shells, mb, runs) || !overToolShells(a, shells, ma, mb, op, runs, result))
            return nullptr;
    }
    if (!result)
        result.reset(new Mesh(a.AttributeKind));
    return result;
}

} // namespace tam
