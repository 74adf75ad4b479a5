// The Marching Cubes triangle table against the cube's own numbering.
#include "Voxel/MarchingCubesTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

std::vector<int> row(int r)
{
    std::vector<int> out;
    for (int i = 0; i < 16 && tam::MarchingCubesTriangles[r][i] >= 0; ++i)
        out.push_back(tam::MarchingCubesTriangles[r][i]);
    return out;
}

// Two cube edges lie on one face when all their corners share a coordinate.
bool onOneFace(int e0, int e1)
{
    const int corners[4] = {tam::MarchingCubesEdgeCorners[e0][0], tam::MarchingCubesEdgeCorners[e0][1],
                            tam::MarchingCubesEdgeCorners[e1][0], tam::MarchingCubesEdgeCorners[e1][1]};
    // Corner bits: x = 1 for 1, 2, 5, 6; y = 1 for 2, 3, 6, 7; z = 1 for 4..7.
    auto coordinate = [](int c, int axis) {
        if (axis == 0)
            return int(c == 1 || c == 2 || c == 5 || c == 6);
        if (axis == 1)
            return int(c == 2 || c == 3 || c == 6 || c == 7);
        return int(c >= 4);
    };
    for (int axis = 0; axis < 3; ++axis) {
        bool same = true;
        for (int c : corners)
            same = same && coordinate(c, axis) == coordinate(corners[0], axis);
        if (same)
            return true;
    }
    return false;
}

TEST(MarchingCubesTableTest, CountsAndQuotedRows)
{
    int triangles = 0;
    for (int r = 0; r < 256; ++r) {
        const std::vector<int> entries = row(r);
        ASSERT_EQ(entries.size() % 3, 0u) << "row " << r;
        ASSERT_LE(entries.size(), 15u) << "row " << r;
        for (size_t i = entries.size(); i < 16; ++i)
            EXPECT_EQ(tam::MarchingCubesTriangles[r][i], -1) << "row " << r;
        triangles += int(entries.size() / 3);
    }
    EXPECT_EQ(triangles, 820);
    EXPECT_TRUE(row(0).empty());
    EXPECT_TRUE(row(255).empty());
    EXPECT_EQ(row(1), (std::vector<int>{0, 8, 3}));
    EXPECT_EQ(row(3), (std::vector<int>{1, 8, 3, 9, 8, 1}));
    EXPECT_EQ(row(7), (std::vector<int>{2, 8, 3, 2, 10, 8, 10, 9, 8}));
    EXPECT_EQ(row(254), (std::vector<int>{0, 3, 8}));
}

// Each row uses exactly the edges whose corners differ, and its triangles
// form a consistently oriented patch whose open sides lie on cube faces, so
// neighbouring cubes close up.
TEST(MarchingCubesTableTest, RowsCutTheRightEdgesAndCloseUp)
{
    for (int r = 0; r < 256; ++r) {
        std::set<int> expected;
        for (int e = 0; e < 12; ++e) {
            const int c0 = tam::MarchingCubesEdgeCorners[e][0];
            const int c1 = tam::MarchingCubesEdgeCorners[e][1];
            if (((r >> c0) & 1) != ((r >> c1) & 1))
                expected.insert(e);
        }
        const std::vector<int> entries = row(r);
        EXPECT_EQ(std::set<int>(entries.begin(), entries.end()), expected) << "row " << r;

        std::map<std::pair<int, int>, int> sides;
        for (size_t t = 0; t < entries.size(); t += 3) {
            for (int k = 0; k < 3; ++k)
                ++sides[{entries[t + k], entries[t + (k + 1) % 3]}];
        }
        for (const auto& [side, count] : sides) {
            EXPECT_EQ(count, 1) << "row " << r << " repeats a side";
            const auto reverse = sides.find({side.second, side.first});
            if (reverse == sides.end()) {
                EXPECT_TRUE(onOneFace(side.first, side.second)) << "row " << r << " leaves a side open";
            }
        }
    }
}

// Corner offsets of the numbering above.
constexpr int kCornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// The inside corners of a row on the cube face where coordinate `axis` is
// `side`, as four bits in the face's own order.
int facePattern(int r, int axis, int side)
{
    int bits = 0;
    for (int c = 0; c < 8; ++c)
        if (kCornerOffset[c][axis] == side && ((r >> c) & 1))
            bits |= 1 << (kCornerOffset[c][(axis + 1) % 3] + 2 * kCornerOffset[c][(axis + 2) % 3]);
    return bits;
}

// The sides row r draws on the cube face where coordinate `axis` is `side`,
// each as its two edges' positions within the face (doubled corner offsets
// summed, the face's own coordinate dropped), in the direction the mesh
// gets them (the table's first two entries swapped).
std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> faceSides(int r, int axis, int side)
{
    auto onFace = [&](int e) {
        return kCornerOffset[tam::MarchingCubesEdgeCorners[e][0]][axis] == side &&
               kCornerOffset[tam::MarchingCubesEdgeCorners[e][1]][axis] == side;
    };
    auto inFace = [&](int e) {
        int p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = kCornerOffset[tam::MarchingCubesEdgeCorners[e][0]][k] +
                   kCornerOffset[tam::MarchingCubesEdgeCorners[e][1]][k];
        return std::make_pair(p[(axis + 1) % 3], p[(axis + 2) % 3]);
    };
    std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> out;
    const std::vector<int> entries = row(r);
    for (size_t t = 0; t < entries.size(); t += 3) {
        const int v[3] = {entries[t + 1], entries[t], entries[t + 2]};
        for (int k = 0; k < 3; ++k)
            if (onFace(v[k]) && onFace(v[(k + 1) % 3]))
                out.insert({inFace(v[k]), inFace(v[(k + 1) % 3])});
    }
    return out;
}

// Two cubes that share a face draw the same sides on it, in opposite
// directions, whatever their other corners: each side of the surface then
// has exactly one triangle on either side, so the walk can pair twins as it
// goes and the result is closed.
TEST(MarchingCubesTableTest, NeighboursAgreeOnTheirSharedFace)
{
    for (int axis = 0; axis < 3; ++axis) {
        for (int lower = 0; lower < 256; ++lower) {
            for (int upper = 0; upper < 256; ++upper) {
                // The lower cube's far face is the upper cube's near face.
                if (facePattern(lower, axis, 1) != facePattern(upper, axis, 0))
                    continue;
                std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> reversed;
                for (const auto& [from, to] : faceSides(upper, axis, 0))
                    reversed.insert({to, from});
                ASSERT_EQ(faceSides(lower, axis, 1), reversed) << "axis " << axis << " rows " << lower << ", " << upper;
            }
        }
    }
}

} // namespace
