/*
 * Builds brush frames from a normal, a direction or both, and checks which input keeps its exact
 * direction, which one gives way, and which simpler builder takes over when the input is
 * degenerate. Ordinary frames are compared axis by axis within a tolerance. Fallback frames are
 * compared whole with the simpler builder's result, exactly unless an extra rounding step lies
 * between. A default BrushFrame serves as the identity throughout.
 */
#include <gtest/gtest.h>

#include "Deformers/BrushFrames.h"

using namespace tam;

namespace {

void expectNear(const vec3& a, const vec3& b, float tol = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectFrame(const BrushFrame& f, const vec3& x, const vec3& y, const vec3& z, float tol = 1e-6f)
{
    expectNear(f.X(), x, tol);
    expectNear(f.Y(), y, tol);
    expectNear(f.Z(), z, tol);
}

// Compares the nine stored numbers rather than the axes, so it serves transposed frames as well.
void expectFrameNear(const BrushFrame& a, const BrushFrame& b)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-6f) << i;
}

// Orthonormal and right-handed: the side axis is normal x direction.
void expectOrthonormal(const BrushFrame& f)
{
    EXPECT_NEAR(length(f.X()), 1.0f, 1e-5f);
    EXPECT_NEAR(length(f.Z()), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(f.X(), f.Z()), 0.0f, 1e-5f);
    // This also settles the side axis's length and handedness: the cross product of two
    // perpendicular unit vectors is itself a unit vector.
    expectNear(f.Y(), cross(f.Z(), f.X()), 1e-5f);
}

const vec3 ex(1, 0, 0), ey(0, 1, 0), ez(0, 0, 1);

} // namespace

TEST(BrushFramesTest, FrameFromNormalOfTheZAxisIsTheIdentity)
{
    EXPECT_EQ(frameFromNormal(vec3(0, 0, 5), false), BrushFrame());
    EXPECT_EQ(frameFromNormal(vec3(0, 0, 5), true), BrushFrame());
    // A normal about 1.4e-11 long counts as zero and gives the identity, instead of having its
    // rounding noise scaled up to unit length.
    EXPECT_EQ(frameFromNormal(vec3(1e-11f, -1e-11f, 0), false), BrushFrame());
    expectOrthonormal(frameFromNormal(vec3(0.3f, -2, 0.7f), false));
    expectNear(frameFromNormal(vec3(0.3f, -2, 0.7f), false).Z(), normalized(vec3(0.3f, -2, 0.7f)));
    // Third column along x: the perpendicular comes from the z axis rule.
    expectFrame(frameFromNormal(vec3(3, 0, 0), false), vec3(0, 1, 0), vec3(0, 0, 1), ex);
}

TEST(BrushFramesTest, FrameFromVectorsKeepsTheNormalAndMirrorsTheSideAxis)
{
    EXPECT_EQ(frameFromVectors(ex, ez, false, false), BrushFrame());
    // Mirroring negates the side axis alone, so the frame becomes left-handed and would fail
    // expectOrthonormal.
    expectFrame(frameFromVectors(ex, ez, false, true), ex, vec3(0, -1, 0), ez);

    // The direction is made orthogonal to the normal, the normal kept.
    const BrushFrame f = frameFromVectors(vec3(2, 0, 1), vec3(0, 0, 3), false, false);
    // The direction (2, 0, 1) loses its part along z, leaving (2, 0, 0), which normalises to ex;
    // the side axis is then ez x ex = ey.
    expectFrame(f, ex, ey, ez);

    const BrushFrame g = frameFromVectors(vec3(1, 2, 0.5f), vec3(-0.4f, 0.2f, 1), false, false);
    expectOrthonormal(g);
    expectNear(g.Z(), normalized(vec3(-0.4f, 0.2f, 1)));
}

TEST(BrushFramesTest, TransposeStoresTheVectorsAsRows)
{
    const vec3 dir(1, 2, 0.5f), up(-0.4f, 0.2f, 1);
    const BrushFrame c = frameFromVectors(dir, up, false, true);
    const BrushFrame r = frameFromVectors(dir, up, true, true);
    // Exact equality holds because transposing only moves numbers: with i = 2 and k = 0, r.m[2]
    // must be c.m[6], the x of the normal.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(r.m[3 * k + i], c.m[3 * i + k]);
    expectNear(r.row(2), normalized(up));

    const BrushFrame n = frameFromNormal(vec3(0.3f, -2, 0.7f), false);
    const BrushFrame nt = frameFromNormal(vec3(0.3f, -2, 0.7f), true);
    for (int i = 0; i < 3; ++i)
        expectNear(nt.row(i), n.column(i), 0);
}

TEST(BrushFramesTest, FrameFromVectorsFallsBackForDegenerateInput)
{
    const vec3 up(0.2f, -1, 0.4f), dir(1, 0.3f, 0.2f);
    // Equal vectors, zero direction, (nearly) parallel ones: the normal frame.
    EXPECT_EQ(frameFromVectors(up, up, false, false), frameFromNormal(up, false));
    // Mirroring is requested here, yet the expected frame is the plain normal frame: this fallback
    // ignores the mirror flag.
    EXPECT_EQ(frameFromVectors(vec3(), up, false, true), frameFromNormal(up, false));
    // (The normal is normalised once more there: equal up to rounding.)
    expectFrameNear(frameFromVectors(up * -3.0f, up, false, false), frameFromNormal(up, false));
    // The two vectors are only about half a degree apart, which already counts as parallel. The
    // transpose flag still reaches the fallback.
    expectFrameNear(frameFromVectors(up + vec3(0.01f, 0, 0), up, true, false), frameFromNormal(up, true));
    // No normal: the direction frame.
    EXPECT_EQ(frameFromVectors(dir, vec3(), false, false), frameFromDirection(dir, false));
    // Both zero: the identity.
    EXPECT_EQ(frameFromVectors(vec3(), vec3(), false, false), BrushFrame());
}

TEST(BrushFramesTest, FrameFromDirectionLeadsWithTheDirection)
{
    const BrushFrame f = frameFromDirection(vec3(0, 0, 2), false);
    // The axes are the identity's in cyclic order, so the frame stays right-handed: ez x ex = ey.
    expectFrame(f, ez, ex, ey);
    EXPECT_EQ(frameFromDirection(vec3(), false), BrushFrame());
    const BrushFrame g = frameFromDirection(vec3(1, 2, 3), false);
    expectNear(g.X(), normalized(vec3(1, 2, 3)));
    expectNear(g.Z(), cross(g.X(), g.Y()));
}

TEST(BrushFramesTest, KeepDirectionKeepsTheDirectionExact)
{
    const BrushFrame f = frameFromVectorsKeepDirection(ex, vec3(0, 1, 1), false, false);
    // This normal is already perpendicular to ex, so it is only normalised; the side axis comes
    // out as about (0, 0.707, -0.707).
    expectFrame(f, ex, cross(normalized(vec3(0, 1, 1)), ex), normalized(vec3(0, 1, 1)));
    EXPECT_EQ(frameFromVectorsKeepDirection(ex, ez, false, false), BrushFrame());
    expectFrame(frameFromVectorsKeepDirection(ex, ez, false, true), ex, vec3(0, -1, 0), ez);

    // Their dot product is -0.02, so they are not quite perpendicular and one has to give way:
    // here the normal, where frameFromVectors would bend the direction.
    const vec3 dir(1, 0.3f, 0.2f), up(0.2f, -1, 0.4f);
    const BrushFrame g = frameFromVectorsKeepDirection(dir, up, false, false);
    expectOrthonormal(g);
    expectNear(g.X(), normalized(dir));

    // Fallbacks: the direction frame, or the normal frame without a direction.
    EXPECT_EQ(frameFromVectorsKeepDirection(dir, dir, false, false), frameFromDirection(dir, false));
    EXPECT_EQ(frameFromVectorsKeepDirection(dir, vec3(), true, false), frameFromDirection(dir, true));
    expectFrameNear(frameFromVectorsKeepDirection(dir, dir * -2.0f, false, false), frameFromDirection(dir, false));
    EXPECT_EQ(frameFromVectorsKeepDirection(vec3(), up, false, false), frameFromNormal(up, false));
}
