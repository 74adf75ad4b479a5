// The cloth's constraint textures as staged on the processor: the endpoint
// texels, the per-vertex lists the solver walks and the rest lengths.
#include "MeshBuilders.h"
#include "Scene/Elements/Mesh/ClothConstraints.h"
#include "Scene/Elements/Mesh/RecordTexels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <set>
#include <utility>
#include <vector>

namespace {

using tam::BoundsMode;
using tam::ClothLayout;
using tam::Mesh;
using tam::vec3;
using namespace tam::test;

// A triangle and then a vertex that no face uses (a rebuild would drop it):
// it gets no constraint.
Mesh triangleAndLoneVertex()
{
    Mesh m = builtTriangle345();
    m.addVertex(vec3(5, 5, 5));
    return m;
}

struct Staged {
    ClothLayout layout;
    std::vector<int> pairs;
    std::vector<std::vector<int>> perVertex;
    std::vector<int16_t> starts, list;
};

Staged stage(const Mesh& m)
{
    Staged s;
    tam::buildClothConstraints(m, s.pairs, &s.perVertex);
    s.layout = tam::clothLayout(int(s.pairs.size() / 2));
    const auto vertexSize = tam::recordTextureSize(int(m.verts.size()));
    s.starts.assign(std::size_t(vertexSize.first * vertexSize.second) * 2, 0);
    s.list.assign(std::size_t(s.layout.Lists.first * s.layout.Lists.second) * 2, 0);
    tam::stageClothLists(s.pairs, s.perVertex, s.layout, s.starts.data(), s.starts.size() / 2, s.list.data());
    return s;
}

// The solver's walk of vertex i's list: (constraint, +1 at its first end or
// -1 at its second) per entry, stopping as the shader does.
std::vector<std::pair<int, int>> walk(const Staged& s, std::size_t i)
{
    std::vector<std::pair<int, int>> out;
    const int b = s.layout.Constraints.first, e = s.layout.Lists.first;
    const int total = e * s.layout.Lists.second;
    if (s.starts[2 * i] < 0)
        return out;
    int k = s.starts[2 * i] + e * s.starts[2 * i + 1];
    for (bool first = true; k < total; first = false, ++k) {
        const int x = s.list[2 * std::size_t(k)], y = s.list[2 * std::size_t(k) + 1];
        if (!first && x <= 0)
            break;
        const int column = (x < 0 ? -x : x) - 1;
        const int row = y > 0 ? y - 1 : -y - 1;
        out.emplace_back(column + b * row, y > 0 ? 1 : -1);
    }
    return out;
}

TEST(ClothLayoutTest, ASingleTriangle)
{
    const Mesh t = builtTriangle345();
    const Staged s = stage(t);
    EXPECT_EQ(s.layout.Count, 3);
    EXPECT_EQ(s.layout.Constraints, std::make_pair(2, 2));
    // Six entries and the terminator after them.
    EXPECT_EQ(s.layout.Lists, std::make_pair(2, 4));
    EXPECT_EQ(std::vector<int16_t>(s.list.begin() + 12, s.list.end()), std::vector<int16_t>(4, -1));

    std::vector<int16_t> ends(4 * 4);
    tam::stageClothEndpoints(s.pairs, 2, ends.data(), 4);
    for (int w = 0; w < 3; ++w) {
        EXPECT_EQ(ends[4 * w] + 2 * ends[4 * w + 1], s.pairs[2 * w]) << w;
        EXPECT_EQ(ends[4 * w + 2] + 2 * ends[4 * w + 3], s.pairs[2 * w + 1]) << w;
    }
    EXPECT_EQ(std::vector<int16_t>(ends.begin() + 12, ends.end()), std::vector<int16_t>(4, -1));
}

// Every vertex's walk meets exactly its own constraints, each with the sign
// of its end, and then stops: the next list's first entry or the terminator
// ends it, an empty list is never entered.
TEST(ClothLayoutTest, EveryWalkVisitsItsOwnConstraintsOnly)
{
    const Mesh meshes[] = {builtTriangle345(), builtCube(), builtGrid(3), triangleAndLoneVertex()};
    for (const Mesh& m : meshes) {
        const Staged s = stage(m);
        ASSERT_GE(s.layout.Lists.first * s.layout.Lists.second, 2 * s.layout.Count + 1);
        for (std::size_t i = 0; i < m.verts.size(); ++i) {
            std::vector<std::pair<int, int>> expected;
            for (int w : s.perVertex[i])
                expected.emplace_back(w, s.pairs[2 * std::size_t(w)] == int(i) ? 1 : -1);
            EXPECT_EQ(walk(s, i), expected) << "vertex " << i << " of " << m.verts.size();
        }
        for (std::size_t i = m.verts.size(); i < s.starts.size() / 2; ++i)
            EXPECT_EQ(s.starts[2 * i], -1) << i;
    }
    const Staged lone = stage(triangleAndLoneVertex());
    EXPECT_TRUE(lone.perVertex[3].empty());
    EXPECT_EQ(lone.starts[6], -1);
    EXPECT_EQ(lone.starts[7], -1);
}

// Stored lengths serve the first constraints; past them the rest is
// measured, and stored lengths beyond the constraints are ignored.
TEST(ClothLayoutTest, StoredLengthsFirstThenMeasured)
{
    const Mesh t = builtTriangle345();
    std::vector<int> pairs;
    tam::buildClothConstraints(t, pairs, nullptr);
    const std::deque<float> measured = tam::clothRestLengths(t, pairs);
    ASSERT_EQ(measured.size(), 3u);
    const struct {
        std::deque<float> stored;
        std::vector<float> expected;
    } cases[] = {
        {{}, {measured[0], measured[1], measured[2], 0}},
        {{0.5f}, {0.5f, measured[1], measured[2], 0}},
        {{0.5f, 1.5f, 2.5f}, {0.5f, 1.5f, 2.5f, 0}},
        {{0.5f, 1.5f, 2.5f, 3.5f, 4.5f}, {0.5f, 1.5f, 2.5f, 0}},
    };
    for (const auto& c : cases) {
        std::vector<float> out(4, -7.0f);
        tam::stageClothLengths(t, pairs, c.stored, out.data(), out.size());
        EXPECT_EQ(out, c.expected) << c.stored.size() << " stored";
    }
}

} // namespace
