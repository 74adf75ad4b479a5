// The pose chain solver on small chains: reaching, rotation constraints, a
// chain of one tool, an unreachable target and a singular pivot space.
#include <gtest/gtest.h>

#include "Interaction/PoseSolver.h"
#include "SceneTestSupport.h"
#include "math/Frames.h"

#include <cmath>
#include <memory>

using namespace tam;
using namespace tam::test;

namespace {

// Tools nested like a limb: tool 0 turns about the origin, every next tool
// hangs one unit further along X; the tip is one unit beyond the last pivot.
class PoseChainTest : public LiveCountTest {
protected:
    std::vector<std::unique_ptr<Tool>> owned;
    std::vector<Tool*> chain;

    void build(int n)
    {
        for (int i = 0; i < n; ++i) {
            const mat34 offset = mat34::translation(dvec3(i == 0 ? 0.0 : 1.0, 0, 0));
            owned.emplace_back(newTool(Shared<Element>(), mat34(), offset));
            chain.push_back(owned.back().get());
        }
    }
    void TearDown() override
    {
        chain.clear();
        owned.clear();
        LiveCountTest::TearDown();
    }

    std::vector<mat34> parentWorld() const
    {
        std::vector<mat34> w{mat34()};
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            w.push_back(composeTransforms(chain[i]->matrix(), w.back()));
        return w;
    }
    dvec3 pivot(size_t i) const { return parentWorld()[i].transformPoint(chain[i]->Offset.origin()); }
    // The tip: one unit along the last tool's own X from its pivot.
    dvec3 tip() const
    {
        return composeTransforms(chain.back()->matrix(), parentWorld().back()).transformPoint(dvec3(1, 0, 0));
    }
    vec3 tipf() const
    {
        const dvec3 t = tip();
        return vec3(float(t.x), float(t.y), float(t.z));
    }
    // One drag frame: the point under the cursor is the current tip.
    void drag(const vec3& target)
    {
        std::vector<mat34> w = parentWorld();
        solveChainPose(chain, w, tipf(), target);
    }
    bool allFinite() const
    {
        for (const Tool* t : chain)
            if (!isFiniteTransform(t->Frame))
                return false;
        return true;
    }
};

double distance(const dvec3& a, const dvec3& b)
{
    return (a - b).length();
}

TEST_F(PoseChainTest, ThreeJointsReachATargetWithinReachKeepingTheirLengths)
{
    build(3);
    const vec3 target(1.5f, 1.5f, 0.5f);
    std::vector<mat34> before;
    for (Tool* t : chain)
        before.push_back(t->Frame);

    // A target at the tip moves nothing.
    drag(tipf());
    for (size_t i = 0; i < chain.size(); ++i)
        for (int k = 0; k < 12; ++k)
            EXPECT_NEAR(chain[i]->Frame.m[k], before[i].m[k], 1e-6) << i;

    double previous = distance(tip(), dvec3(target));
    for (int frame = 0; frame < 20; ++frame) {
        drag(target);
        const double now = distance(tip(), dvec3(target));
        EXPECT_LE(now, previous + 1e-4) << "frame " << frame;
        previous = now;
    }
    EXPECT_LT(previous, 0.02);
    EXPECT_NEAR(distance(pivot(1), pivot(0)), 1.0, 1e-5);
    EXPECT_NEAR(distance(pivot(2), pivot(1)), 1.0, 1e-5);
    EXPECT_NEAR(distance(tip(), pivot(2)), 1.0, 1e-5);
    EXPECT_NEAR(distance(pivot(0), dvec3(0, 0, 0)), 0.0, 1e-9) << "the base stays";
}

TEST_F(PoseChainTest, AConstrainedJointTurnsOnlyAboutItsAxisAndTheOthersFollow)
{
    build(3);
    chain[0]->RotationConstraint = vec3(0, 0, 1);
    const vec3 target(1.0f, 1.0f, 1.2f);
    for (int frame = 0; frame < 30; ++frame)
        drag(target);
    // Joint 0 turned about Z only: its Z axis is still Z, and it did turn.
    const dvec3 z = chain[0]->Frame.zAxis();
    EXPECT_NEAR(z.x, 0.0, 1e-9);
    EXPECT_NEAR(z.y, 0.0, 1e-9);
    EXPECT_NEAR(z.z, 1.0, 1e-9);
    EXPECT_GT(std::abs(chain[0]->Frame.xAxis().y), 1e-3) << "it turned";
    EXPECT_NEAR(pivot(1).z, 0.0, 1e-6) << "the first segment stays in its plane";
    // The free joints carry the tip out of that plane to the target.
    EXPECT_LT(distance(tip(), dvec3(target)), 0.05);
    EXPECT_TRUE(allFinite());
}

TEST_F(PoseChainTest, AChainOfOneToolTurnsTowardTheTargetAboutItsPivot)
{
    build(1);
    drag(vec3(0, 2, 0));
    const dvec3 t = tip();
    EXPECT_NEAR(t.x, 0.0, 1e-6);
    EXPECT_NEAR(t.y, 1.0, 1e-6);
    EXPECT_NEAR(t.z, 0.0, 1e-6);
    // Straight behind: a half turn.
    drag(vec3(0, -3, 0));
    EXPECT_NEAR(tip().y, -1.0, 1e-6);
}

TEST_F(PoseChainTest, AnUnreachableTargetStretchesTheChainTowardIt)
{
    build(3);
    const vec3 target(0, 10, 0);
    for (int frame = 0; frame < 10; ++frame)
        drag(target);
    // Straight toward the target from the base, every length kept.
    EXPECT_NEAR(pivot(1).y, 1.0, 1e-4);
    EXPECT_NEAR(pivot(2).y, 2.0, 1e-4);
    EXPECT_NEAR(tip().y, 3.0, 1e-4);
    EXPECT_NEAR(tip().x, 0.0, 1e-4);
    EXPECT_TRUE(allFinite());
}

TEST_F(PoseChainTest, ASingularPivotSpaceLeavesItsToolUnturnedAndNothingNonFinite)
{
    build(3);
    // Tool 1 is flattened to nothing along Z: its pivot space has no inverse.
    chain[1]->Offset = mat34(Matrix3<double>(dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, 0)), dvec3(1, 0, 0));
    const mat34 frameBefore = chain[1]->Frame;
    for (int frame = 0; frame < 5; ++frame)
        drag(vec3(1.0f, 1.5f, 0.3f));
    EXPECT_TRUE(allFinite());
    EXPECT_TRUE(chain[1]->Frame == frameBefore);
    // The others still move.
    EXPECT_FALSE(chain[0]->Frame == mat34());
}

TEST_F(PoseChainTest, AnEmptyChainDoesNothing)
{
    std::vector<mat34> w;
    solveChainPose({}, w, vec3(0, 0, 0), vec3(1, 1, 1));
    EXPECT_TRUE(w.empty());
}

} // namespace
