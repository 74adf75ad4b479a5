#include "Voxel/MarchingCubes.h"

#include "Communicate.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Voxel/MarchingCubesTable.h"
#include "memory/ScratchLease.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

namespace tam {

void buildCrossingMap(const VoxelColumns& record, CrossingMap& map)
{
    map.axis = record.axis;
    size_t crossings = 0;
    for (const auto& entry : record.columns)
        crossings += entry.second.size();
    map.z.reserve(crossings);
    for (const auto& [key, list] : record.columns) {
        const int a = columnA(key);
        const int b = columnB(key);
        for (float c : list) {
            const int k = int(std::floor(c));
            TAM_ASSERT(float(k) <= c);
            const uint64_t cell = packCell(a, b, k);
            TAM_ASSERT(map.z.find(cell) == map.z.end());
            map.z.emplace(cell, c);
        }
    }
}

vec3 bestFitPlaneNormal(const ScratchArray& points)
{
    auto unit = [](vec3 n) { return n.lengthSquared() > kSmallLengthSquared ? n / n.length() : n; };
    const int m = points.size;
    if (m == 3)
        return unit(cross(points.data[1] - points.data[0], points.data[2] - points.data[0]));
    vec3 c;
    for (int i = 0; i < m; ++i)
        c += points.data[i];
    if (m > 0)
        c /= float(m);
    float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (int i = 0; i < m; ++i) {
        const vec3 r = points.data[i] - c;
        xx += r.x * r.x;
        xy += r.x * r.y;
        xz += r.x * r.z;
        yy += r.y * r.y;
        yz += r.y * r.z;
        zz += r.z * r.z;
    }
    const float detX = yy * zz - yz * yz;
    const float detY = xx * zz - xz * xz;
    const float detZ = xx * yy - xy * xy;
    vec3 dir;
    if (detX > detZ && detX > detY)
        dir = vec3(detX, xz * yz - xy * zz, xy * yz - xz * yy);
    else if (!(detX > detZ) && detZ > detY)
        dir = vec3(xy * yz - xz * yy, xy * xz - yz * xx, detZ);
    else
        dir = vec3(xz * yz - xy * zz, detY, xy * xz - yz * xx);
    return unit(dir);
}

namespace {

// Mesh::addFace for a triangle, without a list to allocate per face.
void addTriangle(Mesh& mesh, int a, int b, int c)
{
    const int h = int(mesh.edges.size());
    const int f = mesh.addFaceRecord(h, Mesh::None, -1);
    mesh.addHalfEdge(c, a, h + 2, h + 1, -1, f);
    mesh.addHalfEdge(a, b, h, h + 2, -1, f);
    mesh.addHalfEdge(b, c, h + 1, h, -1, f);
    mesh.TriangleTotal += 1;
}

// The triangles of a cube's case as vertex triples for add(a, b, c).
template <class Add>
void forEachCubeTriangle(uint8_t cubeCase, const int* v, Add add)
{
    const int8_t* row = MarchingCubesTriangles[cubeCase];
    for (int i = 0; i < 15 && row[i] >= 0; i += 3) {
        const int a = v[row[i + 1]];
        const int b = v[row[i]];
        const int c = v[row[i + 2]];
        if (a < 0 || b < 0 || c < 0)
            return;
        // The first two swapped: the right-hand normal then points from the
        // inside corners to the outside ones.
        add(a, b, c);
    }
}

} // namespace

void emitCubeTriangles(Mesh& mesh, uint8_t cubeCase, const int* v)
{
    forEachCubeTriangle(cubeCase, v, [&mesh](int a, int b, int c) { addTriangle(mesh, a, b, c); });
}

namespace {

// The columns of a record sorted by (b, a), each row of one b found through a
// table over the rows' extent and each column in its row by bisection:
// lookups walk flat arrays instead of hashing, and neighbouring columns sit
// next to each other.
class ColumnIndex {
public:
    // evenOnly: a column's trailing crossing without a partner is left out
    // (it opens a run that never closes), and columns left without
    // crossings are not indexed.
    ColumnIndex(const VoxelColumns& record, bool evenOnly)
    {
        std::vector<std::pair<uint64_t, const VoxelColumns::List*>> sorted;
        sorted.reserve(record.columns.size());
        for (const auto& [key, list] : record.columns) {
            if (evenOnly ? list.size() < 2 : list.empty())
                continue;
            // Biased so that the order of the unsigned keys is that of (b, a).
            const uint64_t ordered =
                uint64_t(uint32_t(columnB(key) + CellLimit)) << 32 | uint64_t(uint32_t(columnA(key) + CellLimit));
            sorted.emplace_back(ordered, &list);
        }
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        a_.resize(n);
        b_.resize(n);
        values_.resize(n);
        count_.resize(n);
        offset_.resize(n + 1);
        offset_[0] = 0;
        for (size_t c = 0; c < n; ++c) {
            a_[c] = int(uint32_t(sorted[c].first)) - CellLimit;
            b_[c] = int(uint32_t(sorted[c].first >> 32)) - CellLimit;
            values_[c] = sorted[c].second->data();
            const size_t size = sorted[c].second->size();
            count_[c] = int(evenOnly ? size & ~size_t(1) : size);
            offset_[c + 1] = offset_[c] + count_[c];
        }
        if (n == 0)
            return;
        bLo_ = b_.front();
        rowStart_.assign(size_t(b_.back() - bLo_) + 2, 0);
        for (size_t c = 0; c < n; ++c)
            ++rowStart_[size_t(b_[c] - bLo_) + 1];
        for (size_t r = 1; r < rowStart_.size(); ++r)
            rowStart_[r] += rowStart_[r - 1];
    }

    int size() const { return int(a_.size()); }
    int a(int c) const { return a_[size_t(c)]; }
    int b(int c) const { return b_[size_t(c)]; }
    const float* values(int c) const { return values_[size_t(c)]; }
    int count(int c) const { return count_[size_t(c)]; }
    // Position of the column's first crossing among all crossings.
    int offset(int c) const { return offset_[size_t(c)]; }
    int crossingTotal() const { return offset_.back(); }

    // The columns of row b: [rowBegin, rowEnd), by increasing a.
    int rowBegin(int b) const { return row(b, 0); }
    int rowEnd(int b) const { return row(b, 1); }

    // The column (a, b), or -1.
    int find(int a, int b) const
    {
        const int begin = rowBegin(b);
        const int end = rowEnd(b);
        const int* at = std::lower_bound(a_.data() + begin, a_.data() + end, a);
        return at != a_.data() + end && *at == a ? int(at - a_.data()) : -1;
    }

    // Index among all crossings of the column's crossing in the interval
    // [cell, cell + 1), or -1.
    int crossingIn(int c, int cell) const
    {
        const float* z = values(c);
        for (int k = 0; k < count(c); ++k) {
            const float f = std::floor(z[k]);
            if (f >= float(cell))
                return f == float(cell) ? offset(c) + k : -1;
        }
        return -1;
    }

private:
    std::vector<int> a_;
    std::vector<int> b_;
    std::vector<const float*> values_;
    std::vector<int> count_;
    std::vector<int> offset_{0};
    int bLo_ = 0;
    std::vector<int> rowStart_;

    int row(int b, int end) const
    {
        const long long r = (long long)b - bLo_ + end;
        if (rowStart_.empty() || b < bLo_ || r >= (long long)rowStart_.size())
            return 0;
        return rowStart_[size_t(r)];
    }
};

// Lower end offset and direction (0 x, 1 y, 2 z) of each cube edge.
struct CubeEdge {
    int dx, dy, dz, direction;
};
constexpr CubeEdge kCubeEdges[12] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1},
                                     {0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 0}, {0, 0, 1, 1},
                                     {0, 0, 0, 2}, {1, 0, 0, 2}, {1, 1, 0, 2}, {0, 1, 0, 2}};
constexpr int kEdgeOrder[12] = {0, 2, 1, 3, 4, 6, 5, 7, 8, 9, 10, 11};

// The cube corners' columns (x, y offsets of corners 0 to 3).
constexpr int kCornerColumns[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Sweeps the cubes row by row (y), then along x, then up each stack of
// cubes: the inside state of the four corner columns changes only at their
// crossings, so merging the four lists gives every cube with a cut edge in
// order, each once, without searching or marking visited cubes. A vertex
// is shared through the crossing it lies on: one slot per crossing of each
// record.
class CubeWalk {
public:
    CubeWalk(const VoxelColumns& axis0, const VoxelColumns& axis1, const VoxelColumns& axis2)
        : columns_{ColumnIndex(axis0, true), ColumnIndex(axis1, false), ColumnIndex(axis2, false)}
    {
        for (int d = 0; d < 3; ++d)
            vertexAt_[d].assign(size_t(columns_[d].crossingTotal()), -1);
        // Lattice heights where each axis-0 column's state flips: one above
        // the cell of each crossing.
        const ColumnIndex& z = columns_[0];
        breaks_.resize(size_t(z.crossingTotal()));
        zValues_.resize(breaks_.size());
        for (int c = 0; c < z.size(); ++c)
            for (int k = 0; k < z.count(c); ++k) {
                zValues_[size_t(z.offset(c) + k)] = z.values(c)[k];
                breaks_[size_t(z.offset(c) + k)] = int(std::floor(z.values(c)[k])) + 1;
            }
    }

    void run()
    {
        const ColumnIndex& z = columns_[0];
        std::vector<int> cubeRows;
        for (int c = 0; c < z.size(); ++c) {
            if (cubeRows.empty() || cubeRows.back() < z.b(c) - 1)
                cubeRows.push_back(z.b(c) - 1);
            if (cubeRows.back() < z.b(c))
                cubeRows.push_back(z.b(c));
        }
        std::vector<int> cubeXs;
        for (int y : cubeRows)
            sweepRow(y, cubeXs);
    }
    const std::deque<int>& fallbackVertices() const { return fallback_; }

    // The vertices and triangles found, appended to the mesh in one go:
    // filling the record lists in order is much cheaper than adding them
    // one by one.
    void write(Mesh& mesh) const
    {
        const int firstVertex = int(mesh.verts.size());
        const int firstEdge = int(mesh.edges.size());
        const int firstFace = int(mesh.faces.size());
        const int triangles = int(corners_.size() / 3);
        mesh.resizeVertices(firstVertex + int(points_.size()));
        auto v = mesh.verts.begin() + firstVertex;
        for (const vec3& p : points_) {
            v->position = p;
            v->e = Mesh::None;
            v->flags = Mesh::vfAlive;
            ++v;
        }
        mesh.resizeFaces(firstFace + triangles);
        mesh.resizeEdges(firstEdge + 3 * triangles);
        auto f = mesh.faces.begin() + firstFace;
        auto e = mesh.edges.begin() + firstEdge;
        for (int t = 0; t < triangles; ++t, ++f) {
            const int h = firstEdge + 3 * t;
            *f = Mesh::Face{};
            f->edge = h;
            f->patch = -1;
            f->component = Mesh::None;
            f->flags = Mesh::ffAlive;
            // As Mesh::addFace: half-edge j ends at corner j.
            for (int j = 0; j < 3; ++j, ++e) {
                *e = Mesh::Edge{};
                e->v0 = firstVertex + corners_[size_t(3 * t + (j + 2) % 3)];
                e->v1 = firstVertex + corners_[size_t(3 * t + j)];
                e->prev = h + (j + 2) % 3;
                e->next = h + (j + 1) % 3;
                e->twin = -1;
                e->face = firstFace + t;
                e->flags = Mesh::efAlive;
            }
        }
        mesh.TriangleTotal += triangles;
    }

private:
    std::vector<vec3> points_;
    std::vector<int> corners_; // three vertices per triangle
    // Columns along z (axis 0), x (axis 1) and y (axis 2): the records that
    // place the vertices of z-, x- and y-edges.
    ColumnIndex columns_[3];
    std::vector<int> vertexAt_[3];
    std::vector<int> breaks_;
    std::vector<float> zValues_;
    // The last cube and the vertices of its top face's edges 4 to 7.
    int below_[3] = {0, 0, std::numeric_limits<int>::min()};
    int belowTop_[4] = {-1, -1, -1, -1};
    // x- and y-edges whose record has no crossing in their cell.
    std::unordered_map<uint64_t, int> fallbackEdges_[2];
    std::deque<int> fallback_;

    int addPoint(const vec3& p)
    {
        points_.push_back(p);
        return int(points_.size()) - 1;
    }

    // The cubes of row y: those beside any column of rows y and y + 1.
    void sweepRow(int y, std::vector<int>& cubeXs)
    {
        const ColumnIndex& z = columns_[0];
        const int rows[2][2] = {{z.rowBegin(y), z.rowEnd(y)}, {z.rowBegin(y + 1), z.rowEnd(y + 1)}};
        cubeXs.clear();
        for (const auto& r : rows)
            for (int c = r[0]; c < r[1]; ++c) {
                cubeXs.push_back(z.a(c) - 1);
                cubeXs.push_back(z.a(c));
            }
        std::sort(cubeXs.begin(), cubeXs.end());
        cubeXs.erase(std::unique(cubeXs.begin(), cubeXs.end()), cubeXs.end());
        // The next column of each row not left of the current cube.
        int at[2] = {rows[0][0], rows[1][0]};
        for (int x : cubeXs) {
            int corner[4];
            for (int i = 0; i < 4; ++i) {
                const int r = kCornerColumns[i][1];
                const int cx = x + kCornerColumns[i][0];
                while (at[r] < rows[r][1] && z.a(at[r]) < x)
                    ++at[r];
                int c = at[r];
                while (c < rows[r][1] && z.a(c) < cx)
                    ++c;
                corner[i] = c < rows[r][1] && z.a(c) == cx ? c : -1;
            }
            sweepStack(x, y, corner);
        }
    }

    // The cubes above (x, y) with a cut edge, upwards. At each break height
    // b the cube below it changes state between its bottom and top; a cube
    // between two breaks is cut only while the four columns disagree.
    void sweepStack(int x, int y, const int (&corner)[4])
    {
        const ColumnIndex& z = columns_[0];
        int head[4];
        int end[4];
        for (int i = 0; i < 4; ++i) {
            head[i] = corner[i] < 0 ? 0 : z.offset(corner[i]);
            end[i] = corner[i] < 0 ? 0 : z.offset(corner[i]) + z.count(corner[i]);
        }
        unsigned state = 0;
        int b = nextBreak(head, end);
        while (b != kNoBreak) {
            int crossing[4];
            unsigned flips = 0;
            for (int i = 0; i < 4; ++i) {
                crossing[i] = -1;
                if (head[i] < end[i] && breaks_[size_t(head[i])] == b) {
                    flips |= 1u << i;
                    crossing[i] = head[i]++;
                }
            }
            const unsigned next = state ^ flips;
            cube(x, y, b - 1, state | next << 4, crossing);
            const int following = nextBreak(head, end);
            if (next != 0 && next != 15) {
                const int none[4] = {-1, -1, -1, -1};
                for (int h = b; h < following - 1; ++h)
                    cube(x, y, h, next | next << 4, none);
            }
            state = next;
            b = following;
        }
    }

    static constexpr int kNoBreak = std::numeric_limits<int>::max();

    int nextBreak(const int (&head)[4], const int (&end)[4]) const
    {
        int b = kNoBreak;
        for (int i = 0; i < 4; ++i)
            if (head[i] < end[i])
                b = std::min(b, breaks_[size_t(head[i])]);
        return b;
    }

    // crossing[i]: the axis-0 crossing on the z-edge of corner column i, or
    // -1 when that edge is not cut.
    void cube(int x, int y, int z, unsigned cubeCase, const int (&crossing)[4])
    {
        if (cubeCase == 0 || cubeCase == 255)
            return;
        int vertices[12];
        std::fill(vertices, vertices + 12, -1);
        // Going up a stack, the bottom face's edges are the top face's of
        // the cube just done.
        const bool onTop = x == below_[0] && y == below_[1] && z == below_[2] + 1;
        for (int e : kEdgeOrder) {
            const int c0 = MarchingCubesEdgeCorners[e][0];
            const int c1 = MarchingCubesEdgeCorners[e][1];
            if (((cubeCase >> c0) & 1u) == ((cubeCase >> c1) & 1u))
                continue;
            if (onTop && e < 4) {
                vertices[e] = belowTop_[e];
                continue;
            }
            const CubeEdge& edge = kCubeEdges[e];
            const int lx = x + edge.dx;
            const int ly = y + edge.dy;
            const int lz = z + edge.dz;
            vertices[e] = edge.direction == 2 ? zEdgeVertex(lx, ly, crossing[e - 8])
                                              : planeEdgeVertex(edge.direction, lx, ly, lz);
        }
        below_[0] = x;
        below_[1] = y;
        below_[2] = z;
        std::copy(vertices + 4, vertices + 8, belowTop_);
        forEachCubeTriangle(uint8_t(cubeCase), vertices, [this](int a, int b, int c) {
            corners_.push_back(a);
            corners_.push_back(b);
            corners_.push_back(c);
        });
    }

    int zEdgeVertex(int x, int y, int crossing)
    {
        TAM_ASSERT(crossing >= 0);
        int& vertex = vertexAt_[0][size_t(crossing)];
        if (vertex < 0)
            vertex = addPoint(vec3(float(x), float(y), zValues_[size_t(crossing)]));
        return vertex;
    }

    // The vertex of the x-edge (direction 0) or y-edge (1) with lower end
    // (x, y, z), from the crossing of its record in that cell.
    int planeEdgeVertex(int direction, int x, int y, int z)
    {
        const ColumnIndex& record = columns_[direction + 1];
        // Axis 1 columns are (y, z) along x; axis 2 columns (z, x) along y.
        const int c = direction == 0 ? record.find(y, z) : record.find(z, x);
        const int along = direction == 0 ? x : y;
        const int k = c < 0 ? -1 : record.crossingIn(c, along);
        if (k >= 0) {
            int& vertex = vertexAt_[direction + 1][size_t(k)];
            if (vertex < 0) {
                const float value = record.values(c)[k - record.offset(c)];
                vertex = addPoint(direction == 0 ? vec3(value, float(y), float(z)) : vec3(float(x), value, float(z)));
            }
            return vertex;
        }
        // The axes are rasterised separately and need not agree: the
        // midpoint stands in until the ring average replaces it.
        const auto found = fallbackEdges_[direction].try_emplace(cellKey(x, y, z), int(points_.size()));
        if (found.second) {
            vec3 point = vec3(float(x), float(y), float(z));
            point[direction] += 0.5f;
            fallback_.push_back(addPoint(point));
        }
        return found.first->second;
    }
};

void toVoxelisationSpace(Mesh& mesh, const mat34& transform)
{
    for (auto& v : mesh.verts) {
        const dvec3 p = transform.transformPoint(dvec3(v.position));
        v.position = vec3(p);
    }
}

void warnAboutHoles(const Mesh& mesh)
{
    for (const auto& e : mesh.edges) {
        if (e.alive() && e.twin < 0) {
            Communicate::instance().logUnlessMuted("Mesh with holes!", 1);
            return;
        }
    }
}

void placeFallbackVertices(Mesh& mesh, const std::deque<int>& fallback)
{
    for (int i : fallback) {
        if (i < int(mesh.verts.size()) && mesh.verts[i].alive())
            mesh.verts[i].position = mesh.ringAverage(mesh.verts[i]);
    }
}

// Each vertex moves half-way towards its ring mean, within the plane
// fitted to its ring; all moves are computed from the old positions.
void relax(Mesh& mesh)
{
    const int n = int(mesh.verts.size());
    // Room for the longest ring: no ring holds more points than there are
    // half-edges, and the pad's size bounds any real one by far.
    const size_t padPoints = ScratchPad2::instance().memory.size() / sizeof(vec3);
    const size_t capacity = std::min(mesh.edges.size() + 1, padPoints);
    ScratchLease<ScratchPad2> lease(capacity * sizeof(vec3));
    const int largest = int(capacity) - 1;
    std::vector<vec3> moved(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Mesh::Vertex& v = mesh.verts[i];
        moved[size_t(i)] = v.position;
        if (!v.alive() || v.e < 0)
            continue;
        ScratchArray ring{lease.as<vec3>(), 0};
        vec3 sum;
        const int start = v.e;
        int h = start;
        while (ring.size <= largest) {
            ring.push(mesh.verts[mesh.edges[h].v0].position);
            sum += ring.back();
            const int t = mesh.edges[mesh.edges[h].next].twin;
            if (t < 0 || t == start)
                break;
            h = t;
        }
        const vec3 mean = sum / float(ring.size);
        const vec3 normal = bestFitPlaneNormal(ring);
        moved[size_t(i)] = v.position + tangentialPart(mean - v.position, normal) / 2.0f;
    }
    for (int i = 0; i < n; ++i)
        mesh.verts[i].position = moved[size_t(i)];
}

} // namespace

bool marchingCubesFromLayers(VoxelColumns& axis0, VoxelColumns& axis1, VoxelColumns& axis2, Mesh*& out)
{
    out = new Mesh(0);
    normalizeColumns(axis0);
    normalizeColumns(axis1);
    normalizeColumns(axis2);
    std::deque<int> fallback;
    {
        CubeWalk walk(axis0, axis1, axis2);
        walk.run();
        walk.write(*out);
        fallback = walk.fallbackVertices();
    }
    toVoxelisationSpace(*out, axis0.transform);
    out->rebuild(BoundsMode::BoxOnly);
    warnAboutHoles(*out);
    placeFallbackVertices(*out, fallback);
    relax(*out);
    out->updateBounds(BoundsMode::BoxOnly);
    out->geometryChanged();
    return true;
}

} // namespace tam
