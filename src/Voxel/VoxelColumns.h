#pragma once
#include "math/Transform.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tam {

// Surface crossings of a voxelised solid along one axis. Cell coordinate k
// names the voxel centre at (k + 0.5) s; a column of voxel centres parallel
// to the record's axis lists where its centre line passes through the
// surface, in cell units along the axis, strictly increasing: even
// positions enter the solid, odd positions leave it.
//
//   axis | image x (a) | image y (b) | along the column (c)
//   0    | x           | y           | z
//   1    | y           | z           | x
//   2    | z           | x           | y
struct VoxelColumns {
    using List = std::vector<float>;

    // A point of the record's own cell coordinates (a, b, c) to the
    // voxelisation space: s times the coordinates in world order, plus s/2.
    mat34 transform;
    // Keyed by columnKey; a column is present only while its list is not empty.
    std::unordered_map<uint64_t, List> columns;
    int8_t axis = 0;

    explicit VoxelColumns(int8_t axisIndex = 0) : axis(axisIndex) { }
};

// The transform of a record of that axis at voxel size s.
mat34 columnTransform(int axis, double voxelSize);

// Cell coordinates must stay within [-CellLimit, CellLimit - 1] on every
// axis: the crossing maps pack them in 21 bits each.
constexpr int CellLimit = 1 << 20;

// Low 32 bits a, high 32 bits b (two's complement).
inline uint64_t columnKey(int a, int b)
{
    return uint64_t(uint32_t(a)) | (uint64_t(uint32_t(b)) << 32);
}
inline int columnA(uint64_t key)
{
    return int(int32_t(uint32_t(key)));
}
inline int columnB(uint64_t key)
{
    return int(int32_t(uint32_t(key >> 32)));
}

// Leaves at most one crossing per interval between consecutive voxel
// centres: an even number inside one interval cancels out, of an odd number
// a run's entry keeps its earliest and an exit its latest. Emptied columns
// are removed.
void normalizeColumnList(VoxelColumns::List& z);
void normalizeColumns(VoxelColumns& record);

// Column-wise merges of two lists read as alternating boundaries. A value
// several lists hold is consumed from all of them in one step and written
// once, only when the combined state changes across it, so results keep an
// even count wherever both inputs do.
void mergeUnion(const VoxelColumns::List& a, const VoxelColumns::List& b, VoxelColumns::List& out);
void mergeIntersection(const VoxelColumns::List& a, const VoxelColumns::List& b, VoxelColumns::List& out);
// Inside A and outside B.
void mergeSubtraction(const VoxelColumns::List& a, const VoxelColumns::List& b, VoxelColumns::List& out);

// A receives the result; columns whose result is empty are removed.
void unionColumns(VoxelColumns& a, const VoxelColumns& b);
void intersectColumns(VoxelColumns& a, const VoxelColumns& b);
void subtractColumns(VoxelColumns& a, const VoxelColumns& b);

// How two solids are combined (the viewport passes interaction type - 62).
enum class VoxelOperation { Union = 0, Intersection = 1, Subtraction = 2 };

// One of the three column operations; any other value leaves A as it is.
void combineColumns(VoxelColumns& a, const VoxelColumns& b, VoxelOperation kind);

} // namespace tam
