// Column lists: normalisation and the merges of the voxel booleans.
#include "Voxel/VoxelColumns.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using List = tam::VoxelColumns::List;

TEST(VoxelColumnsTest, NormalisingKeepsOneCrossingPerInterval)
{
    struct Case {
        List in, out;
    };
    const Case cases[] = {
        {{0.3f, 0.7f, 2.4f, 5.1f}, {2.4f, 5.1f}}, // an even number in one interval cancels
        {{0.2f, 0.5f, 0.8f, 4.5f}, {0.2f, 4.5f}}, // an entry keeps its first
        {{1.5f, 3.2f, 3.5f, 3.9f}, {1.5f, 3.9f}}, // an exit keeps its last
        {{1.1f, 1.2f, 1.3f, 1.4f}, {}},           // everything in one interval
        {{1.1f, 1.2f, 1.3f}, {1.1f}},             // three there: one stays
        {{-0.5f, 3.5f}, {-0.5f, 3.5f}},           // already normal
        {{-1.5f, -1.2f, 2.0f, 2.5f}, {}},         // two pairs cancel
    };
    for (const Case& c : cases) {
        List z = c.in;
        tam::normalizeColumnList(z);
        EXPECT_EQ(z, c.out);
    }
}

TEST(VoxelColumnsTest, NormalisingARecordDropsEmptiedColumns)
{
    tam::VoxelColumns r;
    r.columns[tam::columnKey(-3, 7)] = {0.3f, 0.7f};
    r.columns[tam::columnKey(4, -2)] = {0.5f, 4.5f};
    tam::normalizeColumns(r);
    ASSERT_EQ(r.columns.size(), 1u);
    EXPECT_EQ(r.columns.count(tam::columnKey(4, -2)), 1u);
    EXPECT_EQ(tam::columnA(tam::columnKey(-3, 7)), -3);
    EXPECT_EQ(tam::columnB(tam::columnKey(-3, 7)), 7);
}

TEST(VoxelColumnsTest, MergesOfTwoLists)
{
    struct Case {
        List a, b, uni, inter, sub;
    };
    const Case cases[] = {
        {{0, 2}, {1, 3}, {0, 3}, {1, 2}, {0, 1}},
        {{0, 1}, {2, 3}, {0, 1, 2, 3}, {}, {0, 1}},
        {{1, 2}, {0, 3}, {0, 3}, {1, 2}, {}},
        {{0, 2}, {0, 1}, {0, 2}, {0, 1}, {1, 2}}, // both enter together
        {{0, 2}, {1, 2}, {0, 2}, {1, 2}, {0, 1}}, // both leave together
        {{0, 1}, {1, 2}, {0, 2}, {}, {0, 1}},     // one leaves where the other enters
        {{1, 2}, {0, 1}, {0, 2}, {}, {1, 2}},
        {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {}},           // the same solid
        {{0, 4}, {1, 2}, {0, 4}, {1, 2}, {0, 1, 2, 4}}, // B inside A
        {{0, 1, 2, 3}, {}, {0, 1, 2, 3}, {}, {0, 1, 2, 3}},
        {{}, {0, 1}, {0, 1}, {}, {}},
    };
    for (const Case& c : cases) {
        List u, i, s;
        tam::mergeUnion(c.a, c.b, u);
        tam::mergeIntersection(c.a, c.b, i);
        tam::mergeSubtraction(c.a, c.b, s);
        EXPECT_EQ(u, c.uni);
        EXPECT_EQ(i, c.inter);
        EXPECT_EQ(s, c.sub);
        // Every result stays a list of inside runs.
        for (const List* r : {&u, &i, &s})
            EXPECT_EQ(r->size() % 2, 0u);
    }
}

TEST(VoxelColumnsTest, ColumnOperationsMatchColumnsByKey)
{
    const uint64_t both = tam::columnKey(0, 0);
    const uint64_t onlyA = tam::columnKey(1, 0);
    const uint64_t onlyB = tam::columnKey(0, 1);
    tam::VoxelColumns a, b;
    a.columns[both] = {0, 2};
    a.columns[onlyA] = {5, 6};
    b.columns[both] = {1, 3};
    b.columns[onlyB] = {7, 8};
    auto run = [&](int kind) {
        tam::VoxelColumns r = a;
        tam::combineColumns(r, b, tam::VoxelOperation(kind));
        return r.columns;
    };
    using Map = std::unordered_map<uint64_t, List>;
    EXPECT_EQ(run(0), (Map{{both, {0, 3}}, {onlyA, {5, 6}}, {onlyB, {7, 8}}}));
    EXPECT_EQ(run(1), (Map{{both, {1, 2}}}));
    EXPECT_EQ(run(2), (Map{{both, {0, 1}}, {onlyA, {5, 6}}}));
    EXPECT_EQ(run(3), a.columns);
    EXPECT_EQ(run(-1), a.columns);

    // A column whose result is empty goes.
    tam::VoxelColumns inner;
    inner.columns[both] = {1, 2};
    tam::VoxelColumns outer;
    outer.columns[both] = {0, 3};
    tam::subtractColumns(inner, outer);
    EXPECT_TRUE(inner.columns.empty());
}

TEST(VoxelColumnsTest, RecordTransformsPutCellsInWorldOrder)
{
    const double s = 0.25;
    // (a, b, c) = (1, 2, 3) of each axis lands on the voxel centre of the
    // world cell the axis table names.
    const tam::dvec3 expected[3] = {{1, 2, 3}, {3, 1, 2}, {2, 3, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        const tam::dvec3 p = tam::columnTransform(axis, s).transformPoint(tam::dvec3(1, 2, 3));
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(p[k], (expected[axis][k] + 0.5) * s) << "axis " << axis;
    }
}

} // namespace
