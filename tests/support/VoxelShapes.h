#pragma once
// Exact column lists of simple solids, as depth peeling finds them: for each
// column of voxel centres along an axis, where its centre line enters and
// leaves the solid, in cell units.
#include "Voxel/VoxelColumns.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace tam::test {

// Entry and exit positions along world axis `axis` of the line through the
// point whose other two world coordinates are u (axis + 1) and v (axis + 2).
using ColumnIntervals = std::function<std::vector<std::pair<double, double>>(int axis, double u, double v)>;

struct VoxelSet {
    VoxelColumns axes[3] = {VoxelColumns(0), VoxelColumns(1), VoxelColumns(2)};
};

// Columns of a solid within the world box [lo, hi] on every axis.
inline VoxelSet voxelizeExactly(const ColumnIntervals& shape, double lo, double hi, double s)
{
    VoxelSet set;
    const int first = int(std::floor(lo / s)) - 2;
    const int last = int(std::floor(hi / s)) + 3;
    for (int axis = 0; axis < 3; ++axis) {
        VoxelColumns& r = set.axes[axis];
        r.transform = columnTransform(axis, s);
        for (int a = first; a < last; ++a) {
            for (int b = first; b < last; ++b) {
                // The record's columns run along world axis + 2.
                for (auto [enter, leave] : shape((axis + 2) % 3, (a + 0.5) * s, (b + 0.5) * s)) {
                    auto& list = r.columns[columnKey(a, b)];
                    list.push_back(float(enter / s - 0.5));
                    list.push_back(float(leave / s - 0.5));
                }
            }
        }
    }
    return set;
}

inline ColumnIntervals boxShape(dvec3 min, dvec3 max)
{
    return [min, max](int axis, double u, double v) {
        const int i = (axis + 1) % 3;
        const int j = (axis + 2) % 3;
        std::vector<std::pair<double, double>> out;
        if (u > min[i] && u < max[i] && v > min[j] && v < max[j])
            out.emplace_back(min[axis], max[axis]);
        return out;
    };
}

inline ColumnIntervals sphereShape(dvec3 centre, double radius)
{
    return [centre, radius](int axis, double u, double v) {
        const double du = u - centre[(axis + 1) % 3];
        const double dv = v - centre[(axis + 2) % 3];
        const double h2 = radius * radius - du * du - dv * dv;
        std::vector<std::pair<double, double>> out;
        if (h2 > 0)
            out.emplace_back(centre[axis] - std::sqrt(h2), centre[axis] + std::sqrt(h2));
        return out;
    };
}

} // namespace tam::test
