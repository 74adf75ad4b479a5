#pragma once
#include "Voxel/VoxelColumns.h"
#include "math/Vector3.h"

#include "util/Assert.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tam {

class Mesh;

// Packs a cell in 21 bits a coordinate (biased by 2^20), first one lowest.
inline uint64_t packCell(int first, int second, int third)
{
    return uint64_t(uint32_t(first + CellLimit)) | (uint64_t(uint32_t(second + CellLimit)) << 21) |
           (uint64_t(uint32_t(third + CellLimit)) << 42);
}

// World-ordered key of a cube (by its lowest corner) or a cube edge (by its
// lower end).
inline uint64_t cellKey(int x, int y, int z)
{
    return packCell(x, y, z);
}

// The one crossing of each column of a record in each interval between
// consecutive voxel centres, keyed by the cell below it. Cells are packed in
// the axis' own order (in-plane a, in-plane b, along the column).
struct CrossingMap {
    std::unordered_map<uint64_t, float> z;
    int8_t axis = 0;

    uint64_t key(int cx, int cy, int cz) const
    {
        switch (axis) {
        case 1:
            return packCell(cy, cz, cx);
        case 2:
            return packCell(cz, cx, cy);
        default:
            return packCell(cx, cy, cz);
        }
    }
    bool contains(int x, int y, int zc) const { return z.count(key(x, y, zc)) != 0; }
    // The cell's point with the axis' own coordinate replaced by the crossing.
    vec3 crossing(int x, int y, int zc) const
    {
        const auto p = z.find(key(x, y, zc));
        TAM_ASSERT(p != z.end());
        const float c = p->second;
        switch (axis) {
        case 1:
            return vec3(c, float(y), float(zc));
        case 2:
            return vec3(float(x), c, float(zc));
        default:
            return vec3(float(x), float(y), c);
        }
    }
};

void buildCrossingMap(const VoxelColumns& record, CrossingMap& map);

// A view over scratch memory; push does not check the capacity.
struct ScratchArray {
    vec3* data = nullptr;
    int size = 0;

    void push(const vec3& p) { data[size++] = p; }
    const vec3& back() const { return data[size - 1]; }
};

// Unit normal of the plane fitted through the points, or an unnormalised
// (possibly zero) direction when it has no clear length.
vec3 bestFitPlaneNormal(const ScratchArray& points);
inline vec3 tangentialPart(const vec3& v, const vec3& n)
{
    return v - dot(v, n) * n;
}

// Adds the triangles of one cube's corner case, from its 12 edge vertices
// (-1 where none); a triangle meeting a missing vertex ends the cube.
void emitCubeTriangles(Mesh& mesh, uint8_t cubeCase, const int* edgeVertices);

// What the cube walk made of its mesh.
enum class CubeSurface {
    // Every half-edge has its twin: the records are complete, stored
    // half-edges, components and patches included (no rebuild needed).
    Closed,
    // Some half-edge has none: the twins are unset, for a rebuild to pair.
    Open,
    // More half-edges than a mesh can index: the mesh was left empty.
    TooLarge,
};

// The cube walk over normalised records into an empty mesh: every cube with
// a cut edge once, a vertex where the matching record's column crosses each
// cut edge (in cell coordinates), and the triangles of each cube's case,
// paired as they come. fallback receives the vertices of x- and y-edges
// whose record has no crossing in their cell, at the edge's midpoint, in the
// order they were made.
CubeSurface walkCubes(const VoxelColumns& axis0, const VoxelColumns& axis1, const VoxelColumns& axis2, Mesh& out,
                      std::vector<int>& fallback);

// Builds the surface of the solid the three records describe: inside and
// outside from the axis-0 record, vertices where each record's columns cross
// the surface, then a relaxation pass within the plane of each vertex's
// ring. The records are normalised in place. out receives a new mesh in the
// voxelisation space: empty when the records are, or, with a log line, when
// the surface needs more half-edges than a mesh can index. Always returns
// true.
bool marchingCubesFromLayers(VoxelColumns& axis0, VoxelColumns& axis1, VoxelColumns& axis2, Mesh*& out);

} // namespace tam
