// The frame constructors shared by picking, placing and the brushes, and the
// inverse that refuses singular frames.
#include <gtest/gtest.h>

#include "math/Frames.h"
#include "math/Rotation.h"

#include <cmath>
#include <limits>

using namespace tam;

namespace {

using M3 = Matrix3<double>;

// Compares entry by entry with EXPECT, so one run reports each entry that differs. Callers looping
// over cases add a SCOPED_TRACE to tell which case failed.
void expectMatrixNear(const M3& a, const M3& b, double tol = 1e-9)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "entry " << i;
}

// A matrix times its transpose is the identity when its rows are unit vectors at right angles. A
// mirrored frame passes that test too, so the determinant of +1 is needed to rule out a
// left-handed one.
void expectRightHandedOrthonormal(const M3& f)
{
    expectMatrixNear(multiply3x3(f, transposed(f)), M3());
    EXPECT_NEAR(determinant3x3(f), 1.0, 1e-9);
}

const dvec3 ex(1, 0, 0), ey(0, 1, 0), ez(0, 0, 1), zero(0, 0, 0);

TEST(FrameConstructorsTest, TwoVectorFramesKeepTheirAxisAndFallBackOnDegenerateInput)
{
    struct Case {
        const char* name;
        M3 got;
        M3 expected;
    };
    // In the first case X is (1, 0, 0.3); taking away its part along Z leaves (1, 0, 0), which
    // gives the identity, the value of a default M3. The parallel, equal and zero cases leave no
    // second direction to work with, so they are compared with the one-vector constructors.
    const Case cases[] = {
        {"Z kept, X orthogonalised", frameFromVectors(dvec3(1, 0, 0.3), ez, false, false), M3()},
        {"flip negates Y", frameFromVectors(ex, ez, false, true), M3(ex, -ey, ez)},
        {"swap stores columns", frameFromVectors(ey, ez, true, false), transposed(M3(ey, -ex, ez))},
        {"parallel: the normal's frame", frameFromVectors(dvec3(0, 0.1, 1), ez, false, false),
         frameFromNormal<double>(ez, false)},
        {"equal inputs: the normal's frame", frameFromVectors(ey, ey, false, false),
         frameFromNormal<double>(ey, false)},
        {"zero first: the normal's frame", frameFromVectors(zero, ex, false, false),
         frameFromNormal<double>(ex, false)},
        {"zero second: one-vector frame", frameFromVectors(ey, zero, false, false), oneVectorFrame<double>(ey, false)},
        {"X kept, Z orthogonalised", frameFromVectorsX(ex, dvec3(0.3, 0, 1), false, false), M3()},
        {"X: zero second is the identity", frameFromVectorsX(ey, zero, false, false), M3()},
        {"X: zero first is the normal's frame", frameFromVectorsX(zero, ey, false, false),
         frameFromNormal<double>(ey, false)},
        {"X: parallel keeps X", frameFromVectorsX(ey, dvec3(0, 1, 0.1), false, false),
         oneVectorFrame<double>(ey, false)},
        {"one vector of zero is the identity", oneVectorFrame(zero, false), M3()},
        {"normal of zero is the identity", frameFromNormal(zero, true), M3()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectMatrixNear(c.got, c.expected);
    }
    // Three first vectors times two second ones give six pairs. None is parallel, so the main path
    // is taken and not a fallback.
    for (const dvec3& a : {ex, dvec3(1, 2, 3), dvec3(-3, 0.5, 0.2)})
        for (const dvec3& b : {ez, dvec3(0.2, -1, 0.4)}) {
            expectRightHandedOrthonormal(frameFromVectors(a, b, false, false));
            expectRightHandedOrthonormal(frameFromVectorsX(a, b, false, false));
            expectRightHandedOrthonormal(frameFromVectorsZ(a, b, false, false));
        }
}

TEST(FrameConstructorsTest, ZFrameOfAZeroSecondVectorTakesTheFirstAsY)
{
    for (const dvec3& a : {ex, ey, ez, dvec3(1, 2, 3), dvec3(-0.2, 0.1, 5)}) {
        const M3 f = frameFromVectorsZ(a, zero, false, false);
        expectRightHandedOrthonormal(f);
        const dvec3 y = normalized(a);
        // Both vectors have length one, the row by the check above, so a dot product of 1 means
        // the same direction.
        EXPECT_NEAR(dot(f.row(1), y), 1.0, 1e-12);
    }
}

TEST(FrameConstructorsTest, ReflectionMirrorsInThePlaneAndIsTheIdentityWithoutOne)
{
    // The normal has length 2 here, so callers need not normalise it.
    expectMatrixNear(reflectionMatrix(dvec3(0, 0, 2)), M3(ex, ey, -ez));
    const M3 r = reflectionMatrix(dvec3(1, 1, 0));
    // With the unit normal n = (1, 1, 0) / sqrt(2), v - 2(v.n)n sends X to -Y and Y to -X and
    // leaves Z alone; these images are the rows.
    expectMatrixNear(r, M3(-ey, -ex, ez));
    EXPECT_NEAR(determinant3x3(r), -1.0, 1e-12);
    expectMatrixNear(reflectionMatrix(zero), M3());
    // A normal about 1e-11 long counts as zero, although normalising it would still give a
    // direction.
    expectMatrixNear(reflectionMatrix(dvec3(1e-12, 0, -1e-11)), M3());
}

TEST(FrameConstructorsTest, RotationsFromAnglesAndTowardsADirection)
{
    const double a = 0.3, b = -0.7, c = 1.1;
    // Rotations about different axes do not commute, so three distinct non-zero angles make a
    // changed order of the factors show up here.
    expectMatrixNear(rotationFromAngles(a, b, c),
                     multiply3x3(multiply3x3(rotationFromAngles(a, 0, 0), rotationFromAngles(0, b, 0)),
                                 rotationFromAngles(0, 0, c)));
    // Rows of Rx: (1, 0, 0), (0, cos, sin), (0, -sin, cos).
    expectMatrixNear(rotationFromAngles(a, 0, 0),
                     M3(ex, dvec3(0, std::cos(a), std::sin(a)), dvec3(0, -std::sin(a), std::cos(a))));

    // A tenth of the quarter turn from X to Y.
    const M3 tenth = rotationTowards(ex, ey, 0.1);
    const dvec3 turned = ex * tenth;
    // A tenth of 90 degrees, thus 9 degrees from X towards Y; the sign of atan2 also checks the
    // sense of the turn.
    EXPECT_NEAR(std::atan2(turned.y, turned.x), 0.1 * kPi / 2, 1e-12);
    EXPECT_NEAR(turned.z, 0.0, 1e-12);
    // Opposite inputs: a tenth of a half turn about an axis perpendicular to a.
    const dvec3 half = ex * rotationTowards(ex, -ex, 0.1);
    // Many axes are perpendicular to X, so the direction of the turn is left open and acos
    // measures only its size, 18 degrees.
    EXPECT_NEAR(std::acos(dot(half, ex)), 0.1 * kPi, 1e-9);
    // Parallel inputs of different length need no turn, whatever the fraction.
    expectMatrixNear(rotationTowards(ey, ey * 3.0, 0.5), M3());
}

TEST(FrameConstructorsTest, InverseOfASingularOrNonFiniteFrameIsRefused)
{
    // The factor 2 on X makes the linear part more than a rotation, so transposing it would not
    // invert it.
    mat34 m(M3(ex * 2.0, ey, ez), dvec3(1, 2, 3));
    mat34 inv;
    ASSERT_TRUE(invertTransform(m, inv));
    const dvec3 p(0.5, -1, 4);
    const dvec3 back = inv.transformPoint(m.transformPoint(p));
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);
    EXPECT_NEAR(back.z, p.z, 1e-12);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN origin sits beside a linear part with determinant 1, so a look at the determinant
    // alone would let it pass. In the last case each axis is non-zero, but the product of the
    // three scales is 1e-360, below the smallest double, and becomes 0.
    const mat34 bad[] = {
        mat34(M3(ex, ey, zero), dvec3(1, 0, 0)),          // zero scale
        mat34(M3(ex, ex, ez)),                            // two equal axes
        mat34(M3(ex, ey, ez), dvec3(nan, 0, 0)),          // a NaN origin
        mat34(M3(ex * 1e-120, ey * 1e-120, ez * 1e-120)), // determinant underflows
    };
    for (const mat34& b : bad) {
        // Starts away from the identity, so the check below proves that a refusal writes the
        // identity and does not just leave the output alone.
        mat34 out(M3(ex * 5.0, ey, ez));
        EXPECT_FALSE(invertTransform(b, out));
        EXPECT_TRUE(out == mat34::identity());
    }
}

} // namespace
