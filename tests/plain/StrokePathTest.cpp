// The drawing path: arc, tangent-arc and Bezier fitting, the path through
// recorded points by their kinds, its smoothing, and the brush points that a
// recorder's samples become.
#include <gtest/gtest.h>

#include "Interaction/StrokePath.h"
#include "input/Gesture.h"
#include "math/Frames.h"

#include <cmath>
#include <limits>
#include <string>

using namespace tam;

namespace {

constexpr float kTol = 1e-4f;

// A tolerance of 0 demands exact equality; tests use it for points that must not move at all.
void expectNear(const vec3& a, const vec3& b, float tol = kTol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Also requires points, radii and sharp flags to have the same length, so later checks may use one
// index for all three.
bool allFinite(const DrawnPath& path)
{
    for (const vec3& p : path.points)
        if (!isFinite(p))
            return false;
    for (float r : path.radii)
        if (!std::isfinite(r))
            return false;
    return path.points.size() == path.radii.size() && path.points.size() == path.sharp.size();
}

BrushPoint node(float x, float y, float z, char kind, float radius = 1.0f)
{
    BrushPoint b;
    b.position = vec3(x, y, z);
    b.radius = radius;
    // The letters s, a and b stand for sharp, arc and Bezier points; any other letter, by habit
    // 'f', gives kind 0, a free point.
    b.kind = kind == 's' ? 1 : kind == 'a' ? 2 : kind == 'b' ? 3 : 0;
    return b;
}

// Points at the given angles (degrees) on the unit circle about the origin
// in the XY plane, with one kind letter each.
std::vector<BrushPoint> onCircle(const std::vector<float>& degrees, const std::string& kinds)
{
    std::vector<BrushPoint> out;
    // `kinds` needs at least as many letters as there are angles, since it is indexed without a
    // check.
    for (std::size_t i = 0; i < degrees.size(); ++i) {
        const float a = degrees[i] * float(kPi) / 180.0f;
        out.push_back(node(std::cos(a), std::sin(a), 0, kinds[i]));
    }
    return out;
}

// Gives the first sharp point, or -1 when there is none. Tests compare this one number, so sharp
// points after the first go unseen here.
int sharpIndex(const DrawnPath& path)
{
    for (std::size_t i = 0; i < path.sharp.size(); ++i)
        if (path.sharp[i])
            return int(i);
    return -1;
}

TEST(StrokePathTest, CirclesThroughThreePointsAndTheirDegenerateForms)
{
    const CircleFit c = circleThroughPoints(vec3(1, 0, 0), vec3(0, 1, 0), vec3(-1, 0, 0));
    EXPECT_FALSE(c.straight);
    expectNear(c.centre, vec3(0, 0, 0));
    EXPECT_NEAR(c.radius, 1.0f, kTol);
    // Oriented from a through b to c: counter-clockwise about +Z.
    expectNear(c.tangents[0], vec3(0, 1, 0));
    expectNear(c.tangents[1], vec3(-1, 0, 0));
    expectNear(c.tangents[2], vec3(0, -1, 0));

    struct Case {
        const char* name;
        vec3 a, b, c;
    };
    // A point off the line by 1e-9 would in theory lie on a circle of radius about 1 / (2 * 1e-9)
    // = 5e8, which is useless in float. Such input has to be reported as straight, with radius 0
    // and finite centre and tangents.
    const Case degenerate[] = {
        {"on one line", vec3(0, 0, 0), vec3(1, 0, 0), vec3(3, 0, 0)},
        {"middle point off the line by 1e-9", vec3(0, 0, 0), vec3(1, 1e-9f, 0), vec3(2, 0, 0)},
        {"two coincide", vec3(0, 0, 0), vec3(0, 0, 0), vec3(2, 0, 0)},
        {"all coincide", vec3(1, 2, 3), vec3(1, 2, 3), vec3(1, 2, 3)},
    };
    for (const Case& d : degenerate) {
        SCOPED_TRACE(d.name);
        const CircleFit f = circleThroughPoints(d.a, d.b, d.c);
        EXPECT_TRUE(f.straight);
        EXPECT_EQ(f.radius, 0.0f);
        EXPECT_TRUE(isFinite(f.centre));
        for (const vec3& t : f.tangents)
            EXPECT_TRUE(isFinite(t));
    }
}

TEST(StrokePathTest, TangentArcsBendOrRunStraightAlongTheirChord)
{
    struct Case {
        const char* name;
        vec3 p, t, q;
        bool straight;
        vec3 centre;
        float radius;
        vec3 endTangent;
    };
    const float h = std::sqrt(0.5f);
    // The centre lies on the line through p at right angles to t, at equal distance from p and q.
    // For the slanted start that line runs along (1, -1) and the middle of the chord is at x = 1,
    // so the centre is (1, -1) and the radius sqrt(2). The straight cases give the middle of the
    // chord as centre, radius 0 and the chord's direction as end tangent, even when t points
    // backwards. Without a chord the given tangent is passed on.
    const Case cases[] = {
        {"quarter turn", vec3(0, 0, 0), vec3(0, 1, 0), vec3(2, 0, 0), false, vec3(1, 0, 0), 1.0f, vec3(0, -1, 0)},
        {"slanted start", vec3(0, 0, 0), vec3(h, h, 0), vec3(2, 0, 0), false, vec3(1, -1, 0), std::sqrt(2.0f),
         vec3(h, -h, 0)},
        {"tangent along the chord", vec3(0, 0, 0), vec3(1, 0, 0), vec3(2, 0, 0), true, vec3(1, 0, 0), 0.0f,
         vec3(1, 0, 0)},
        {"tangent against the chord", vec3(0, 0, 0), vec3(-1, 0, 0), vec3(2, 0, 0), true, vec3(1, 0, 0), 0.0f,
         vec3(1, 0, 0)},
        {"zero tangent", vec3(0, 0, 0), vec3(0, 0, 0), vec3(0, 2, 0), true, vec3(0, 1, 0), 0.0f, vec3(0, 1, 0)},
        {"no chord", vec3(1, 1, 1), vec3(0, 1, 0), vec3(1, 1, 1), true, vec3(1, 1, 1), 0.0f, vec3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArcFit f = tangentArc(c.p, c.t, c.q);
        EXPECT_EQ(f.straight, c.straight);
        expectNear(f.centre, c.centre);
        EXPECT_NEAR(f.radius, c.radius, kTol);
        expectNear(f.endTangent, c.endTangent);
        // The arc's own points start at p and end at q, all finite.
        const std::vector<vec3> pts = arcPoints(c.p, c.t, c.q, f.centre, f.radius, 8);
        // Eight steps give nine points because both ends are included.
        ASSERT_EQ(pts.size(), 9u);
        expectNear(pts.front(), c.p);
        expectNear(pts.back(), c.q);
        for (const vec3& p : pts)
            EXPECT_TRUE(isFinite(p));
    }
}

TEST(StrokePathTest, ArcPointsSweepFromStartToEndOrRunStraightWithoutARadius)
{
    const std::vector<vec3> quarter = arcPoints(vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 1, 0), vec3(), 1.0f, 4);
    ASSERT_EQ(quarter.size(), 5u);
    // Four equal steps over a quarter turn are 22.5 degrees each.
    for (int k = 0; k <= 4; ++k) {
        const float a = float(kPi) / 2 * float(k) / 4;
        expectNear(quarter[k], vec3(std::cos(a), std::sin(a), 0));
    }
    // Leaving along -Y, the way from (1, 0, 0) to (0, 1, 0) is three quarters.
    const std::vector<vec3> long_way = arcPoints(vec3(1, 0, 0), vec3(0, -1, 0), vec3(0, 1, 0), vec3(), 1.0f, 3);
    // The start tangent, not the shorter way, decides the direction. The sweep is 270 degrees
    // clockwise in three steps of 90, passing (0, -1, 0) and (-1, 0, 0).
    expectNear(long_way[1], vec3(0, -1, 0));
    expectNear(long_way[2], vec3(-1, 0, 0));

    // A radius that is zero, negative, infinite or not a number cannot describe an arc. The points
    // are then spaced evenly along the chord of length 4, so point k lies at x = k.
    const float bad[] = {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")};
    for (float r : bad) {
        SCOPED_TRACE(r);
        const std::vector<vec3> run = arcPoints(vec3(0, 0, 0), vec3(0, 1, 0), vec3(4, 0, 0), vec3(2, 0, 0), r, 4);
        ASSERT_EQ(run.size(), 5u);
        for (int k = 0; k <= 4; ++k)
            expectNear(run[k], vec3(float(k), 0, 0));
    }
}

TEST(StrokePathTest, BezierPointsAndEasedValues)
{
    const vec3 p0(0, 0, 0), p1(1, 2, 0), p2(3, 2, 0), p3(4, 0, 0);
    const std::vector<vec3> b = bezierPoints(p0, p1, p2, p3, 4);
    ASSERT_EQ(b.size(), 5u);
    expectNear(b[0], p0);
    // At t = 0.5 the cubic Bezier weights are 1, 3, 3 and 1 over 8, which puts the middle point at
    // (2, 1.5, 0).
    expectNear(b[2], (p0 + 3.0f * p1 + 3.0f * p2 + p3) / 8.0f);
    expectNear(b[4], p3);

    // Each inner control value equals the end value next to it, so the cubic reduces to 2 + 4 *
    // (3t² - 2t³). Step 10 of 20 is t = 0.5 and gives 4.
    const std::vector<float> v = bezierValues(2, 2, 6, 6, 20);
    ASSERT_EQ(v.size(), 21u);
    EXPECT_FLOAT_EQ(v.front(), 2.0f);
    EXPECT_FLOAT_EQ(v[10], 4.0f);
    EXPECT_FLOAT_EQ(v.back(), 6.0f);
    for (int k = 0; k <= 20; ++k) {
        const float t = float(k) / 20;
        EXPECT_NEAR(v[k], 2 + 4 * (3 * t * t - 2 * t * t * t), 1e-5f);
    }
    // Zero slope at both ends: the first and last steps are far below the
    // mean step.
    EXPECT_LT(v[1] - v[0], 0.2f * (4.0f / 20));
    // The curve is symmetric, so the first and last steps are equal: at t = 0.05 the value has
    // risen by 4 * 0.00725 = 0.029, below the bound of 0.04.
    EXPECT_LT(v[20] - v[19], 0.2f * (4.0f / 20));
}

TEST(StrokePathTest, GeneralPathsByTheirPointKinds)
{
    struct Case {
        const char* name;
        std::vector<BrushPoint> points;
        bool closed;
        std::size_t count;
        // Every path point at distance 1 from the origin.
        bool onUnitCircle;
        int firstSharp;
    };
    // The counts follow from the pieces between neighbouring points: a straight piece adds one
    // point and a curved one 20, and an open path has one more for its end. "faf" has two curved
    // pieces, so 2 * 20 + 1 = 41. A closed path does not repeat its start: "aaaa" gives 4 * 20 =
    // 80, and "ffaa" has one straight and three curved pieces, 1 + 60 = 61. An arc point at an
    // open end, with a free point beside it, bends nothing.
    const Case cases[] = {
        {"free points run straight", {node(0, 0, 0, 'f'), node(1, 0, 0, 'f'), node(1, 1, 0, 'f')}, false, 3, false, -1},
        {"a sharp point is marked", {node(0, 0, 0, 'f'), node(1, 0, 0, 's'), node(1, 1, 0, 'f')}, false, 3, false, 1},
        {"one arc point bends through the circle of three", onCircle({180, 90, 0}, "faf"), false, 41, true, -1},
        {"an arc run continues on the same circle", onCircle({180, 135, 90, 45, 0}, "faaaf"), false, 81, true, -1},
        {"an arc run without neighbours", onCircle({180, 135, 90}, "aaa"), false, 41, true, -1},
        {"an arc point at an open end stays a vertex", onCircle({180, 90, 0}, "ffa"), false, 3, false, -1},
        {"a closed arc loop", onCircle({0, 90, 180, 270}, "aaaa"), true, 80, true, -1},
        {"a closed path arcs through point 0 at its end", onCircle({0, 90, 180, 270}, "ffaa"), true, 61, false, -1},
        {"a closed square",
         {node(0, 0, 0, 's'), node(1, 0, 0, 's'), node(1, 1, 0, 's'), node(0, 1, 0, 's')},
         true,
         4,
         false,
         0},
        {"a Bezier point between free points",
         {node(0, 0, 0, 'f'), node(1, 1, 0, 'b'), node(2, 0, 0, 'f')},
         false,
         41,
         false,
         -1},
        {"an arc piece keeps its start's sharpness", onCircle({180, 90, 0}, "saf"), false, 41, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawnPath path = buildPath(c.points, c.closed);
        ASSERT_TRUE(allFinite(path));
        EXPECT_EQ(path.points.size(), c.count);
        EXPECT_EQ(sharpIndex(path), c.firstSharp);
        // A false flag means the distance is not checked, not that the points must lie off the
        // circle.
        if (c.onUnitCircle) {
            for (const vec3& p : path.points)
                EXPECT_NEAR(p.length(), 1.0f, 1e-4f);
        }
        // The recorded points are on the path.
        for (const BrushPoint& b : c.points) {
            // Looks for the closest path point, not the closest place on a segment, so each
            // recorded point must itself turn up among the output points.
            float nearest = std::numeric_limits<float>::max();
            for (const vec3& p : path.points)
                nearest = std::min(nearest, (p - b.position).length());
            EXPECT_LT(nearest, 1e-4f);
        }
    }
}

TEST(StrokePathTest, ArcAndBezierPiecesEaseTheirRadii)
{
    // Two curved pieces of 20 steps carry the radii 1 to 3 and 3 to 5. The easing passes the
    // halfway value in the middle of each piece, hence 2 at index 10 and 4 at index 30.
    std::vector<BrushPoint> points = onCircle({180, 90, 0}, "faf");
    points[0].radius = 1;
    points[1].radius = 3;
    points[2].radius = 5;
    const DrawnPath path = buildPath(points, false);
    ASSERT_EQ(path.radii.size(), 41u);
    EXPECT_FLOAT_EQ(path.radii[0], 1.0f);
    EXPECT_FLOAT_EQ(path.radii[10], 2.0f);
    EXPECT_FLOAT_EQ(path.radii[20], 3.0f);
    EXPECT_FLOAT_EQ(path.radii[30], 4.0f);
    EXPECT_FLOAT_EQ(path.radii[40], 5.0f);
}

TEST(StrokePathTest, BezierHandlesFromTheChordAloneStayWithinHalfTheChord)
{
    // Two Bezier points of an open path have no neighbours: the handles come
    // from the chord and the curve is the straight chord.
    const DrawnPath path = buildPath({node(0, 0, 0, 'b'), node(4, 0, 0, 'b')}, false);
    ASSERT_EQ(path.points.size(), 21u);
    // Handles longer than the chord could push the curve past its ends, so x is held to the range
    // 0 to 4 as well as y to 0.
    for (const vec3& p : path.points) {
        EXPECT_NEAR(p.y, 0.0f, 1e-6f);
        EXPECT_GE(p.x, -1e-6f);
        EXPECT_LE(p.x, 4.0f + 1e-6f);
    }
    // A Bezier point beside a far neighbour: the handle towards it is cut to
    // half the chord, so the curve never overshoots the chord's box by more
    // than the handle allows.
    const DrawnPath far = buildPath({node(0, 0, 0, 'f'), node(1, 0, 0, 'b'), node(1, 100, 0, 'f')}, false);
    ASSERT_TRUE(allFinite(far));
    // The first 20 points belong to the chord from (0, 0, 0) to (1, 0, 0), of length 1. A handle
    // of at most half of it keeps the control points within 0.5 in y, and a Bezier curve stays
    // inside the hull of its control points. The points after these climb towards y = 100 and are
    // left out.
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_LE(std::abs(far.points[i].y), 0.5f + 1e-4f) << i;
}

TEST(StrokePathTest, ClosedTwoPointPathsByTheirKinds)
{
    struct Case {
        const char* kinds;
        std::size_t count;
        int firstSharp;
        bool circle;
    };
    // Any arc point makes the pair a circle with the chord as its diameter, here the unit circle
    // about the origin. Otherwise a free or Bezier point still gives a closed curve of 64 points,
    // 32 for each way. The second recorded point therefore sits at index 32, which is where "as"
    // and "bs" have their sharp point. Two sharp points give a flat path there and back.
    const Case cases[] = {
        {"aa", 64, -1, true}, {"ab", 64, -1, true},  {"fa", 64, -1, true},  {"as", 64, 32, true},  {"sa", 64, 0, true},
        {"ss", 5, 0, false},  {"bb", 64, -1, false}, {"ff", 64, -1, false}, {"bs", 64, 32, false}, {"sb", 64, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        const DrawnPath path = buildPath({node(-1, 0, 0, c.kinds[0], 1), node(1, 0, 0, c.kinds[1], 3)}, true);
        ASSERT_TRUE(allFinite(path));
        EXPECT_EQ(path.points.size(), c.count);
        EXPECT_EQ(sharpIndex(path), c.firstSharp);
        expectNear(path.points[0], vec3(-1, 0, 0));
        EXPECT_FLOAT_EQ(path.radii[0], 1.0f);
        if (c.circle) {
            for (const vec3& p : path.points)
                EXPECT_NEAR(p.length(), 1.0f, 1e-4f);
        }
        // The flat "ss" path has just five points, so index 32 does not exist for it.
        if (c.count == 64) {
            expectNear(path.points[32], vec3(1, 0, 0));
            EXPECT_FLOAT_EQ(path.radii[32], 3.0f);
        }
    }
    const DrawnPath flat = buildPath({node(-1, 0, 0, 's', 1), node(1, 0, 0, 's', 3)}, true);
    // Unlike the 64-point loops, the flat path repeats its start at the end. Its points are start,
    // middle, end, middle, start, with the recorded ones sharp and the radius 2 halfway between 1
    // and 3.
    EXPECT_EQ(flat.sharp, std::vector<bool>({true, false, true, false, true}));
    EXPECT_EQ(flat.radii, std::vector<float>({1, 2, 3, 2, 1}));
    // A chord along Y still makes a circle, not a flat double line.
    const DrawnPath upright = buildPath({node(0, -1, 0, 'a'), node(0, 1, 0, 'a')}, true);
    // Index 16 of 64 is a quarter of the way round, the place furthest from the chord. It must be
    // at distance 1 from the centre and well away from the Y axis. X and Z are added up so that
    // the test does not fix the plane of the circle.
    EXPECT_NEAR(upright.points[16].length(), 1.0f, 1e-4f);
    EXPECT_GT(std::abs(upright.points[16].x) + std::abs(upright.points[16].z), 0.9f);
}

// Degenerate input never gives a point or radius that is not finite: arcs
// through points on one line, tangents along the chord and coincident
// points run straight.
TEST(StrokePathTest, DegeneratePathsStayFinite)
{
    struct Case {
        const char* name;
        std::vector<BrushPoint> points;
        bool closed;
    };
    // Each case takes away something an arc or handle is computed from: the circle through three
    // points, the angle between tangent and chord, the chord's length, or the neighbours
    // themselves. The fourth point of the tangent case is 1e-12 from the third, so its chord is
    // almost nothing without being exactly zero.
    const Case cases[] = {
        {"arc point between collinear points", {node(0, 0, 0, 'f'), node(1, 0, 0, 'a'), node(2, 0, 0, 'f')}, false},
        {"arc run on a line", {node(0, 0, 0, 'a'), node(1, 0, 0, 'a'), node(2, 0, 0, 'a'), node(3, 0, 0, 'a')}, false},
        {"tangent arc along its chord",
         {node(-1, 0, 0, 'f'), node(0, 1, 0, 'a'), node(1, 0, 0, 'a'), node(1, -1e-12f, 0, 'a'), node(1, -5, 0, 'f')},
         false},
        {"coincident arc points", {node(1, 1, 1, 'a'), node(1, 1, 1, 'a'), node(1, 1, 1, 'a')}, true},
        {"coincident Bezier points", {node(1, 1, 1, 'b'), node(1, 1, 1, 'b'), node(1, 1, 1, 'f')}, false},
        {"closed collinear arcs", {node(0, 0, 0, 'a'), node(1, 0, 0, 'f'), node(2, 0, 0, 'a')}, true},
        {"two coincident points, closed", {node(0, 0, 0, 'a'), node(0, 0, 0, 'a')}, true},
        {"one arc point", {node(0, 0, 0, 'a')}, true},
        {"one Bezier point", {node(0, 0, 0, 'b')}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawnPath path = buildPath(c.points, c.closed);
        EXPECT_TRUE(allFinite(path));
        // Even a single recorded point must give at least one path point.
        EXPECT_FALSE(path.points.empty());
    }
    // Collinear arc points run straight along their line.
    const DrawnPath line = buildPath(cases[0].points, false);
    // A straight result does not change the sampling: the two arc pieces still have 20 steps each,
    // as on a real circle.
    ASSERT_EQ(line.points.size(), 41u);
    for (const vec3& p : line.points)
        EXPECT_NEAR(p.y, 0.0f, 1e-6f);
    // A point that is not finite is left out.
    const DrawnPath dropped = buildPath(
        {node(0, 0, 0, 'f'), node(std::nanf(""), 0, 0, 'a'), node(1, 0, 0, 'f'), node(2, 0, 0, 'f', INFINITY)}, false);
    // The second point has a bad position and the fourth an infinite radius, and either is enough
    // to be dropped. The two free points that remain are joined by one straight piece.
    EXPECT_EQ(dropped.points.size(), 2u);
    EXPECT_TRUE(allFinite(dropped));
}

TEST(StrokePathTest, SmoothingKeepsSharpPointsAndOpenEnds)
{
    const std::vector<vec3> zigzag = {vec3(0, 0, 0), vec3(1, 1, 0), vec3(2, 0, 0), vec3(3, 1, 0), vec3(4, 0, 0)};
    const std::vector<bool> sharp = {false, false, true, false, false};
    std::vector<vec3> open = zigzag;
    // Point 1 lies between two fixed points, the open end 0 and the sharp point 2, both at y = 0.
    // Each pass moves it halfway to their mean, so five passes bring its y from 1 to about 0.03.
    smoothPathPoints(open, sharp, false, 5);
    expectNear(open[0], zigzag[0], 0);
    expectNear(open[2], zigzag[2], 0);
    expectNear(open[4], zigzag[4], 0);
    EXPECT_LT(open[1].y, 0.9f);
    EXPECT_LT(open[3].y, 0.9f);

    // A single pass makes the result easy to check by hand: point 0 has the neighbours (4, 0, 0)
    // and (1, 1, 0) with mean (2.5, 0.5, 0), so it moves halfway there, to (1.25, 0.25, 0).
    std::vector<vec3> closed = zigzag;
    smoothPathPoints(closed, sharp, true, 1);
    expectNear(closed[2], zigzag[2], 0);
    // Closed: the first point's neighbours are the last and the second.
    expectNear(closed[0], (zigzag[0] + (zigzag[4] + zigzag[1]) * 0.5f) * 0.5f);

    std::vector<float> values = {1, 5, 1, 5, 1};
    smoothPathValues(values, {false, false, false, false, false}, false, 1);
    // A pass has to read the old values throughout. The middle 1 averages with the mean 5 of its
    // old neighbours to give 3; with its left neighbour already changed to 3 it would come out as
    // 2.5. The open ends keep their 1.
    EXPECT_EQ(values, std::vector<float>({1, 3, 3, 3, 1}));
    std::vector<float> none;
    smoothPathValues(none, {}, true, 3);
    EXPECT_TRUE(none.empty());
}

// The normal has length 2 so that missing normalisation shows. A pixel vector of length 0.1 and a
// radius of 10 give a brush radius of 0.1 * 10 * 0.5 = 0.5 before any transform.
PickSample sampleAt(const vec3& p, float pixelRadius = 10.0f)
{
    PickSample s;
    s.Position = p;
    s.Normal = vec3(0, 0, 2);
    s.PixelVector = vec3(0.1f, 0, 0);
    s.Radius = pixelRadius;
    return s;
}

TEST(StrokePathTest, BrushPointOfASample)
{
    PickSample s = sampleAt(vec3(1, 2, 3));
    s.PointKind = 2;
    s.Pixel[0] = 7;
    s.Pixel[1] = 9;
    s.StrengthFactor = 0.25f;
    s.Ids[0] = 11;
    s.ComponentIds[0] = 4;
    s.ComponentIds[1] = 5;
    s.ComponentIds[2] = 6;
    s.SubFace = 8;
    s.BrushMaterialMask = 3;
    s.BrushMaterial.ValueA = 12;
    // ToLocal doubles and moves; PostTransform turns X into Y.
    s.ToLocal = mat34(Matrix3<double>(dvec3(2, 0, 0), dvec3(0, 2, 0), dvec3(0, 0, 2)), dvec3(1, 0, 0));
    s.PostTransform = mat34(Matrix3<double>(dvec3(0, 1, 0), dvec3(-1, 0, 0), dvec3(0, 0, 1)));
    const BrushPoint b(s);
    EXPECT_EQ(b.kind, 2);
    expectNear(b.pixel, vec3(7, 9, 0), 0);
    // ToLocal comes first and takes (1, 2, 3) to (3, 4, 6); PostTransform then turns this into
    // (-4, 3, 6). In the other order the result would differ.
    expectNear(b.position, vec3(-4, 3, 6));
    expectNear(b.normal, vec3(0, 0, 1));
    // ToLocal doubles the pixel vector from 0.1 to 0.2, while the turn in PostTransform leaves its
    // length alone, so the radius is 1.
    EXPECT_NEAR(b.radius, 0.2f * 10 * 0.5f, 1e-6f);
    EXPECT_EQ(b.weight, 0.25f);
    EXPECT_EQ(b.objectId, 11);
    EXPECT_EQ(b.componentId, 4);
    EXPECT_EQ(b.patchId, 5);
    EXPECT_EQ(b.faceId, 6);
    EXPECT_EQ(b.subFace, 8);
    EXPECT_EQ(b.materialMask, 3);
    EXPECT_EQ(b.material.ValueA, 12);

    s.Normal = vec3();
    // A zero normal has to stay zero, because dividing it by its length would give values that are
    // not numbers.
    EXPECT_EQ(BrushPoint(s).normal, vec3());
}

TEST(StrokePathTest, RecorderPointsInTheDrawingFrameAndTheAxisFrame)
{
    Assemblor recorder;
    recorder.addStroke(sampleAt(vec3(3, 1, 0)));
    recorder.addSample(sampleAt(vec3(5, 1, 0)), false);
    recorder.addStroke(sampleAt(vec3(5, 5, 0)));
    // F doubles and moves by (1, 1, 0): the points come back halved about it.
    const mat34 F(Matrix3<double>(dvec3(2, 0, 0), dvec3(0, 2, 0), dvec3(0, 0, 2)), dvec3(1, 1, 0));
    std::vector<BrushPoint> points;
    // Without current samples there is no axis, so the returned frame is the identity and the
    // points are just moved by the inverse of F: (3, 1, 0) becomes ((3 - 1) / 2, (1 - 1) / 2, 0) =
    // (1, 0, 0).
    EXPECT_EQ(brushPoints(recorder, F, points), mat34());
    ASSERT_EQ(points.size(), 3u);
    expectNear(points[0].position, vec3(1, 0, 0));
    expectNear(points[1].position, vec3(2, 0, 0));
    expectNear(points[2].position, vec3(2, 2, 0));
    // The inverse of F halves lengths, so the sample's radius of 0.5 becomes 0.25.
    EXPECT_NEAR(points[0].radius, 0.5f * 0.5f, 1e-6f);
    // Normals are carried, not normalised again.
    expectNear(points[0].normal, vec3(0, 0, 0.5f));

    // Two current samples: an axis from (0, 0, 0) to (0, 0, 4) after F.
    recorder.addSample(sampleAt(vec3(1, 1, 0)), true);
    recorder.addSample(sampleAt(vec3(1, 1, 8)), true);
    // The same vector is passed again and must be refilled, not extended. The two current samples
    // define the axis and add no points, so three are expected again.
    const mat34 A = brushPoints(recorder, F, points);
    expectNear(vec3(A.origin()), vec3(0, 0, 0));
    expectNear(vec3(A.zAxis()), vec3(0, 0, 1));
    // Expressed in the axis frame: placed by it, they are where they were.
    ASSERT_EQ(points.size(), 3u);
    // The points now come back relative to A, so A has to be applied to find the positions from
    // the first call.
    expectNear(vec3(A.transformPoint(dvec3(points[0].position))), vec3(1, 0, 0));
    expectNear(vec3(A.transformPoint(dvec3(points[1].position))), vec3(2, 0, 0));
    expectNear(vec3(A.transformPoint(dvec3(points[2].position))), vec3(2, 2, 0));

    // A singular F is the identity; nothing becomes infinite.
    const DrawnPath path = buildPath(recorder, false, mat34(Matrix3<double>(dvec3(), dvec3(), dvec3())));
    EXPECT_TRUE(allFinite(path));
    // Each of the three recorded points gives one path point, as they are joined by straight
    // pieces, and again the two axis samples add none.
    EXPECT_EQ(path.points.size(), 3u);
}

} // namespace
