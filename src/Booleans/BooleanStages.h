#pragma once
// The stages of meshBoolean and the working state they share. Internal to
// the operation; exposed so that the stages can be tested one by one.

#include "Booleans/MeshBoolean.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tam {

// (high << 32) | low, low taken as unsigned 32 bits.
inline uint64_t pairKey(int low, int high)
{
    return (uint64_t(uint32_t(high)) << 32) | uint32_t(low);
}
inline int pairLow(uint64_t key)
{
    return int(uint32_t(key));
}
inline int pairHigh(uint64_t key)
{
    return int(uint32_t(key >> 32));
}

// Of an undirected edge, the half-edge with the larger index (a border
// half-edge is its own key).
inline int keyHalfEdge(const Mesh& mesh, int h)
{
    const int t = mesh.edges[h].twin;
    return t > h ? t : h;
}

// Codes of intersectSegmentTriangle.
enum SegmentTriangleCode {
    stDegenerate = 0, // the triangle has no area
    stInPlane = 1,    // the segment lies in the triangle's plane
    stParallel = 2,   // parallel to the plane, apart from it
    stBeyond = 3,     // the plane is met outside the segment
    stOutside = 4,    // the plane is met outside the triangle
    stHit = 5,        // the segment meets the triangle (bounds inclusive)
};

// Segment p0-p1 (a ray from p0 through p1 when ray) against triangle abc.
// On a hit, point, t (along p0 -> p1) and the barycentric pair (s, r) of the
// point are written.
int intersectSegmentTriangle(const dvec3& p0, const dvec3& p1, const dvec3& a, const dvec3& b, const dvec3& c,
                             dvec3& point, double& t, double& s, double& r, bool ray);
int segmentTriangleCode(const dvec3& p0, const dvec3& p1, const dvec3& a, const dvec3& b, const dvec3& c, bool ray);

// A hit of an edge with a triangle: the point in the common frame and the
// edge parameter from the key half-edge's start.
struct BooleanHit {
    dvec3 point;
    double t = 0;
};
using HitMap = std::unordered_map<uint64_t, BooleanHit>;
// The entries of one kind of one operand in the grid: (cell key, index)
// pairs sorted by key, then by index, so that each cell's list is one run in
// order of insertion and two lists meet in one merging pass.
using CellMap = std::vector<std::pair<uint64_t, int>>;
// The indices a cell holds, in order.
std::vector<int> cellItems(const CellMap& cells, uint64_t key);

// One operand's searchable form: a triangulated clone without vertex
// records, with positions in the common frame. An operand made of triangles
// alone is its own triangulation and is searched in place.
struct BooleanOperand {
    std::unique_ptr<Mesh> copy;
    const Mesh* mesh = nullptr; // copy, or the operand itself
    std::vector<dvec3> positions;
    double box[6];
    dvec3 smallest, largest; // per-axis extents of the key half-edges
    // The corners of each searched triangle from its stored half-edge on,
    // three a triangle, and the key half-edges with their ends in index
    // order, a list for each block of kBooleanBlock half-edges: the passes
    // over every item read these short lists rather than the records.
    struct KeyEdge {
        int h, v0, v1;
    };
    std::vector<int> corners;
    std::vector<std::vector<KeyEdge>> keyBlocks;

    // The operand face a searched triangle came from.
    int sourceFace(int f) const { return copy ? int(mesh->faces[f].patch) : f; }
};

// itemsKnown: out already holds the corners and key half-edges of the
// operand, which is made of alive triangles alone.
void prepareBooleanOperand(const Mesh& operand, BooleanOperand& out, const mat34& transform, bool itemsKnown = false);

// Distances below this, in working units, count as contact: a configuration
// with one is decided again with the tool moved a little.
constexpr double kContactTolerance = 1e-12;

// How the tool is moved in a run where the operands touch: grown about the
// centre of its box so that its farthest faces move out by size (working
// units), and shifted by a sixteenth of that along direction, which breaks
// the contacts growing alone keeps (an edge through the centre). Growing
// the tool decides touching and coinciding faces the way the operations
// want them: identical operands give the operand, faces that touch join in
// a union and meet nothing in an intersection, and flush faces leave no
// skin in a subtraction.
struct BooleanMove {
    double size = 0;
    dvec3 direction;
};

// Moves both prepared operands from the common frame into the working
// frame: the centre of their joint box at the origin and a power-of-two
// scale that brings its largest half extent near 1, so that the fixed
// tolerances meet numbers of the size they were made for. Coordinates that
// coincide stay equal. b is then moved by move; moved receives that map of
// the working frame. Returns the map from the common frame to the working
// frame.
mat34 normaliseBooleanOperands(BooleanOperand& a, BooleanOperand& b, const BooleanMove& move, mat34& moved);

// True when segment p0-p1 touches triangle abc within the tolerance without
// crossing it cleanly: an end on the triangle, a crossing near a side or
// corner, or the segment in the triangle's plane over it.
bool contactIsDegenerate(const dvec3& p0, const dvec3& p1, const dvec3& a, const dvec3& b, const dvec3& c);

// One origin and cell size per axis for both operands.
struct BooleanGrid {
    dvec3 origin;
    dvec3 cell;
};
BooleanGrid booleanGrid(const BooleanOperand& a, const BooleanOperand& b);

// Cell coordinates beyond this are clamped: clamping keeps every overlap of
// two boxes an overlap of their cell ranges, so no pair is lost.
constexpr int kCellLimit = 0xffff;
uint64_t cellKey(int x, int y, int z);
// The inclusive cell range of a box; coordinates are clamped to the limit.
void cellRange(const BooleanGrid& grid, const dvec3& lo, const dvec3& hi, int low[3], int high[3]);

// A coarse grid over the cells of the grid where both operands' boxes
// meet, each coarse cell a block of whole grid cells: a coarse cell is
// shared when triangles of both operands reach it. An edge and a triangle
// whose cell ranges share a grid cell both reach the coarse cell around it,
// so leaving out what reaches no shared coarse cell loses no pair the cells
// would test, and keeps the order of the rest.
struct BooleanMeeting {
    int low[3] = {0, 0, 0};   // first grid cell
    int step[3] = {1, 1, 1};  // grid cells per coarse cell
    int count[3] = {0, 0, 0}; // coarse cells
    std::vector<uint8_t> shared;

    // The coarse range of a range of grid cells, clamped into the grid.
    void coarseRange(const int fineLow[3], const int fineHigh[3], int lo[3], int hi[3]) const;
    // A range of grid cells reaches a shared coarse cell.
    bool reaches(const int fineLow[3], const int fineHigh[3]) const;
};
// At most limit coarse cells per axis.
constexpr int kCoarseCells = 128;
BooleanMeeting booleanMeeting(const BooleanOperand& a, const BooleanOperand& b, const BooleanGrid& grid,
                              int limit = kCoarseCells);

// Of each vertex of an operand, the sides of a clip box (min then max) its
// point grown by the contact tolerance lies wholly beyond: bit k below the
// minimum on axis k, bit 3 + k above the maximum. An item's box, grown
// alike, misses the clip box exactly when all its corners lie beyond one
// side, which the bits tell without building the box.
using VertexSides = std::vector<uint8_t>;
void booleanVertexSides(const BooleanOperand& operand, const double clip[6], VertexSides& sides);
// booleanMeeting that keeps each operand's vertex sides against the other's
// box for the bucketing.
BooleanMeeting booleanMeeting(const BooleanOperand& a, const BooleanOperand& b, const BooleanGrid& grid, int limit,
                              VertexSides& sidesA, VertexSides& sidesB);

// Enters the key half-edges and the triangles of the copy whose boxes meet
// clip (min then max; the other operand's box), and that reach a shared cell
// of meeting when given, into the cell maps.
void bucketBooleanOperand(const BooleanOperand& operand, const BooleanGrid& grid, const double clip[6],
                          CellMap& edgeCells, CellMap& triangleCells, const BooleanMeeting* meeting = nullptr);
// The same with the operand's vertex sides against clip already known.
void bucketBooleanOperand(const BooleanOperand& operand, const BooleanGrid& grid, const VertexSides& sides,
                          CellMap& edgeCells, CellMap& triangleCells, const BooleanMeeting* meeting);

// Hits of a's edges with b's triangles and of b's edges with a's triangles,
// keyed by pairKey(edge, face) of the copies. degenerate is set when any
// tested pair touches without crossing cleanly (contactIsDegenerate).
void collectBooleanHits(const BooleanOperand& a, const BooleanOperand& b, const CellMap& aEdges,
                        const CellMap& aTriangles, const CellMap& bEdges, const CellMap& bTriangles, HitMap& hitsAB,
                        HitMap& hitsBA, bool* degenerate = nullptr);

// Everything one operand carries through the call.
struct BooleanSide {
    Mesh* mesh = nullptr;
    // The operand as it came when mesh is a record-for-record copy of it,
    // else null.
    const Mesh* source = nullptr;
    // The triangles the search saw (the triangulated clone, source, or a
    // copy made before the stages changed mesh): rays from the other side
    // are cast against them once the cutting is done.
    const Mesh* searched = nullptr;
    std::unique_ptr<Mesh> searchedCopy;
    std::vector<int> searchedCorners; // of the searched triangles, as BooleanOperand::corners
    int oldVertices = 0, oldEdges = 0, oldFaces = 0;
    std::vector<dvec3> positions; // old vertices, working frame
    bool moved = false;           // positions are moved from where the operand is
    mat34 unmove;                 // back from the moved positions
    HitMap hits;                  // this side's edges x the other side's faces
    std::set<uint64_t> visited;
    std::unordered_map<int, dvec3> normals;                   // face -> normal, local frame
    std::map<int, std::map<double, int>> splits;              // key half-edge -> t -> new vertex
    std::map<int, std::vector<std::pair<int, int>>> segments; // face -> cut segments
    std::unordered_map<int, dvec3> newPositions;              // new vertex -> local position
    std::unordered_map<int, int> twinVertex;                  // curve vertex -> the other side's copy
    std::set<int> cutEdges;
    std::unordered_map<uint64_t, int> cutMap; // (end high, start low) -> cut half-edge
    std::unordered_map<int, bool> inside;     // representative vertex -> inside the other
    // Curve vertex -> its place on the operands where they are, in a's
    // local frame; filled only when the tool was moved.
    std::unordered_map<int, dvec3> settled;
    // After the flood: each face's region (the faces that meet across
    // half-edges that are not cut, and so share a class) by its lowest
    // face, and those roots in order.
    std::vector<int> regions;
    std::vector<int> regionRoots;
    // After the sewing, on the target's side: the half-edges paired across
    // the curves (a pair may come twice), when seamsHold.
    std::vector<std::pair<int, int>> seams;
    bool seamsHold = false;
};

// Carries the copies' hits to the operands' own indices: triangulates the
// touched faces in place, re-keys the hits and computes the touched faces'
// normals. False when a hit cannot be carried over.
bool rekeyBooleanHits(const BooleanOperand& ca, const BooleanOperand& cb, const HitMap& hitsAB, const HitMap& hitsBA,
                      BooleanSide& a, BooleanSide& b);

// Inside or outside for one vertex of each of the components of x (the
// first old vertex of each; every alive face of x names its component by a
// face index, and there are components of them) against the triangles y's
// search saw, by ray parity, with the old positions of both in the working
// frame; a ray
// that passes within the tolerance of a side or corner of a triangle, or
// lies in a triangle's plane, is cast again in the next direction of a
// fixed sequence. False when no direction gives a clear count (the vertex
// lies on y's surface).
bool classifyComponents(BooleanSide& x, int components, const BooleanSide& y);

// The crossings of a ray from p along dir with the triangles of a corner
// list (three corners a triangle, at positions): the count, or -1 when the
// ray touches a side, a corner or a plane within the tolerance, or p lies on
// a triangle.
int rayCrossings(const dvec3& p, const dvec3& dir, const std::vector<int>& corners,
                 const std::vector<dvec3>& positions);

// Traces every curve from x's unvisited hits. ma, mb: the operands'
// placements. False when a walk breaks.
bool traceBooleanCurves(BooleanSide& x, BooleanSide& y, BooleanSide& a, const mat34& ma, const mat34& mb);

// Splits m's edges at the curve vertices and re-triangulates the cut faces,
// pairing the new half-edges. False when a face cannot be cut cleanly.
bool cutBooleanOperand(BooleanSide& m, bool recordCutMap);

// Floods the inside/outside classes over m from its representatives,
// classified against other, into the alive faces' marks. Every alive face
// of m then names its component by the component's lowest face.
bool floodBooleanClasses(BooleanSide& m, const BooleanSide& other);

// Appends b to a (b's old vertices brought into a's frame by inverse(ma),
// from where they are, without b's move) and sews the two along the
// curves; settled curve vertices take their settled places.
bool sewBooleanOperands(BooleanSide& a, BooleanSide& b, const mat34& ma, BooleanOp op);

// The checks isClosedMesh makes of one alive record: a face's stored
// half-edge is alive and names it; a half-edge's links point at alive
// records that point back, and its loop has at least three half-edges.
bool closedFaceHolds(const Mesh& mesh, const Mesh::Face& f, int index);
bool closedHalfEdgeHolds(const Mesh& mesh, const Mesh::Edge& e, int h);

// The sewn result as a topology rebuild would leave it, without pairing the
// twins again: stored half-edges, vertex flags, compaction and ids. False
// when the result is not closed. Given the sides whose sewing made it, the
// components are the kept regions joined across the seams.
bool finishBooleanResult(Mesh& mesh, const BooleanSide* a = nullptr, const BooleanSide* b = nullptr);

// Signed volume and area of a face or a shell; of a shell also how many
// faces it has, and how many of those the tool gave.
struct ShellMeasure {
    double volume = 0, area = 0;
    long faces = 0, toolFaces = 0;
    void add(const ShellMeasure& o)
    {
        volume += o.volume;
        area += o.area;
        faces += o.faces;
        toolFaces += o.toolFaces;
    }
};

// The measure of a triangle with corners a, b and c against origin, as
// measureFace takes it; twice receives twice its vector area.
inline ShellMeasure measureTriangle(const dvec3& a, const dvec3& b, const dvec3& c, const dvec3& origin, dvec3& twice)
{
    const dvec3 o = a - origin, p = b - origin, q = c - origin;
    twice = cross(p - o, q - o);
    ShellMeasure m;
    m.volume = dot(o, cross(p, q)) / 6;
    m.area = twice.length() / 2;
    return m;
}

// The measure of one alive face against origin, its corners at
// position(v); twice, when given, receives twice its vector area.
template <class Position>
ShellMeasure measureFace(const Mesh& mesh, const Mesh::Face& f, const dvec3& origin, const Position& position,
                         dvec3* twice = nullptr)
{
    ShellMeasure m;
    dvec3 sum;
    const Mesh::Edge& first = mesh.edges[std::size_t(f.edge)];
    const dvec3 o = position(first.v0) - origin;
    int h = first.next;
    dvec3 p = position(mesh.edges[std::size_t(h)].v0) - origin;
    for (h = mesh.edges[std::size_t(h)].next; h != f.edge; h = mesh.edges[std::size_t(h)].next) {
        const dvec3 q = position(mesh.edges[std::size_t(h)].v0) - origin;
        dvec3 fan;
        m.add(measureTriangle(o, p, q, dvec3(), fan));
        sum += fan;
        p = q;
    }
    if (twice)
        *twice = sum;
    return m;
}

// What measureShells measures against: the origin; the first of the faces
// that count as the tool's; and, when every face is a triangle, each
// face's three corners, read in place of its half-edges.
struct ShellOrigin {
    dvec3 origin;
    std::size_t firstTool = SIZE_MAX;
    const std::vector<int>* corners = nullptr;
};

// Of every component at the vertices' own positions; the last entry holds
// the faces whose component is out of range.
std::vector<ShellMeasure> measureShells(const Mesh& mesh, const ShellOrigin& from);

// A shell of the mesh holds no volume: its corners coincide, or lie in one
// plane, at the floats they are stored in. corners, when given, are each
// face's three corners, every face a triangle.
bool hasCollapsedShell(const Mesh& mesh, const std::vector<int>* corners = nullptr);

// An edge of the mesh meets a triangle of it that does not share its ends.
bool meshIntersectsItself(const Mesh& mesh);

// One boolean without the split over shells: the runs of meshBoolean,
// the result replacing a on success.
using BooleanRuns = BooleanOutcome (*)(Mesh& a, const Mesh& b, const mat34& ma, const mat34& mb, BooleanOp op);

// The boolean of a target or, failing that, a tool made of solids side by
// side (shells that only touch) made shell by shell with runs, the pieces
// joined by unions; null when neither operand splits so (one shell, a
// cavity or shells that overlap), the op is none of union, intersection
// and subtraction, or a run is refused.
// The result is in a's local frame.
std::unique_ptr<Mesh> booleanByShells(const Mesh& a, const Mesh& b, const mat34& ma, const mat34& mb, BooleanOp op,
                                      BooleanRuns runs);

} // namespace tam
