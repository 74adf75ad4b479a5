// Entry of the mesh booleans: operand checks, the order of the stages and
// the final selection. The stages work on copies of the operands; only a
// finished, closed result replaces the target's records.
#include "Booleans/BooleanParallel.h"
#include "Booleans/BooleanSlivers.h"
#include "Booleans/BooleanStages.h"

#include "Scene/Elements/Mesh/MeshMerge.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

namespace tam {

bool booleanOpFromInt(int value, BooleanOp& op)
{
    if (value < 0 || value > 6)
        return false;
    op = BooleanOp(value);
    return true;
}

const char* booleanHistoryName(BooleanOp op)
{
    static const char* const names[] = {"CSG Union", "CSG Intersection", "CSG Subtraction", "CSG Contour",
                                        "CSG Cut",   "CSG Clip",         "CSG Split"};
    return names[int(op)];
}

const char* booleanRefusalReason(BooleanRefusal refusal)
{
    switch (refusal) {
    case BooleanRefusal::None:
        return "";
    case BooleanRefusal::TargetNotClosed:
        return "The first object is not closed.";
    case BooleanRefusal::ToolNotClosed:
        return "The second object is not closed.";
    case BooleanRefusal::TargetNotFinite:
        return "The first object has coordinates that are not numbers.";
    case BooleanRefusal::ToolNotFinite:
        return "The second object has coordinates that are not numbers.";
    case BooleanRefusal::TargetEmpty:
        return "The first object has no faces.";
    case BooleanRefusal::ToolEmpty:
        return "The second object has no faces.";
    case BooleanRefusal::PlacementFlat:
        return "An object is placed flattened.";
    case BooleanRefusal::TargetTooSmall:
        return "The first object is too small for its coordinates.";
    case BooleanRefusal::ToolTooSmall:
        return "The second object is too small for its coordinates.";
    case BooleanRefusal::ResultTooSmall:
        return "The result is too small for its coordinates.";
    case BooleanRefusal::TargetSelfIntersecting:
        return "The first object intersects itself.";
    case BooleanRefusal::ToolSelfIntersecting:
        return "The second object intersects itself.";
    case BooleanRefusal::Untraceable:
        return "The objects meet in a way the operation cannot resolve.";
    }
    return "";
}

double meshVolume(const Mesh& mesh)
{
    double sum = 0;
    for (const Mesh::Face& f : mesh.faces) {
        if (!f.alive())
            continue;
        const std::vector<int> corners = mesh.faceVertices(f);
        const dvec3 o(mesh.verts[std::size_t(corners[0])].position);
        for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
            const dvec3 p(mesh.verts[std::size_t(corners[i])].position);
            const dvec3 q(mesh.verts[std::size_t(corners[i + 1])].position);
            sum += dot(o, cross(p, q));
        }
    }
    return sum / 6.0;
}

namespace {

bool linkInRange(int i, std::size_t n)
{
    return i >= 0 && std::size_t(i) < n;
}

} // namespace

// The links of one alive half-edge point at alive records that point back;
// its loop has at least three half-edges (prev and next differ). The start
// vertex is the end of the half-edge before, whose own check finds it alive:
// with every next pointing back, each alive half-edge is some alive one's
// next.
bool closedHalfEdgeHolds(const Mesh& mesh, const Mesh::Edge& e, int h)
{
    const std::size_t ne = mesh.edges.size(), nv = mesh.verts.size();
    if (!linkInRange(e.v0, nv) || !linkInRange(e.v1, nv) || e.v0 == e.v1 || !linkInRange(e.next, ne) ||
        !linkInRange(e.prev, ne) || !linkInRange(e.face, mesh.faces.size()) || !linkInRange(e.twin, ne) ||
        e.next == h || e.next == e.prev)
        return false;
    const Mesh::Edge &next = mesh.edges[e.next], &twin = mesh.edges[e.twin];
    return next.alive() && next.prev == h && next.v0 == e.v1 && next.face == e.face && twin.alive() && twin.twin == h &&
           twin.v0 == e.v1 && twin.v1 == e.v0 && mesh.faces[std::size_t(e.face)].alive() &&
           mesh.verts[std::size_t(e.v1)].alive();
}

bool closedFaceHolds(const Mesh& mesh, const Mesh::Face& f, int index)
{
    return linkInRange(f.edge, mesh.edges.size()) && mesh.edges[std::size_t(f.edge)].alive() &&
           mesh.edges[std::size_t(f.edge)].face == index;
}

namespace {

// Records [begin, end) of a list into the same places of to, when there is
// one: a check that reads every record leaves a copy on the way.
template <class List>
void copyBlock(const List& from, List* to, std::size_t begin, std::size_t end)
{
    if (to && end > begin)
        std::memcpy(static_cast<void*>(to->data() + begin), from.data() + begin, (end - begin) * sizeof(from[0]));
}

// Half-edges go with their corner normals, faces with their normals and
// centres.
template <class List>
void copyShadedBlock(const List& from, List* to, std::size_t begin, std::size_t end)
{
    if (!to)
        return;
    copyBlock<List>(from, to, begin, end);
    copyBlock(from.normals, &to->normals, begin, end);
}

void copyBlock(const Mesh::EdgeList& from, Mesh::EdgeList* to, std::size_t begin, std::size_t end)
{
    copyShadedBlock(from, to, begin, end);
}

void copyBlock(const Mesh::FaceList& from, Mesh::FaceList* to, std::size_t begin, std::size_t end)
{
    copyShadedBlock(from, to, begin, end);
}

// What the passes of closedAndDead count. A face or a vertex is named when
// its stored half-edge is alive and points back at it (ends at it, for a
// vertex); each half-edge names at most its own face and its own end, and
// an alive one's face and end are alive, so every alive face and vertex is
// named exactly when as many are named as are alive. Twins are paired from
// the later half-edge of each pair, whose partner was read a little before;
// each pairing takes a distinct earlier half-edge (twins differ), so every
// earlier one has its partner exactly when as many are paired as wait.
struct ClosedCounts {
    long aliveFaces = 0, aliveVertices = 0;
    long namedFaces = 0, namedVertices = 0;
    long waiting = 0, paired = 0;

    void add(const ClosedCounts& o)
    {
        aliveFaces += o.aliveFaces;
        aliveVertices += o.aliveVertices;
        namedFaces += o.namedFaces;
        namedVertices += o.namedVertices;
        waiting += o.waiting;
        paired += o.paired;
    }
    bool balanced() const { return namedFaces == aliveFaces && namedVertices == aliveVertices && paired == waiting; }
};

// A pass over one record list in blocks: check(i, counts) for each record
// until one fails, dead set when any record is dead, the records copied
// into into's list; false when a check failed.
template <class List, class Check>
bool passHolds(const List& list, List* into, std::atomic<bool>& dead, std::mutex& sumLock, ClosedCounts& sum,
               const Check& check)
{
    std::atomic<bool> holds{true};
    forBlocks(list.size(), [&](std::size_t begin, std::size_t end) {
        ClosedCounts counts;
        bool blockHolds = true, blockDead = false;
        for (std::size_t i = begin; i < end && blockHolds && holds.load(std::memory_order_relaxed); ++i) {
            if (!list[i].alive())
                blockDead = true;
            else
                blockHolds = check(i, counts);
        }
        if (blockDead)
            dead.store(true, std::memory_order_relaxed);
        if (!blockHolds)
            holds.store(false, std::memory_order_relaxed);
        copyBlock(list, into, begin, end);
        std::lock_guard<std::mutex> lock(sumLock);
        sum.add(counts);
    });
    return holds.load();
}

// closedHalfEdgeHolds but for the pairing of twins, which only the later
// half-edge of a pair checks, with the end's stored half-edge taken from
// stored (-1 for a dead vertex).
bool ownLinksHold(const Mesh& mesh, const std::vector<int>& stored, const Mesh::Edge& e, int h, ClosedCounts& counts)
{
    const std::size_t ne = mesh.edges.size(), nv = mesh.verts.size();
    if (!linkInRange(e.v0, nv) || !linkInRange(e.v1, nv) || e.v0 == e.v1 || !linkInRange(e.next, ne) ||
        !linkInRange(e.prev, ne) || !linkInRange(e.face, mesh.faces.size()) || !linkInRange(e.twin, ne) ||
        e.next == h || e.next == e.prev || e.twin == h)
        return false;
    const Mesh::Edge& next = mesh.edges[e.next];
    const Mesh::Face& face = mesh.faces[std::size_t(e.face)];
    const int end = stored[std::size_t(e.v1)];
    if (!(next.alive() && next.prev == h && next.v0 == e.v1 && next.face == e.face && face.alive() && end >= 0))
        return false;
    counts.namedFaces += face.edge == h ? 1 : 0;
    counts.namedVertices += end == h ? 1 : 0;
    if (e.twin > h) {
        ++counts.waiting;
        return true;
    }
    const Mesh::Edge& twin = mesh.edges[e.twin];
    ++counts.paired;
    return twin.alive() && twin.twin == h && twin.v0 == e.v1 && twin.v1 == e.v0;
}

// What the check of an operand gathers for the search on the way: the
// corners of its faces and its key half-edges, the search's own when every
// face is an alive triangle (triangles stays set) and no record is dead.
struct GatheredItems {
    BooleanOperand items;
    std::atomic<bool> triangles{true};
};

// Notes half-edge h, which passed its own checks, in gathered.
void noteItems(const Mesh& mesh, const Mesh::Edge& e, int h, GatheredItems& gathered)
{
    if (e.twin < h) {
        auto& keys = gathered.items.keyBlocks[std::size_t(h) / kBooleanBlock];
        if (keys.empty())
            keys.reserve(kBooleanKeysPerBlock);
        keys.push_back({h, e.v0, e.v1});
    }
    const std::size_t f = std::size_t(e.face);
    if (mesh.faces[f].edge != h)
        return;
    const Mesh::Edge& next = mesh.edges[e.next];
    int* corners = &gathered.items.corners[3 * f];
    corners[0] = e.v0;
    corners[1] = e.v1;
    corners[2] = next.v1;
    if (!linkInRange(next.next, mesh.edges.size()) || mesh.edges[next.next].next != h)
        gathered.triangles.store(false, std::memory_order_relaxed);
}

// isClosedMesh, telling on the way whether any record is dead; into, when
// given, has lists of the mesh's sizes and receives its records; gathered,
// when given, receives the search's items.
bool closedAndDead(const Mesh& mesh, std::atomic<bool>& dead, Mesh* into = nullptr, GatheredItems* gathered = nullptr)
{
    const std::size_t ne = mesh.edges.size();
    std::mutex sumLock;
    ClosedCounts sum;
    // Each vertex's stored half-edge, where the half-edges look their ends
    // up: a short list read in place of the vertex records.
    std::vector<int> stored(mesh.verts.size(), -1);
    const bool verticesHold =
        passHolds(mesh.verts, into ? &into->verts : nullptr, dead, sumLock, sum, [&](std::size_t i, ClosedCounts& c) {
            const Mesh::Vertex& v = mesh.verts[i];
            ++c.aliveVertices;
            stored[i] = v.e;
            return linkInRange(v.e, ne) && isFinite(v.position);
        });
    const bool facesHold = verticesHold && passHolds(mesh.faces, into ? &into->faces : nullptr, dead, sumLock, sum,
                                                     [&](std::size_t, ClosedCounts& c) {
                                                         ++c.aliveFaces;
                                                         return true;
                                                     });
    if (gathered) {
        gathered->items.corners.resize(3 * mesh.faces.size());
        gathered->items.keyBlocks.assign((ne + kBooleanBlock - 1) / kBooleanBlock, {});
    }
    return facesHold &&
           passHolds(mesh.edges, into ? &into->edges : nullptr, dead, sumLock, sum,
                     [&](std::size_t h, ClosedCounts& c) {
                         const Mesh::Edge& e = mesh.edges[h];
                         if (!ownLinksHold(mesh, stored, e, int(h), c))
                             return false;
                         if (gathered)
                             noteItems(mesh, e, int(h), *gathered);
                         return true;
                     }) &&
           sum.balanced();
}

} // namespace

bool isClosedMesh(const Mesh& mesh)
{
    std::atomic<bool> dead{false};
    return closedAndDead(mesh, dead);
}

namespace {

// A copy of an operand with lists of its sizes whose records are not
// written yet. The lists have room for room more records of each kind
// beyond the operand's own and an eighth for the cutting, so that neither
// the cutting nor the appending of the tool moves them.
std::unique_ptr<Mesh> unwrittenCopy(const Mesh& operand, const Mesh* room)
{
    const auto capacity = [&](std::size_t own, std::size_t more) { return own + own / 8 + more + (more / 8) + 4096; };
    std::unique_ptr<Mesh> copy(new Mesh(operand.AttributeKind));
    copy->reserve(capacity(operand.verts.size(), room ? room->verts.size() : 0),
                  capacity(operand.edges.size(), room ? room->edges.size() : 0),
                  capacity(operand.faces.size(), room ? room->faces.size() : 0));
    copy->verts.resizeUnwritten(operand.verts.size());
    copy->edges.resizeUnwritten(operand.edges.size());
    copy->faces.resizeUnwritten(operand.faces.size());
    copy->cornerMaterials.assign(operand.cornerMaterials.begin(), operand.cornerMaterials.end());
    copy->cornerValues.assign(operand.cornerValues.begin(), operand.cornerValues.end());
    copy->AutoNormals = operand.AutoNormals;
    copy->TriangleTotal = operand.TriangleTotal;
    copy->ComponentCount = operand.ComponentCount;
    copy->PatchCount = operand.PatchCount;
    copy->NeedsCompaction = operand.NeedsCompaction;
    copy->copyPlacement(operand);
    return copy;
}

// A copy of an operand the stages can take (closed, consistent and finite,
// as closedAndDead found it, dead telling whether any record is dead), its
// records written: compacted, or null when it has no face. Its component
// ids are the operand's: the classes' flood names the components again.
std::unique_ptr<Mesh> finishedCopy(std::unique_ptr<Mesh> copy, bool dead)
{
    if (dead)
        copy->compactMesh(true);
    if (copy->faces.empty())
        return nullptr;
    return copy;
}

std::unique_ptr<Mesh> operandCopy(const Mesh& operand, bool dead, const Mesh* room)
{
    std::unique_ptr<Mesh> copy = unwrittenCopy(operand, room);
    copyBlock(operand.verts, &copy->verts, 0, operand.verts.size());
    copyBlock(operand.edges, &copy->edges, 0, operand.edges.size());
    copyBlock(operand.faces, &copy->faces, 0, operand.faces.size());
    return finishedCopy(std::move(copy), dead);
}

void clearClasses(Mesh& mesh)
{
    forBlocks(mesh.edges.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t h = begin; h < end; ++h)
            mesh.edges[h].set(Mesh::efInside | Mesh::efOutside, false);
    });
    forBlocks(mesh.faces.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f)
            mesh.faces[f].set(Mesh::ffInside | Mesh::ffOutside, false);
    });
}

void startSide(BooleanSide& side, Mesh* mesh, const Mesh* source)
{
    side.mesh = mesh;
    side.source = source;
    side.oldVertices = int(mesh->verts.size());
    side.oldEdges = int(mesh->edges.size());
    side.oldFaces = int(mesh->faces.size());
}

// Where the stages work: the operands' placements composed with the move
// into the working frame, the tool's also with its own move.
struct WorkingFrame {
    mat34 ma, mb;
};

// What a side's rays are cast against once the stages have changed its
// mesh: an operand of triangles alone is searched in place, so unless its
// mesh is a copy of the operand as it came, the triangles are kept aside.
void keepSearchedCopy(BooleanSide& side, const BooleanOperand& searched)
{
    if (!searched.copy && !side.source)
        side.searchedCopy.reset(new Mesh(*side.mesh));
}

// The triangulated clone of the search, kept for the rays.
void keepSearched(BooleanSide& side, BooleanOperand& searched)
{
    if (searched.copy)
        side.searchedCopy = std::move(searched.copy);
    side.searched = side.searchedCopy ? side.searchedCopy.get() : side.source;
    side.searchedCorners = std::move(searched.corners);
}

// The items the operands' checks gathered for the search, where they hold
// for the working copies; null where the search gathers its own.
struct Known {
    BooleanOperand* a = nullptr;
    BooleanOperand* b = nullptr;
};

void takeItems(BooleanOperand& operand, BooleanOperand* known)
{
    if (!known)
        return;
    operand.corners = std::move(known->corners);
    operand.keyBlocks = std::move(known->keyBlocks);
}

// Stages 1 to 4 but the inside test, which waits for the flood: hits on
// the operands' own records, and the working copies gone. False when the search meets a contact it cannot decide
// cleanly (or a hit it cannot carry over); the operands are then still
// untouched.
bool searchHits(BooleanSide& a, BooleanSide& b, const mat34& ma, const mat34& mb, const BooleanMove& move,
                WorkingFrame& frame, const Known& known)
{
    BooleanOperand ca, cb;
    takeItems(ca, known.a);
    takeItems(cb, known.b);
    prepareBooleanOperand(*a.mesh, ca, ma, known.a != nullptr);
    prepareBooleanOperand(*b.mesh, cb, mb, known.b != nullptr);
    keepSearchedCopy(a, ca);
    keepSearchedCopy(b, cb);
    mat34 moved;
    const mat34 toWorking = normaliseBooleanOperands(ca, cb, move, moved);
    frame.ma = composeTransforms(ma, toWorking);
    frame.mb = composeTransforms(composeTransforms(mb, toWorking), moved);
    b.moved = move.size > 0;
    b.unmove = inverseTransform(moved);
    const BooleanGrid grid = booleanGrid(ca, cb);
    HitMap hitsAB, hitsBA;
    bool degenerate = false;
    {
        CellMap aEdges, aTriangles, bEdges, bTriangles;
        // About one coarse cell per triangle of the operands in all: finer
        // marks would cost more to clear than they save.
        const double triangles = double(ca.mesh->faces.size() + cb.mesh->faces.size());
        const int limit = std::max(8, std::min(kCoarseCells, int(std::cbrt(triangles))));
        VertexSides sidesA, sidesB;
        const BooleanMeeting meeting = booleanMeeting(ca, cb, grid, limit, sidesA, sidesB);
        bucketBooleanOperand(ca, grid, sidesA, aEdges, aTriangles, &meeting);
        bucketBooleanOperand(cb, grid, sidesB, bEdges, bTriangles, &meeting);
        collectBooleanHits(ca, cb, aEdges, aTriangles, bEdges, bTriangles, hitsAB, hitsBA, &degenerate);
    }
    if (degenerate)
        return false;
    if (!rekeyBooleanHits(ca, cb, hitsAB, hitsBA, a, b))
        return false;
    // The sides take the working copies' positions and triangles over.
    a.positions = std::move(ca.positions);
    b.positions = std::move(cb.positions);
    keepSearched(a, ca);
    keepSearched(b, cb);
    return true;
}

// Stage 9: what the op does not keep goes: a face by its class, and the
// half-edges of its loop with it, which share its class; a face's operand
// is its first half-edge's. The faces' classes are cleared on the way; the
// half-edges hold no class marks of their own.
void selectKept(Mesh& mesh, int firstB, BooleanOp op)
{
    const auto drop = [&](int h, bool inside) {
        if (op == BooleanOp::Union)
            return inside;
        if (op == BooleanOp::Intersection)
            return !inside;
        if (op == BooleanOp::Subtraction)
            return h < firstB ? inside : !inside;
        return false;
    };
    std::atomic<bool> dropped{false};
    forBlocks(mesh.faces.size(), [&](std::size_t begin, std::size_t end) {
        bool droppedHere = false;
        for (std::size_t f = begin; f < end; ++f) {
            Mesh::Face& face = mesh.faces[f];
            if (face.alive() && drop(face.edge, face.has(Mesh::ffInside))) {
                face.set(Mesh::ffAlive, false);
                int h = face.edge;
                do {
                    Mesh::Edge& e = mesh.edges[std::size_t(h)];
                    e.set(Mesh::efAlive, false);
                    h = e.next;
                } while (h != face.edge);
                droppedHere = true;
            }
            face.set(Mesh::ffInside | Mesh::ffOutside, false);
        }
        if (droppedHere)
            dropped.store(true, std::memory_order_relaxed);
    });
    if (dropped.load())
        mesh.NeedsCompaction = true;
}

// Curve vertices take their places on the operands where they are.
void settleCurveVertices(Mesh& mesh, const BooleanSide& a)
{
    for (const auto& entry : a.settled)
        mesh.verts[std::size_t(entry.first)].position = vec3(entry.second);
}

// Every stage on the copies; the result is left in *a.mesh.
bool runStages(BooleanSide& a, BooleanSide& b, const mat34& ma, const mat34& mb, const BooleanMove& move, BooleanOp op,
               WorkingFrame& frame, const Known& known)
{
    const bool cutOnly = op == BooleanOp::Contour || op == BooleanOp::Cut;
    if (!searchHits(a, b, ma, mb, move, frame, known))
        return false;
    if (!traceBooleanCurves(a, b, a, frame.ma, frame.mb))
        return false;
    if (!cutOnly && !traceBooleanCurves(b, a, a, frame.ma, frame.mb))
        return false;
    if (!cutBooleanOperand(a, true))
        return false;
    if (cutOnly) {
        settleCurveVertices(*a.mesh, a);
        clearClasses(*a.mesh);
        return true;
    }
    if (!cutBooleanOperand(b, false))
        return false;
    // The two floods write nothing the other reads.
    bool flooded[2] = {false, false};
    parallelFor(2, [&](std::size_t i) { flooded[i] = i == 0 ? floodBooleanClasses(a, b) : floodBooleanClasses(b, a); });
    if (!flooded[0] || !flooded[1])
        return false;
    const int firstB = int(a.mesh->edges.size());
    if (!sewBooleanOperands(a, b, frame.ma, op))
        return false;
    selectKept(*a.mesh, firstB, op);
    return true;
}

} // namespace

namespace {

// A placement the operation can invert.
bool invertible(const mat34& m)
{
    for (double v : m.m)
        if (!std::isfinite(v))
            return false;
    const double d = determinant3x3(m);
    return std::isfinite(d) && d != 0;
}

// A tool placed mirrored relative to the target is turned inside out in the
// common frame: its faces are turned round first, so that it bounds the
// same solid with the usual orientation.
void turnRound(Mesh& mesh)
{
    for (int f = 0; f < int(mesh.faces.size()); ++f)
        if (mesh.faces[f].alive())
            mesh.reverseFace(f);
    // Each vertex again stores a half-edge that ends at it.
    for (Mesh::Vertex& v : mesh.verts)
        if (v.alive() && v.e >= 0)
            v.e = mesh.edges[std::size_t(v.e)].twin;
}

// How the tool is moved, in working units, when the operands touch where
// they are: a fixed sequence of small moves whose shifts run in directions
// that no face or edge of an axis-aligned or grid-snapped model runs along,
// none smaller than the last, in case the previous one met a contact of its
// own.
BooleanMove toolMove(int attempt)
{
    static const dvec3 directions[] = {
        dvec3(0.5698402910, 0.7548776662, 0.3247179572), dvec3(-0.3764918437, 0.4196433776, 0.8259625101),
        dvec3(0.8921796015, -0.2836286349, 0.3517457593), dvec3(-0.5284727557, -0.6180339887, 0.5819388306)};
    static const double sizes[] = {0, 1e-8, 1e-8, 1e-7, 1e-6};
    BooleanMove move;
    if (attempt > 0) {
        move.size = sizes[attempt];
        move.direction = normalized(directions[(attempt - 1) % 4]);
    }
    return move;
}
constexpr int kAttempts = 5;

// Where the vertices of the sewn result lie on the operands as they are,
// in double, where that is not where their floats put them: the curve
// vertices where the cutting put them (settled, after a moved run), and
// the tool's old vertices before they were rounded into the target's
// floats. The target's own corners are their floats.
class ExactPlaces {
public:
    ExactPlaces(const Mesh& result, const BooleanSide& a, const BooleanSide& b, const mat34& workingMa, bool appended)
        : sewn(result), target(a), tool(b), toTarget(inverseTransform(workingMa)),
          firstToolVertex(appended ? result.verts.size() - b.mesh->verts.size() : result.verts.size())
    {
    }

    // Writes v's exact place; false when it is its float.
    bool inexact(int v, dvec3& place) const
    {
        const std::size_t i = std::size_t(v);
        if (i < std::size_t(target.oldVertices))
            return false;
        if (i < firstToolVertex)
            return curve(v, place);
        if (i - firstToolVertex < std::size_t(tool.oldVertices)) {
            place = toTarget.transformPoint(tool.unmove.transformPoint(tool.positions[i - firstToolVertex]));
            return place != dvec3(sewn.verts[i].position);
        }
        const auto twin = tool.twinVertex.find(int(i - firstToolVertex));
        return twin != tool.twinVertex.end() && curve(twin->second, place);
    }

private:
    bool curve(int v, dvec3& place) const
    {
        const auto settled = target.settled.find(v);
        const auto cut = target.newPositions.find(v);
        if (settled != target.settled.end())
            place = settled->second;
        else if (cut != target.newPositions.end())
            place = cut->second;
        else
            return false;
        return true;
    }

    const Mesh& sewn;
    const BooleanSide &target, &tool;
    const mat34 toTarget;
    const std::size_t firstToolVertex;
};

// Which vertices from the target's first new one on lie off their floats:
// a flag each, so that the faces none of them touches (nearly all) are
// passed over without a look at the exact places.
std::vector<uint8_t> offFloats(const Mesh& result, const ExactPlaces& places, std::size_t from)
{
    std::vector<uint8_t> off(result.verts.size() - std::min(from, result.verts.size()));
    forBlocks(off.size(), [&](std::size_t begin, std::size_t end) {
        dvec3 place;
        for (std::size_t i = begin; i < end; ++i)
            off[i] = places.inexact(int(from + i), place) ? 1 : 0;
    });
    return off;
}

// One kept region's sums at the floats and at the exact places.
struct RegionMeasure {
    int root = -1; // the region's lowest face, before the finishing
    ShellMeasure rounded, held;
};

// What the shells' decision and the sliver pass need of the sewn result,
// taken in one pass over its faces before the finishing. A face is named by
// its rank among the alive faces: its index once the finishing compacts
// them.
struct SewnMeasure {
    dvec3 origin;
    // How much the measure of each alive face with a corner off its float
    // differs at the exact places; and the rank of the tool's first face.
    std::vector<std::pair<int, ShellMeasure>> corrections;
    std::size_t firstTool = 0;
    // When the flood's regions cover the result: each region's sums (a
    // region may come in pieces) and each root's rank, sorted by root.
    bool byRegions = false;
    std::vector<RegionMeasure> regions;
    std::vector<std::pair<int, int>> rootRanks;
    // The faces whose vector area lies below the sliver limit, in order.
    std::vector<int> slivers;
};

// The pass behind SewnMeasure. The region of the face at hand gathers its
// sums in a local until the region changes, as the faces of a region
// mostly lie together.
class SewnPass {
public:
    SewnPass(const Mesh& result, const BooleanSide& a, const BooleanSide& b, const mat34& workingMa, bool appended,
             double sliverLimit)
        : mesh(result), places(result, a, b, workingMa, appended), target(a), tool(b),
          from(std::size_t(std::max(0, a.oldVertices))), off(offFloats(result, places, from)),
          firstTool(result.faces.size() - (appended ? b.mesh->faces.size() : 0)), limit(sliverLimit),
          blocks((result.faces.size() + kBooleanBlock - 1) / kBooleanBlock)
    {
        out.origin = dvec3(result.verts[0].position);
        out.byRegions = appended && a.regions.size() + b.regions.size() == result.faces.size();
    }

    SewnMeasure run()
    {
        // Ranks within each block first, moved up by the blocks before once
        // all are counted: one pass over the faces.
        forBlocks(mesh.faces.size(), [&](std::size_t begin, std::size_t end) {
            Block& block = blocks[begin / kBooleanBlock];
            for (std::size_t f = begin; f < end; ++f) {
                if (f == firstTool)
                    block.beforeTool = block.alive;
                if (mesh.faces[f].alive())
                    face(f, block.alive++, block);
            }
        });
        int start = 0;
        out.firstTool = SIZE_MAX;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            if (blocks[b].beforeTool >= 0)
                out.firstTool = std::size_t(start + blocks[b].beforeTool);
            moveRanks(blocks[b], start);
            start += blocks[b].alive;
        }
        gather();
        return std::move(out);
    }

private:
    struct Block {
        std::vector<std::pair<int, ShellMeasure>> corrections;
        std::vector<RegionMeasure> regions;
        std::vector<std::pair<int, int>> rootRanks;
        std::vector<int> slivers;
        int alive = 0;       // alive faces
        int beforeTool = -1; // of them before the tool's first face, when it lies here
    };

    static void moveRanks(Block& block, int start)
    {
        for (auto& correction : block.corrections)
            correction.first += start;
        for (auto& root : block.rootRanks)
            root.second += start;
        for (int& sliver : block.slivers)
            sliver += start;
    }

    void face(std::size_t f, int rank, Block& block) const
    {
        const Mesh::Face& face = mesh.faces[f];
        dvec3 twice;
        bool touchesOff = false;
        const auto rounded = [&](int v) {
            touchesOff = touchesOff || (std::size_t(v) >= from && off[std::size_t(v) - from]);
            return dvec3(mesh.verts[std::size_t(v)].position);
        };
        // A triangle, nearly every face, is measured without the loop.
        const Mesh::Edge& e0 = mesh.edges[std::size_t(face.edge)];
        const Mesh::Edge& e1 = mesh.edges[std::size_t(e0.next)];
        ShellMeasure measure = mesh.edges[std::size_t(e1.next)].next == face.edge
                                   ? measureTriangle(rounded(e0.v0), rounded(e0.v1), rounded(e1.v1), out.origin, twice)
                                   : measureFace(mesh, face, out.origin, rounded, &twice);
        measure.faces = 1;
        measure.toolFaces = f >= firstTool ? 1 : 0;
        if (lengthSquared(twice) < 4 * limit * limit)
            block.slivers.push_back(rank);
        ShellMeasure held = measure;
        if (touchesOff) {
            const auto exact = [&](int v) {
                dvec3 place;
                return places.inexact(v, place) ? place : dvec3(mesh.verts[std::size_t(v)].position);
            };
            const ShellMeasure at = measureFace(mesh, face, out.origin, exact);
            ShellMeasure correction;
            correction.volume = at.volume - measure.volume;
            correction.area = at.area - measure.area;
            block.corrections.emplace_back(rank, correction);
            held.add(correction);
        }
        if (out.byRegions)
            addToRegion(f, rank, measure, held, block);
    }

    void addToRegion(std::size_t f, int rank, const ShellMeasure& rounded, const ShellMeasure& held, Block& block) const
    {
        const std::size_t firstB = target.regions.size();
        const int root = f < firstB ? target.regions[f] : int(firstB) + tool.regions[f - firstB];
        if (root == int(f))
            block.rootRanks.emplace_back(root, rank);
        if (block.regions.empty() || block.regions.back().root != root)
            block.regions.push_back({root, {}, {}});
        block.regions.back().rounded.add(rounded);
        block.regions.back().held.add(held);
    }

    void gather()
    {
        for (Block& block : blocks) {
            out.corrections.insert(out.corrections.end(), block.corrections.begin(), block.corrections.end());
            out.regions.insert(out.regions.end(), block.regions.begin(), block.regions.end());
            out.rootRanks.insert(out.rootRanks.end(), block.rootRanks.begin(), block.rootRanks.end());
            out.slivers.insert(out.slivers.end(), block.slivers.begin(), block.slivers.end());
        }
    }

    const Mesh& mesh;
    const ExactPlaces places;
    const BooleanSide &target, &tool;
    const std::size_t from;
    const std::vector<uint8_t> off;
    const std::size_t firstTool;
    const double limit;
    std::vector<Block> blocks;
    SewnMeasure out;
};

// The shells' sums at the floats and at the exact places.
struct ShellSums {
    std::vector<ShellMeasure> rounded, held;
};

// From the regions' sums, each region going to its root's shell; false when
// a region's root is not among the finished faces.
bool shellsFromRegions(const Mesh& mesh, const SewnMeasure& sewn, ShellSums& sums)
{
    if (!sewn.byRegions)
        return false;
    const std::size_t last = std::size_t(std::max(0, mesh.ComponentCount));
    sums.rounded.assign(last + 1, ShellMeasure());
    sums.held.assign(last + 1, ShellMeasure());
    for (const RegionMeasure& region : sewn.regions) {
        const auto found =
            std::lower_bound(sewn.rootRanks.begin(), sewn.rootRanks.end(), std::make_pair(region.root, INT_MIN));
        if (found == sewn.rootRanks.end() || found->first != region.root ||
            std::size_t(found->second) >= mesh.faces.size())
            return false;
        const int c = mesh.faces[std::size_t(found->second)].component;
        const std::size_t shell = c >= 0 && std::size_t(c) < last ? std::size_t(c) : last;
        sums.rounded[shell].add(region.rounded);
        sums.held[shell].add(region.held);
    }
    return true;
}

// The shells' sums of the finished result.
ShellSums measureFinishedShells(const Mesh& mesh, const SewnMeasure& sewn)
{
    ShellSums sums;
    if (shellsFromRegions(mesh, sewn, sums))
        return sums;
    ShellOrigin from;
    from.origin = sewn.origin;
    from.firstTool = sewn.firstTool;
    sums.rounded = measureShells(mesh, from);
    sums.held = sums.rounded;
    const std::size_t last = sums.held.size() - 1;
    for (const auto& [face, correction] : sewn.corrections) {
        if (std::size_t(face) >= mesh.faces.size())
            continue;
        const int c = mesh.faces[std::size_t(face)].component;
        sums.held[c >= 0 && std::size_t(c) < last ? std::size_t(c) : last].add(correction);
    }
    return sums;
}

// Thicknesses (twice the volume over the area: a slab's own) that tell a
// shell of the result apart from the seams a moved run leaves.
struct ShellLimits {
    // Below this a shell made of both operands' faces is taken for a seam:
    // the move, and half a unit in the last place of the floats, where two
    // faces that coincide where the operands are end up apart.
    double seam = 0;
    // Below this it holds no volume even in double; between the two it
    // may be a solid the floats cannot tell from a seam.
    double noVolume = 0;
    // A unit in the last place of the largest float coordinate: a shell
    // narrower than this everywhere is noise of the floats, not a solid.
    double step = 0;
};

ShellLimits shellLimits(const Mesh& mesh, const mat34& workingMa, double move)
{
    float largest = 0;
    for (const Mesh::Vertex& v : mesh.verts)
        for (int k = 0; k < 3; ++k)
            largest = std::max(largest, std::abs(v.position[k]));
    const double unit = std::cbrt(std::abs(determinant3x3(inverseTransform(workingMa))));
    const double moved = 1.5 * move * unit;
    const double step = double(largest) * double(FLT_EPSILON);
    return {moved + 0.5 * step, moved + 1e-9 * double(largest), step};
}

// Thickness over the square root of the area above which a shell is
// shaped like a solid (a cube has about 0.14) rather than a seam.
constexpr double kSolidAspect = 0.02;

// How far the floats may move a kept shell's volume from its exact one.
constexpr double kHeldVolume = 1e-3;

// Decides the shells of the finished result from their exact measures.
// After a moved run, the shells the move alone made (pieces between two
// faces that coincide where the operands are) go; a shell of one operand's
// faces alone is a shell the operand already had, and stays. False (the
// result is refused) when the floats distort a kept shell's volume, or
// when dropping the seams would leave nothing of a solid that may be
// real.
bool decideShells(Mesh& mesh, const ShellSums& sums, const ShellLimits* limits, double step)
{
    const std::vector<ShellMeasure>& rounded = sums.rounded;
    const std::vector<ShellMeasure>& held = sums.held;
    const std::size_t last = held.size() - 1;
    const auto shellOf = [&](std::size_t f) {
        const int c = mesh.faces[f].component;
        return c >= 0 && std::size_t(c) < last ? std::size_t(c) : last;
    };
    std::vector<uint8_t> drop(held.size(), 0);
    bool maybeSolid = false, kept = false, dropping = false;
    for (std::size_t c = 0; c < held.size(); ++c) {
        const ShellMeasure& s = held[c];
        if (s.faces == 0)
            continue;
        const double thickness = s.area > 0 ? 2 * std::abs(s.volume) / s.area : 0;
        const bool mixed = s.toolFaces > 0 && s.toolFaces < s.faces;
        if (limits && mixed && thickness <= limits->seam) {
            drop[c] = 1;
            dropping = true;
            // A seam is flat: thin against its own extent, where a solid
            // the floats squeezed (a cube one step wide) is not; a piece
            // narrower than a step is what the floats leave of a contact.
            const double extent = std::sqrt(s.area);
            maybeSolid = maybeSolid ||
                         (thickness > limits->noVolume && thickness > kSolidAspect * extent && extent > limits->step);
        } else {
            kept = true;
            // A piece narrower than a float step is what the floats leave
            // of a contact, whatever its volume.
            if (std::sqrt(s.area) > step && std::abs(rounded[c].volume - s.volume) > kHeldVolume * std::abs(s.volume))
                return false;
        }
    }
    if (maybeSolid && !kept)
        return false;
    if (!dropping)
        return true;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        if (!drop[shellOf(f)] || !mesh.faces[f].alive())
            continue;
        for (int h : mesh.loopEdges(mesh.faces[f].edge))
            mesh.edges[std::size_t(h)].set(Mesh::efAlive, false);
        mesh.faces[f].set(Mesh::ffAlive, false);
        mesh.NeedsCompaction = true;
    }
    return true;
}

} // namespace

namespace {

// What a run tells besides its result.
struct RunReport {
    BooleanRefusal refusal = BooleanRefusal::None;
    // The area below which a face of the result is a sliver, given; and
    // the result's faces below it, unless a change after the measuring
    // renumbered them.
    double sliverLimit = 0;
    std::optional<std::vector<int>> slivers;
};

// One run of every stage on the operands' copies ra and rb with the tool
// moved by move, and the search's items known for them; the closed result,
// or null, with the refusal ResultTooSmall when the floats cannot hold the
// result.
std::unique_ptr<Mesh> attemptBoolean(std::unique_ptr<Mesh> ra, std::unique_ptr<Mesh> rb, const Mesh& a, bool deadA,
                                     const Mesh& b, bool deadB, const mat34& ma, const mat34& mb, BooleanOp op,
                                     const BooleanMove& move, Known known, RunReport& report)
{
    if (!ra || !rb)
        return nullptr;
    const bool turned = (determinant3x3(ma) < 0) != (determinant3x3(mb) < 0);
    if (turned) {
        turnRound(*rb);
        known.b = nullptr;
    }
    BooleanSide sa, sb;
    startSide(sa, ra.get(), deadA ? nullptr : &a);
    startSide(sb, rb.get(), deadB || turned ? nullptr : &b);
    WorkingFrame frame;
    if (!runStages(sa, sb, ma, mb, move, op, frame, known))
        return nullptr;
    Mesh& result = *ra;
    if (result.verts.size() < 3)
        return nullptr;
    const bool appended = op != BooleanOp::Contour && op != BooleanOp::Cut;
    SewnMeasure sewn = SewnPass(result, sa, sb, frame.ma, appended, report.sliverLimit).run();
    // Closed operands give a closed result; anything else is a failure the
    // caller must not receive.
    if (!finishBooleanResult(result, &sa, &sb))
        return nullptr;
    const ShellLimits limits = shellLimits(result, frame.ma, move.size);
    if (!decideShells(result, measureFinishedShells(result, sewn), move.size > 0 ? &limits : nullptr, limits.step)) {
        report.refusal = BooleanRefusal::ResultTooSmall;
        return nullptr;
    }
    if (result.NeedsCompaction)
        return finishBooleanResult(result) ? std::move(ra) : nullptr;
    report.slivers = std::move(sewn.slivers);
    return ra;
}

// Why an operand failed the closed mesh's check.
BooleanRefusal notClosed(const Mesh& mesh, bool target)
{
    for (const Mesh::Vertex& v : mesh.verts)
        if (v.alive() && !isFinite(v.position))
            return target ? BooleanRefusal::TargetNotFinite : BooleanRefusal::ToolNotFinite;
    return target ? BooleanRefusal::TargetNotClosed : BooleanRefusal::ToolNotClosed;
}

// Why every run failed, when none told: an operand that crosses itself
// cannot be classified against the other, else the configuration is one
// the stages cannot trace.
BooleanRefusal untraceable(const Mesh& a, bool deadA, const Mesh& b, bool deadB)
{
    const std::unique_ptr<Mesh> ca = operandCopy(a, deadA, nullptr);
    if (ca && meshIntersectsItself(*ca))
        return BooleanRefusal::TargetSelfIntersecting;
    const std::unique_ptr<Mesh> cb = operandCopy(b, deadB, nullptr);
    if (cb && meshIntersectsItself(*cb))
        return BooleanRefusal::ToolSelfIntersecting;
    return BooleanRefusal::Untraceable;
}

// The result replaces a's records.
void takeResult(Mesh& a, Mesh& result)
{
    std::swap(a.verts, result.verts);
    std::swap(a.edges, result.edges);
    std::swap(a.cornerMaterials, result.cornerMaterials);
    std::swap(a.cornerValues, result.cornerValues);
    std::swap(a.faces, result.faces);
    a.TriangleTotal = result.TriangleTotal;
    a.ComponentCount = result.ComponentCount;
    a.PatchCount = result.PatchCount;
    a.NeedsCompaction = result.NeedsCompaction;
    a.updateBounds(BoundsMode::BoxOnly);
    a.touch();
    a.resetBuffers();
    a.setBuffersDirty(true);
}

BooleanOutcome booleanRuns(Mesh& a, const Mesh& b, const mat34& ma, const mat34& mb, BooleanOp op);

bool hasDeadRecords(const Mesh& mesh)
{
    std::atomic<bool> dead{false};
    closedAndDead(mesh, dead);
    return dead.load();
}

// Every run failed and told no reason: a target of solids that touch each
// other is split over its shells, else the reason is looked for.
BooleanOutcome afterFailedRuns(Mesh& a, bool deadA, const Mesh& b, bool deadB, const mat34& ma, const mat34& mb,
                               BooleanOp op)
{
    const std::unique_ptr<Mesh> split = booleanByShells(a, b, ma, mb, op, booleanRuns);
    if (!split)
        return {untraceable(a, deadA, b, deadB)};
    takeResult(a, *split);
    return {};
}

// meshBoolean without the split over shells.
BooleanOutcome booleanRuns(Mesh& a, const Mesh& b, const mat34& ma, const mat34& mb, BooleanOp op)
{
    if (!invertible(ma) || !invertible(mb))
        return {BooleanRefusal::PlacementFlat};
    // The checks read every record and copy the operands on the way; a copy
    // is compacted only once checked, as compaction trusts the links it
    // moves. The target's copy has room for the tool, which is appended to
    // it.
    std::atomic<bool> deadA{false}, deadB{false};
    std::unique_ptr<Mesh> ra = unwrittenCopy(a, &b), rb = unwrittenCopy(b, nullptr);
    GatheredItems gatheredA, gatheredB;
    if (!closedAndDead(a, deadA, ra.get(), &gatheredA))
        return {notClosed(a, true)};
    if (!closedAndDead(b, deadB, rb.get(), &gatheredB))
        return {notClosed(b, false)};
    // A copy that is compacted no longer has the records the items name.
    Known known;
    if (!deadA.load() && gatheredA.triangles.load())
        known.a = &gatheredA.items;
    if (!deadB.load() && gatheredB.triangles.load())
        known.b = &gatheredB.items;
    ra = finishedCopy(std::move(ra), deadA.load());
    rb = finishedCopy(std::move(rb), deadB.load());
    if (!ra || !rb)
        return {!ra ? BooleanRefusal::TargetEmpty : BooleanRefusal::ToolEmpty};
    // A shell squeezed flat by the floats has no inside to classify.
    if (hasCollapsedShell(*ra, known.a ? &known.a->corners : nullptr))
        return {BooleanRefusal::TargetTooSmall};
    if (hasCollapsedShell(*rb, known.b ? &known.b->corners : nullptr))
        return {BooleanRefusal::ToolTooSmall};
    // Where the operands touch (an intersection on an edge or a corner,
    // faces in one plane, a vertex on a face) the run is refused before it
    // changes anything, and made again on fresh copies with the tool moved
    // a little; the curve vertices are then put back on the operands where
    // they are.
    std::unique_ptr<Mesh> done;
    RunReport report;
    report.sliverLimit = booleanSliverLimit(a, b, ma, mb);
    for (int attempt = 0; attempt < kAttempts && !done; ++attempt) {
        if (attempt > 0) {
            ra = operandCopy(a, deadA.load(), &b);
            rb = operandCopy(b, deadB.load(), nullptr);
        }
        done = attemptBoolean(std::move(ra), std::move(rb), a, deadA.load(), b, deadB.load(), ma, mb, op,
                              toolMove(attempt), attempt == 0 ? known : Known(), report);
    }
    if (!done)
        return {report.refusal != BooleanRefusal::None ? report.refusal : BooleanRefusal::Untraceable};
    if (!removeBooleanSlivers(*done, a, b, ma, mb, report.slivers ? &*report.slivers : nullptr))
        return {BooleanRefusal::Untraceable};
    takeResult(a, *done);
    return {};
}

} // namespace

BooleanOutcome meshBoolean(Mesh& a, const Mesh& b, const mat34& ma, const mat34& mb, BooleanOp op)
{
    const BooleanOutcome outcome = booleanRuns(a, b, ma, mb, op);
    if (outcome.refusal != BooleanRefusal::Untraceable)
        return outcome;
    return afterFailedRuns(a, hasDeadRecords(a), b, hasDeadRecords(b), ma, mb, op);
}

} // namespace tam
