#include "Voxel/MarchingCubes.h"

#include "Communicate.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Voxel/MarchingCubesTable.h"
#include "memory/ScratchLease.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>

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
    else if (detX > detZ)
        dir = vec3(xz * yz - xy * zz, detY, xy * xz - yz * xx);
    else if (detZ > detY)
        dir = vec3(xy * yz - xz * yy, xy * xz - yz * xx, detZ);
    else
        dir = vec3(xz * yz - xy * zz, detY, xy * xz - yz * xx);
    return unit(dir);
}

void emitCubeTriangles(Mesh& mesh, uint8_t cubeCase, const int* v)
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
        mesh.addFace({a, b, c});
    }
}

namespace {

// Lower end offset and direction (0 x, 1 y, 2 z) of each cube edge.
struct CubeEdge {
    int dx, dy, dz, direction;
};
constexpr CubeEdge kCubeEdges[12] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1},
                                     {0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 0}, {0, 0, 1, 1},
                                     {0, 0, 0, 2}, {1, 0, 0, 2}, {1, 1, 0, 2}, {0, 1, 0, 2}};
constexpr int kEdgeOrder[12] = {0, 2, 1, 3, 4, 6, 5, 7, 8, 9, 10, 11};
// The record whose columns run along each direction.
constexpr int kMapOfDirection[3] = {1, 2, 0};

class CubeWalk {
public:
    CubeWalk(const VoxelColumns& axis0, const VoxelColumns& axis1, const VoxelColumns& axis2, Mesh& mesh)
        : axis0_(axis0), mesh_(mesh)
    {
        buildCrossingMap(axis0, maps_[0]);
        buildCrossingMap(axis1, maps_[1]);
        buildCrossingMap(axis2, maps_[2]);
    }

    // Visits every cube with a cut edge: the cubes around each crossing of
    // an axis-0 column (cut z-edges) and around the lattice points where a
    // column and a neighbour disagree (cut x- and y-edges). The cubes deeper
    // inside a run have all corners inside and yield nothing, so the work
    // follows the surface, not the volume.
    void run()
    {
        size_t crossings = 0;
        for (const auto& entry : axis0_.columns)
            crossings += entry.second.size();
        visited_.reserve(crossings * 8);
        // Every cut edge has one crossing of its own record (or a fallback).
        for (int d = 0; d < 3; ++d)
            edgeVertices_[d].reserve(maps_[kMapOfDirection[d]].z.size());
        std::vector<int> own;
        std::vector<int> other;
        for (const auto& [key, z] : axis0_.columns) {
            const int x = columnA(key);
            const int y = columnB(key);
            latticeBreaks(&z, own);
            for (size_t k = 0; k + 1 < own.size(); k += 2) {
                TAM_ASSERT(own[k] < own[k + 1]);
                visitAroundZEdge(x, y, own[k] - 1);
                visitAroundZEdge(x, y, own[k + 1] - 1);
            }
            static constexpr int kNeighbours[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& d : kNeighbours) {
                latticeBreaks(column(x + d[0], y + d[1]), other);
                visitDisagreements(own, other, x, y, d[0], d[1]);
            }
        }
    }
    const std::deque<int>& fallbackVertices() const { return fallback_; }

private:
    const VoxelColumns& axis0_;
    Mesh& mesh_;
    CrossingMap maps_[3];
    std::unordered_set<uint64_t> visited_;
    std::unordered_map<uint64_t, int> edgeVertices_[3];
    std::deque<int> fallback_;

    const VoxelColumns::List* column(int x, int y) const
    {
        const auto it = axis0_.columns.find(columnKey(x, y));
        return it == axis0_.columns.end() ? nullptr : &it->second;
    }

    // The lattice heights where a column's inside state flips (one above
    // the cell of each crossing), over its complete runs.
    static void latticeBreaks(const VoxelColumns::List* list, std::vector<int>& out)
    {
        out.clear();
        if (!list)
            return;
        const size_t n = list->size() & ~size_t(1);
        for (size_t k = 0; k < n; ++k)
            out.push_back(int(std::floor((*list)[k])) + 1);
    }

    void visitAroundZEdge(int x, int y, int z)
    {
        visit(x - 1, y - 1, z);
        visit(x, y - 1, z);
        visit(x, y, z);
        visit(x - 1, y, z);
    }

    // The cubes around each lattice edge from (x, y, z) to (x + dx, y + dy, z)
    // whose two ends differ.
    void visitDisagreements(const std::vector<int>& a, const std::vector<int>& b, int x, int y, int dx, int dy)
    {
        const int lx = std::min(x, x + dx);
        const int ly = std::min(y, y + dy);
        size_t i = 0;
        size_t j = 0;
        bool differ = false;
        int from = 0;
        while (i < a.size() || j < b.size()) {
            const int at = j == b.size() || (i < a.size() && a[i] <= b[j]) ? a[i++] : b[j++];
            if (differ) {
                for (int z = from; z < at; ++z) {
                    if (dx != 0) {
                        visit(lx, y - 1, z - 1);
                        visit(lx, y, z - 1);
                        visit(lx, y - 1, z);
                        visit(lx, y, z);
                    } else {
                        visit(x - 1, ly, z - 1);
                        visit(x, ly, z - 1);
                        visit(x - 1, ly, z);
                        visit(x, ly, z);
                    }
                }
            }
            differ = !differ;
            from = at;
        }
    }

    // Odd number of crossings strictly below cz.
    static bool inside(const VoxelColumns::List* list, int cz)
    {
        if (!list)
            return false;
        size_t n = 0;
        const float limit = float(cz);
        while (n < list->size() && (*list)[n] < limit)
            ++n;
        return n % 2 == 1;
    }

    void visit(int x, int y, int z)
    {
        if (!visited_.insert(cellKey(x, y, z)).second)
            return;
        const VoxelColumns::List* corners[4] = {column(x, y), column(x + 1, y), column(x + 1, y + 1), column(x, y + 1)};
        unsigned cubeCase = 0;
        for (int c = 0; c < 4; ++c) {
            if (inside(corners[c], z))
                cubeCase |= 1u << c;
            if (inside(corners[c], z + 1))
                cubeCase |= 1u << (c + 4);
        }
        if (cubeCase == 0 || cubeCase == 255)
            return;
        int vertices[12];
        std::fill(vertices, vertices + 12, -1);
        for (int e : kEdgeOrder) {
            const int c0 = MarchingCubesEdgeCorners[e][0];
            const int c1 = MarchingCubesEdgeCorners[e][1];
            if (((cubeCase >> c0) & 1u) != ((cubeCase >> c1) & 1u))
                vertices[e] = edgeVertex(kCubeEdges[e], x, y, z);
        }
        emitCubeTriangles(mesh_, uint8_t(cubeCase), vertices);
    }

    int edgeVertex(const CubeEdge& edge, int x, int y, int z)
    {
        const int lx = x + edge.dx;
        const int ly = y + edge.dy;
        const int lz = z + edge.dz;
        auto& shared = edgeVertices_[edge.direction];
        const uint64_t key = cellKey(lx, ly, lz);
        const auto found = shared.find(key);
        if (found != shared.end())
            return found->second;
        const CrossingMap& map = maps_[kMapOfDirection[edge.direction]];
        vec3 point;
        if (edge.direction == 2 || map.contains(lx, ly, lz)) {
            point = map.crossing(lx, ly, lz);
        } else {
            // The axes are rasterised separately and need not agree: the
            // midpoint stands in until the ring average replaces it.
            point = vec3(float(lx), float(ly), float(lz));
            point[edge.direction] += 0.5f;
            fallback_.push_back(int(mesh_.verts.size()));
        }
        const int index = mesh_.addVertex(point);
        shared.emplace(key, index);
        return index;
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
    std::vector<int> valence(static_cast<size_t>(n), 0);
    int largest = 0;
    for (const auto& e : mesh.edges) {
        if (e.alive() && e.v1 >= 0 && e.v1 < n)
            largest = std::max(largest, ++valence[size_t(e.v1)]);
    }
    ScratchLease<ScratchPad2> lease(size_t(largest + 1) * sizeof(vec3));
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
        CubeWalk walk(axis0, axis1, axis2, *out);
        walk.run();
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
