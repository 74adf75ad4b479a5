/*
 * Checks polygon triangulation through its entry points for 3D outlines, 2D outlines and raw
 * arrays of points and segments, together with the cleaning and plane fitting steps. The helpers
 * measure results independently of the code under test: signed areas, an even-odd inside test and
 * smallest angles. A typical test triangulates, checks that the input corners come first and
 * unchanged, and passes the result to expectSoundTriangles with the area worked out separately.
 * Failure rules differ: the outline functions leave their output alone, while triangulateSegments
 * clears its pointers and counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Scene/Elements/Mesh/Triangulation.h"

using namespace tam;

namespace {

PlaneOutline plane(std::initializer_list<PlanePoint> points)
{
    return PlaneOutline(points);
}

// Positive when b lies to the left of the line from o to a, zero when the three are in line. For
// (0, 0), (1, 0), (0, 1) it gives 1, twice the area of that triangle.
double cross2(const PlanePoint& o, const PlanePoint& a, const PlanePoint& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double twiceArea(const PlaneOutline& points, const TriangleIndices& t)
{
    return cross2(points[t[0]], points[t[1]], points[t[2]]);
}

// Shoelace sum over the sides, the last one closing back to the first point. For the unit square
// the terms are 0, 1, 1 and 0, so 2 / 2 = 1. The absolute value makes the winding irrelevant, but
// the outline must not cross itself, since lobes of opposite winding would cancel.
double polygonArea(const PlaneOutline& outline)
{
    double a = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const PlanePoint& p = outline[i];
        const PlanePoint& q = outline[(i + 1) % outline.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::abs(a) / 2;
}

// Even-odd rule; points on the boundary count as outside.
bool strictlyInside(const PlaneOutline& outline, const PlanePoint& p)
{
    bool in = false;
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const PlanePoint& a = outline[i];
        const PlanePoint& b = outline[j];
        // On the line through a and b and within their box means on the side itself. The test is
        // exact, with no tolerance, so a point off the side by rounding goes on to the crossing
        // count.
        if (cross2(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
            std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y))
            return false;
        // Each side that a ray from p towards larger x crosses flips the result. An end at exactly
        // p.y counts as not above, which treats a shared corner the same way for both its sides
        // and skips horizontal sides, so b.y - a.y is not zero in the division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// This point lies inside its triangle, so it tells on which side of an outline a triangle lies,
// provided no outline side cuts through the triangle.
PlanePoint centroid(const PlaneOutline& points, const TriangleIndices& t)
{
    return PlanePoint((points[t[0]].x + points[t[1]].x + points[t[2]].x) / 3,
                      (points[t[0]].y + points[t[1]].y + points[t[2]].y) / 3);
}

double smallestAngleDegrees(const PlaneOutline& points, const TriangleIndices& t)
{
    double smallest = 180;
    for (int i = 0; i < 3; ++i) {
        const PlanePoint& o = points[t[i]];
        const PlanePoint& a = points[t[(i + 1) % 3]];
        const PlanePoint& b = points[t[(i + 2) % 3]];
        const double ax = a.x - o.x, ay = a.y - o.y, bx = b.x - o.x, by = b.y - o.y;
        // atan2 of the cross and dot products gives 0 to 180 degrees without dividing by side
        // lengths, so obtuse corners come out right. A right triangle with equal legs gives 45.
        smallest = std::min(smallest, std::atan2(std::abs(ax * by - ay * bx), ax * bx + ay * by) * 180 / kPi);
    }
    return smallest;
}

// Every triangle indexes the output, turns counter-clockwise and has area;
// the areas add up to the expected one.
void expectSoundTriangles(const PlaneOutline& points, const TriangleList& triangles, double expectedArea)
{
    double area = 0;
    for (const TriangleIndices& t : triangles) {
        // The range check comes first because the indices are used as subscripts just below. A
        // failed ASSERT leaves this helper but not the test that called it.
        for (int c = 0; c < 3; ++c) {
            ASSERT_GE(t[c], 0);
            ASSERT_LT(t[c], int(points.size()));
        }
        const double a = twiceArea(points, t);
        EXPECT_GT(a, 0) << "triangle " << t[0] << " " << t[1] << " " << t[2] << " is not counter-clockwise";
        area += a / 2;
    }
    // Relative to the area above 1 and absolute below it: an area of 16 may be off by 1.6e-8.
    EXPECT_NEAR(area, expectedArea, 1e-9 * std::max(1.0, expectedArea));
}

// A star-shaped polygon with random radii: simple, with many sharp spikes.
PlaneOutline randomStarPolygon(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> radius(0.3, 1.0);
    PlaneOutline outline;
    for (int i = 0; i < n; ++i) {
        // The angle grows steadily and the radius stays at 0.3 or more, so the outline runs
        // counter-clockwise round the origin and cannot cross itself. The fixed seed makes a
        // failure repeatable.
        const double a = 2 * kPi * i / n;
        const double r = radius(rng);
        outline.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return outline;
}

// Owns the two arrays that triangulateSegments hands out and releases them with std::free, which
// accepts the null pointers of a failed or missing call. It must not be copied, as both objects
// would then free the same arrays.
struct RawResult {
    double* points = nullptr;
    int pointCount = 0;
    int* triangles = nullptr;
    int triangleCount = 0;
    ~RawResult()
    {
        std::free(points);
        std::free(triangles);
    }
    PlaneOutline planePoints() const
    {
        PlaneOutline out;
        for (int i = 0; i < pointCount; ++i)
            out.emplace_back(points[2 * i], points[2 * i + 1]);
        return out;
    }
    TriangleList triangleList() const
    {
        TriangleList out;
        for (int i = 0; i < triangleCount; ++i)
            out.push_back(TriangleIndices{{triangles[3 * i], triangles[3 * i + 1], triangles[3 * i + 2]}});
        return out;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// 3D outlines

TEST(TriangulatePolygon, AxisPlaneSquaresGiveTwoTrianglesOverTheirOwnCorners)
{
    struct Case {
        const char* name;
        Outline3 outline;
    };
    const Case cases[] = {
        {"unit square in z = 0", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"unit square standing in x = 5", {{5, 0, 0}, {5, 1, 0}, {5, 1, 1}, {5, 0, 1}}},
        {"clockwise square in y = -2", {{0, -2, 0}, {0, -2, 1}, {1, -2, 1}, {1, -2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outline3 points;
        TriangleList triangles;
        ASSERT_TRUE(triangulatePolygon(c.outline, points, triangles, Refinement::None, TriangulationDomain::Enclosed));
        ASSERT_EQ(points.size(), 4u);
        // Exact comparison: the corners may not pick up rounding on the way through the plane.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(points[i], c.outline[i]) << "corner " << i;
        ASSERT_EQ(triangles.size(), 2u);
        // Both triangles face the same way and together cover the square.
        const dvec3 n0 =
            cross(points[triangles[0][1]] - points[triangles[0][0]], points[triangles[0][2]] - points[triangles[0][0]]);
        const dvec3 n1 =
            cross(points[triangles[1][1]] - points[triangles[1][0]], points[triangles[1][2]] - points[triangles[1][0]]);
        // A positive dot product means the two do not face opposite ways; which way they face is
        // not fixed here. Half the length of each cross product is the area of its triangle.
        EXPECT_GT(dot(n0, n1), 0);
        EXPECT_DOUBLE_EQ(n0.length() / 2 + n1.length() / 2, 1.0);
    }
}

TEST(TriangulatePolygon, PlaneHoldingTheDependentAxisIsNotSingular)
{
    // Smallest extent along z, but the outline stands in the plane x = y, so
    // z is no function of x and y: the fit along z alone has no solution.
    const Outline3 outline{{0, 0, 0}, {2, 2, 0}, {2, 2, 1}, {0, 0, 1}};
    PlaneOutline flat;
    mat34 planeToWorld;
    EXPECT_TRUE(projectToBestFitPlane(outline, flat, planeToWorld, 1e-4));
    Outline3 points;
    TriangleList triangles;
    ASSERT_TRUE(triangulatePolygon(outline, points, triangles, Refinement::None, TriangulationDomain::Enclosed));
    ASSERT_EQ(points.size(), 4u);
    ASSERT_EQ(triangles.size(), 2u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_LT((points[i] - outline[i]).length(), 1e-12) << "corner " << i;
}

TEST(TriangulatePolygon, DegenerateOutlinesChangeNothing)
{
    struct Case {
        const char* name;
        Outline3 outline;
    };
    const Case cases[] = {
        {"no points", {}},
        {"two points", {{0, 0, 0}, {1, 0, 0}}},
        {"three collinear points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
        {"collinear on a slanted line", {{0, 0, 0}, {1, 2, 3}, {3, 6, 9}, {2, 4, 6}, {-1, -2, -3}}},
        {"all equal", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
        {"a point is not finite", {{0, 0, 0}, {1, 0, 0}, {1, std::numeric_limits<double>::quiet_NaN(), 0}, {0, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recognisable contents: an output that was cleared, appended to or partly written would
        // differ from one point (7, 7, 7) and one triangle.
        Outline3 points{{7, 7, 7}};
        TriangleList triangles{TriangleIndices{{0, 0, 0}}};
        EXPECT_FALSE(triangulatePolygon(c.outline, points, triangles, Refinement::None, TriangulationDomain::Enclosed));
        EXPECT_FALSE(triangulatePolygon(c.outline, points, triangles, Refinement::InsideAndBoundary,
                                        TriangulationDomain::Enclosed));
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0], dvec3(7, 7, 7));
        ASSERT_EQ(triangles.size(), 1u);
    }
}

TEST(ProjectToBestFitPlane, DegeneratePointSetsGetFiniteCoordinates)
{
    const std::vector<Outline3> sets{
        {{0, 0, 0}, {1, 2, 3}, {3, 6, 9}},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
        {{0, 0, 0}, {0, 0, 5}, {0, 0, 2}},
    };
    for (const Outline3& points : sets) {
        PlaneOutline flat;
        mat34 planeToWorld;
        // Unlike the triangulation, the projection accepts points that span no plane: collinear or
        // equal points still get some plane through them and are reported as planar.
        EXPECT_TRUE(projectToBestFitPlane(points, flat, planeToWorld, 1e-4));
        ASSERT_EQ(flat.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            ASSERT_TRUE(std::isfinite(flat[i].x) && std::isfinite(flat[i].y));
            // Mapping back with z = 0 must return the source point, so planeToWorld has to be
            // usable even where the points do not determine its axes.
            EXPECT_LT((planeToWorld.transformPoint(dvec3(flat[i].x, flat[i].y, 0)) - points[i]).length(), 1e-12);
        }
    }
}

TEST(ProjectToBestFitPlane, PlanarityAgainstTolerance)
{
    // The first set varies by 5e-5 in z, below the tolerance of 1e-4. The second lies on z = 3 +
    // 0.5x + 0.75y; its corner (1, 1) gives 4.25.
    PlaneOutline flat;
    mat34 planeToWorld;
    // Thinner than the tolerance along one axis: planar without a test.
    EXPECT_TRUE(projectToBestFitPlane({{0, 0, 0}, {1, 0, 5e-5}, {1, 1, 0}, {0, 1, 5e-5}}, flat, planeToWorld, 1e-4));
    // A tilted plane is planar however it is placed.
    EXPECT_TRUE(projectToBestFitPlane({{0, 0, 3}, {1, 0, 3.5}, {1, 1, 4.25}, {0, 1, 3.75}}, flat, planeToWorld, 1e-4));

    // A twisted quadrilateral is not planar, but is still filled.
    const Outline3 twisted{{0, 0, 0}, {1, 0, 0.1}, {1, 1, 0}, {0, 1, 0.1}};
    // The corners alternate between z = 0 and z = 0.1, so the closest plane, z = 0.05, misses each
    // by 0.05, far more than 1e-4.
    EXPECT_FALSE(projectToBestFitPlane(twisted, flat, planeToWorld, 1e-4));
    Outline3 points;
    TriangleList triangles;
    ASSERT_TRUE(triangulatePolygon(twisted, points, triangles, Refinement::None, TriangulationDomain::Enclosed));
    EXPECT_EQ(points.size(), 4u);
    EXPECT_EQ(triangles.size(), 2u);
}

TEST(TriangulatePolygon, AppendsPointsAndReplacesTriangles)
{
    const Outline3 square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Outline3 points{{9, 9, 9}};
    TriangleList triangles(5);
    ASSERT_TRUE(triangulatePolygon(square, points, triangles, Refinement::None, TriangulationDomain::Enclosed));
    EXPECT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0], dvec3(9, 9, 9));
    EXPECT_EQ(triangles.size(), 2u);
}

// ---------------------------------------------------------------------------
// Cleaning

TEST(CleanPolygon, DropsNearDuplicatesAndStraightCorners)
{
    struct Case {
        const char* name;
        Outline3 outline;
        Outline3 expected;
    };
    // With a tolerance of 1e-4, the spike can be followed in two steps: (1, 1, 0.5e-4) is near (1,
    // 1, 0) and goes, and then (2, 1, 0) is in line with (1, 1, 0) and (0, 1, 0). The collinear
    // outline ends with a single point, so a caller must check the size before using the result as
    // a polygon.
    const Case cases[] = {
        {"point in the middle of a side",
         {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"point 1e-5 after its predecessor",
         {{0, 0, 0}, {1, 0, 0}, {1 + 1e-5, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"closing point repeats the first (not a neighbour in the list)",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 2e-5}},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"folded-back spike",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {1, 1, 0.5e-4}, {0, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"collinear outline melts away", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{2, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outline3 outline = c.outline;
        cleanPolygon(outline, 1e-4);
        ASSERT_EQ(outline.size(), c.expected.size());
        for (std::size_t i = 0; i < outline.size(); ++i)
            EXPECT_EQ(outline[i], c.expected[i]) << "point " << i;
    }
}

// Far coordinates, signed zeros and coordinates that are not finite take
// other keys in the near-duplicate search than the usual cells; each must
// still find exactly the points within the tolerance.
TEST(CleanPolygon, NearDuplicatesFarFromTheOriginAtZeroAndNotFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Neighbouring doubles at 1e13 are about 0.002 apart, more than the tolerance of 1e-4, so two
    // different coordinates cannot be near each other there.
    const double far = 1e13; // 1e17 cells out: only an equal coordinate is near
    struct Case {
        const char* name;
        Outline3 outline;
        std::size_t kept;
    };
    // -0.0 and 0.0 compare equal but differ in their bits, and the pair in the zero case is about
    // 7e-5 apart, so one goes. A distance with a nan coordinate does not compare below the
    // tolerance, so both nan points stay.
    const Case cases[] = {
        {"equal far x, near y", {{far, 0, 0}, {far, 5e-5, 0}, {far, 1, 0}, {far, 0, 1}}, 3},
        {"far on every axis, first corner repeated",
         {{far, far, far}, {far + 1, far, far}, {far + 1, far + 1, far}, {far, far + 1, far}, {far, far, far}},
         4},
        {"negative zero beside positive", {{-0.0, -0.0, 0}, {5e-5, 5e-5, 0}, {1, 0, 0}, {0, 1, 0}}, 3},
        {"points that are not finite all stay", {{nan, 0, 0}, {nan, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outline3 outline = c.outline;
        cleanPolygon(outline, 1e-4);
        EXPECT_EQ(outline.size(), c.kept);
    }
}

// ---------------------------------------------------------------------------
// 2D outlines

TEST(TriangulateOutline, LShapeGivesFourTrianglesNoneOutsideInEitherWinding)
{
    PlaneOutline l = plane({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    for (int winding = 0; winding < 2; ++winding) {
        SCOPED_TRACE(winding ? "clockwise" : "counter-clockwise");
        // Reverses the list in place, so the second pass sees the same polygon clockwise. The
        // output triangles must be counter-clockwise all the same.
        if (winding)
            std::reverse(l.begin(), l.end());
        PlaneOutline points;
        TriangleList triangles;
        ASSERT_TRUE(triangulateOutline(l, points, triangles, Refinement::None, TriangulationDomain::Enclosed));
        ASSERT_EQ(points.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(points[i], l[i]);
        ASSERT_EQ(triangles.size(), 4u);
        // A simple polygon with n corners and no added points gives n - 2 triangles, here 4. The
        // area is 2 x 1 plus 1 x 1.
        expectSoundTriangles(points, triangles, 3.0);
        for (const TriangleIndices& t : triangles)
            EXPECT_TRUE(strictlyInside(l, centroid(points, t)));
    }
}

TEST(TriangulateOutline, PointsOnlyFillsTheConvexHull)
{
    const PlaneOutline l = plane({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    PlaneOutline points;
    TriangleList triangles;
    ASSERT_TRUE(triangulateOutline(l, points, triangles, Refinement::None, TriangulationDomain::ConvexHull));
    EXPECT_EQ(points.size(), 6u);
    // The notch is filled: its triangle (2, 1), (1, 2), (1, 1) adds 0.5 to the 3.0 of the L.
    expectSoundTriangles(points, triangles, 3.5);
}

TEST(TriangulateOutline, QualityRefinementKeepsTheCornersFirst)
{
    PlaneOutline circle;
    for (int i = 0; i < 64; ++i)
        circle.emplace_back(std::cos(2 * kPi * i / 64), std::sin(2 * kPi * i / 64));
    const PlaneOutline rectangle = plane({{0, 0}, {10, 0}, {10, 1}, {0, 1}});
    // meetsBound tells whether 30 degrees can be reached. Cut along its diagonal alone, the 10 x 1
    // rectangle has an angle of about 5.7 degrees, so it needs new points on its sides.
    struct Case {
        const char* name;
        PlaneOutline outline;
        Refinement refinement;
        bool meetsBound;
    };
    const Case cases[] = {
        {"10 x 1 rectangle, boundary points allowed", rectangle, Refinement::InsideAndBoundary, true},
        // Every circumcentre would sit in the diametral circle of a long
        // side, and the sides must stay whole: nothing can be added.
        {"10 x 1 rectangle, no boundary points", rectangle, Refinement::Inside, false},
        {"64-gon, no boundary points", circle, Refinement::Inside, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaneOutline points;
        TriangleList triangles;
        ASSERT_TRUE(triangulateOutline(c.outline, points, triangles, c.refinement, TriangulationDomain::Enclosed));
        ASSERT_GE(points.size(), c.outline.size());
        for (std::size_t i = 0; i < c.outline.size(); ++i)
            EXPECT_EQ(points[i], c.outline[i]) << "corner " << i;
        expectSoundTriangles(points, triangles, polygonArea(c.outline));
        if (c.meetsBound) {
            EXPECT_GT(points.size(), c.outline.size());
            for (const TriangleIndices& t : triangles)
                EXPECT_GE(smallestAngleDegrees(points, t), 30.0 - 1e-6);
        }
        // Points after the corners are the added ones. For Inside, a point on a side is an error
        // too, and strictlyInside reports it as outside.
        for (std::size_t i = c.outline.size(); i < points.size(); ++i) {
            const PlanePoint& p = points[i];
            if (c.refinement == Refinement::InsideAndBoundary) // the rectangle, sides included
                EXPECT_TRUE(p.x >= 0 && p.x <= 10 && p.y >= 0 && p.y <= 1)
                    << "point " << i << " at " << p.x << ", " << p.y;
            else
                EXPECT_TRUE(strictlyInside(c.outline, p)) << "point " << i << " at " << p.x << ", " << p.y;
        }
    }
}

TEST(TriangulateOutline, RandomThousandPointPolygonTerminatesInEveryMode)
{
    const PlaneOutline outline = randomStarPolygon(1000, 7);
    const double area = polygonArea(outline);
    struct Mode {
        const char* name;
        Refinement refinement;
    };
    for (const Mode mode : {Mode{"quality off", Refinement::None}, Mode{"quality inside", Refinement::Inside},
                            Mode{"quality with boundary points", Refinement::InsideAndBoundary}}) {
        SCOPED_TRACE(mode.name);
        PlaneOutline points;
        TriangleList triangles;
        // No angle is checked: the spikes may be sharper than 30 degrees at their tips, and added
        // points cannot widen a corner of the outline.
        ASSERT_TRUE(triangulateOutline(outline, points, triangles, mode.refinement, TriangulationDomain::Enclosed));
        ASSERT_GE(points.size(), outline.size());
        for (std::size_t i = 0; i < outline.size(); ++i)
            ASSERT_EQ(points[i], outline[i]);
        expectSoundTriangles(points, triangles, area);
        if (mode.refinement == Refinement::None) {
            EXPECT_EQ(points.size(), outline.size());
            EXPECT_EQ(triangles.size(), outline.size() - 2);
        }
        if (mode.refinement != Refinement::InsideAndBoundary) {
            for (std::size_t i = outline.size(); i < points.size(); ++i)
                ASSERT_TRUE(strictlyInside(outline, points[i])) << "point " << i;
        }
    }
}

TEST(TriangulateOutline, FailureLeavesTheOutputAlone)
{
    const PlaneOutline bad = plane({{0, 0}, {1, 0}, {std::numeric_limits<double>::infinity(), 1}});
    PlaneOutline points = plane({{4, 4}});
    TriangleList triangles(3);
    EXPECT_FALSE(triangulateOutline(bad, points, triangles, Refinement::None, TriangulationDomain::Enclosed));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], PlanePoint(4, 4));
    EXPECT_EQ(triangles.size(), 3u);
}

// ---------------------------------------------------------------------------
// Points and segments

TEST(TriangulateSegments, InnerLoopRegionIsKept)
{
    // A face with a closed cut loop inside it: both the ring between the
    // loops and the region the loop encloses are part of the face.
    const double points[] = {0, 0, 4, 0, 4, 4, 0, 4, 1, 1, 3, 1, 3, 3, 1, 3};
    // Pairs of point indices, not a count followed by data: (3, 0) closes the outer square, and
    // (4, 5) to (7, 4) form the inner loop.
    const int segments[] = {3, 0, 0, 1, 1, 2, 2, 3, 4, 5, 5, 6, 6, 7, 7, 4};
    RawResult r;
    ASSERT_TRUE(triangulateSegments(points, 8, segments, 8, r.points, r.pointCount, r.triangles, r.triangleCount,
                                    Refinement::None, TriangulationDomain::Enclosed));
    EXPECT_EQ(r.pointCount, 8) << "no point may be added";
    const PlaneOutline p = r.planePoints();
    const TriangleList t = r.triangleList();
    expectSoundTriangles(p, t, 16.0);
    const PlaneOutline inner = plane({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    // The segments stay whole as triangle edges, so each triangle is wholly inside or outside the
    // inner loop and its centroid decides. The ring covers 12 and the inner square 4; treated as a
    // hole, the loop would leave 12 instead of 16.
    double innerArea = 0;
    for (const TriangleIndices& tri : t)
        if (strictlyInside(inner, centroid(p, tri)))
            innerArea += twiceArea(p, tri) / 2;
    EXPECT_NEAR(innerArea, 4.0, 1e-12);
}

TEST(TriangulateSegments, CrossingSegmentsMeetAtANewPoint)
{
    struct Case {
        const char* name;
        std::vector<double> points;
        std::vector<int> segments;
        int triangles;
        double area;
    };
    // Both diagonals meet at (1, 1), which becomes the fifth point. In the bow tie the lobes left
    // and right of it have area 1 each, and the regions above and below stay empty. polygonArea
    // would give 0 here, as the lobes wind in opposite ways, so the areas are written out.
    const Case cases[] = {
        // Square with both diagonals as segments.
        {"diagonals", {0, 0, 2, 0, 2, 2, 0, 2}, {3, 0, 0, 1, 1, 2, 2, 3, 0, 2, 1, 3}, 4, 4.0},
        // A bow-tie outline: the two lobes meet at the crossing.
        {"bow tie", {0, 0, 2, 2, 2, 0, 0, 2}, {3, 0, 0, 1, 1, 2, 2, 3}, 2, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawResult r;
        ASSERT_TRUE(triangulateSegments(c.points.data(), int(c.points.size() / 2), c.segments.data(),
                                        int(c.segments.size() / 2), r.points, r.pointCount, r.triangles,
                                        r.triangleCount, Refinement::None, TriangulationDomain::Enclosed));
        ASSERT_EQ(r.pointCount, 5);
        EXPECT_EQ(r.points[8], 1.0);
        EXPECT_EQ(r.points[9], 1.0);
        EXPECT_EQ(r.triangleCount, c.triangles);
        expectSoundTriangles(r.planePoints(), r.triangleList(), c.area);
    }
}

TEST(TriangulateSegments, DuplicatePointsStayListedButUnused)
{
    // The third point repeats the second.
    const double points[] = {0, 0, 1, 0, 1, 0, 1, 1, 0, 1};
    // The pair (1, 2) joins two equal points and has no length, and (2, 3) has to act as a side
    // from point 1.
    const int segments[] = {4, 0, 0, 1, 1, 2, 2, 3, 3, 4};
    RawResult r;
    ASSERT_TRUE(triangulateSegments(points, 5, segments, 5, r.points, r.pointCount, r.triangles, r.triangleCount,
                                    Refinement::None, TriangulationDomain::Enclosed));
    // The repeated point stays in the list so that the input indices remain valid; triangles refer
    // to its first copy, 1.
    ASSERT_EQ(r.pointCount, 5);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(r.points[i], points[i]);
    const TriangleList t = r.triangleList();
    for (const TriangleIndices& tri : t)
        for (int c = 0; c < 3; ++c)
            EXPECT_NE(tri[c], 2);
    expectSoundTriangles(r.planePoints(), t, 1.0);
}

TEST(TriangulateSegments, PlanarHullQualityMeetsTheAngleBound)
{
    // Hull vertices of a thin planar point set, refined with points allowed
    // on the hull.
    const double points[] = {0, 0, 8, 0, 8, 1, 0, 1};
    RawResult r;
    // No segments are passed: the hull comes from the points alone. Two triangles over 8 x 1 would
    // have angles of about 7.1 degrees, so points must be added to reach 30.
    ASSERT_TRUE(triangulateSegments(points, 4, nullptr, 0, r.points, r.pointCount, r.triangles, r.triangleCount,
                                    Refinement::InsideAndBoundary, TriangulationDomain::ConvexHull));
    const PlaneOutline p = r.planePoints();
    const TriangleList t = r.triangleList();
    expectSoundTriangles(p, t, 8.0);
    for (const TriangleIndices& tri : t)
        EXPECT_GE(smallestAngleDegrees(p, tri), 30.0 - 1e-6);
}

TEST(TriangulateSegments, InvalidInputFailsWithNothingToRelease)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double good[] = {0, 0, 1, 0, 0, 1};
    const double bad[] = {0, 0, 1, nan, 0, 1};
    const int inRange[] = {0, 1, 1, 2, 2, 0};
    const int outOfRange[] = {0, 1, 1, 3, 2, 0};
    struct Case {
        const char* name;
        const double* points;
        const int* segments;
    };
    for (const Case& c :
         {Case{"coordinate not a number", bad, inRange}, Case{"segment index out of range", good, outOfRange}}) {
        SCOPED_TRACE(c.name);
        // Pointers to locals serve as old values the call must overwrite. RawResult is not used
        // here, because it would pass them to std::free if the call left them in place.
        double pointSentinel = 0;
        int triangleSentinel = 0;
        double* outPoints = &pointSentinel;
        int* outTriangles = &triangleSentinel;
        int pointCount = -1, triangleCount = -1;
        EXPECT_FALSE(triangulateSegments(c.points, 3, c.segments, 3, outPoints, pointCount, outTriangles, triangleCount,
                                         Refinement::None, TriangulationDomain::Enclosed));
        EXPECT_EQ(outPoints, nullptr);
        EXPECT_EQ(outTriangles, nullptr);
        EXPECT_EQ(pointCount, 0);
        EXPECT_EQ(triangleCount, 0);
    }
}
