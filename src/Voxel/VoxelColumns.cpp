/*
 * Builds and edits voxel columns, the sorted lists of surface crossings in which even positions
 * enter the solid and odd positions leave it. The public column operations walk A's columns, look
 * up the same key in B and pass both lists to a merge, which steps through the boundaries in
 * increasing order and writes a value only where the combined state flips. Columns are matched by
 * key and crossings by value alone, so both records must have the same axis and voxel size.
 * Normalising works on one record and relies on sorted lists.
 */
#include "Voxel/VoxelColumns.h"

#include <algorithm>
#include <cmath>

namespace tam {

// The modulo turns the world axes cyclically: for axis 2, i = 0, 1, 2 gives world z, x, y, so the
// third matrix axis is always the column direction.
mat34 columnTransform(int axis, double voxelSize)
{
    mat34 t;
    // Image x, image y and the column direction of the axis, in world order.
    for (int i = 0; i < 3; ++i) {
        dvec3 v;
        v[(axis + i) % 3] = voxelSize;
        t.setAxis(i, v);
    }
    // Half a voxel on every axis puts whole cell coordinates on voxel centres: k maps to (k + 0.5)
    // s.
    t.setOrigin(dvec3(voxelSize / 2, voxelSize / 2, voxelSize / 2));
    return t;
}

void normalizeColumnList(VoxelColumns::List& z)
{
    size_t n = 0;
    while (n < z.size()) {
        const float cell = std::floor(z[n]);
        size_t e = n;
        // The list is sorted, so crossings of one interval are neighbours and e ends on the last
        // of them.
        while (e + 1 < z.size() && std::floor(z[e + 1]) == cell)
            ++e;
        const size_t extra = e - n;
        if (extra == 0) {
            ++n;
        } else if (extra % 2 == 1) {
            // An even count goes as a whole: {1.2, 1.7, 3.1, 5.5} becomes {3.1, 5.5}. The parity
            // of later positions is unchanged, and n stays because the next run has moved into its
            // place.
            z.erase(z.begin() + long(n), z.begin() + long(e) + 1);
        } else {
            // An odd count leaves one crossing, chosen so that the solid stays as long as
            // possible. In {0.5, 2.1, 2.4, 2.8} the run starts at position 1, an exit, so 2.8 is
            // kept.
            if (n % 2 == 0)
                z.erase(z.begin() + long(n) + 1, z.begin() + long(e) + 1);
            else
                z.erase(z.begin() + long(n), z.begin() + long(e));
            ++n;
        }
    }
}

void normalizeColumns(VoxelColumns& record)
{
    for (auto it = record.columns.begin(); it != record.columns.end();) {
        normalizeColumnList(it->second);
        if (it->second.empty())
            it = record.columns.erase(it);
        else
            ++it;
    }
}

namespace {

// Walks both lists in increasing order; inside(a, b) is the combined state.
// untilEither stops when either list is finished (the rest cannot change an
// intersection).
template <class Inside>
void mergeLists(const VoxelColumns::List& a, const VoxelColumns::List& b, VoxelColumns::List& out, Inside inside,
                bool untilEither)
{
    size_t i = 0;
    size_t j = 0;
    bool inA = false;
    bool inB = false;
    while (i < a.size() || j < b.size()) {
        if (untilEither && (i == a.size() || j == b.size()))
            break;
        float v;
        if (i == a.size())
            v = b[j];
        else if (j == b.size())
            v = a[i];
        else
            v = std::min(a[i], b[j]);
        // The state is taken before and after both lists step over v. The union of {1, 4} and {4,
        // 6} gives {1, 6}: at 4 A ends and B begins, the state stays inside and nothing is
        // written.
        const bool before = inside(inA, inB);
        // Exact comparison works here because v is a copy of one of the two heads. A value in both
        // lists advances both, so it cannot come up twice.
        if (i < a.size() && a[i] == v) {
            inA = !inA;
            ++i;
        }
        if (j < b.size() && b[j] == v) {
            inB = !inB;
            ++j;
        }
        if (inside(inA, inB) != before)
            out.push_back(v);
    }
}

} // namespace

void mergeUnion(const VoxelColumns::List& a, const VoxelColumns::List& b, VoxelColumns::List& out)
{
    mergeLists(
        a, b, out, [](bool x, bool y) { return x || y; }, false);
}

void mergeIntersection(const VoxelColumns::List& a, const VoxelColumns::List& b, VoxelColumns::List& out)
{
    mergeLists(
        a, b, out, [](bool x, bool y) { return x && y; }, true);
}

void mergeSubtraction(const VoxelColumns::List& a, const VoxelColumns::List& b, VoxelColumns::List& out)
{
    // Nothing of A lies past its own end, so the walk may stop with A.
    size_t i = 0;
    size_t j = 0;
    bool inA = false;
    bool inB = false;
    while (i < a.size()) {
        // {1, 10} minus {3, 5} gives {1, 3, 5, 10}: B's entry closes the solid and B's exit opens
        // it again.
        const float v = j < b.size() ? std::min(a[i], b[j]) : a[i];
        const bool before = inA && !inB;
        if (a[i] == v) {
            inA = !inA;
            ++i;
        }
        if (j < b.size() && b[j] == v) {
            inB = !inB;
            ++j;
        }
        if ((inA && !inB) != before)
            out.push_back(v);
    }
}

namespace {

template <class Merge>
void mergeShared(VoxelColumns& a, const VoxelColumns& b, Merge merge, bool dropUnshared)
{
    // Keys are collected and erased after the loop, since erasing the current element would
    // invalidate the iterator the range loop still has to advance.
    std::vector<uint64_t> emptied;
    VoxelColumns::List out;
    for (auto& [key, list] : a.columns) {
        const auto other = b.columns.find(key);
        if (other == b.columns.end()) {
            if (dropUnshared)
                emptied.push_back(key);
            // Without dropUnshared A's column stays untouched, which is right for a union and a
            // subtraction: B has nothing there to add or take away.
            continue;
        }
        out.clear();
        merge(list, other->second, out);
        if (out.empty())
            emptied.push_back(key);
        else
            list.swap(out);
    }
    for (uint64_t key : emptied)
        a.columns.erase(key);
}

} // namespace

void unionColumns(VoxelColumns& a, const VoxelColumns& b)
{
    mergeShared(a, b, mergeUnion, false);
    for (const auto& [key, list] : b.columns)
        a.columns.emplace(key, list); // a column A has already is kept
}

void intersectColumns(VoxelColumns& a, const VoxelColumns& b)
{
    mergeShared(a, b, mergeIntersection, true);
}

void subtractColumns(VoxelColumns& a, const VoxelColumns& b)
{
    mergeShared(a, b, mergeSubtraction, false);
}

void combineColumns(VoxelColumns& a, const VoxelColumns& b, VoxelOperation kind)
{
    switch (kind) {
    case VoxelOperation::Union:
        unionColumns(a, b);
        break;
    case VoxelOperation::Intersection:
        intersectColumns(a, b);
        break;
    case VoxelOperation::Subtraction:
        subtractColumns(a, b);
        break;
    default:
        break;
    }
}

} // namespace tam
