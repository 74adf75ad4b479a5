// The processor brush kernels on small point sets.
#include "Deformers/Deformers.h"
#include "memory/ScratchLease.h"
#include "util/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace tam;

namespace {

using Kernel = std::function<void(int n, vec3* points)>;

const vec3 kUp(0, 0, 1);
const vec3 kOrigin(0, 0, 0);

bool sameBits(const vec3& a, const vec3& b)
{
    return std::memcmp(&a, &b, sizeof(vec3)) == 0;
}

bool finite(const vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void expectNear(const vec3& a, const vec3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A 10 x 10 grid of points in the plane z = 0, spacing 1, centred on the origin.
std::vector<vec3> grid()
{
    std::vector<vec3> p;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            p.push_back(vec3(float(x) - 4.5f, float(y) - 4.5f, 0.0f));
    return p;
}

std::vector<vec3> run(const Kernel& k, std::vector<vec3> p)
{
    k(int(p.size()), p.data());
    return p;
}

// An image of width x height texels in one float channel.
class Image : public StampImage {
public:
    Image(int w, int h, float top) : w_(w), h_(h), top_(top), values_(std::size_t(w * h), 0.0f) { }
    float& at(int x, int y) { return values_[std::size_t(x + y * w_)]; }
    int width() const override { return w_; }
    int height() const override { return h_; }
    float maxValue() const override { return top_; }
    float sample(float x, float y) const override
    {
        const int i = int(std::floor(x)), j = int(std::floor(y));
        auto v = [&](int c, int r) {
            c = std::min(std::max(c, 0), w_ - 1);
            r = std::min(std::max(r, 0), h_ - 1);
            return values_[std::size_t(c + r * w_)];
        };
        const float fx = x - float(i), fy = y - float(j);
        const float top = v(i, j) + (v(i + 1, j) - v(i, j)) * fx;
        const float bottom = v(i, j + 1) + (v(i + 1, j + 1) - v(i, j + 1)) * fx;
        return top + (bottom - top) * fy;
    }

private:
    int w_, h_;
    float top_;
    std::vector<float> values_;
};

Image& centreImage()
{
    static Image image = [] {
        Image i(4, 4, 255.0f);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                i.at(x, y) = 100.0f;
        i.at(2, 2) = 255.0f;
        return i;
    }();
    return image;
}

struct LimitCase {
    std::string name;
    Kernel kernel;
    vec3 onLimit; // exactly on the kernel's limit around the origin
    vec3 inside;  // a little inside, where the kernel does move points
};

// Radius 5 and the normal +z throughout; stamps span L = 2 (R = L * 1.4142).
std::vector<LimitCase> limitCases()
{
    const float r = 5.0f;
    const std::vector<vec3> C{kOrigin}, N{kUp}, X{vec3(1, 0, 0)};
    const float R = float(2.0 * 1.4142);
    return {
        {"AddSub", [=](int n, vec3* p) { deformerAddSub(n, p, C, N, r, 0.0f, 1.0f, 1.0f, true); }, vec3(5, 0, 0),
         vec3(4.5f, 0, 0)},
        {"AddSubDir", [=](int n, vec3* p) { deformerAddSubDir(n, p, C, X, N, r, 0.0f, 1.0f, 2.0f, true); },
         vec3(0, 1, -7), vec3(0, 0.9f, -6.3f)},
        {"Stamp",
         [=](int n, vec3* p) {
             deformerAddSubStamp(n, p, C, {vec3(2, 0, 0)}, N, {false}, centreImage(), 1.0f, true, true);
         },
         vec3(0, 0, R), vec3(0, 0, 0.9f * R)},
        // Falloff 1 weighs the ring between r and r * sqrt(2) fully, so the
        // point inside is beyond r.
        {"Crease", [=](int n, vec3* p) { deformerCrease(n, p, C, X, N, r, 1.0f, 1.0f, false); }, vec3(0, 1, -7),
         vec3(0, 1, -6.3f)},
        {"Deform", [=](int n, vec3* p) { deformerDeform(n, p, C, {vec3(0, 0, 1)}, r, 0.5f); }, vec3(5, 0, 0),
         vec3(4.5f, 0, 0)},
        {"DeformVolume", [=](int n, vec3* p) { deformerDeformVolume(n, p, C, {frameFromNormal(kUp, false)}, 1.0f, r); },
         vec3(5, 0, 0), vec3(4.5f, 0, 0)},
        {"Pinch", [=](int n, vec3* p) { deformerPinch(n, p, C, 1.0f, r); }, vec3(0, 3, 4), vec3(0, 2.7f, 3.6f)},
        {"Twist", [=](int n, vec3* p) { deformerTwist(n, p, C, N, r, 0.0f, 1.0f); }, vec3(3, 4, 0),
         vec3(2.7f, 3.6f, 0)},
    };
}

} // namespace

TEST(DeformersTest, APointOnTheLimitStaysAndOneInsideMoves)
{
    for (const LimitCase& c : limitCases()) {
        SCOPED_TRACE(c.name);
        // Five points: four go through the grouped distance test, the last alone.
        const std::vector<vec3> in{c.onLimit, c.inside, c.onLimit, c.inside, c.onLimit};
        const std::vector<vec3> out = run(c.kernel, in);
        for (std::size_t j = 0; j < in.size(); ++j) {
            EXPECT_EQ(sameBits(out[j], in[j]), j % 2 == 0) << j;
            EXPECT_TRUE(finite(out[j]));
        }
        EXPECT_TRUE(sameBits(out[1], out[3]));
    }
}

TEST(DeformersTest, NothingMovesWithoutPointsOrCopies)
{
    for (const LimitCase& c : limitCases()) {
        SCOPED_TRACE(c.name);
        vec3 p = c.inside;
        c.kernel(0, &p);
        EXPECT_TRUE(sameBits(p, c.inside));
        c.kernel(-3, &p);
        EXPECT_TRUE(sameBits(p, c.inside));
    }
    std::vector<vec3> p = grid();
    const std::vector<vec3> before = p;
    deformerAddSub(int(p.size()), p.data(), {}, {}, 5.0f, 0.0f, 1.0f, 1.0f, true);
    deformerPinch(int(p.size()), p.data(), {}, 1.0f, 5.0f);
    for (std::size_t j = 0; j < p.size(); ++j)
        EXPECT_TRUE(sameBits(p[j], before[j]));
}

// k = sat((s - 1) / (falloff - 1)): with falloff 1 the quotient is minus
// infinity inside the rim and plus infinity beyond it; on the rim itself k
// is 0, as everywhere on the rim.
TEST(DeformersTest, FalloffOfOneWeighsNothingInsideTheRimAndWholeBeyondIt)
{
    struct Case {
        float s, falloff, weight;
    };
    const Case cases[] = {{0.0f, 1.0f, 0.0f}, {0.999f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f},  {1.2f, 1.0f, 1.0f},
                          {0.5f, 1.5f, 0.0f}, {1.2f, 1.5f, 0.4f},   {1.0f, 1.5f, 0.0f},  {0.5f, 0.0f, 0.5f},
                          {1.0f, 0.0f, 0.0f}, {1.2f, 0.0f, 0.0f},   {0.25f, 0.5f, 1.0f}, {0.75f, 0.5f, 0.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(falloffWeight(c.s, c.falloff), c.weight) << c.s << " " << c.falloff;

    // AddSub's region ends at the rim: nothing moves, and nothing turns into
    // NaN, also where the distance rounds to the radius.
    for (float falloff : {1.0f, 2.0f}) {
        SCOPED_TRACE(falloff);
        const float r = 3.0f;
        std::vector<vec3> p = grid();
        p.push_back(vec3(std::nextafter(r, 0.0f), 0, 0));
        const std::vector<vec3> before = p;
        deformerAddSub(int(p.size()), p.data(), {kOrigin}, {kUp}, r, falloff, 0.5f, 1.0f, true);
        for (std::size_t j = 0; j < p.size(); ++j)
            EXPECT_TRUE(sameBits(p[j], before[j])) << j;
    }

    // Crease: the points within r stay, the ring out to r * sqrt(2) moves by
    // its whole weight (here a = 0.5 and b = 0: S(0.5) * r * strength).
    const float r = 2.0f;
    std::vector<vec3> p{vec3(0, 0, 0.5f), vec3(1, 0, 1), vec3(1, 0, 2), vec3(1, 0, 3)};
    const std::vector<vec3> before = p;
    deformerCrease(int(p.size()), p.data(), {kOrigin}, {vec3(1, 0, 0)}, {kUp}, r, 1.0f, 0.25f, false);
    EXPECT_TRUE(sameBits(p[0], before[0]));
    EXPECT_TRUE(sameBits(p[1], before[1]));
    expectNear(p[2], before[2] + vec3(0, 0, 0.5f * r * 0.25f));
    EXPECT_TRUE(sameBits(p[3], before[3])); // beyond r * sqrt(2)
    for (const vec3& q : p)
        EXPECT_TRUE(finite(q));
}

TEST(DeformersTest, AddSubRisesTowardsItsHeight)
{
    const float r = 2.0f;
    // On the plane, pushed down (keepNormal false): -strength * r * S(k) along
    // the normal; falloff 0 at half the radius gives k = 0.5, S(k) = 0.5.
    std::vector<vec3> p = run(
        [&](int n, vec3* q) { deformerAddSub(n, q, {kOrigin}, {kUp}, r, 0.0f, 0.8f, 1.0f, false); }, {vec3(1, 0, 0)});
    expectNear(p[0], vec3(1, 0, -0.8f * r * 0.5f));
    // Above the height elevation * r over the plane (measured along M) nothing moves.
    p = run([&](int n, vec3* q) { deformerAddSub(n, q, {kOrigin}, {kUp}, r, 0.0f, 1.0f, 0.25f, true); },
            {vec3(0, 0, 0.6f), vec3(0, 0, 0.4f)});
    EXPECT_TRUE(sameBits(p[0], vec3(0, 0, 0.6f)));
    EXPECT_GT(p[1].z, 0.4f);
}

// Points of a block go through the grouped paths eight and four at a time
// (the 7 left after the groups of eight take both the four-wide and the
// one-point path), whole groups and groups cut by the rim alike; each must
// move exactly as it does alone, on the one-point path, for every ramp and
// height, and with one copy, which moves the points in place.
TEST(DeformersTest, EachPointOfAGroupMovesAsItMovesAlone)
{
    std::vector<vec3> cloud;
    for (int i = 0; i < 1007; ++i) {
        const float t = float(i) * 0.37f;
        cloud.push_back(vec3(2.2f * std::sin(t), 2.2f * std::cos(1.3f * t), 0.9f * std::sin(2.1f * t)));
    }
    const std::vector<vec3> centres{vec3(0.3f, 0, 0), vec3(-0.4f, 0.2f, 0.1f)};
    const std::vector<vec3> normals{kUp, vec3(0, 0.6f, 0.8f)};
    const auto addSub = [&](float falloff, float elevation, bool keep) -> Kernel {
        return [=](int n, vec3* q) { deformerAddSub(n, q, centres, normals, 1.5f, falloff, 0.6f, elevation, keep); };
    };
    const auto deform = [&](float falloff) -> Kernel {
        return [=](int n, vec3* q) { deformerDeform(n, q, centres, normals, 1.5f, falloff); };
    };
    // From falloff 1 on the AddSub ramp weighs nothing inside the radius.
    struct Case {
        std::string name;
        Kernel kernel;
        bool moves;
    };
    const Kernel oneCopy = [&](int n, vec3* q) {
        deformerAddSub(n, q, {centres[1]}, {normals[1]}, 1.5f, 0.4f, 0.6f, 0.5f, true);
    };
    const std::vector<Case> cases{{"AddSub falloff 0", addSub(0.0f, 1.0f, true), true},
                                  {"AddSub one copy", oneCopy, true},
                                  {"AddSub falloff 0.5", addSub(0.5f, 0.3f, false), true},
                                  {"AddSub falloff 1", addSub(1.0f, 1.0f, true), false},
                                  {"AddSub falloff 1.6", addSub(1.6f, 0.7f, true), false},
                                  {"Deform falloff 0.4", deform(0.4f), true},
                                  {"Deform falloff 1", deform(1.0f), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<vec3> grouped = run(c.kernel, cloud);
        int moved = 0;
        for (std::size_t j = 0; j < cloud.size(); ++j) {
            ASSERT_TRUE(sameBits(grouped[j], run(c.kernel, {cloud[j]})[0])) << j;
            moved += !sameBits(grouped[j], cloud[j]);
        }
        EXPECT_EQ(moved > 50, c.moves) << moved;
    }
}

TEST(DeformersTest, AddSubDirKeepsToItsBoxAndHeight)
{
    const float r = 1.0f;
    auto chisel = [&](int n, vec3* q) {
        deformerAddSubDir(n, q, {kOrigin}, {vec3(1, 0, 0)}, {kUp}, r, 0.0f, 1.0f, 0.5f, true);
    };
    // Above the height, outside the box across and along the stroke: still.
    const std::vector<vec3> still{vec3(0, 0, 0.6f), vec3(0, 1.05f, 0), vec3(1.05f, 0, 0), vec3(0, 0, -0.6f)};
    const std::vector<vec3> out = run(chisel, still);
    for (std::size_t j = 0; j < still.size(); ++j)
        EXPECT_TRUE(sameBits(out[j], still[j])) << j;
    // At the centre: w = elevation, along the normal.
    expectNear(run(chisel, {kOrigin})[0], vec3(0, 0, 0.5f));
}

TEST(DeformersTest, DeformWithFalloffOneDragsEveryInsidePointWhole)
{
    const vec3 drag(0.25f, -0.5f, 1.0f);
    std::vector<vec3> p = grid();
    const std::vector<vec3> before = p;
    deformerDeform(int(p.size()), p.data(), {vec3(0.5f, 0.5f, 0)}, {drag}, 3.0f, 1.0f);
    int moved = 0;
    for (std::size_t j = 0; j < p.size(); ++j) {
        const bool inside = (before[j] - vec3(0.5f, 0.5f, 0)).lengthSquared() < 9.0f;
        moved += inside;
        EXPECT_TRUE(sameBits(p[j], inside ? before[j] + drag : before[j])) << j;
    }
    EXPECT_GT(moved, 20);
}

TEST(DeformersTest, DeformVolumeMovesTheCentreByTheWeightAlongZ)
{
    const BrushFrame f = frameFromNormal(vec3(0, 1, 1), false);
    std::vector<vec3> p =
        run([&](int n, vec3* q) { deformerDeformVolume(n, q, {vec3(1, 2, 3)}, {f}, 0.5f, 2.0f); }, {vec3(1, 2, 3)});
    expectNear(p[0], vec3(1, 2, 3) + 0.5f * f.Z());
    // Weight 0: nothing anywhere.
    std::vector<vec3> g = grid();
    const std::vector<vec3> before = g;
    deformerDeformVolume(int(g.size()), g.data(), {kOrigin}, {f}, 0.0f, 4.0f);
    for (std::size_t j = 0; j < g.size(); ++j)
        EXPECT_TRUE(sameBits(g[j], before[j])) << j;
}

TEST(DeformersTest, TwistOfNoAngleMovesNothingAndTheAxisStays)
{
    std::vector<vec3> p = grid();
    p.push_back(vec3(0, 0, 1)); // on the axis through the centre
    const std::vector<vec3> before = p;
    deformerTwist(int(p.size()), p.data(), {kOrigin}, {kUp}, 4.0f, 1.0f, 0.0f);
    for (std::size_t j = 0; j < p.size(); ++j)
        EXPECT_TRUE(sameBits(p[j], before[j])) << j;
    // A quarter turn: the axis point stays, a point near it turns by w.
    const float w = (1.0f - 0.01f / 16.0f) * (1.0f - 0.01f / 16.0f);
    const std::vector<vec3> q = run([](int n, vec3* x) { deformerTwist(n, x, {kOrigin}, {kUp}, 4.0f, 0.0f, 1.0f); },
                                    {vec3(0, 0, 1), vec3(0.1f, 0, 0)});
    EXPECT_TRUE(sameBits(q[0], vec3(0, 0, 1)));
    expectNear(q[1], vec3(0.1f, 0, 0) + w * vec3(-0.1f, 0.1f, 0));
}

TEST(DeformersTest, PinchPullsInAndGrowPushesOut)
{
    const std::vector<vec3> in =
        run([](int n, vec3* p) { deformerPinch(n, p, {kOrigin}, 0.5f, 2.0f); }, {vec3(1, 0, 0)});
    expectNear(in[0], vec3(1.0f - 0.5f * 0.75f * 0.75f, 0, 0));
    const std::vector<vec3> out =
        run([](int n, vec3* p) { deformerPinch(n, p, {kOrigin}, -0.5f, 2.0f); }, {vec3(1, 0, 0)});
    expectNear(out[0], vec3(1.0f + 0.5f * 0.75f * 0.75f, 0, 0));
}

TEST(DeformersTest, StampPressesTheImageAlongTheNormal)
{
    const vec3 normal = normalized(vec3(0, 1, 1));
    const float L = 2.0f, strength = 0.75f;
    for (bool add : {true, false}) {
        const std::vector<vec3> p = run(
            [&](int n, vec3* q) {
                deformerAddSubStamp(n, q, {kOrigin}, {vec3(L, 0, 0)}, {normal}, {false}, centreImage(), strength, add,
                                    true);
            },
            {kOrigin});
        expectNear(p[0], normal * (add ? strength * L : -strength * L));
    }
    // A zero first direction leaves every point where it was.
    std::vector<vec3> g = grid();
    const std::vector<vec3> before = g;
    deformerAddSubStamp(int(g.size()), g.data(), {kOrigin, kOrigin}, {vec3(), vec3(1, 0, 0)}, {kUp, kUp}, {false, true},
                        centreImage(), 1.0f, true, true);
    for (std::size_t j = 0; j < g.size(); ++j)
        EXPECT_TRUE(sameBits(g[j], before[j])) << j;
}

TEST(DeformersTest, CopiesAddUpEachReadingTheEntryPositions)
{
    const vec3 a(0.5f, 0, 0), b(-0.5f, 1, 0);
    struct Case {
        std::string name;
        std::function<void(int, vec3*, const std::vector<vec3>&)> kernel;
    };
    const std::vector<Case> cases{
        {"AddSub",
         [](int n, vec3* p, const std::vector<vec3>& c) {
             deformerAddSub(n, p, c, std::vector<vec3>(c.size(), kUp), 3.0f, 0.3f, 0.5f, 1.0f, true);
         }},
        {"Deform",
         [](int n, vec3* p, const std::vector<vec3>& c) {
             deformerDeform(n, p, c, std::vector<vec3>(c.size(), vec3(0.3f, 0, 0.2f)), 3.0f, 0.4f);
         }},
        {"Pinch", [](int n, vec3* p, const std::vector<vec3>& c) { deformerPinch(n, p, c, 0.7f, 3.0f); }},
        {"Twist",
         [](int n, vec3* p, const std::vector<vec3>& c) {
             deformerTwist(n, p, c, std::vector<vec3>(c.size(), kUp), 3.0f, 0.8f, 0.6f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<vec3> p = grid();
        std::vector<vec3> pa = p, pb = p, both = p;
        c.kernel(int(p.size()), pa.data(), {a});
        c.kernel(int(p.size()), pb.data(), {b});
        c.kernel(int(p.size()), both.data(), {a, b});
        for (std::size_t j = 0; j < p.size(); ++j)
            expectNear(both[j], p[j] + (pa[j] - p[j]) + (pb[j] - p[j]));
    }
}

TEST(DeformersTest, LargeInputsAndABusyPadGiveTheSameResult)
{
    // More points than one block, once on the pad and once while another
    // user holds it (the kernel then works in memory of its own).
    std::vector<vec3> p;
    for (int j = 0; j < 10000; ++j)
        p.push_back(vec3(float(j % 100) * 0.1f - 5.0f, float(j / 100) * 0.1f - 5.0f, 0.0f));
    std::vector<vec3> onPad = p, busy = p;
    const auto kernel = [](std::vector<vec3>& q) {
        deformerAddSub(int(q.size()), q.data(), {kOrigin, vec3(2, 2, 0)}, {kUp, kUp}, 3.0f, 0.2f, 0.5f, 1.0f, true);
    };
    kernel(onPad);
    {
        ScratchLease<ScratchPad2> holder(16);
        ASSERT_TRUE(holder.onPad());
        kernel(busy);
    }
    int moved = 0;
    for (std::size_t j = 0; j < p.size(); ++j) {
        EXPECT_TRUE(sameBits(onPad[j], busy[j])) << j;
        moved += !sameBits(onPad[j], p[j]);
    }
    EXPECT_GT(moved, 4096);
}

TEST(DeformersTest, ChunksPassOverOnlyWhatNoCopyCanReach)
{
    // Three steps of each kernel, two copies moving over a field of points
    // (one NaN among them), with chunks and without, and with chunks on one
    // thread: the same bits and the same marks, and every point that moved
    // lies in a chunk marked moved.
    using ChunkedKernel = std::function<void(int, vec3*, const std::vector<vec3>&, PointChunks*)>;
    const std::vector<vec3> N{kUp, kUp}, X{vec3(1, 0, 0), vec3(0, 1, 0)};
    const float r = 2.0f;
    const std::vector<std::pair<std::string, ChunkedKernel>> kernels = {
        {"AddSub",
         [&](int n, vec3* p, auto& C, PointChunks* k) { deformerAddSub(n, p, C, N, r, 0.2f, 0.5f, 1.0f, true, k); }},
        {"AddSubDir", [&](int n, vec3* p, auto& C,
                          PointChunks* k) { deformerAddSubDir(n, p, C, X, N, r, 0.0f, 0.5f, 1.0f, false, k); }},
        {"Stamp",
         [&](int n, vec3* p, auto& C, PointChunks* k) {
             deformerAddSubStamp(n, p, C, X, N, {false, true}, centreImage(), 0.5f, true, true, k);
         }},
        {"Crease",
         [&](int n, vec3* p, auto& C, PointChunks* k) { deformerCrease(n, p, C, X, N, r, 1.0f, 0.5f, false, k); }},
        {"Deform", [&](int n, vec3* p, auto& C, PointChunks* k) { deformerDeform(n, p, C, X, r, 0.5f, k); }},
        {"DeformVolume",
         [&](int n, vec3* p, auto& C, PointChunks* k) {
             const BrushFrame F = frameFromNormal(kUp, false);
             deformerDeformVolume(n, p, C, {F, F}, 0.5f, r, k);
         }},
        {"Pinch", [&](int n, vec3* p, auto& C, PointChunks* k) { deformerPinch(n, p, C, 0.3f, r, k); }},
        {"Twist", [&](int n, vec3* p, auto& C, PointChunks* k) { deformerTwist(n, p, C, N, r, 0.8f, 0.6f, k); }},
    };
    std::vector<vec3> field;
    for (int j = 0; j < 20000; ++j)
        field.push_back(vec3(float(j % 200) * 0.1f, float(j / 200) * 0.1f, 0.0f));
    field[5000].x = std::nanf("");
    for (const auto& [name, kernel] : kernels) {
        SCOPED_TRACE(name);
        std::vector<vec3> plain = field, chunked = field, serial = field;
        PointChunks chunks, serialChunks;
        chunks.reset(chunked.data(), int(chunked.size()));
        serialChunks.reset(serial.data(), int(serial.size()));
        for (int step = 0; step < 3; ++step) {
            const std::vector<vec3> centres{vec3(3.0f + float(step), 4.0f, 0.0f),
                                            vec3(14.0f, 6.0f - float(step), 0.0f)};
            const std::vector<vec3> was = chunked;
            kernel(int(plain.size()), plain.data(), centres, nullptr);
            kernel(int(chunked.size()), chunked.data(), centres, &chunks);
            // A structured binding cannot be captured in C++17.
            const auto& run = kernel;
            withThreads(1, [&] { run(int(serial.size()), serial.data(), centres, &serialChunks); });
            ASSERT_EQ(chunks.Moved, serialChunks.Moved) << "step " << step;
            int moved = 0;
            for (std::size_t j = 0; j < field.size(); ++j) {
                ASSERT_TRUE(sameBits(plain[j], chunked[j])) << "step " << step << " point " << j;
                ASSERT_TRUE(sameBits(serial[j], chunked[j])) << "step " << step << " point " << j;
                if (!sameBits(was[j], chunked[j])) {
                    ++moved;
                    ASSERT_TRUE(chunks.Moved[j / PointChunks::kChunk]) << "step " << step << " point " << j;
                }
            }
            EXPECT_GT(moved, 0);
            // Only chunks holding a point within the widest reach of a
            // kernel (r * sqrt(2)) are marked, not those between the rows.
            for (int c = 0; c < chunks.chunkCount(); ++c) {
                bool near = false;
                const int end = std::min(int(was.size()), (c + 1) * PointChunks::kChunk);
                for (int j = c * PointChunks::kChunk; j < end; ++j)
                    for (const vec3& centre : centres)
                        near |= (was[std::size_t(j)] - centre).lengthSquared() < 2.0f * r * r;
                ASSERT_TRUE(near || !chunks.Moved[std::size_t(c)]) << "step " << step << " chunk " << c;
            }
            std::fill(chunks.Moved.begin(), chunks.Moved.end(), 0);
            std::fill(serialChunks.Moved.begin(), serialChunks.Moved.end(), 0);
        }
    }
}
