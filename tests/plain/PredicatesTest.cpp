#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "Scene/Elements/Mesh/Predicates.h"

using namespace tam;

namespace {

using int128 = __int128;

class Predicates : public ::testing::Test {
protected:
    // x * 2^shift as an integer; the test points are chosen so that this is
    // exact, which makes the reference determinant exact too.
    static int64_t scaled(double x, int shift)
    {
        const double s = std::ldexp(x, shift);
        EXPECT_EQ(s, std::trunc(s)) << x << " is not a multiple of 2^-" << shift;
        EXPECT_LT(std::abs(s), 0x1p62);
        return int64_t(s);
    }

    // Sign of the orientation determinant in exact integer arithmetic.
    static int exactSign(const double a[2], const double b[2], const double c[2], int shift)
    {
        const int128 acx = int128(scaled(a[0], shift)) - scaled(c[0], shift);
        const int128 acy = int128(scaled(a[1], shift)) - scaled(c[1], shift);
        const int128 bcx = int128(scaled(b[0], shift)) - scaled(c[0], shift);
        const int128 bcy = int128(scaled(b[1], shift)) - scaled(c[1], shift);
        const int128 det = acx * bcy - acy * bcx;
        return (det > 0) - (det < 0);
    }

    static int naiveSign(const double a[2], const double b[2], const double c[2])
    {
        const double det = (a[0] - c[0]) * (b[1] - c[1]) - (a[1] - c[1]) * (b[0] - c[0]);
        return (det > 0) - (det < 0);
    }

    static int sign(double v) { return (v > 0) - (v < 0); }
};

} // namespace

TEST_F(Predicates, OrientationOfPlainTriangles)
{
    const double o[2] = {0, 0}, x[2] = {1, 0}, y[2] = {0, 1};
    EXPECT_GT(orient2d(o, x, y), 0);
    EXPECT_LT(orient2d(o, y, x), 0);
    const double p[2] = {0.1, 0.3}, q[2] = {0.2, 0.6}, r[2] = {0.7, 2.1};
    const double d[2] = {3, 3}, e[2] = {-1.5, -1.5};
    EXPECT_EQ(orient2d(o, d, e), 0.0);
    EXPECT_EQ(sign(orient2d(p, q, r)), exactSign(p, q, r, 60));
    exactinit(); // idempotent
    EXPECT_GT(orient2d(o, x, y), 0);
}

TEST_F(Predicates, NearCollinearPointsGetTheExactSign)
{
    // a walks over a grid of ulps around (0.5, 0.5) on the line y = x through
    // b and c. The plain determinant is mostly noise here.
    const double ulp = 0x1p-53;
    const double b[2] = {12, 12}, c[2] = {24, 24};
    int naiveWrong = 0, naiveZeroWhenNot = 0, exactZero = 0;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            const double a[2] = {0.5 + i * ulp, 0.5 + j * ulp};
            const int expected = exactSign(a, b, c, 53);
            ASSERT_EQ(sign(orient2d(a, b, c)), expected) << i << "," << j;
            ASSERT_EQ(sign(orient2d(b, c, a)), expected) << i << "," << j;
            ASSERT_EQ(sign(orient2d(c, b, a)), -expected) << i << "," << j;
            // Evaluated about a, the plain determinant loses the sign.
            const int naive = naiveSign(b, c, a);
            naiveWrong += naive != 0 && naive != expected;
            naiveZeroWhenNot += naive == 0 && expected != 0;
            exactZero += expected == 0;
        }
    // The grid really exercises the hard cases.
    EXPECT_GT(naiveWrong, 50);
    EXPECT_GT(naiveZeroWhenNot, 50);
    EXPECT_EQ(exactZero, 64); // the diagonal i == j
}

TEST_F(Predicates, RandomPointsRoundedOntoALine)
{
    // Points in [1, 2) interpolated between two others and rounded: off the
    // line by at most an ulp or so, the regime where every adaptive stage runs.
    std::mt19937_64 g(2024);
    std::uniform_real_distribution<double> coord(1.0, 2.0), t(0.0, 1.0);
    int naiveWrong = 0;
    for (int n = 0; n < 20000; ++n) {
        const double p[2] = {coord(g), coord(g)}, q[2] = {coord(g), coord(g)};
        const double s = t(g);
        const double a[2] = {p[0] + s * (q[0] - p[0]), p[1] + s * (q[1] - p[1])};
        const int expected = exactSign(p, q, a, 53);
        ASSERT_EQ(sign(orient2d(p, q, a)), expected) << n;
        ASSERT_EQ(sign(orient2d(a, p, q)), expected) << n;
        naiveWrong += naiveSign(p, q, a) != expected;
    }
    EXPECT_GT(naiveWrong, 50);
}

namespace {

// Points within a few units of 2^-54 of collinear while every coordinate
// difference rounds: a and b are large (near +-2^29, on the 2^-22 grid), c is
// small with bits down to 2^-32, and c is solved on the integer lattice so
// that the determinant is exactly det x 2^-54. Only the final exact stage can
// sign these; the first-order estimate before it is often 0 or wrong.
struct LatticeCase {
    double a[2], b[2], c[2];
};

bool latticeCase(std::mt19937_64& g, int64_t det, LatticeCase& out)
{
    // Integer coordinates: a and b in units of 2^-22, c in units of 2^-32.
    const int64_t ax = int64_t((g() >> 12) | (uint64_t(1) << 51));
    const int64_t ay = int64_t(g() >> 13) * ((g() & 1) ? 1 : -1);
    const double k = 0.3 + double(g() % 1000) / 1500.0; // b roughly opposite a
    const int64_t bx = -int64_t(double(ax) * k) + int64_t(g() % 1000) - 500;
    const int64_t by = -int64_t(double(ay) * k) + int64_t(g() % 1000000) - 500000;

    // det(a - c, b - c) x 2^54 = cross(a, b) x 2^10 + X nx + Y ny, with c = (X, Y).
    const int128 nx = int128(ay) - by, ny = int128(bx) - ax;
    // Extended Euclid: x0 nx + y0 ny = gcd.
    int128 r0 = nx, r1 = ny, x0 = 1, x1 = 0;
    while (r1 != 0) {
        const int128 q = r0 / r1;
        int128 t = r0 - q * r1;
        r0 = r1;
        r1 = t;
        t = x0 - q * x1;
        x0 = x1;
        x1 = t;
    }
    if (r0 == 1 || r0 == -1) {
        x0 *= r0; // now x0 nx == 1 (mod ny)
    } else {
        return false;
    }
    const int128 rhs = int128(det) - (int128(ax) * by - int128(ay) * bx) * 1024;
    const int128 m = ny < 0 ? -ny : ny;
    auto mod = [m](int128 v) {
        v %= m;
        return v < 0 ? v + m : v;
    };
    int128 X = mod(mod(rhs) * mod(x0));
    if (X > m / 2)
        X -= m;
    const int128 Y = (rhs - X * nx) / ny;
    const int128 limit = int128(1) << 52;
    if (X >= limit || X <= -limit || Y >= limit || Y <= -limit)
        return false;
    out = {{std::ldexp(double(ax), -22), std::ldexp(double(ay), -22)},
           {std::ldexp(double(bx), -22), std::ldexp(double(by), -22)},
           {std::ldexp(double(int64_t(X)), -32), std::ldexp(double(int64_t(Y)), -32)}};
    return true;
}

} // namespace

TEST_F(Predicates, SignsThatOnlyTheExactStageResolves)
{
    std::mt19937_64 g(99);
    int tested = 0;
    while (tested < 3000) {
        // Mostly +-1 unit, sometimes determinants that need several components.
        const int64_t det =
            (tested % 3 == 0) ? int64_t(g() % (uint64_t(1) << 40)) - (int64_t(1) << 39) : ((g() & 1) ? 1 : -1);
        LatticeCase k;
        if (!latticeCase(g, det, k))
            continue;
        ++tested;
        const int expected = exactSign(k.a, k.b, k.c, 32);
        ASSERT_EQ(expected, (det > 0) - (det < 0));
        ASSERT_EQ(sign(orient2d(k.a, k.b, k.c)), expected) << tested;
        ASSERT_EQ(sign(orient2d(k.b, k.a, k.c)), -expected) << tested;
        ASSERT_EQ(sign(orient2d(k.c, k.a, k.b)), expected) << tested;
    }
}

TEST_F(Predicates, PointInTriangle)
{
    const double a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {0, 1};
    const double ulp = 0x1p-53;
    struct Case {
        double x, y;
        bool inside;
    };
    const Case cases[] = {
        {0.25, 0.25, true},
        {0, 0, true}, // corners
        {1, 0, true},
        {0, 1, true},
        {0.5, 0, true}, // edges
        {0, 0.5, true},
        {0.5, 0.5, true},        // on the hypotenuse
        {0.5, 0.5 + ulp, false}, // an ulp outside it
        {0.5 - ulp, 0.5, true},  // an ulp inside it
        {0.75, 0.75, false},     // inside the box, outside the triangle
        {1.5, 0.2, false},       // outside the box
        {0.2, -1e-300, false},
    };
    for (const Case& k : cases) {
        const double p[2] = {k.x, k.y};
        EXPECT_EQ(pointInTriangle(p, a, b, c), k.inside) << k.x << ", " << k.y;
        EXPECT_EQ(pointInTriangle(p, a, c, b), k.inside) << "clockwise " << k.x << ", " << k.y;
        EXPECT_EQ(pointInTriangle(p, c, a, b), k.inside) << "rotated " << k.x << ", " << k.y;
    }

    // A degenerate triangle: every collinear point has all orientations zero,
    // so only the bounding box keeps points beyond its ends out.
    const double d0[2] = {0, 0}, d1[2] = {1, 1}, d2[2] = {2, 2};
    const double mid[2] = {1.5, 1.5}, beyond[2] = {3, 3};
    EXPECT_TRUE(pointInTriangle(mid, d0, d1, d2));
    EXPECT_FALSE(pointInTriangle(beyond, d0, d1, d2));
}
