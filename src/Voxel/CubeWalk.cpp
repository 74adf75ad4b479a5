// The cube walk of Marching Cubes over column lists: cubes, vertices,
// triangles and twins, in flat arrays.
#include "Voxel/MarchingCubes.h"
#include "Voxel/MarchingCubesTable.h"
#include "Scene/Elements/Mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tam {

namespace {

// The columns of a record sorted by (b, a), with their crossings copied
// into one flat list in that order: lookups walk arrays instead of hashing
// or following each list's own memory. Each row of one b is found through
// a table over the rows' extent, and each column in its row through a
// direct table over the row's extent of a when the row is dense enough,
// else by bisection.
class ColumnIndex {
public:
    // evenOnly: a column's trailing crossing without a partner is left out
    // (it opens a run that never closes), and columns left without
    // crossings are not indexed. transposed: the key's two coordinates
    // trade places, so that rows run along the key's first coordinate.
    ColumnIndex(const VoxelColumns& record, bool evenOnly, bool transposed)
    {
        std::vector<float> staged;
        const std::vector<Column> sorted = sortedColumns(record, evenOnly, transposed, staged);
        const size_t n = sorted.size();
        a_.resize(n);
        b_.resize(n);
        offset_.resize(n + 1);
        offset_[0] = 0;
        for (size_t c = 0; c < n; ++c) {
            a_[c] = sorted[c].a;
            b_[c] = sorted[c].b;
            offset_[c + 1] = offset_[c] + sorted[c].count;
        }
        values_.resize(staged.size());
        crossings_.resize(staged.size());
        for (size_t c = 0; c < n; ++c)
            for (int k = 0; k < sorted[c].count; ++k) {
                const float value = staged[size_t(sorted[c].staged + k)];
                values_[size_t(offset_[c] + k)] = value;
                crossings_[size_t(offset_[c] + k)] = Crossing{int(std::floor(value)), -1};
            }
        if (n > 0)
            buildRows();
    }

    int size() const { return int(a_.size()); }
    int a(int c) const { return a_[size_t(c)]; }
    int b(int c) const { return b_[size_t(c)]; }
    // The column's crossings are [offset(c), offset(c + 1)) of the flat list.
    int offset(int c) const { return offset_[size_t(c)]; }
    int crossingTotal() const { return offset_.back(); }
    float value(int k) const { return values_[size_t(k)]; }
    // The cell below crossing k along the column.
    int cell(int k) const { return crossings_[size_t(k)].cell; }
    // The vertex made on crossing k, -1 until then.
    int& vertex(int k) { return crossings_[size_t(k)].vertex; }

    // The columns of row b: [rowBegin, rowEnd), by increasing a.
    int rowBegin(int b) const { return row(b).begin; }
    int rowEnd(int b) const { return row(b).end; }

    // The column (a, b), or -1.
    int find(int a, int b) const
    {
        const Row& r = row(b);
        if (a < r.aLo || a > r.aHi)
            return -1;
        if (r.table >= 0)
            return direct_[size_t(r.table + a - r.aLo)];
        const int* at = std::lower_bound(a_.data() + r.begin, a_.data() + r.end, a);
        return *at == a ? int(at - a_.data()) : -1;
    }

    // Index in the flat list of the column's crossing in the interval
    // [cell, cell + 1), or -1.
    int crossingIn(int c, int cell) const
    {
        const int end = offset(c + 1);
        for (int k = offset(c); k < end; ++k)
            if (crossings_[size_t(k)].cell >= cell)
                return crossings_[size_t(k)].cell == cell ? k : -1;
        return -1;
    }

private:
    struct Column {
        int a, b, count;
        int staged; // first crossing in the staged copy
    };
    // What a lookup needs of a row, in one place: its columns [begin, end),
    // their least and greatest a, and the start of its direct table in
    // direct_ (-1 for none). An empty row has aLo > aHi.
    struct Row {
        int begin = 0, end = 0;
        int aLo = 1, aHi = 0;
        int table = -1;
    };
    // What a lookup needs of a crossing, side by side.
    struct Crossing {
        int cell;
        int vertex;
    };

    std::vector<int> a_;
    std::vector<int> b_;
    std::vector<int> offset_{0};
    std::vector<float> values_;
    std::vector<Crossing> crossings_;
    int bLo_ = 0;
    std::vector<Row> rows_; // by b from bLo_
    std::vector<int> direct_;
    const Row empty_{};

    const Row& row(int b) const
    {
        const long long r = (long long)b - bLo_;
        return r < 0 || r >= (long long)rows_.size() ? empty_ : rows_[size_t(r)];
    }

    // A row gets a direct table when its extent of a is at most four times
    // its column count: the tables then take at most four entries per column.
    void buildRows()
    {
        bLo_ = b_.front();
        rows_.assign(size_t(b_.back() - bLo_) + 1, Row{});
        const int n = size();
        for (int begin = 0, end = 0; begin < n; begin = end) {
            while (end < n && b_[size_t(end)] == b_[size_t(begin)])
                ++end;
            Row& r = rows_[size_t(b_[size_t(begin)] - bLo_)];
            r = Row{begin, end, a_[size_t(begin)], a_[size_t(end) - 1], -1};
            const long long extent = (long long)r.aHi - r.aLo + 1;
            if (extent > 4LL * (end - begin))
                continue;
            r.table = int(direct_.size());
            direct_.resize(direct_.size() + size_t(extent), -1);
            for (int c = begin; c < end; ++c)
                direct_[size_t(r.table + a_[size_t(c)] - r.aLo)] = c;
        }
    }

    // Sorted by b through counting, then by a within each row. The
    // crossings are first copied in the records' own order, which follows
    // their memory, into staged.
    static std::vector<Column> sortedColumns(const VoxelColumns& record, bool evenOnly, bool transposed,
                                             std::vector<float>& staged)
    {
        std::vector<Column> found;
        found.reserve(record.columns.size());
        int bLo = std::numeric_limits<int>::max(), bHi = std::numeric_limits<int>::min();
        for (const auto& [key, list] : record.columns) {
            const int count = int(evenOnly ? list.size() & ~size_t(1) : list.size());
            if (count == 0)
                continue;
            const int a = transposed ? columnB(key) : columnA(key);
            const int b = transposed ? columnA(key) : columnB(key);
            found.push_back(Column{a, b, count, int(staged.size())});
            staged.insert(staged.end(), list.begin(), list.begin() + count);
            bLo = std::min(bLo, found.back().b);
            bHi = std::max(bHi, found.back().b);
        }
        if (found.empty())
            return found;
        std::vector<int> start(size_t(bHi - bLo) + 2, 0);
        for (const Column& c : found)
            ++start[size_t(c.b - bLo) + 1];
        for (size_t r = 1; r < start.size(); ++r)
            start[r] += start[r - 1];
        std::vector<Column> sorted(found.size());
        for (const Column& c : found)
            sorted[size_t(start[size_t(c.b - bLo)]++)] = c;
        auto byA = [](const Column& x, const Column& y) { return x.a < y.a; };
        size_t begin = 0;
        for (size_t r = 0; r + 1 < start.size(); ++r) {
            std::sort(sorted.begin() + long(begin), sorted.begin() + start[r], byA);
            begin = size_t(start[r]);
        }
        return sorted;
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
// record. Twins are paired as the triangles come: each vertex keeps a list
// of its outgoing half-edges still without a twin, which stays short.
class CubeWalk {
public:
    CubeWalk(const VoxelColumns& axis0, const VoxelColumns& axis1, const VoxelColumns& axis2, Mesh& mesh)
        : columns_{ColumnIndex(axis0, true, false), ColumnIndex(axis1, false, true), ColumnIndex(axis2, false, false)},
          mesh_(mesh)
    {
        size_t crossings = 0;
        for (int d = 0; d < 3; ++d) {
            crossings += size_t(columns_[d].crossingTotal());
        }
        // A closed surface has about one vertex per crossing and two
        // triangles per vertex.
        const size_t triangles = std::min(2 * crossings, size_t(Mesh::RecordLimit / 3));
        mesh_.reserve(crossings, 3 * triangles, 0);
        pending_.reserve(crossings);
        parent_.reserve(triangles);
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

    // The faces of the triangles found, their components labelled, and the
    // counts: what the records need besides the half-edges once every
    // half-edge has its twin. Returns whether they all have.
    bool finish(std::vector<int>& fallback)
    {
        fallback = std::move(fallback_);
        const bool closed = unpaired_ == 0;
        if (!closed)
            for (Mesh::Edge& e : mesh_.edges)
                e.twin = -1;
        const int triangleCount = int(parent_.size());
        mesh_.faces.reserve(size_t(triangleCount));
        int components = 0;
        for (int t = 0; t < triangleCount; ++t) {
            Mesh::Face f{};
            f.edge = 3 * t;
            f.flags = Mesh::ffAlive;
            f.component = Mesh::None;
            f.patch = -1;
            if (closed) {
                const int root = findRoot(t);
                f.component = root == t ? components++ : int(mesh_.faces[size_t(root)].component);
                f.patch = f.component;
            }
            mesh_.faces.push_back(f);
        }
        mesh_.TriangleTotal = triangleCount;
        mesh_.ComponentCount = components;
        mesh_.PatchCount = components;
        return closed;
    }

    bool overflowed() const { return overflowed_; }

private:
    // Columns along z (axis 0), x (axis 1) and y (axis 2): the records that
    // place the vertices of z-, x- and y-edges.
    ColumnIndex columns_[3];
    Mesh& mesh_;
    // The last cube and the vertices of its top face's edges 4 to 7.
    int below_[3] = {0, 0, std::numeric_limits<int>::min()};
    int belowTop_[4] = {-1, -1, -1, -1};
    // x- and y-edges whose record has no crossing in their cell.
    std::unordered_map<uint64_t, int> fallbackEdges_[2];
    std::vector<int> fallback_;
    // Per vertex the first of its outgoing half-edges without a twin, -1
    // when none. A half-edge waiting for its twin keeps the next one of its
    // vertex in its twin field, as -2 - next (-1 at the end of the list).
    std::vector<int> pending_;
    int unpaired_ = 0;
    // Union-find over the triangles, joined as their twins are found; roots
    // are the lowest triangle of their set.
    std::vector<int> parent_;
    bool overflowed_ = false;

    int addPoint(const vec3& p)
    {
        Mesh::Vertex v;
        v.position = p;
        v.e = Mesh::None;
        v.flags = Mesh::vfAlive;
        mesh_.verts.push_back(v);
        pending_.push_back(-1);
        return int(mesh_.verts.size()) - 1;
    }

    int findRoot(int t)
    {
        while (parent_[size_t(t)] != t) {
            parent_[size_t(t)] = parent_[size_t(parent_[size_t(t)])];
            t = parent_[size_t(t)];
        }
        return t;
    }

    void unite(int a, int b)
    {
        a = findRoot(a);
        b = findRoot(b);
        if (a < b)
            parent_[size_t(b)] = a;
        else if (b < a)
            parent_[size_t(a)] = b;
    }

    // The cubes of row y: those beside any column of rows y and y + 1, by
    // increasing x (the two rows' columns merged).
    void sweepRow(int y, std::vector<int>& cubeXs)
    {
        const ColumnIndex& z = columns_[0];
        const int rows[2][2] = {{z.rowBegin(y), z.rowEnd(y)}, {z.rowBegin(y + 1), z.rowEnd(y + 1)}};
        cubeXs.clear();
        int next[2] = {rows[0][0], rows[1][0]};
        while (next[0] < rows[0][1] || next[1] < rows[1][1]) {
            const int r = next[1] >= rows[1][1] || (next[0] < rows[0][1] && z.a(next[0]) <= z.a(next[1])) ? 0 : 1;
            const int a = z.a(next[r]++);
            for (int x = a - 1; x <= a; ++x)
                if (cubeXs.empty() || cubeXs.back() < x)
                    cubeXs.push_back(x);
        }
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
    // between two breaks is cut only while the four columns disagree. The
    // break of a crossing is one above its cell.
    void sweepStack(int x, int y, const int (&corner)[4])
    {
        const ColumnIndex& z = columns_[0];
        int head[4];
        int end[4];
        for (int i = 0; i < 4; ++i) {
            head[i] = corner[i] < 0 ? 0 : z.offset(corner[i]);
            end[i] = corner[i] < 0 ? 0 : z.offset(corner[i] + 1);
        }
        unsigned state = 0;
        int b = nextBreak(head, end);
        while (b != kNoBreak) {
            int crossing[4];
            unsigned flips = 0;
            for (int i = 0; i < 4; ++i) {
                crossing[i] = -1;
                if (head[i] < end[i] && z.cell(head[i]) + 1 == b) {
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
                b = std::min(b, columns_[0].cell(head[i]) + 1);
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
            const int c0 = static_cast<unsigned char>(MarchingCubesEdgeCorners[e][0]);
            const int c1 = static_cast<unsigned char>(MarchingCubesEdgeCorners[e][1]);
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
        const int8_t* row = MarchingCubesTriangles[cubeCase];
        // The first two swapped: the right-hand normal then points from the
        // inside corners to the outside ones.
        for (int i = 0; i < 15 && row[i] >= 0; i += 3)
            addTriangle(vertices[row[i + 1]], vertices[row[i]], vertices[row[i + 2]]);
    }

    // As Mesh::addFace: half-edge j ends at corner j; each vertex's stored
    // half-edge is the last one ending there, as the rebuild chooses it.
    void addTriangle(int a, int b, int c)
    {
        const int h = int(mesh_.edges.size());
        if (h > Mesh::RecordLimit - 3) {
            overflowed_ = true;
            return;
        }
        const int t = int(parent_.size());
        parent_.push_back(t);
        const int corner[3] = {a, b, c};
        for (int j = 0; j < 3; ++j) {
            Mesh::Edge e{};
            e.v0 = corner[(j + 2) % 3];
            e.v1 = corner[j];
            e.prev = h + (j + 2) % 3;
            e.next = h + (j + 1) % 3;
            e.twin = -1;
            e.face = t;
            e.flags = Mesh::efAlive;
            mesh_.edges.push_back(e);
            mesh_.verts[size_t(corner[j])].e = h + j;
        }
        for (int j = 0; j < 3; ++j)
            pair(h + j);
    }

    // Half-edge h runs from v0 to v1: its twin is a half-edge of v1 still
    // waiting that ends at v0; without one, h waits at v0.
    void pair(int h)
    {
        auto& edges = mesh_.edges;
        const int from = edges[size_t(h)].v0;
        const int to = edges[size_t(h)].v1;
        int previous = -1; // the waiting half-edge before g, -1 at the head
        for (int g = pending_[size_t(to)]; g >= 0;) {
            const int next = -2 - edges[size_t(g)].twin;
            if (edges[size_t(g)].v1 == from) {
                if (previous < 0)
                    pending_[size_t(to)] = next;
                else
                    edges[size_t(previous)].twin = -2 - next;
                edges[size_t(g)].twin = h;
                edges[size_t(h)].twin = g;
                --unpaired_;
                unite(h / 3, g / 3);
                return;
            }
            previous = g;
            g = next;
        }
        edges[size_t(h)].twin = -2 - pending_[size_t(from)];
        pending_[size_t(from)] = h;
        ++unpaired_;
    }

    int zEdgeVertex(int x, int y, int crossing)
    {
        TAM_ASSERT(crossing >= 0);
        int& vertex = columns_[0].vertex(crossing);
        if (vertex < 0)
            vertex = addPoint(vec3(float(x), float(y), columns_[0].value(crossing)));
        return vertex;
    }

    // The vertex of the x-edge (direction 0) or y-edge (1) with lower end
    // (x, y, z), from the crossing of its record in that cell.
    int planeEdgeVertex(int direction, int x, int y, int z)
    {
        ColumnIndex& record = columns_[direction + 1];
        // Axis 1 columns are (y, z) along x, indexed in rows of one y; axis
        // 2 columns (z, x) along y, in rows of one x. Either way a stack's
        // lookups, going up z, walk along two rows.
        const int c = direction == 0 ? record.find(z, y) : record.find(z, x);
        const int along = direction == 0 ? x : y;
        const int k = c < 0 ? -1 : record.crossingIn(c, along);
        if (k >= 0) {
            int& vertex = record.vertex(k);
            if (vertex < 0) {
                const float value = record.value(k);
                const vec3 p = direction == 0 ? vec3(value, float(y), float(z)) : vec3(float(x), value, float(z));
                vertex = addPoint(p);
            }
            return vertex;
        }
        // The axes are rasterised separately and need not agree: the
        // midpoint stands in until the ring average replaces it.
        const auto found = fallbackEdges_[direction].try_emplace(cellKey(x, y, z), int(mesh_.verts.size()));
        if (found.second) {
            vec3 point = vec3(float(x), float(y), float(z));
            point[direction] += 0.5f;
            fallback_.push_back(addPoint(point));
        }
        return found.first->second;
    }
};

} // namespace

CubeSurface walkCubes(const VoxelColumns& axis0, const VoxelColumns& axis1, const VoxelColumns& axis2, Mesh& out,
                      std::vector<int>& fallback)
{
    fallback.clear();
    CubeWalk walk(axis0, axis1, axis2, out);
    walk.run();
    if (walk.overflowed()) {
        out.clear();
        return CubeSurface::TooLarge;
    }
    return walk.finish(fallback) ? CubeSurface::Closed : CubeSurface::Open;
}

} // namespace tam
