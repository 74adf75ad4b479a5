// Curves: construction and editing, the rebuild's topology steps, frames,
// resampling, subdivision with its command, and the built-in shapes.
#include "LogCapture.h"
#include "SceneTestSupport.h"

#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Curve/CurveCommands.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/SceneHistory.h"
#include "math/Half.h"
#include "math/Rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tam;

namespace {

// The n points start at the origin, so they make n - 1 equal segments: four points with a step of
// (1, 0, 0) span x = 0 to 3.
std::vector<vec3> line(int n, const vec3& step)
{
    std::vector<vec3> p;
    for (int i = 0; i < n; ++i)
        p.push_back(step * float(i));
    return p;
}

// The first corner is not repeated at the end; a caller gets the fourth side by asking the
// constructor for a closed curve.
std::vector<vec3> unitSquare()
{
    return {vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0), vec3(0, 1, 0)};
}

// The order of the pair counts, so a comparison checks which way a segment runs as well as which
// points it joins.
std::pair<int, int> ends(const Curve& c, int s)
{
    return {c.Segments[std::size_t(s)].P0, c.Segments[std::size_t(s)].P1};
}

// The default tolerance leaves room for frame vectors that went through half floats, whose
// rounding near 1 is a few ten-thousandths.
void expectNear(const vec3& a, const vec3& b, float tol = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Reads what the last updateSegmentFrames left behind, so a test has to call that first.
vec3 frameT(const Curve& c, int s)
{
    const CurveSegmentFrame& f = c.SegmentFrames[std::size_t(s)];
    return halfToVector3(f.T[0], f.T[1], f.T[2]);
}

vec3 frameN(const Curve& c, int s)
{
    const CurveSegmentFrame& f = c.SegmentFrames[std::size_t(s)];
    return halfToVector3(f.N[0], f.N[1], f.N[2]);
}

// The points of the curve's single chain in link order.
std::vector<int> chain(const Curve& c)
{
    std::vector<int> out;
    // The walk starts from the chain that segment 0 belongs to; points of a second chain would not
    // be listed.
    int s = c.chainStart(0);
    out.push_back(c.Segments[std::size_t(s)].P0);
    // The count bounds the walk as well as the -1 link, because the links of a closed chain never
    // run out. Such a chain lists its first point again at the end.
    for (std::size_t k = 0; k < c.Segments.size() && s >= 0; ++k) {
        out.push_back(c.Segments[std::size_t(s)].P1);
        s = c.Segments[std::size_t(s)].Next;
    }
    return out;
}

using CurveTest = test::LiveCountTest;

} // namespace

// --- construction, editing, queries

TEST_F(CurveTest, PolylinesLinkTheirSegmentsAndMarkEnds)
{
    Curve closed(unitSquare(), true, BoundsMode::BoxOnly);
    ASSERT_FALSE(closed.Invalid);
    ASSERT_EQ(closed.Segments.size(), 4u);
    // The closing segment comes first in the list, running from the last point back to point 0.
    EXPECT_EQ(ends(closed, 0), std::make_pair(3, 0));
    for (const CurvePoint& p : closed.Points)
        EXPECT_FALSE(p.Flags & cpEnd);
    EXPECT_EQ(closed.ComponentCount, 1);

    Curve open(line(4, vec3(1, 0, 0)), false, BoundsMode::BoxOnly);
    ASSERT_EQ(open.Segments.size(), 3u);
    for (int i = 0; i < 4; ++i) {
        // An open chain's two ends are marked sharp along with being marked as ends; the inner
        // points get neither flag.
        const bool end = i == 0 || i == 3;
        EXPECT_EQ(bool(open.Points[std::size_t(i)].Flags & cpEnd), end) << i;
        EXPECT_EQ(bool(open.Points[std::size_t(i)].Flags & cpSharp), end) << i;
    }
    // Walking on from inner point 1 leads to point 2, while the walk that reaches end point 3 gets
    // -1.
    EXPECT_EQ(open.nextPoint(1, 0), 2);
    EXPECT_EQ(open.nextPoint(3, 2), -1);
    // The points are asked for against the direction of the segment, which must not matter:
    // segment 1 joins 1 and 2 either way.
    EXPECT_EQ(open.segmentBetween(2, 1), 1);
    EXPECT_DOUBLE_EQ(open.totalLength(), 3.0);
}

// The target holds 4 points and 3 segments, so appended point indices move up by 4 and segment
// indices by 3.
TEST_F(CurveTest, AppendShiftsIndicesAndLinks)
{
    Curve a(line(4, vec3(1, 0, 0)), false, BoundsMode::BoxOnly);
    Curve b(line(3, vec3(0, 1, 0)), false, BoundsMode::BoxOnly);
    a.append(b);
    ASSERT_EQ(a.Points.size(), 7u);
    ASSERT_EQ(a.Segments.size(), 5u);
    for (int s = 3; s < 5; ++s) {
        const CurveSegment& got = a.Segments[std::size_t(s)];
        const CurveSegment& from = b.Segments[std::size_t(s - 3)];
        EXPECT_EQ(got.P0, from.P0 + 4);
        EXPECT_EQ(got.P1, from.P1 + 4);
        // A missing neighbour has to stay -1. Shifted blindly it would become 2, a valid segment
        // of the first chain, and the two chains would appear linked.
        EXPECT_EQ(got.Prev, from.Prev < 0 ? -1 : from.Prev + 3);
        EXPECT_EQ(got.Next, from.Next < 0 ? -1 : from.Next + 3);
    }
    for (int p = 4; p < 7; ++p)
        EXPECT_EQ(a.Points[std::size_t(p)].Segment, b.Points[std::size_t(p - 4)].Segment + 3);
}

TEST_F(CurveTest, ClosingAnOpenChainClearsItsEndsAndClosingAgainInvalidates)
{
    Curve c(line(4, vec3(1, 0, 0)), false, BoundsMode::BoxOnly);
    // The new fourth segment joins points 3 and 0, which then lie inside the chain and must lose
    // both the end and the sharp mark.
    c.close();
    ASSERT_FALSE(c.Invalid);
    EXPECT_EQ(c.Segments.size(), 4u);
    for (int p : {0, 3})
        EXPECT_FALSE(c.Points[std::size_t(p)].Flags & (cpEnd | cpSharp)) << p;
    // No open ends are left to join now. The curve reports this through Invalid but still holds
    // its contents.
    c.close();
    EXPECT_TRUE(c.Invalid);
    EXPECT_FALSE(c.isEmpty());
}

TEST_F(CurveTest, PositionsWalkEachChainOnceFromAnEnd)
{
    // Point 0 lies in the middle of the chain 1-0-2.
    Curve c;
    for (const vec3& p : {vec3(1, 0, 0), vec3(0, 0, 0), vec3(2, 0, 0)})
        c.addPoint(p, false, -1);
    c.addSegment(1, 0, -1, -1, false, false);
    c.addSegment(0, 2, -1, -1, false, false);
    // The segments were added with -1 for both links; the rebuild works out the neighbours that
    // the walk below follows.
    c.rebuild(BoundsMode::BoxOnly);
    const std::deque<vec3> got = c.positions(mat34::identity());
    ASSERT_EQ(got.size(), 3u);
    // Either end may be the start of the walk, so only the middle position is fixed and the last
    // one depends on the first.
    const bool forward = got[0] == vec3(0, 0, 0);
    EXPECT_EQ(got[1], vec3(1, 0, 0));
    EXPECT_EQ(got[2], forward ? vec3(2, 0, 0) : vec3(0, 0, 0));

    Curve square(unitSquare(), true, BoundsMode::BoxOnly);
    square.append(Curve(line(2, vec3(0, 0, 5)), false, BoundsMode::BoxOnly));
    // The order has to take in both chains, the closed one with 4 points and the open one with 2.
    const auto order = square.chainOrder();
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order.at(0), 0);
    // The walks mark points as they go, and those marks must be gone afterwards so that they
    // cannot affect a later walk.
    for (const CurvePoint& p : square.Points)
        EXPECT_FALSE(p.Flags & cpVisited);
}

// --- topology

TEST_F(CurveTest, RebuildOrientsChainsAndRejectsBranches)
{
    Curve c;
    for (int i = 0; i < 4; ++i)
        c.addPoint(vec3(float(i), 0, 0), false, -1);
    c.addSegment(0, 1, -1, -1, false, false);
    // This segment is entered backwards, from 2 to 1. The rebuild has to turn it round so that the
    // chain reads 0, 1, 2, 3 throughout.
    c.addSegment(2, 1, -1, -1, false, false);
    c.addSegment(2, 3, -1, -1, false, false);
    c.rebuild(BoundsMode::BoxOnly);
    ASSERT_FALSE(c.Invalid);
    EXPECT_EQ(ends(c, 1), std::make_pair(1, 2));
    EXPECT_EQ(chain(c), (std::vector<int>{0, 1, 2, 3}));

    c.addPoint(vec3(1, 1, 0), false, -1);
    // Point 1 already has a segment on each side. A third one makes it a branch, which a chain
    // with one Prev and one Next cannot express.
    c.addSegment(1, 4, -1, -1, false, false);
    c.rebuild(BoundsMode::BoxOnly);
    EXPECT_TRUE(c.Invalid);
}

TEST_F(CurveTest, SharpnessSpreadsAndNumbersRuns)
{
    Curve c(line(5, vec3(1, 0, 0)), false, BoundsMode::BoxOnly);
    EXPECT_EQ(c.PatchCount, 1);
    c.Segments[1].Flags |= csSharpP1; // the end at point 2
    // Only one segment end was flagged. The rebuild carries the flag to the point and to the
    // facing end of segment 2, and the sharp point cuts the chain into two runs, segments 0 to 1
    // and 2 to 3.
    c.rebuild(BoundsMode::BoxOnly);
    EXPECT_TRUE(c.Points[2].Flags & cpSharp);
    EXPECT_TRUE(c.Segments[2].Flags & csSharpP0);
    EXPECT_EQ(c.PatchCount, 2);
    // With every point sharp no two segments share a run, so the four segments give four patches.
    c.setSharp(true);
    EXPECT_EQ(c.PatchCount, int(c.Segments.size()));
}

TEST_F(CurveTest, CompactionDropsUnusedPointsWithTheirSizes)
{
    // Point 1, with size 5, is the one that no segment will use.
    Curve c({vec3(0, 0, 0), vec3(9, 9, 9), vec3(1, 0, 0), vec3(2, 0, 0)}, {1, 5, 2, 3}, {}, false);
    c.resizeSegments(0);
    c.addSegment(0, 2, -1, -1, false, false);
    c.addSegment(2, 3, -1, -1, false, false);
    // Clearing these leaves the new segments as the only record of which points are in use, so the
    // rebuild has to derive it from them.
    for (CurvePoint& p : c.Points)
        p.Segment = -1;
    c.rebuild(BoundsMode::BoxOnly);
    ASSERT_FALSE(c.Invalid);
    ASSERT_EQ(c.Points.size(), 3u);
    // The kept points have x = 0, 1, 2 and sizes 1, 2, 3. Were the point dropped without its size,
    // index 1 would read 5 here.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(c.size(int(i)), c.point(int(i)).x + 1.0f) << i; // each size stays with its point
    EXPECT_EQ(chain(c).size(), 3u);
}

// --- frames

TEST_F(CurveTest, FirstFramesFollowTheTangent)
{
    struct Case {
        vec3 step;
        vec3 normal;
    };
    for (const Case& k : {Case{vec3(1, 0, 0), vec3(0, 0, -1)}, Case{vec3(0, 0, 1), vec3(-1, 0, 0)}}) {
        Curve c(line(4, k.step), false, BoundsMode::BoxOnly);
        c.updateSegmentFrames(false);
        // No sizes were passed in, yet the curve has them once its frames are up to date.
        ASSERT_TRUE(c.HasSizes);
        for (int s = 0; s < 3; ++s) {
            expectNear(frameT(c, s), k.step);
            expectNear(frameN(c, s), k.normal);
        }
        // The two segments at this joint share one direction, so the mitre has nothing to stretch
        // and both settings give the same frame. Row 0 is the normal and row 2 the tangent.
        for (bool noMiter : {true, false}) {
            const Matrix3<double> m = c.pointFrame(1, noMiter);
            expectNear(vec3(m.row(0)), k.normal);
            expectNear(vec3(m.row(2)), k.step);
        }
    }
}

TEST_F(CurveTest, ClosedChainsSpreadTheirTwist)
{
    // The square turns only within its plane, so a normal along -z is carried round all four
    // corners unchanged and there is no twist to spread.
    Curve square(unitSquare(), true, BoundsMode::BoxOnly);
    square.updateSegmentFrames(false);
    for (int s = 0; s < 4; ++s)
        expectNear(frameN(square, s), vec3(0, 0, -1));

    // One loop of a helix whose last segment climbs back down to the start.
    std::vector<vec3> helix;
    // The height rises by 0.2 a point to 1.2 at i = 6 and falls again to 0.2 at i = 11, which
    // leaves the closing segment a drop of 0.2. The loop is therefore closed but not flat.
    const int m = 12;
    for (int i = 0; i < m; ++i) {
        const float t = float(i) * 2.0f * float(kPi) / float(m);
        helix.emplace_back(std::cos(t), std::sin(t), i < m / 2 ? 0.2f * float(i) : 0.2f * float(m - i));
    }
    Curve loop(helix, true, BoundsMode::BoxOnly);
    loop.updateSegmentFrames(false);
    // Each joint, the closing one included, turns the normal by the same
    // amount relative to parallel transport.
    std::vector<double> twist;
    int s = loop.chainStart(0);
    // Twelve steps along Next visit each joint once and come back to the first segment, so the
    // closing joint is measured too.
    for (int k = 0; k < m; ++k) {
        const int next = loop.Segments[std::size_t(s)].Next;
        vec3 t0 = frameT(loop, s), t1 = frameT(loop, next);
        Matrix3<float> r;
        // This is the turn that takes one tangent to the next without any roll. Applied to the
        // normal, it gives the direction parallel transport would produce.
        rotationBetween(r, t0, t1);
        const vec3 carried = frameN(loop, s) * r;
        const vec3 n1 = frameN(loop, next);
        // The cross product measured along the tangent is the sine and the dot product the cosine,
        // so the angle keeps its sign and twists in opposite directions cannot pass as equal.
        twist.push_back(std::atan2(double(dot(t1, cross(carried, n1))), double(dot(n1, carried))));
        s = next;
    }
    // The joints are compared with one another, not with a fixed angle: the test asks for an even
    // spread, whatever its amount.
    for (double t : twist)
        EXPECT_NEAR(t, twist[0], 2e-3);
}

TEST_F(CurveTest, PointFramesStretchAtCorners)
{
    Curve c({vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0)}, {1, 2, 1}, {}, false);
    c.updateSegmentFrames(false);
    // The flag means no mitre, so the first frame is the unstretched one and serves as the
    // reference for the second.
    const Matrix3<double> plain = c.pointFrame(1, true);
    const Matrix3<double> mitred = c.pointFrame(1, false);
    // Along T_W - T_Y the corner frame grows by sqrt(2); across it, not.
    const dvec3 q = normalized(dvec3(1, -1, 0));
    // The two directions are the difference and the sum of the unit tangents (1, 0, 0) and (0, 1,
    // 0). Half of the 90 degree turn is 45 degrees, and 1 / cos(45) gives the sqrt(2).
    const dvec3 across = normalized(dvec3(1, 1, 0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(dot(mitred.row(i), q), std::sqrt(2.0) * dot(plain.row(i), q), 2e-3) << i;
        EXPECT_NEAR(dot(mitred.row(i), across), dot(plain.row(i), across), 2e-3) << i;
    }
    EXPECT_NEAR(plain.row(0).length(), 2.0, 1e-3); // scaled by the size

    // A hairpin is capped at three times.
    Curve pin({vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 0.01f, 0)}, {}, {}, false);
    pin.updateSegmentFrames(false);
    const Matrix3<double> p = pin.pointFrame(1, false), u = pin.pointFrame(1, true);
    EXPECT_LE(p.row(0).length(), 3.0 * u.row(0).length() + 1e-6);
}

TEST_F(CurveTest, FrameTextureSizesAndEndLists)
{
    struct Case {
        std::size_t records;
        int w, h;
    };
    // In each case width times height covers at least four times the records: 10 records need 40
    // and get 6 x 7 = 42.
    for (const Case& k : {Case{1, 2, 2}, Case{10, 6, 7}, Case{4, 4, 4}}) {
        int w = 0, h = 0;
        ASSERT_TRUE(frameTextureSize(k.records, w, h));
        EXPECT_EQ(w, k.w) << k.records;
        EXPECT_EQ(h, k.h) << k.records;
    }
    int w = 0, h = 0;
    // A count of 2^30 records is refused through the return value, which callers have to check
    // before using the sizes.
    EXPECT_FALSE(frameTextureSize(std::size_t(1) << 30, w, h));

    Curve c(line(3, vec3(1, 0, 0)), false, BoundsMode::BoxOnly);
    // The segment frames are brought up to date first, then the end lists and the point frames.
    c.updateSegmentFrames(false);
    c.updateDerived();
    // Ends are stored as index + 1, negated for the far end of the chain: point 0 becomes 1 and
    // point 2 becomes -3. Counting from one lets point 0 carry a sign too.
    EXPECT_EQ(c.EndPoints, (std::deque<int32_t>{1, -3}));
    ASSERT_EQ(c.EndFrames.size(), 2u);
    EXPECT_EQ(c.EndFrames[1].origin().x, 2.0);
    ASSERT_TRUE(c.updatePointFrames());
    // Entry 9 of the record for point 2 holds that point's x, which is 2.
    EXPECT_EQ(c.PointFrames[2][9], 2.0f);
    EXPECT_TRUE(c.FrameTextureDirty);
}

// --- resampling

TEST_F(CurveTest, ResamplingSpacesSamplesEvenly)
{
    struct Case {
        std::vector<vec3> points;
        bool closed;
        float spacing;
        std::vector<vec3> expected;
        float writtenSpacing;
    };
    // Length 1 at 0.25 gives 5 samples. A spacing of 0 lets the resampler choose: length 3 over 2
    // segments gives 1.5, and the corner at x = 1 is not kept. The closed square has length 4, so
    // spacing 1 gives 4 samples and no repeated first point.
    const std::vector<Case> cases = {
        {line(2, vec3(1, 0, 0)), false, 0.25f, line(5, vec3(0.25f, 0, 0)), 0.25f},
        {{vec3(0, 0, 0), vec3(1, 0, 0), vec3(3, 0, 0)}, false, 0.0f, line(3, vec3(1.5f, 0, 0)), 1.5f},
        {unitSquare(), true, 1.0f, unitSquare(), 1.0f},
    };
    for (const Case& k : cases) {
        const Curve source(k.points, k.closed, BoundsMode::BoxOnly);
        // The resampler writes the spacing it used back into its argument, so each case passes a
        // copy.
        float spacing = k.spacing;
        std::deque<float> spacings;
        std::unique_ptr<Curve> r(resampleCurve(source, spacing, spacings, false, true, 0.01));
        EXPECT_FLOAT_EQ(spacing, k.writtenSpacing);
        ASSERT_EQ(r->Points.size(), k.expected.size());
        for (std::size_t i = 0; i < k.expected.size(); ++i)
            expectNear(r->Points[i].Position, k.expected[i], 1e-4f);
        // An open curve gets one entry per sample, while a closed one leaves the list empty.
        EXPECT_EQ(spacings.size(), k.closed ? 0u : k.expected.size());
    }
}

TEST_F(CurveTest, ResamplingDegenerateCurvesEndsWithFiniteSamples)
{
    // A zero-length segment in the middle, a zero spacing, zero sizes.
    const std::vector<vec3> points = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 0, 0), vec3(2, 0, 0)};
    const Curve withSizes(points, {0, 0, 0, 0}, {}, false);
    const Curve plain(points, false, BoundsMode::BoxOnly);
    // Both points coincide, so the total length is zero and no spacing can be derived from it.
    const Curve point(std::vector<vec3>{vec3(1, 1, 1), vec3(1, 1, 1)}, false, BoundsMode::BoxOnly);
    for (const Curve* c : {&withSizes, &plain, &point}) {
        float spacing = 0.0f;
        std::deque<float> spacings;
        std::unique_ptr<Curve> r(resampleCurve(*c, spacing, spacings, false, true, 0.01));
        for (const CurvePoint& p : r->Points)
            EXPECT_TRUE(isFinite(p.Position));
    }
}

// A spacing far below the curve's length (as a damaged file can store) stops
// at the sample budget with an error line instead of filling the memory.
TEST_F(CurveTest, ResamplingTooFineStopsAtTheBudget)
{
    // The capture has to exist before the resampling starts, or the error line would be missed.
    test::LogCapture log;
    const Curve source(line(2, vec3(10, 0, 0)), false, BoundsMode::BoxOnly);
    // Over a length of 10 this asks for about 100 million samples, against a budget of 65536.
    float spacing = 1e-7f;
    std::deque<float> spacings;
    std::unique_ptr<Curve> r(resampleCurve(source, spacing, spacings, false, true, 0.01));
    EXPECT_LE(r->Points.size(), std::size_t(1) << 16);
    // Stops the test here if nothing was logged, because back() on an empty list is undefined.
    ASSERT_FALSE(log.levels.empty());
    EXPECT_EQ(log.levels.back(), 2);
    EXPECT_TRUE(log.logs.back().contains(QStringLiteral("too fine")));
}

TEST_F(CurveTest, SmoothingKernels)
{
    std::vector<float> values = {0, 1, 0};
    // One pass mixes a value half and half with the mean of its neighbours: 0.5 * 1 + 0.5 * 0 =
    // 0.5. The end values of an open run stay put.
    smoothSampleValues(values, false, 1);
    EXPECT_EQ(values, (std::vector<float>{0, 0.5f, 0}));

    std::vector<vec3> samples = {vec3(0, 0, 0), vec3(0.2f, 0, 0), vec3(2, 0, 0)};
    // Repeated passes bring the middle sample from 0.2 to the midpoint of its fixed neighbours, x
    // = 1.
    smoothSamplePositions(samples, false, 50);
    expectNear(samples[1], vec3(1, 0, 0), 1e-3f);
    EXPECT_EQ(samples[2], vec3(2, 0, 0));
}

TEST_F(CurveTest, SmoothBrushPullsTowardNeighboursButNotCorners)
{
    Curve c({vec3(0, 0, 0), vec3(1, 1, 0), vec3(2, 0, 0)}, false, BoundsMode::BoxOnly);
    c.smoothBrush(3, {vec3(1, 1, 0)}, 10.0f, 0.5f);
    // The neighbours (0, 0, 0) and (2, 0, 0) have their midpoint at (1, 0, 0), and that is where
    // the point ends up.
    expectNear(c.point(1), vec3(1, 0, 0));
    c.Points[1].Flags |= cpSharp;
    // The first stroke moved the point, so it is put back before the same stroke is tried on it as
    // a corner.
    c.Points[1].Position = vec3(1, 1, 0);
    c.smoothBrush(3, {vec3(1, 1, 0)}, 10.0f, 0.5f);
    EXPECT_EQ(c.point(1), vec3(1, 1, 0));
}

TEST_F(CurveTest, ResampledCurveFollowsItsSource)
{
    Shared<Curve> source(new Curve(line(2, vec3(1, 0, 0)), false, BoundsMode::BoxOnly));
    UCurve u(source, 0.25f);
    EXPECT_EQ(u.type(), ElementType::etUCURVE);
    EXPECT_EQ(u.baseCurve(), source.get());
    ASSERT_EQ(u.Points.size(), 5u);
    vec3 p0, p1;
    float d = 0, s0 = 0, s1 = 0;
    u.segmentDistance(1, p0, p1, d, s0, s1);
    EXPECT_FLOAT_EQ(d, 0.25f);

    // Several chains: the stored values no longer match segment numbers.
    source->append(Curve(line(3, vec3(0, 0, 1)), false, BoundsMode::BoxOnly));
    // Appending alone does not refresh the source's chains. The rebuild comes first, and touch
    // then makes the resampled curve pick up both.
    source->rebuild(BoundsMode::BoxOnly);
    u.touch();
    ASSERT_EQ(u.ComponentCount, 2);
    for (int s = 0; s < int(u.Segments.size()); ++s) {
        u.segmentDistance(s, p0, p1, d, s0, s1);
        // With two chains the distance has to come from the segment's own end points, so it must
        // equal the length between the points returned.
        EXPECT_FLOAT_EQ(d, (p1 - p0).length()) << s;
    }
    // An empty curve must get through the refresh as well and report a spacing of 0.
    u.setPoints({}, {}, false);
    u.touch();
    EXPECT_TRUE(u.isEmpty());
    EXPECT_EQ(u.Spacing, 0.0f);
}

// copyFrom takes a sized curve's sizes and frames but not its flag: setting
// points with sizes afterwards keeps one size and one frame per record.
TEST_F(CurveTest, SettingPointsWithSizesDropsSizesCopiedBefore)
{
    const Curve sized(line(5, vec3(1, 0, 0)), {2, 2, 2, 2, 2}, {}, false);
    Curve c;
    // The copy leaves five sizes in place while HasSizes is off, so the flag alone does not tell
    // whether the array is empty.
    c.copyFrom(sized, true);
    ASSERT_FALSE(c.HasSizes);
    ASSERT_EQ(c.Sizes.size(), 5u);
    // Were the new sizes added behind the copied ones, there would be 7 of them and size(0) would
    // still read 2. Two points make one segment and so one frame.
    c.setPoints({vec3(0, 0, 0), vec3(0, 1, 0)}, {0.5f, 0.25f}, {}, false);
    EXPECT_TRUE(c.HasSizes);
    ASSERT_EQ(c.Points.size(), 2u);
    ASSERT_EQ(c.Sizes.size(), 2u);
    EXPECT_EQ(c.SegmentFrames.size(), 1u);
    EXPECT_EQ(c.size(0), 0.5f);
    EXPECT_EQ(c.size(1), 0.25f);
}

// --- subdivision and commands

TEST_F(CurveTest, SubdivisionSplitsInChainOrderAndSmooths)
{
    Curve c({vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0)}, false, BoundsMode::BoxOnly);
    c.subdivide(false);
    ASSERT_EQ(c.Points.size(), 5u);
    // The old points keep their indices and the midpoints are added behind them as 3 and 4, so
    // only the links give the order along the curve.
    EXPECT_EQ(chain(c), (std::vector<int>{0, 3, 1, 4, 2}));

    Curve s({vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0)}, false, BoundsMode::BoxOnly);
    s.subdivide(true);
    // The old point keeps 6/8 of its position and takes 1/8 from each neighbour: x = 0.75 + 0.125
    // = 0.875 and y = 0.125. Open ends do not move.
    expectNear(s.point(1), vec3(0.875f, 0.125f, 0), 1e-6f);
    EXPECT_EQ(s.point(0), vec3(0, 0, 0));
    EXPECT_EQ(s.point(2), vec3(1, 1, 0));

    Curve kind1(unitSquare(), true, BoundsMode::BoxOnly);
    // With this attribute kind subdivide leaves the curve as it is, so the square keeps 4 points
    // instead of getting 8.
    kind1.setAttributeKind(AttributeLayout::Materials);
    kind1.subdivide(true);
    EXPECT_EQ(kind1.Points.size(), 4u);
}

TEST_F(CurveTest, SubdivideCommandUndoRestoresTheCurve)
{
    History::instance().Enabled = true;
    Shared<Element> e(new Curve(unitSquare(), {1, 2, 3, 4}, {}, true));
    // This reference is used across undo and redo, so the command has to restore the contents of
    // this very object, not put another in its place.
    Curve& c = *static_cast<Curve*>(e.get());
    c.updateSegmentFrames(false);
    const std::deque<CurvePoint> points = c.Points;
    const std::deque<CurveSegment> segments = c.Segments;
    const std::deque<uint16_t> sizes = c.Sizes;
    {
        // Constructing the command already performs the subdivision, so the 8 points are there
        // before any redo.
        CommandSubdivideCurve command(e);
        EXPECT_EQ(command.name(), "Subdivide Curve");
        EXPECT_EQ(command.Type, 44);
        EXPECT_EQ(c.Points.size(), 8u);
        command.undo();
        ASSERT_EQ(c.Points.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(c.Points[i].Position, points[i].Position);
            EXPECT_EQ(c.Points[i].Flags, points[i].Flags);
            EXPECT_EQ(c.Segments[i].P0, segments[i].P0);
            EXPECT_EQ(c.Segments[i].Next, segments[i].Next);
        }
        EXPECT_EQ(c.Sizes, sizes);
        // The frames were current when the command took its snapshot, so undo brings them back as
        // current and no update is due.
        EXPECT_FALSE(c.SegmentFramesDirty);
        command.redo();
        EXPECT_EQ(c.Points.size(), 8u);
    }
    // A snapshot of stale frames leaves them stale after undo.
    c.touch();
    // This command only stores the state and changes nothing itself, which isolates what undo does
    // with frames that were stale when saved.
    CommandSaveCurve stale(e);
    stale.undo();
    EXPECT_TRUE(c.SegmentFramesDirty);
}

// --- shapes

TEST_F(CurveTest, BuiltInShapes)
{
    std::unique_ptr<Curve> polygon(createPolygonCurve(4, true));
    // The corners start at the top and run clockwise as seen from +z.
    const std::vector<vec3> corners = {vec3(0, 1, 0), vec3(1, 0, 0), vec3(0, -1, 0), vec3(-1, 0, 0)};
    ASSERT_EQ(polygon->Points.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        expectNear(polygon->Points[i].Position, corners[i], 1e-6f);
        EXPECT_TRUE(polygon->Points[i].Flags & cpSharp);
        // Sharpness has to be set on both ends of each segment as well as on the points.
        EXPECT_EQ(polygon->Segments[i].Flags & (csSharpP0 | csSharpP1), csSharpP0 | csSharpP1);
    }
    EXPECT_EQ(ends(*polygon, 0), std::make_pair(3, 0));
    // Scale is the longest side of the bounding box, here from -1 to 1, and Offset is its centre.
    EXPECT_EQ(polygon->Scale, 2.0f);
    EXPECT_EQ(polygon->Offset, vec3(0, 0, 0));

    std::unique_ptr<Curve> helix(createHelixCurve(32, 2));
    // 32 segments on an open curve need 33 points.
    EXPECT_EQ(helix->Points.size(), 33u);
    expectNear(helix->Points.back().Position, vec3(2, 1, 0), 1e-5f);
    expectNear(helix->Offset, vec3(1, 0, 0), 1e-5f);
    EXPECT_FLOAT_EQ(helix->Scale, 2.0f);

    // Counts of 1 and 0 both fall back to the smallest link of 8 points, which is still a valid
    // curve.
    for (auto k : {std::make_pair(24, 30u), std::make_pair(1, 8u), std::make_pair(0, 8u)}) {
        std::unique_ptr<Curve> link(createChainlinkCurve(k.first, true));
        EXPECT_EQ(link->Points.size(), k.second);
        EXPECT_FALSE(link->Invalid);
        expectNear(link->Points[0].Position, vec3(0.9f, 1, 0), 1e-6f);
        EXPECT_TRUE(link->Points[0].Flags & cpSharp);
    }

    std::unique_ptr<Curve> rect(createRectangleCurve(2, 1));
    // The box is 2 by 1 with a corner at the origin: the centre is (1, 0.5, 0), and the longer
    // side sets the scale.
    expectNear(rect->Offset, vec3(1, 0.5f, 0), 1e-6f);
    EXPECT_EQ(rect->Scale, 2.0f);
    std::unique_ptr<Curve> segment(createSegmentCurve());
    EXPECT_EQ(segment->Segments.size(), 1u);
    expectNear(segment->Offset, vec3(0.5f, 0, 0), 1e-6f);
    EXPECT_EQ(segment->Scale, 1.0f);
}
