// The brush table as the main window installs it: every id from 0 to 70 has
// its start values, and a change of one id's strength is seen by exactly the
// ids that share its record.
#include "MainWindow/BrushDefaults.h"
#include "input/BrushProperties.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace tam;

namespace {

struct Row {
    std::vector<int> ids;
    float strength, falloff, elevation;
};

// The groups and their values; every id not listed is alone with (1, 0, 0).
const Row kGroups[] = {
    {{20, 21}, 0.1f, 0.0f, 0.0f},         {{24, 25}, 1.0f, 0.0f, 0.0f},  {{22, 23}, 1.0f, 0.5f, 0.1f},
    {{12, 13}, 1.0f, 0.7f, 0.3f},         {{14, 15}, 0.03f, 0.0f, 0.0f}, {{31, 32}, 0.3f, 0.0f, 0.0f},
    {{16, 17, 18, 19}, 0.1f, 0.0f, 0.0f}, {{34}, 1.0f, 0.5f, 0.05f},     {{70}, 1.0f, 0.0f, 0.0f},
};

const Row& groupOf(int id)
{
    static const Row alone{{}, 1.0f, 0.0f, 0.0f};
    for (const Row& row : kGroups)
        for (int member : row.ids)
            if (member == id)
                return row;
    return alone;
}

TEST(BrushDefaultsTest, EveryIdHasItsValuesAndSharesWithItsGroupOnly)
{
    BrushTable.clear();
    installBrushDefaults();
    ASSERT_EQ(BrushTable.size(), 71u);
    for (int id = 0; id <= 70; ++id) {
        SCOPED_TRACE(id);
        const Row& row = groupOf(id);
        const BrushProperties& b = *BrushTable.at(id);
        EXPECT_EQ(b.Strength, row.strength);
        EXPECT_EQ(b.Falloff, row.falloff);
        EXPECT_EQ(b.Elevation, row.elevation);
        EXPECT_EQ(b.DefaultStrength, row.strength);
        EXPECT_EQ(b.DefaultFalloff, row.falloff);
        EXPECT_EQ(b.DefaultElevation, row.elevation);
    }

    for (int id = 0; id <= 70; ++id) {
        SCOPED_TRACE(id);
        std::vector<float> before;
        for (int other = 0; other <= 70; ++other)
            before.push_back(BrushTable.at(other)->Strength);
        BrushTable.at(id)->Strength = 0.5f + 0.001f * float(id);
        const Row& row = groupOf(id);
        const std::set<int> sharing =
            row.ids.empty() ? std::set<int>{id} : std::set<int>(row.ids.begin(), row.ids.end());
        for (int other = 0; other <= 70; ++other) {
            if (sharing.count(other)) {
                EXPECT_EQ(BrushTable.at(other)->Strength, 0.5f + 0.001f * float(id)) << other;
            } else {
                EXPECT_EQ(BrushTable.at(other)->Strength, before[std::size_t(other)]) << other;
            }
        }
    }
    BrushTable.clear();
}

} // namespace
