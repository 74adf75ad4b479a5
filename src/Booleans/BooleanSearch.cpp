// Intersection search of the booleans: working copies, the uniform grid,
// the edge/triangle tests and the carrying of hits back to the operands.
#include "Booleans/BooleanParallel.h"
#include "Booleans/BooleanStages.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>

namespace tam {

int intersectSegmentTriangle(const dvec3& p0, const dvec3& p1, const dvec3& a, const dvec3& b, const dvec3& c,
                             dvec3& point, double& t, double& s, double& r, bool ray)
{
    const dvec3 n = cross(b - a, c - a);
    if (dot(n, n) < 1e-30)
        return stDegenerate;
    const double den = dot(n, p1 - p0), num = dot(n, a - p0);
    if (std::abs(den) < 1e-30)
        return std::abs(num) < 1e-30 ? stInPlane : stParallel;
    t = num / den;
    if (!(t >= 0) || (!ray && !(t <= 1)))
        return stBeyond;
    point = p0 + t * (p1 - p0);
    const dvec3 u = b - a, v = c - a, w = point - a;
    const double uu = dot(u, u), vv = dot(v, v), uv = dot(u, v), wu = dot(w, u), wv = dot(w, v);
    const double d = uv * uv - uu * vv;
    const double ss = (uv * wv - vv * wu) / d, rr = (uv * wu - uu * wv) / d;
    // Written on a miss too: the contact test reads how near it passes.
    s = ss;
    r = rr;
    // Written so that NaN falls outside.
    if (!(ss >= 0 && ss <= 1 && rr >= 0 && rr <= 1 && ss + rr <= 1))
        return stOutside;
    return stHit;
}

int segmentTriangleCode(const dvec3& p0, const dvec3& p1, const dvec3& a, const dvec3& b, const dvec3& c, bool ray)
{
    dvec3 point;
    double t, s, r;
    return intersectSegmentTriangle(p0, p1, a, b, c, point, t, s, r, ray);
}

namespace {

// The corners of every face of a mesh of triangles, from its stored
// half-edge on.
void triangleCorners(const Mesh& mesh, std::vector<int>& corners)
{
    corners.resize(3 * mesh.faces.size());
    forBlocks(mesh.faces.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const Mesh::Edge& first = mesh.edges[mesh.faces[i].edge];
            corners[3 * i] = first.v0;
            corners[3 * i + 1] = first.v1;
            corners[3 * i + 2] = mesh.edges[first.next].v1;
        }
    });
}

// triangleCorners on the way to telling whether every face is an alive
// triangle; when one is not, the corners are not all written.
bool cornersOfTriangles(const Mesh& mesh, std::vector<int>& corners)
{
    corners.resize(3 * mesh.faces.size());
    return allHold(mesh.faces.size(), [&](std::size_t i) {
        const Mesh::Face& f = mesh.faces[i];
        const Mesh::Edge& first = mesh.edges[f.edge];
        const Mesh::Edge& second = mesh.edges[first.next];
        corners[3 * i] = first.v0;
        corners[3 * i + 1] = first.v1;
        corners[3 * i + 2] = second.v1;
        return f.alive() && mesh.edges[second.next].next == f.edge;
    });
}

// Per-axis extremes of a block: the box of the positions, and the smallest
// and largest extent of the key half-edges.
struct Extremes {
    dvec3 low{DBL_MAX, DBL_MAX, DBL_MAX}, high{-DBL_MAX, -DBL_MAX, -DBL_MAX};
    dvec3 smallest{FLT_MAX, FLT_MAX, FLT_MAX}, largest{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    void join(const Extremes& o)
    {
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], o.low[k]);
            high[k] = std::max(high[k], o.high[k]);
            smallest[k] = std::min(smallest[k], o.smallest[k]);
            largest[k] = std::max(largest[k], o.largest[k]);
        }
    }
};

} // namespace

namespace {

// The key half-edges of a mesh with their ends, a list for each block of
// kBooleanBlock half-edges.
void gatherKeyEdges(const Mesh& mesh, std::vector<std::vector<BooleanOperand::KeyEdge>>& keys)
{
    const std::size_t edgeCount = mesh.edges.size();
    keys.assign((edgeCount + kBooleanBlock - 1) / kBooleanBlock, {});
    parallelFor(keys.size(), [&](std::size_t block) {
        keys[block].reserve(kBooleanKeysPerBlock);
        const std::size_t begin = block * kBooleanBlock;
        for (std::size_t h = begin; h < std::min(edgeCount, begin + kBooleanBlock); ++h) {
            const Mesh::Edge& e = mesh.edges[h];
            if (e.twin <= int(h))
                keys[block].push_back({int(h), e.v0, e.v1});
        }
    });
}

} // namespace

void prepareBooleanOperand(const Mesh& operand, BooleanOperand& out, const mat34& transform, bool itemsKnown)
{
    const std::size_t vertexCount = operand.verts.size();
    out.positions.resize(vertexCount);
    forBlocks(vertexCount, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            out.positions[i] = transform.transformPoint(dvec3(operand.verts[i].position));
    });
    if (itemsKnown) {
        out.copy.reset();
        out.mesh = &operand;
    } else {
        if (cornersOfTriangles(operand, out.corners)) {
            out.copy.reset();
            out.mesh = &operand;
        } else {
            out.copy.reset(new Mesh(operand));
            out.copy->verts.clear();
            out.copy->triangulate(true);
            out.mesh = out.copy.get();
            triangleCorners(*out.mesh, out.corners);
        }
        gatherKeyEdges(*out.mesh, out.keyBlocks);
    }
    const auto& p = out.positions;
    const auto& keys = out.keyBlocks;

    // Minima and maxima do not depend on the order they are taken in.
    const std::size_t blockCount = std::max((vertexCount + kBooleanBlock - 1) / kBooleanBlock, keys.size());
    std::vector<Extremes> blocks(blockCount);
    parallelFor(blockCount, [&](std::size_t block) {
        Extremes& x = blocks[block];
        const std::size_t begin = block * kBooleanBlock;
        for (std::size_t i = begin; i < std::min(vertexCount, begin + kBooleanBlock); ++i)
            for (int k = 0; k < 3; ++k) {
                x.low[k] = std::min(x.low[k], p[i][k]);
                x.high[k] = std::max(x.high[k], p[i][k]);
            }
        if (block >= keys.size())
            return;
        for (const BooleanOperand::KeyEdge& e : keys[block]) {
            const dvec3 d = p[std::size_t(e.v1)] - p[std::size_t(e.v0)];
            for (int k = 0; k < 3; ++k) {
                x.smallest[k] = std::min(x.smallest[k], std::abs(d[k]));
                x.largest[k] = std::max(x.largest[k], std::abs(d[k]));
            }
        }
    });
    Extremes all;
    for (const Extremes& x : blocks)
        all.join(x);
    for (int k = 0; k < 3; ++k) {
        out.box[k] = std::min(double(FLT_MAX), all.low[k]);
        out.box[k + 3] = std::max(-double(FLT_MAX), all.high[k]);
    }
    out.smallest = all.smallest;
    out.largest = all.largest;
}

namespace {

// The map of the working frame that grows b about the centre of its box and
// shifts it.
mat34 moveMap(const BooleanOperand& b, const BooleanMove& move)
{
    if (!(move.size > 0))
        return mat34();
    dvec3 centre;
    double half = 0;
    for (int k = 0; k < 3; ++k) {
        centre[k] = (b.box[k] + b.box[k + 3]) * 0.5;
        half = std::max(half, (b.box[k + 3] - b.box[k]) * 0.5);
    }
    const double grow = half > 0 ? move.size / half : 0;
    const double factor = 1 + grow;
    return mat34(Matrix3<double>(dvec3(factor, 0, 0), dvec3(0, factor, 0), dvec3(0, 0, factor)),
                 move.direction * (move.size / 16) - centre * grow);
}

} // namespace

mat34 normaliseBooleanOperands(BooleanOperand& a, BooleanOperand& b, const BooleanMove& move, mat34& moved)
{
    dvec3 centre;
    double half = 0;
    for (int k = 0; k < 3; ++k) {
        const double lo = std::min(a.box[k], b.box[k]), hi = std::max(a.box[k + 3], b.box[k + 3]);
        centre[k] = (lo + hi) * 0.5;
        half = std::max(half, (hi - lo) * 0.5);
    }
    // A power of two scales without rounding: only the move of the centre
    // rounds, and it rounds equal coordinates alike.
    int exponent = 0;
    if (half > 0 && std::isfinite(half))
        std::frexp(half, &exponent);
    const double scale = std::ldexp(1.0, -exponent);
    for (BooleanOperand* o : {&a, &b}) {
        forBlocks(o->positions.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                o->positions[i] = (o->positions[i] - centre) * scale;
        });
        for (int k = 0; k < 3; ++k) {
            o->box[k] = (o->box[k] - centre[k]) * scale;
            o->box[k + 3] = (o->box[k + 3] - centre[k]) * scale;
        }
        o->smallest *= scale;
        o->largest *= scale;
    }
    moved = moveMap(b, move);
    if (move.size > 0) {
        forBlocks(b.positions.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                b.positions[i] = moved.transformPoint(b.positions[i]);
        });
        const double factor = moved[0];
        const dvec3 lo = moved.transformPoint(dvec3(b.box[0], b.box[1], b.box[2]));
        const dvec3 hi = moved.transformPoint(dvec3(b.box[3], b.box[4], b.box[5]));
        for (int k = 0; k < 3; ++k) {
            b.box[k] = lo[k];
            b.box[k + 3] = hi[k];
        }
        b.smallest *= factor;
        b.largest *= factor;
    }
    return mat34(Matrix3<double>(dvec3(scale, 0, 0), dvec3(0, scale, 0), dvec3(0, 0, scale)), centre * -scale);
}

namespace {

// The least signed distance of x, in the plane of the triangle with unit
// normal nu, to the lines of the triangle's sides; positive inside.
double sideDistance(const dvec3& x, const dvec3& a, const dvec3& b, const dvec3& c, const dvec3& nu)
{
    const dvec3* corners[3] = {&a, &b, &c};
    double least = DBL_MAX;
    for (int i = 0; i < 3; ++i) {
        const dvec3 &u = *corners[i], &v = *corners[(i + 1) % 3];
        const dvec3 side = v - u;
        least = std::min(least, dot(cross(side, x - u), nu) / side.length());
    }
    return least;
}

// A segment in the triangle's plane is apart from it when both ends lie
// beyond one side, or all corners beyond the segment's line.
bool apartInPlane(const dvec3& p0, const dvec3& p1, const dvec3& a, const dvec3& b, const dvec3& c, const dvec3& nu)
{
    const double tol = kContactTolerance;
    const dvec3* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const dvec3 &u = *corners[i], &v = *corners[(i + 1) % 3];
        const dvec3 side = v - u;
        const double l = side.length();
        if (dot(cross(side, p0 - u), nu) < -tol * l && dot(cross(side, p1 - u), nu) < -tol * l)
            return true;
    }
    const dvec3 across = cross(nu, p1 - p0);
    const double l = across.length();
    if (!(l > 0))
        return false;
    const double da = dot(across, a - p0), db = dot(across, b - p0), dc = dot(across, c - p0);
    return (da > tol * l && db > tol * l && dc > tol * l) || (da < -tol * l && db < -tol * l && dc < -tol * l);
}

} // namespace

bool contactIsDegenerate(const dvec3& p0, const dvec3& p1, const dvec3& a, const dvec3& b, const dvec3& c)
{
    const double tol = kContactTolerance;
    const dvec3 n = cross(b - a, c - a);
    const double nl = n.length();
    // A triangle without area meets nothing.
    if (!(nl > 1e-15))
        return false;
    const dvec3 nu = n * (1 / nl);
    const double e0 = dot(nu, p0 - a), e1 = dot(nu, p1 - a);
    const bool near0 = std::abs(e0) <= tol, near1 = std::abs(e1) <= tol;
    if (near0 && near1)
        return !apartInPlane(p0, p1, a, b, c, nu);
    if (near0 || near1)
        return sideDistance(near0 ? p0 : p1, a, b, c, nu) >= -tol;
    if ((e0 > 0) == (e1 > 0))
        return false;
    const double d = sideDistance(p0 + (e0 / (e0 - e1)) * (p1 - p0), a, b, c, nu);
    return d >= -tol && d <= tol;
}

BooleanGrid booleanGrid(const BooleanOperand& a, const BooleanOperand& b)
{
    BooleanGrid grid;
    for (int k = 0; k < 3; ++k) {
        const double lo = std::min(a.box[k], b.box[k]), hi = std::max(a.box[k + 3], b.box[k + 3]);
        grid.origin[k] = (lo + hi) * 0.5;
        const double half = (hi - lo) * 0.5;
        const double smallest = std::min(a.smallest[k], b.smallest[k]);
        const double largest = std::max(a.largest[k], b.largest[k]);
        double cell = std::max({half * (1.0 / 65536.0), 2 * smallest, 0.5 * largest});
        // Both operands flat on this axis: any size puts them in one layer.
        if (!(cell > 0) || !std::isfinite(cell))
            cell = 1;
        grid.cell[k] = cell;
    }
    return grid;
}

uint64_t cellKey(int x, int y, int z)
{
    const uint64_t bias = 0x100000;
    return (uint64_t(x) + bias) | ((uint64_t(y) + bias) << 21) | ((uint64_t(z) + bias) << 42);
}

void cellRange(const BooleanGrid& grid, const dvec3& lo, const dvec3& hi, int low[3], int high[3])
{
    const auto coordinate = [](double v) {
        const double c = std::floor(v);
        // Written so that NaN lands on the lower limit.
        return !(c > -kCellLimit) ? -kCellLimit : (c > kCellLimit ? kCellLimit : int(c));
    };
    for (int k = 0; k < 3; ++k) {
        low[k] = coordinate((lo[k] - grid.origin[k]) / grid.cell[k]);
        high[k] = coordinate((hi[k] - grid.origin[k]) / grid.cell[k]);
    }
}

namespace {

dvec3 lowerCorner(const dvec3& a, const dvec3& b)
{
    return dvec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}
dvec3 upperCorner(const dvec3& a, const dvec3& b)
{
    return dvec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// The cell's place in the box of the used cells, z, y, x from the most
// significant: the same order as the keys within one list.
struct DenseCells {
    uint64_t low[3] = {~0ull, ~0ull, ~0ull};
    uint64_t size[3] = {1, 1, 1};

    static uint64_t field(uint64_t key, int k) { return (key >> (21 * k)) & 0x1fffff; }
    explicit DenseCells(const CellMap& cells)
    {
        uint64_t high[3] = {0, 0, 0};
        for (const auto& entry : cells)
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], field(entry.first, k));
                high[k] = std::max(high[k], field(entry.first, k));
            }
        for (int k = 0; k < 3; ++k)
            size[k] = high[k] - low[k] + 1;
    }
    uint64_t code(uint64_t key) const
    {
        return ((field(key, 2) - low[2]) * size[1] + (field(key, 1) - low[1])) * size[0] + (field(key, 0) - low[0]);
    }
};

// Sorts by key, keeping the order of insertion within a cell: a stable
// radix sort over the dense cell codes, 11 bits a pass.
void sortCells(CellMap& cells)
{
    if (cells.size() < 2)
        return;
    const DenseCells dense(cells);
    std::vector<uint64_t> codes(cells.size()), otherCodes(cells.size());
    uint64_t largest = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        codes[i] = dense.code(cells[i].first);
        largest = std::max(largest, codes[i]);
    }
    CellMap other(cells.size());
    constexpr int kBits = 11;
    for (int shift = 0; shift < 64 && (largest >> shift) != 0; shift += kBits) {
        std::vector<std::size_t> start((1u << kBits) + 1, 0);
        for (uint64_t c : codes)
            ++start[((c >> shift) & ((1u << kBits) - 1)) + 1];
        for (std::size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::size_t to = start[(codes[i] >> shift) & ((1u << kBits) - 1)]++;
            other[to] = cells[i];
            otherCodes[to] = codes[i];
        }
        cells.swap(other);
        codes.swap(otherCodes);
    }
}

} // namespace

void booleanVertexSides(const BooleanOperand& operand, const double clip[6], VertexSides& sides)
{
    const auto& p = operand.positions;
    sides.resize(p.size());
    forBlocks(p.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            unsigned beyond = 0;
            for (int k = 0; k < 3; ++k) {
                // As the boxes of the items are grown.
                if (p[i][k] + kContactTolerance < clip[k])
                    beyond |= 1u << k;
                if (p[i][k] - kContactTolerance > clip[k + 3])
                    beyond |= 8u << k;
            }
            sides[i] = uint8_t(beyond);
        }
    });
}

namespace {

// The box of triangle f of the searched copy.
void triangleBox(const BooleanOperand& operand, int f, dvec3& lo, dvec3& hi)
{
    const auto& p = operand.positions;
    const int* corner = &operand.corners[3 * std::size_t(f)];
    const dvec3 &a = p[std::size_t(corner[0])], &b = p[std::size_t(corner[1])], &c = p[std::size_t(corner[2])];
    // Grown by the contact tolerance, so that an item that only touches
    // another still shares a cell with it and has its contact seen.
    const dvec3 grow(kContactTolerance, kContactTolerance, kContactTolerance);
    lo = lowerCorner(lowerCorner(a, b), c) - grow;
    hi = upperCorner(upperCorner(a, b), c) + grow;
}

// Whether triangle f's box meets the clip box of the vertex sides.
bool triangleMeetsClip(const BooleanOperand& operand, int f, const VertexSides& sides)
{
    const int* corner = &operand.corners[3 * std::size_t(f)];
    return (sides[std::size_t(corner[0])] & sides[std::size_t(corner[1])] & sides[std::size_t(corner[2])]) == 0;
}

// Marks the coarse cells the triangles of one operand reach that meet the
// clip box of its vertex sides.
void markReached(const BooleanOperand& operand, const BooleanGrid& grid, const VertexSides& sides,
                 const BooleanMeeting& meeting, std::vector<std::atomic<uint8_t>>& reached)
{
    forBlocks(operand.mesh->faces.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f) {
            if (!triangleMeetsClip(operand, int(f), sides))
                continue;
            dvec3 lo, hi;
            triangleBox(operand, int(f), lo, hi);
            int fineLow[3], fineHigh[3], cl[3], ch[3];
            cellRange(grid, lo, hi, fineLow, fineHigh);
            meeting.coarseRange(fineLow, fineHigh, cl, ch);
            for (int z = cl[2]; z <= ch[2]; ++z)
                for (int y = cl[1]; y <= ch[1]; ++y)
                    for (int x = cl[0]; x <= ch[0]; ++x)
                        reached[(std::size_t(z) * std::size_t(meeting.count[1]) + std::size_t(y)) *
                                    std::size_t(meeting.count[0]) +
                                std::size_t(x)]
                            .store(1, std::memory_order_relaxed);
        }
    });
}

} // namespace

void BooleanMeeting::coarseRange(const int fineLow[3], const int fineHigh[3], int lo[3], int hi[3]) const
{
    const auto coarse = [&](int fine, int k) {
        const int c = (fine - low[k]) / step[k] - (fine < low[k] ? 1 : 0);
        return std::max(0, std::min(count[k] - 1, c));
    };
    for (int k = 0; k < 3; ++k) {
        lo[k] = coarse(fineLow[k], k);
        hi[k] = coarse(fineHigh[k], k);
    }
}

bool BooleanMeeting::reaches(const int fineLow[3], const int fineHigh[3]) const
{
    int lo[3], hi[3];
    coarseRange(fineLow, fineHigh, lo, hi);
    for (int z = lo[2]; z <= hi[2]; ++z)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int x = lo[0]; x <= hi[0]; ++x)
                if (shared[(std::size_t(z) * std::size_t(count[1]) + std::size_t(y)) * std::size_t(count[0]) +
                           std::size_t(x)])
                    return true;
    return false;
}

BooleanMeeting booleanMeeting(const BooleanOperand& a, const BooleanOperand& b, const BooleanGrid& grid, int limit)
{
    VertexSides sidesA, sidesB;
    return booleanMeeting(a, b, grid, limit, sidesA, sidesB);
}

BooleanMeeting booleanMeeting(const BooleanOperand& a, const BooleanOperand& b, const BooleanGrid& grid, int limit,
                              VertexSides& sidesA, VertexSides& sidesB)
{
    BooleanMeeting meeting;
    dvec3 lo, hi;
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::max(a.box[k], b.box[k]);
        hi[k] = std::min(a.box[k + 3], b.box[k + 3]);
    }
    int fineLow[3], fineHigh[3];
    cellRange(grid, lo, hi, fineLow, fineHigh);
    std::size_t cells = 1;
    for (int k = 0; k < 3; ++k) {
        // Boxes apart on this axis: one coarse cell, which no item of both reaches.
        const int span = std::max(1, fineHigh[k] - fineLow[k] + 1);
        meeting.low[k] = fineLow[k];
        meeting.step[k] = (span + limit - 1) / limit;
        meeting.count[k] = (span + meeting.step[k] - 1) / meeting.step[k];
        cells *= std::size_t(meeting.count[k]);
    }
    std::vector<std::atomic<uint8_t>> reachedA(cells), reachedB(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        reachedA[i].store(0, std::memory_order_relaxed);
        reachedB[i].store(0, std::memory_order_relaxed);
    }
    booleanVertexSides(a, b.box, sidesA);
    booleanVertexSides(b, a.box, sidesB);
    markReached(a, grid, sidesA, meeting, reachedA);
    markReached(b, grid, sidesB, meeting, reachedB);
    meeting.shared.resize(cells);
    for (std::size_t i = 0; i < cells; ++i)
        meeting.shared[i] = reachedA[i].load(std::memory_order_relaxed) & reachedB[i].load(std::memory_order_relaxed);
    return meeting;
}

namespace {

// The grid cells of an item with box lo-hi that meets the clip box, false
// when it reaches no shared cell.
bool itemCells(const BooleanGrid& grid, const BooleanMeeting* meeting, const dvec3& lo, const dvec3& hi, int low[3],
               int high[3])
{
    cellRange(grid, lo, hi, low, high);
    return !meeting || meeting->reaches(low, high);
}

// Calls enter(item, low, high) for every entered item of one block: blocks
// of half-edges first, then blocks of triangles, each in index order.
template <class Enter>
void visitBlock(const BooleanOperand& operand, const BooleanGrid& grid, const VertexSides& sides,
                const BooleanMeeting* meeting, std::size_t block, std::size_t edgeBlocks, const Enter& enter)
{
    const auto& p = operand.positions;
    int low[3], high[3];
    if (block < edgeBlocks) {
        for (const BooleanOperand::KeyEdge& e : operand.keyBlocks[block]) {
            if ((sides[std::size_t(e.v0)] & sides[std::size_t(e.v1)]) != 0)
                continue;
            const dvec3 &a = p[std::size_t(e.v0)], &b = p[std::size_t(e.v1)];
            const dvec3 grow(kContactTolerance, kContactTolerance, kContactTolerance);
            if (itemCells(grid, meeting, lowerCorner(a, b) - grow, upperCorner(a, b) + grow, low, high))
                enter(e.h, low, high);
        }
    } else {
        const std::size_t first = (block - edgeBlocks) * kBooleanBlock;
        const std::size_t end = std::min(operand.mesh->faces.size(), first + kBooleanBlock);
        for (std::size_t f = first; f < end; ++f) {
            if (!triangleMeetsClip(operand, int(f), sides))
                continue;
            dvec3 lo, hi;
            triangleBox(operand, int(f), lo, hi);
            if (itemCells(grid, meeting, lo, hi, low, high))
                enter(int(f), low, high);
        }
    }
}

} // namespace

void bucketBooleanOperand(const BooleanOperand& operand, const BooleanGrid& grid, const double clip[6],
                          CellMap& edgeCells, CellMap& triangleCells, const BooleanMeeting* meeting)
{
    VertexSides sides;
    booleanVertexSides(operand, clip, sides);
    bucketBooleanOperand(operand, grid, sides, edgeCells, triangleCells, meeting);
}

void bucketBooleanOperand(const BooleanOperand& operand, const BooleanGrid& grid, const VertexSides& sides,
                          CellMap& edgeCells, CellMap& triangleCells, const BooleanMeeting* meeting)
{
    const std::size_t edgeBlocks = operand.keyBlocks.size();
    const std::size_t faceBlocks = (operand.mesh->faces.size() + kBooleanBlock - 1) / kBooleanBlock;
    const std::size_t blocks = edgeBlocks + faceBlocks;
    // The entered items of each block are kept (few blocks have any), then
    // their cells written in place: in block order the entries are those of
    // one serial pass.
    struct Entered {
        int item;
        int low[3], high[3];
    };
    std::vector<std::vector<Entered>> entered(blocks);
    std::vector<std::size_t> offset(blocks + 1, 0);
    parallelFor(blocks, [&](std::size_t block) {
        std::size_t n = 0;
        visitBlock(operand, grid, sides, meeting, block, edgeBlocks, [&](int item, const int* low, const int* high) {
            entered[block].push_back({item, {low[0], low[1], low[2]}, {high[0], high[1], high[2]}});
            n += std::size_t(high[0] - low[0] + 1) * std::size_t(high[1] - low[1] + 1) *
                 std::size_t(high[2] - low[2] + 1);
        });
        offset[block + 1] = n;
    });
    std::size_t edgeEnd = edgeCells.size(), triangleEnd = triangleCells.size();
    for (std::size_t b = 0; b < blocks; ++b) {
        std::size_t& end = b < edgeBlocks ? edgeEnd : triangleEnd;
        const std::size_t n = offset[b + 1];
        offset[b] = end;
        end += n;
    }
    edgeCells.resize(edgeEnd);
    triangleCells.resize(triangleEnd);
    parallelFor(blocks, [&](std::size_t block) {
        CellMap& cells = block < edgeBlocks ? edgeCells : triangleCells;
        std::size_t at = offset[block];
        for (const Entered& e : entered[block])
            for (int x = e.low[0]; x <= e.high[0]; ++x)
                for (int y = e.low[1]; y <= e.high[1]; ++y)
                    for (int z = e.low[2]; z <= e.high[2]; ++z)
                        cells[at++] = std::make_pair(cellKey(x, y, z), e.item);
    });
    sortCells(edgeCells);
    sortCells(triangleCells);
}

std::vector<int> cellItems(const CellMap& cells, uint64_t key)
{
    std::vector<int> out;
    auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(key, std::numeric_limits<int>::min()));
    for (; it != cells.end() && it->first == key; ++it)
        out.push_back(it->second);
    return out;
}

namespace {

// The end of the run of entries that share cells[i]'s key.
std::size_t runEnd(const CellMap& cells, std::size_t i)
{
    const uint64_t key = cells[i].first;
    while (i < cells.size() && cells[i].first == key)
        ++i;
    return i;
}

void testCell(const BooleanOperand& edgeSide, const BooleanOperand& faceSide, const CellMap& edgeCells, std::size_t e0,
              std::size_t e1, const CellMap& triangleCells, std::size_t t0, std::size_t t1, HitMap& hits,
              bool* degenerate)
{
    const Mesh& em = *edgeSide.mesh;
    const auto& pe = edgeSide.positions;
    const auto& pf = faceSide.positions;
    for (std::size_t j = t0; j < t1; ++j) {
        const int f = triangleCells[j].second;
        const int* corner = &faceSide.corners[3 * std::size_t(f)];
        const dvec3 &a = pf[std::size_t(corner[0])], &b = pf[std::size_t(corner[1])], &c = pf[std::size_t(corner[2])];
        const dvec3 n = cross(b - a, c - a);
        const double apart = kContactTolerance * kContactTolerance * dot(n, n);
        for (std::size_t i = e0; i < e1; ++i) {
            const int h = edgeCells[i].second;
            const Mesh::Edge& e = em.edges[h];
            const dvec3 &p0 = pe[std::size_t(e.v0)], &p1 = pe[std::size_t(e.v1)];
            // Both ends on one side of the plane, clear of it: the plane is
            // met outside the segment and nothing touches.
            const double d0 = dot(n, p0 - a), d1 = dot(n, p1 - a);
            if ((d0 > 0) == (d1 > 0) && d0 * d0 > apart && d1 * d1 > apart)
                continue;
            BooleanHit hit;
            double s = 0, r = 0;
            // A pair that shares several cells meets the same outcome in each.
            const int code = intersectSegmentTriangle(p0, p1, a, b, c, hit.point, hit.t, s, r, false);
            if (code == stHit)
                hits.emplace(pairKey(h, f), hit);
            if (!degenerate)
                continue;
            // A clean crossing of the plane well inside or outside the
            // triangle touches nothing; the rest is looked at closely.
            const bool crossing = code == stHit || code == stOutside;
            const bool clean = d0 * d0 > apart && d1 * d1 > apart && (d0 > 0) != (d1 > 0);
            const double least = std::min({s, r, 1 - s - r});
            if (crossing && clean && std::abs(least) > 1e-7)
                continue;
            if (contactIsDegenerate(p0, p1, a, b, c)) {
                *degenerate = true;
                return;
            }
        }
    }
}

void collectOneWay(const BooleanOperand& edgeSide, const BooleanOperand& faceSide, const CellMap& edgeCells,
                   const CellMap& triangleCells, HitMap& hits, bool* degenerate)
{
    std::size_t i = 0, j = 0;
    // Once a contact is seen the caller starts again; the rest is not needed.
    while (i < edgeCells.size() && j < triangleCells.size() && !(degenerate && *degenerate)) {
        if (edgeCells[i].first < triangleCells[j].first) {
            ++i;
        } else if (triangleCells[j].first < edgeCells[i].first) {
            ++j;
        } else {
            const std::size_t iEnd = runEnd(edgeCells, i), jEnd = runEnd(triangleCells, j);
            testCell(edgeSide, faceSide, edgeCells, i, iEnd, triangleCells, j, jEnd, hits, degenerate);
            i = iEnd;
            j = jEnd;
        }
    }
}

} // namespace

void collectBooleanHits(const BooleanOperand& a, const BooleanOperand& b, const CellMap& aEdges,
                        const CellMap& aTriangles, const CellMap& bEdges, const CellMap& bTriangles, HitMap& hitsAB,
                        HitMap& hitsBA, bool* degenerate)
{
    collectOneWay(a, b, aEdges, bTriangles, hitsAB, degenerate);
    collectOneWay(b, a, bEdges, aTriangles, hitsBA, degenerate);
}

namespace {

// The touched faces of both operands from one hit map (edge side x, face
// side y).
void touchFaces(const HitMap& hits, const BooleanOperand& cx, const BooleanOperand& cy, const BooleanSide& x,
                std::set<int>& touchedX, std::set<int>& touchedY)
{
    for (const auto& entry : hits) {
        const int e = pairLow(entry.first), f = pairHigh(entry.first);
        touchedX.insert(cx.sourceFace(cx.mesh->edges[e].face));
        if (e < x.oldEdges && x.mesh->edges[e].twin >= 0)
            touchedX.insert(x.mesh->edges[x.mesh->edges[e].twin].face);
        touchedY.insert(cy.sourceFace(f));
    }
}

// The face's unit normal from its own corners, normalised at every length
// above zero: the faces of a millimetre model in metre units are tiny but
// still have a direction.
dvec3 unitFaceNormal(const Mesh& mesh, int face)
{
    const std::vector<int> corners = mesh.faceVerticesOf(face);
    const dvec3 o(mesh.verts[std::size_t(corners[0])].position);
    dvec3 sum;
    for (std::size_t i = 1; i + 1 < corners.size(); ++i)
        sum += cross(dvec3(mesh.verts[std::size_t(corners[i])].position) - o,
                     dvec3(mesh.verts[std::size_t(corners[i + 1])].position) - o);
    const double length = sum.length();
    return length > 0 && std::isfinite(length) ? sum * (1 / length) : sum;
}

void addNormal(BooleanSide& side, int face)
{
    if (face >= 0 && !side.normals.count(face))
        side.normals.emplace(face, unitFaceNormal(*side.mesh, face));
}

// Re-keys one hit map (edge side x, face side y) into x.hits.
bool rekeyOneWay(const HitMap& hits, const BooleanOperand& cx, const BooleanOperand& cy, BooleanSide& x, BooleanSide& y)
{
    for (const auto& entry : hits) {
        int e = pairLow(entry.first), f = pairHigh(entry.first);
        if (e >= x.oldEdges) {
            const Mesh::Edge& ce = cx.mesh->edges[e];
            e = x.mesh->findEdge(ce.v0, ce.v1);
        }
        if (f >= y.oldFaces) {
            const Mesh::Edge& ce = cy.mesh->edges[cy.mesh->faces[f].edge];
            f = y.mesh->findEdgeFace(ce.v0, ce.v1);
        }
        if (e < 0 || f < 0)
            return false;
        x.hits[pairKey(e, f)] = entry.second;
        addNormal(y, f);
        addNormal(x, x.mesh->edges[e].face);
        const int twin = x.mesh->edges[e].twin;
        if (twin >= 0)
            addNormal(x, x.mesh->edges[twin].face);
    }
    return true;
}

} // namespace

bool rekeyBooleanHits(const BooleanOperand& ca, const BooleanOperand& cb, const HitMap& hitsAB, const HitMap& hitsBA,
                      BooleanSide& a, BooleanSide& b)
{
    std::set<int> touchedA, touchedB;
    touchFaces(hitsAB, ca, cb, a, touchedA, touchedB);
    touchFaces(hitsBA, cb, ca, b, touchedB, touchedA);
    if (!a.mesh->roomFor(2LL * a.mesh->TriangleTotal, a.mesh->TriangleTotal, "A boolean operation") ||
        !b.mesh->roomFor(2LL * b.mesh->TriangleTotal, b.mesh->TriangleTotal, "A boolean operation"))
        return false;
    for (int f : touchedA)
        a.mesh->triangulateFace(a.mesh->faces[f], f, false);
    for (int f : touchedB)
        b.mesh->triangulateFace(b.mesh->faces[f], f, false);
    return rekeyOneWay(hitsAB, ca, cb, a, b) && rekeyOneWay(hitsBA, cb, ca, b, a);
}

int rayCrossings(const dvec3& p, const dvec3& dir, const std::vector<int>& corners, const std::vector<dvec3>& py)
{
    // Barycentric margin of a clean crossing or miss; the triangles of the
    // working frame are about unit size or smaller, so it is conservative.
    constexpr double kMargin = 1e-9;
    std::atomic<int> count{0};
    std::atomic<bool> unclear{false};
    forBlocks(corners.size() / 3, [&](std::size_t begin, std::size_t end) {
        int blockCount = 0;
        for (std::size_t f = begin; f < end && !unclear.load(std::memory_order_relaxed); ++f) {
            const int* corner = &corners[3 * f];
            const dvec3 &a = py[std::size_t(corner[0])], &b = py[std::size_t(corner[1])],
                        &c = py[std::size_t(corner[2])];
            const dvec3 u = b - a, v = c - a, n = cross(u, v);
            const double nn = dot(n, n);
            if (nn < 1e-30)
                continue;
            const double dist = dot(n, a - p), dn = dot(n, dir);
            const bool onPlane = dist * dist <= kContactTolerance * kContactTolerance * nn;
            // Behind the start, or running away from the plane.
            if (!onPlane && (dn == 0 || (dist > 0) != (dn > 0)))
                continue;
            const double t = onPlane ? 0 : dist / dn;
            const dvec3 w = p + t * dir - a;
            const double uu = dot(u, u), vv = dot(v, v), uv = dot(u, v), wu = dot(w, u), wv = dot(w, v);
            const double d = uv * uv - uu * vv;
            const double s = (uv * wv - vv * wu) / d, r = (uv * wu - uu * wv) / d;
            const double least = std::min({s, r, 1 - s - r});
            // A start on the plane: on the triangle, or a ray along the plane,
            // is no clean count; elsewhere the ray leaves the plane at once.
            const bool along = dn * dn <= 1e-24 * nn;
            if (onPlane ? (least >= -kMargin || along) : std::abs(least) <= kMargin) {
                unclear.store(true, std::memory_order_relaxed);
                break;
            }
            if (!onPlane && least > kMargin)
                ++blockCount;
        }
        count.fetch_add(blockCount, std::memory_order_relaxed);
    });
    return unclear.load() ? -1 : count.load();
}

bool classifyComponents(BooleanSide& x, int components, const BooleanSide& y)
{
    // The first along an axis; the rest in directions that no face of an
    // axis-aligned or grid-snapped model contains.
    static const dvec3 directions[] = {dvec3(1, 0, 0), normalized(dvec3(0.7548776662, 0.5698402910, 0.3247179572)),
                                       normalized(dvec3(-0.4196433776, 0.8259625101, 0.3764918437)),
                                       normalized(dvec3(0.2836286349, -0.3517457593, 0.8921796015)),
                                       normalized(dvec3(-0.6180339887, -0.5284727557, -0.5819388306))};
    const Mesh& m = *x.mesh;
    std::vector<uint8_t> seen(m.faces.size(), 0);
    // Once every component has its representative, the vertices left add
    // none.
    int found = 0;
    for (int i = 0; i < x.oldVertices && found < components; ++i) {
        const int e = m.verts[i].e;
        if (e < 0 || std::size_t(e) >= m.edges.size())
            return false;
        const Mesh::Face& face = m.faces[m.edges[e].face];
        const int c = face.component;
        if (!face.alive() || c < 0 || std::size_t(c) >= seen.size())
            return false;
        if (seen[std::size_t(c)])
            continue;
        seen[std::size_t(c)] = 1;
        ++found;
        const dvec3 p = x.positions[std::size_t(i)];
        int count = -1;
        for (const dvec3& dir : directions)
            if ((count = rayCrossings(p, dir, y.searchedCorners, y.positions)) >= 0)
                break;
        if (count < 0)
            return false;
        x.inside[i] = (count & 1) != 0;
    }
    return true;
}

} // namespace tam
