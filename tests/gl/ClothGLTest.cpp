// The cloth on the graphics card: the solver step against the same
// relaxation on the processor, the cases where it must not move anything,
// and the rest state kept across copies.
#include "MeshBuilders.h"
#include "RenderFixture.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Elements/Mesh/ClothConstraints.h"
#include "Scene/ElementConversions.h"
#include "Scene/Tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace tam::test {
namespace {

std::vector<vec3> positionsOf(Cloth& c)
{
    std::vector<float> texels(std::size_t(c.vertexTexels()) * 3);
    c.readPositions(c.Current, texels.data());
    std::vector<vec3> out;
    for (std::size_t i = 0; i < c.verts.size(); ++i)
        out.emplace_back(texels[3 * i], texels[3 * i + 1], texels[3 * i + 2]);
    return out;
}

// The solver step on the processor: every iteration computes all the
// corrections from the same positions, then moves both ends of each.
std::vector<vec3> relaxed(std::vector<vec3> p, const std::vector<int>& pairs, const std::deque<float>& rest)
{
    for (int it = 0; it < Cloth::Iterations; ++it) {
        std::vector<vec3> move(p.size(), vec3(0, 0, 0));
        for (std::size_t w = 0; w < rest.size(); ++w) {
            const int a = pairs[2 * w], b = pairs[2 * w + 1];
            const vec3 d = p[std::size_t(b)] - p[std::size_t(a)];
            const float len = d.length();
            if (len < 1e-12f)
                continue;
            const vec3 e = d * ((1.0f - rest[w] / len) * Cloth::Stiffness);
            move[std::size_t(a)] = move[std::size_t(a)] + e;
            move[std::size_t(b)] = move[std::size_t(b)] - e;
        }
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = p[i] + move[i];
    }
    return p;
}

// A 4 x 4 grid bent out of its plane: many lists over several rows.
Mesh bentGrid()
{
    Mesh m(tam::AttributeLayout::None);
    addGrid(m, 4);
    for (Mesh::Vertex& v : m.verts)
        v.position.z = 0.3f * std::sin(v.position.x * 1.3f + v.position.y * 0.7f);
    m.rebuild(BoundsMode::BoxOnly);
    return m;
}

// A quad whose two first corners coincide: the constraint between them has
// no direction and must leave them alone.
Mesh pinchedQuad()
{
    Mesh m(tam::AttributeLayout::None);
    m.addVertex(vec3(0, 0, 0));
    m.addVertex(vec3(0, 0, 0));
    m.addVertex(vec3(2, 2, 0));
    m.addVertex(vec3(0, 2, 0));
    m.addFace({0, 1, 2, 3});
    m.rebuild(BoundsMode::BoxOnly);
    return m;
}

class ClothGLTest : public ElementRenderTest { };

// Rest lengths at a scale of the current ones (stored, as a record gives
// them): one step matches the processor's relaxation.
TEST_F(ClothGLTest, OneStepMatchesTheProcessorRelaxation)
{
    const struct {
        Mesh (*build)();
        float scale;
    } cases[] = {{builtTriangle345, 0.5f}, {bentGrid, 0.8f}, {builtCube, 1.2f}, {pinchedQuad, 0.7f}};
    for (const auto& c : cases) {
        Cloth cloth(c.build());
        std::vector<int> pairs;
        cloth.buildConstraints(pairs, nullptr);
        std::deque<float> rest = cloth.restLengths(pairs);
        for (float& r : rest)
            r *= c.scale;
        cloth.StoredLengths = rest;
        ASSERT_TRUE(cloth.compile());
        EXPECT_TRUE(cloth.ClothCompiled);
        EXPECT_TRUE(cloth.StoredLengths.empty());
        EXPECT_EQ(cloth.currentRestLengths(), rest);
        const std::vector<vec3> before = positionsOf(cloth);
        cloth.StrokeActive = true;
        cloth.simulate();
        const std::vector<vec3> after = positionsOf(cloth);
        const std::vector<vec3> expected = relaxed(before, pairs, rest);
        for (std::size_t i = 0; i < after.size(); ++i) {
            ASSERT_TRUE(finite(after[i])) << i;
            expectNear(after[i], expected[i], 1e-4f);
        }
    }
}

// Rest lengths half the edges: the step shortens every edge without
// overshooting its rest length.
TEST_F(ClothGLTest, AStretchedTriangleContractsTowardsItsRest)
{
    Cloth cloth(builtTriangle345());
    std::vector<int> pairs;
    cloth.buildConstraints(pairs, nullptr);
    std::deque<float> rest = cloth.restLengths(pairs);
    for (float& r : rest)
        r *= 0.5f;
    cloth.StoredLengths = rest;
    ASSERT_TRUE(cloth.compile());
    const std::vector<vec3> before = positionsOf(cloth);
    cloth.StrokeActive = true;
    cloth.simulate();
    const std::vector<vec3> after = positionsOf(cloth);
    for (std::size_t w = 0; w < rest.size(); ++w) {
        const std::size_t a = std::size_t(pairs[2 * w]), b = std::size_t(pairs[2 * w + 1]);
        const float was = (before[b] - before[a]).length(), now = (after[b] - after[a]).length();
        EXPECT_LT(now, was) << w;
        EXPECT_GT(now, rest[w]) << w;
    }
}

// Simulation switched off, no stroke under way, or a stamp stroke: the step
// moves nothing.
TEST_F(ClothGLTest, TheStepRestsWhenItMust)
{
    const struct {
        bool simulating, stroke, stamp;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        Cloth cloth(builtTriangle345());
        std::vector<int> pairs;
        cloth.buildConstraints(pairs, nullptr);
        cloth.StoredLengths = {0.1f, 0.1f, 0.1f};
        ASSERT_TRUE(cloth.compile());
        const std::vector<vec3> before = positionsOf(cloth);
        cloth.Simulating = c.simulating;
        cloth.StrokeActive = c.stroke;
        cloth.StampStroke = c.stamp;
        cloth.simulate();
        EXPECT_EQ(positionsOf(cloth), before) << c.simulating << c.stroke << c.stamp;
    }
}

// A compiled cloth keeps its rest state in its textures: a copy takes it
// from there, and a release followed by a compile takes the current shape.
TEST_F(ClothGLTest, CopiesKeepTheRestStateOfTheTextures)
{
    Cloth cloth(builtTriangle345());
    cloth.StoredLengths = {1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(cloth.compile());
    std::unique_ptr<Cloth> copy(cloth.clone());
    EXPECT_EQ(copy->StoredLengths, (std::deque<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(copy->fboC, nullptr);

    cloth.release();
    EXPECT_FALSE(cloth.ClothCompiled);
    EXPECT_EQ(cloth.Constraints, nullptr);
    ASSERT_TRUE(cloth.compile());
    std::vector<int> pairs;
    cloth.buildConstraints(pairs, nullptr);
    EXPECT_EQ(cloth.currentRestLengths(), cloth.restLengths(pairs));
}

// Conversions and baking take the shape on the graphics card, not the
// records of the last compile.
TEST_F(ClothGLTest, ConversionsReadTheSimulatedShapeBack)
{
    auto* cloth = new Cloth(bentGrid());
    std::vector<int> pairs;
    cloth->buildConstraints(pairs, nullptr);
    cloth->StoredLengths = std::deque<float>(pairs.size() / 2, 0.5f);
    ASSERT_TRUE(cloth->compile());
    cloth->StrokeActive = true;
    cloth->simulate();
    const std::vector<vec3> moved = positionsOf(*cloth);
    ASSERT_NE(vec3(cloth->verts[0].position), moved[0]);

    const auto expectMoved = [&](const Mesh& m) {
        ASSERT_EQ(m.verts.size(), moved.size());
        for (std::size_t i = 0; i < moved.size(); ++i)
            EXPECT_EQ(vec3(m.verts[i].position), moved[i]) << i;
    };
    std::unique_ptr<Mesh> copy(copyAsMesh(cloth));
    expectMoved(*copy);
    std::unique_ptr<Clay> clay(toClay(cloth));
    expectMoved(*clay);
    std::unique_ptr<Tool> tool(new Tool(Shared<Element>(cloth), mat34(), mat34(), Material()));
    Mesh* out = nullptr;
    EXPECT_EQ(tool->toMesh(false, false, out), tool.get());
    std::unique_ptr<Mesh> baked(out);
    expectMoved(*baked);
}

} // namespace
} // namespace tam::test
