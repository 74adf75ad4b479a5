/*
 * Exercises the math library on hand-computed cases: vector helpers, 3x3 and 4x4 matrices, the
 * 12-value affine transform, half-float conversion and the uniform random float. Points are row
 * vectors multiplied from the left, so in a product the left factor acts first, and many expected
 * values below depend on that order. Results are compared exactly where the arithmetic or the
 * contract allows it, and within a tolerance elsewhere. The helpers at the top supply tolerant
 * comparison, a shared invertible transform and access to the raw bits of a float.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <vector>

#include "math/Half.h"
#include "math/Matrix3.h"
#include "math/Matrix4.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "math/Vector3.h"

using namespace tam;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void expectNear(const dvec3& a, const dvec3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectIdentity(const mat34& m, double tol = 1e-12)
{
    // The default-constructed transform is the reference, so this check also relies on that
    // constructor giving the identity.
    const mat34 id;
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(m[i], id[i], tol) << "value " << i;
}

bool allFinite(const mat34& m)
{
    for (double v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

// A transform with nothing special about it: skewed, scaled, translated.
mat34 generalTransform()
{
    // The determinant is 22.5 - 1.0625 - 4.75 = 16.6875, well away from zero, so the tests that
    // invert this transform can use tight tolerances.
    return mat34(Matrix3<double>(dvec3(2, 0.5, -1), dvec3(0.25, 3, 0.75), dvec3(-1.5, 1, 4)), dvec3(5, -7, 11));
}

uint32_t bitsOf(float f)
{
    uint32_t u;
    // Copying the bytes keeps the exact pattern, so the sign of zero and NaN payloads can be
    // compared, which == on floats cannot do.
    std::memcpy(&u, &f, 4);
    return u;
}

float floatOf(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

} // namespace

TEST(MathVector, NormalizedUsesFloatThresholdInBothPrecisions)
{
    // Squared length 1e-12: too short, unchanged. 1e-8: normalised.
    EXPECT_EQ(normalized(vec3(1e-6f, 0, 0)), vec3(1e-6f, 0, 0));
    EXPECT_EQ(normalized(vec3(1e-4f, 0, 0)), vec3(1, 0, 0));
    EXPECT_EQ(normalized(dvec3(1e-6, 0, 0)), dvec3(1e-6, 0, 0));
    EXPECT_EQ(normalized(dvec3(0, 0, -1e-4)), dvec3(0, 0, -1));

    // The double threshold is the float 1e-10 widened (1.0000000133e-10):
    // squared lengths between the two decimal values stay unnormalised.
    const dvec3 between(std::sqrt(1.00000001e-10), 0, 0);
    EXPECT_EQ(normalized(between), between);
    // Just past the widened threshold, so this one is normalised although it differs from the
    // previous input only in the eighth digit.
    const dvec3 above(std::sqrt(1.0000001e-10), 0, 0);
    EXPECT_NEAR(normalized(above).x, 1.0, 1e-15);

    const dvec3 v = normalized(dvec3(3, -4, 12));
    expectNear(v, dvec3(3.0 / 13, -4.0 / 13, 12.0 / 13), 1e-15);
}

TEST(MathVector, PerpendicularPicksTheWellConditionedComponentPair)
{
    struct Case {
        dvec3 in, out;
    };
    // The rule drops the smallest component, swaps the other two and negates one: {2, 0.1, 3}
    // gives (z, 0, -x) = {3, 0, -2}. Axis vectors tie on their two zeros, and the later rule wins:
    // {0, 0, 1} goes by the y rule, {1, 0, 0} by the z rule. The result is not unit length.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}},    {{1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {-1, 0, 0}},   {{0.1, 2, 3}, {0, -3, 2}}, // x smallest
        {{2, 0.1, 3}, {3, 0, -2}},                            // y smallest
        {{2, 3, 0.1}, {-3, 2, 0}},                            // z smallest
        {{1, 1, 1}, {-1, 1, 0}},                              // ties fall through to the last rule
    };
    for (const Case& c : cases) {
        EXPECT_EQ(perpendicular(c.in), c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
        // Exactly zero is a fair demand: the two remaining products have the same factors with
        // opposite signs, so they cancel without rounding error.
        EXPECT_EQ(dot(perpendicular(c.in), c.in), 0.0);
        EXPECT_EQ(perpendicular(vec3(c.in)), vec3(c.out));
    }
}

TEST(MathVector, ArithmeticAndComparison)
{
    const vec3 a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(cross(a, b), vec3(27, 6, -13));
    EXPECT_EQ(dot(a, b), 12.0f);
    EXPECT_EQ(a + b, vec3(5, -3, 9));
    EXPECT_EQ(a - b, vec3(-3, 7, -3));
    EXPECT_EQ(2.0f * a, vec3(2, 4, 6));
    EXPECT_EQ(vec3(2, 4, 8) / 2.0f, vec3(1, 2, 4));
    EXPECT_EQ(length(vec3(2, 3, 6)), 7.0f);
    const vec3 withNaN(1, std::numeric_limits<float>::quiet_NaN(), 3);
    // One NaN component makes a vector unequal even to itself, so an EXPECT_EQ on vectors also
    // fails when a NaN slips in.
    EXPECT_FALSE(withNaN == withNaN);
    // Widening keeps the rounding of the float; the result is not the double nearest to 0.1.
    EXPECT_EQ(dvec3(vec3(0.1f, 0, 0)).x, double(0.1f));
}

TEST(MathMatrix3, ProductsInverseAndDeterminant)
{
    // Row convention: row i of the product is row i of a times b.
    const Matrix3<double> a(dvec3(0, 1, 0), dvec3(-1, 0, 0), dvec3(0, 0, 1));
    const Matrix3<double> b(dvec3(0, 0, -1), dvec3(0, 1, 0), dvec3(1, 0, 0));
    // Row 0 of a is (0, 1, 0) and picks row 1 of b; row 1 of a is (-1, 0, 0) and gives row 0 of b
    // negated, (0, 0, 1). Swapping the operands would give a different matrix.
    EXPECT_EQ(multiply3x3(a, b), Matrix3<double>(dvec3(0, 1, 0), dvec3(0, 0, 1), dvec3(1, 0, 0)));
    EXPECT_EQ(dvec3(1, 0, 0) * a, dvec3(0, 1, 0));

    // In place with the same matrix on both sides squares it.
    Matrix3<double> sq = a;
    // Output and both inputs are one object here, so the function must not read an element it has
    // already overwritten.
    multiply3x3InPlace(sq, sq);
    EXPECT_EQ(sq, multiply3x3(a, a));
    Matrix3<float> sqf(a);
    multiply3x3InPlace(sqf, sqf);
    EXPECT_EQ(sqf, Matrix3<float>(multiply3x3(a, a)));

    const Matrix3<double> m = generalTransform().linear();
    EXPECT_NEAR(determinant3x3(m), 2 * (12 - 0.75) - 0.5 * (1 + 1.125) - 1 * (0.25 + 4.5), 1e-12);
    EXPECT_EQ(determinant3x3(generalTransform()), determinant3x3(m));
    const Matrix3<double> p = multiply3x3(m, inverse3x3(m));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(p[i][j], i == j ? 1.0 : 0.0, 1e-14);

    EXPECT_EQ(diagonalMatrix3(dvec3(2, 3, 4)), Matrix3<double>(dvec3(2, 0, 0), dvec3(0, 3, 0), dvec3(0, 0, 4)));

    // Singular input is not caught.
    const Matrix3<double> singular(dvec3(1, 2, 3), dvec3(2, 4, 6), dvec3(0, 1, 0));
    // Row 1 is twice row 0, so the determinant is -6 + 6 = 0 and the division leaves no finite
    // first value. Callers have to test for this themselves.
    EXPECT_FALSE(std::isfinite(inverse3x3(singular).m[0]));
}

TEST(MathTransform, CompositionAppliesFirstArgumentFirst)
{
    const mat34 shift = mat34::translation(dvec3(1, 0, 0));
    const mat34 quarter(Matrix3<double>(dvec3(0, 1, 0), dvec3(-1, 0, 0), dvec3(0, 0, 1)));
    const mat34 c = composeTransforms(shift, quarter);
    // The origin is first shifted to (1, 0, 0), then the quarter turn carries it to (0, 1, 0). In
    // the opposite order the turn leaves the origin in place and only the shift shows.
    EXPECT_EQ(c.origin(), dvec3(0, 1, 0));
    EXPECT_EQ(composeTransforms(quarter, shift).origin(), dvec3(1, 0, 0));

    const mat34 a = generalTransform();
    mat34 b = mat34(Matrix3<double>(dvec3(0.5, 0, 1), dvec3(0, 2, 0), dvec3(-1, 0.5, 1)), dvec3(-3, 2, 1));
    const dvec3 p(0.3, -1.7, 2.2);
    expectNear(transformPoint(p, composeTransforms(a, b)), transformPoint(transformPoint(p, a), b), 1e-12);

    mat34 inPlace = a;
    EXPECT_EQ(&composeTransformsInPlace(inPlace, b), &inPlace);
    EXPECT_EQ(inPlace, composeTransforms(a, b));

    // rotateTransform turns the origin too; composeRotation keeps b's origin.
    const mat34 r = rotateTransform(a, quarter.linear());
    EXPECT_EQ(r.origin(), a.origin() * quarter.linear());
    EXPECT_EQ(r.linear(), multiply3x3(a.linear(), quarter.linear()));
    const mat34 cr = composeRotation(a, b);
    EXPECT_EQ(cr.origin(), b.origin());
    EXPECT_EQ(cr.linear(), multiply3x3(a.linear(), b.linear()));
}

TEST(MathTransform, InverseUndoesTheTransform)
{
    const mat34 a = generalTransform();
    expectIdentity(composeTransforms(a, inverseTransform(a)));
    expectIdentity(composeTransforms(inverseTransform(a), a));

    mat34 flat = a;
    // A zero axis makes the linear part singular. The inverse reports no error; non-finite values
    // are the only sign.
    flat.setAxis(2, dvec3(0, 0, 0));
    EXPECT_FALSE(allFinite(inverseTransform(flat)));
}

TEST(MathTransform, EqualityIsExactPerValue)
{
    mat34 a = generalTransform(), b = a;
    EXPECT_TRUE(a == b);
    a[4] = 0.0;
    b[4] = -0.0;
    EXPECT_TRUE(a == b);
    // One representable step in the last value is enough to make transforms unequal: there is no
    // tolerance, though zeros of either sign match.
    b[11] = std::nextafter(b[11], kInf);
    EXPECT_FALSE(a == b);
    a[11] = b[11] = kNaN;
    EXPECT_FALSE(a == b);
}

TEST(MathTransform, ExtendBoundsSkipsOnlyAnExactIdentity)
{
    const double big = DBL_MAX;
    // An infinite coordinate tells raw points from transformed ones:
    // transforming multiplies it by the identity's zeros and yields NaN.
    const std::deque<dvec3> points = {dvec3(kInf, 1, 2), dvec3(3, -4, 5)};

    // The layout is minimum x, y, z, then maximum x, y, z. Starting inside out lets the first
    // usable coordinate set both ends.
    double raw[6] = {big, big, big, -big, -big, -big};
    extendBounds(points, raw, mat34::identity());
    const double rawExpected[6] = {3, -4, 2, kInf, 1, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(raw[i], rawExpected[i]) << i;

    mat34 almost;
    // One step above 1 is enough to miss the identity shortcut and force the points through the
    // transform.
    almost[0] = std::nextafter(1.0, 2.0);
    double moved[6] = {big, big, big, -big, -big, -big};
    extendBounds(points, moved, almost);
    // y and z of the first point became NaN and were skipped.
    EXPECT_EQ(moved[1], -4);
    // The maximum y is -4, not 1, because only the second point still has a usable y.
    EXPECT_EQ(moved[4], -4);
    EXPECT_EQ(moved[2], 5);
    EXPECT_EQ(moved[0], 3 * almost[0]);

    // The box is not reset: an existing extent survives.
    double box[6] = {-10, -10, -10, 10, 10, 10};
    // NaN is skipped per coordinate, not per point: the second point's x is ignored while its y of
    // 20 still raises the maximum.
    extendBounds(std::vector<dvec3>{dvec3(1, 2, 3), dvec3(kNaN, 20, 0)}, box, mat34());
    const double boxExpected[6] = {-10, -10, -10, 10, 20, 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box[i], boxExpected[i]) << i;
}

TEST(MathMatrix4, DeterminantAndInverse)
{
    Matrix4 m;
    const double values[16] = {2, 1, 0, 3, -1, 4, 2, 0, 0, 5, 1, -2, 3, 0, 2, 1};
    std::memcpy(m.m, values, sizeof values);
    EXPECT_NEAR(m.determinant(), 121.0, 1e-12);

    // A single row swap flips the sign: catches a wrong cofactor sign pattern.
    Matrix4 swapped = m;
    for (int j = 0; j < 4; ++j)
        std::swap(swapped[1][j], swapped[2][j]);
    EXPECT_NEAR(swapped.determinant(), -121.0, 1e-12);

    const Matrix4 p = multiply(m, m.inverse());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(p[i][j], i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;

    Matrix4 singular = m;
    for (int j = 0; j < 4; ++j)
        singular[3][j] = 2 * singular[0][j];
    ASSERT_EQ(singular.determinant(), 0.0);
    // A singular Matrix4 inverts to the identity, unlike inverse3x3 and inverseTransform, which
    // return non-finite values.
    EXPECT_EQ(singular.inverse(), Matrix4::identity());
}

TEST(MathMatrix4, ProductsAgreeWithTheTransformConvention)
{
    Matrix4 b;
    // Multiples of 0.5 from -3 to 4.5, and the entries of a are multiples of 0.25, so the products
    // are exact and can be compared with EXPECT_EQ.
    for (int i = 0; i < 16; ++i)
        b.m[i] = 0.5 * i - 3;
    const mat34 a = generalTransform();

    // The extension of a, applied to the row (p, 1), is transformPoint.
    const Matrix4 ea = Matrix4::fromTransform(a);
    const dvec3 p(0.5, -2, 3);
    const Row4 row = {p.x, p.y, p.z, 1};
    // Unit rows read out single rows of the matrix: r1 fetches the first axis, and r3 the
    // translation, whose y is a[10].
    Row4 r0 = row, r1 = {1, 0, 0, 0}, r2 = {0, 1, 0, 0}, r3 = {0, 0, 0, 1};
    multiplyInPlace(r0, r1, r2, r3, ea);
    expectNear(dvec3(r0[0], r0[1], r0[2]), transformPoint(p, a));
    EXPECT_EQ(r0[3], 1.0);
    EXPECT_EQ(r1[0], a[0]);
    EXPECT_EQ(r3[1], a[10]);

    // multiplyVector takes a column vector: it reads along rows.
    const Row4 v = multiplyVector(b, Row4{1, 0, 0, 0});
    EXPECT_EQ(v, (Row4{b[0][0], b[1][0], b[2][0], b[3][0]}));

    const Matrix4 ab = transformTimesMatrix4(a, b);
    EXPECT_EQ(ab, multiply(ea, b));
    Matrix4 inPlace = ea;
    multiplyInPlace(inPlace, b);
    EXPECT_EQ(inPlace, ab);

    float af[12], bf[16];
    for (int i = 0; i < 12; ++i)
        af[i] = float(a[i]);
    for (int i = 0; i < 16; ++i)
        bf[i] = float(b.m[i]);
    const std::array<float, 16> abf = transformTimesMatrix4(af, bf);
    const std::array<float, 16> converted = toFloatMatrix4(ab);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(converted[i], float(ab.m[i]));
        EXPECT_NEAR(abf[i], converted[i], 1e-5) << i;
    }
}

TEST(MathHalf, ConversionTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float f;
        uint16_t h;
        bool roundTrip; // halfToFloat(h) == f exactly
    };
    // Normal halves keep 10 mantissa bits, so the step above 1 is 2^-10 and smaller remainders are
    // cut off. Overflow is the exception to truncation: the next float above 65504 becomes
    // infinity, not 0x7BFF.
    const Case cases[] = {
        {1.0f, 0x3C00, true},
        {-2.0f, 0xC000, true},
        {0.0f, 0x0000, true},
        {std::ldexp(1.0f, -24), 0x0001, true},    // smallest subnormal
        {std::ldexp(1023.0f, -24), 0x03FF, true}, // largest subnormal
        {std::ldexp(1.0f, -14), 0x0400, true},    // smallest normal
        {65504.0f, 0x7BFF, true},
        {inf, 0x7C00, true},
        {-inf, 0xFC00, true},
        {1.0f + std::ldexp(1.0f, -10), 0x3C01, true},
        // Truncation toward zero, never rounding up.
        {1.0f + std::ldexp(1.0f, -11), 0x3C00, false}, // halfway
        {std::nextafter(2.0f, 0.0f), 0x3FFF, false},
        {-(1.0f + std::ldexp(1.5f, -10)), 0xBC01, false},
        {std::ldexp(3.0f, -25), 0x0001, false}, // 1.5 subnormal steps
        {std::ldexp(1.0f, -25), 0x0000, false},
        {-1e-30f, 0x8000, false},
        {std::nextafter(65504.0f, inf), 0x7C00, false}, // anything above 65504
        {65520.0f, 0x7C00, false},
        {FLT_MAX, 0x7C00, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floatToHalf(c.f), c.h) << c.f;
        if (c.roundTrip) {
            EXPECT_EQ(bitsOf(halfToFloat(c.h)), bitsOf(c.f)) << std::hex << c.h;
        }
    }

    // -0 keeps its sign both ways.
    EXPECT_EQ(floatToHalf(-0.0f), 0x8000);
    EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));

    // NaNs keep their top payload bits; a payload only in the dropped bits
    // still leaves a NaN.
    EXPECT_EQ(floatToHalf(floatOf(0x7FC00000u)), 0x7E00);
    // The only payload bit lies in the 13 dropped ones. Plain truncation would give 0xFC00, which
    // is minus infinity, so a low bit is set to keep it a NaN.
    EXPECT_EQ(floatToHalf(floatOf(0xFF800001u)), 0xFC01);
    EXPECT_EQ(bitsOf(halfToFloat(0x7E01)), 0x7FC02000u);

    EXPECT_EQ(halfToVector3(0x3C00, 0xC000, 0x0001), vec3(1, -2, std::ldexp(1.0f, -24)));
}

TEST(MathHalf, EveryHalfSurvivesARoundTrip)
{
    // The counter is wider than 16 bits because a uint16_t would wrap at 0xFFFF and never end the
    // loop. The range includes every NaN pattern, so payloads must survive both directions.
    for (uint32_t h = 0; h <= 0xFFFF; ++h)
        ASSERT_EQ(floatToHalf(halfToFloat(uint16_t(h))), h) << std::hex << h;
}

TEST(MathRandom, UniformFloatUsesOneDrawAndStaysBelowOne)
{
    // Both engines start in the same state, and the reference skips one draw per call. Comparing
    // whole states catches a call that consumes more or fewer draws, at the iteration where it
    // happens.
    std::mt19937 g(12345), reference(12345);
    for (int i = 0; i < 10000; ++i) {
        const float r = uniformFloat(g);
        ASSERT_GE(r, 0.0f);
        // The bound needs care in float: a draw of 4294967295 converts to 2^32, and dividing that
        // by 2^32 would give exactly 1.
        ASSERT_LT(r, 1.0f);
        reference.discard(1);
        ASSERT_TRUE(g == reference) << "draw " << i;
    }
}
