// The symmetry engine: the order of mirror and rotation copies, their
// determinants, the alignment to rotation axes and singular frames.
#include <gtest/gtest.h>

#include "Interaction/Symmetry.h"
#include "math/Frames.h"
#include "math/Rotation.h"

#include <bitset>
#include <cmath>
#include <string>

using namespace tam;

namespace {

using M3 = Matrix3<double>;

void expectPointNear(const dvec3& a, const dvec3& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

SymmetrySwitches switches(int mirrorBits, int rotationBits, int rotations)
{
    SymmetrySwitches s;
    for (int k = 0; k < 3; ++k) {
        s.Mirror[k] = (mirrorBits >> k) & 1;
        s.Rotation[k] = (rotationBits >> k) & 1;
    }
    s.Rotations = rotations;
    return s;
}

// A pose off every axis and plane, scaled by 2, in a frame that is turned,
// scaled and moved, so that no copy coincides with another by accident.
const mat34 kPose(M3(dvec3(2, 0, 0), dvec3(0, 2, 0), dvec3(0, 0, 2)), dvec3(0.3, 0.5, 0.7));
const mat34 kFrame(rotationFromAngles(0.4, -0.2, 0.9), dvec3(1, -2, 3));

TEST(SymmetryCopiesTest, EveryMirrorAndRotationCombinationInOrderWithItsDeterminant)
{
    mat34 toFrame;
    ASSERT_TRUE(invertTransform(kFrame, toFrame));
    const mat34 local = composeTransforms(kPose, toFrame);
    const double poseDet = determinant3x3(kPose);
    for (int mirrors = 0; mirrors < 8; ++mirrors)
        for (int rotationAxes = 0; rotationAxes < 8; ++rotationAxes)
            for (int rotations : {1, 3, 4}) {
                SCOPED_TRACE("mirrors " + std::bitset<3>(mirrors).to_string() + " rotation axes " +
                             std::bitset<3>(rotationAxes).to_string() + " x" + std::to_string(rotations));
                std::vector<mat34> copies;
                symmetryCopies(kPose, kFrame, switches(mirrors, rotationAxes, rotations), copies, false, false);
                const size_t mirrored = size_t(1) << std::bitset<3>(mirrors).count();
                size_t expected = mirrored;
                for (int k = 0; k < 3; ++k)
                    if (rotations > 1 && ((rotationAxes >> k) & 1))
                        expected *= size_t(rotations);
                ASSERT_EQ(copies.size(), expected);
                // Copy i holds mirror entry i mod 2^m, turned: each mirror
                // applied flips the sign of the determinant, turns keep it.
                for (size_t i = 0; i < copies.size(); ++i) {
                    const size_t entry = i % mirrored;
                    const double sign = (std::bitset<3>(entry).count() % 2) ? -1.0 : 1.0;
                    EXPECT_NEAR(determinant3x3(copies[i]), sign * poseDet, 1e-9) << "copy " << i;
                }
                // Without alignment the first copy is the pose itself.
                expectPointNear(copies[0].origin(), kPose.origin());
                // Mirror entries: entry j with bit b set has local component b
                // negated (in mirror order X, Y, Z among the mirrors that are on).
                std::vector<int> onAxes;
                for (int k = 0; k < 3; ++k)
                    if ((mirrors >> k) & 1)
                        onAxes.push_back(k);
                for (size_t j = 0; j < mirrored; ++j) {
                    dvec3 o = local.origin();
                    for (size_t b = 0; b < onAxes.size(); ++b)
                        if ((j >> b) & 1)
                            o[onAxes[b]] = -o[onAxes[b]];
                    expectPointNear(copies[j].origin(), kFrame.transformPoint(o));
                }
            }
}

TEST(SymmetryCopiesTest, MirrorXAndYGiveThePoseItsXMirrorThenBothYMirrors)
{
    std::vector<mat34> copies;
    symmetryCopies(kPose, mat34(), switches(0b011, 0, 6), copies, false, false);
    ASSERT_EQ(copies.size(), 4u);
    expectPointNear(copies[0].origin(), dvec3(0.3, 0.5, 0.7));
    expectPointNear(copies[1].origin(), dvec3(-0.3, 0.5, 0.7));
    expectPointNear(copies[2].origin(), dvec3(0.3, -0.5, 0.7));
    expectPointNear(copies[3].origin(), dvec3(-0.3, -0.5, 0.7));
    EXPECT_LT(determinant3x3(copies[1]), 0);
    EXPECT_LT(determinant3x3(copies[2]), 0);
    EXPECT_GT(determinant3x3(copies[3]), 0);
}

TEST(SymmetryCopiesTest, FourRotationsAboutZAreAQuarterTurnApartAboutTheFramesAxis)
{
    // The frame is moved: the copies turn about its Z axis, not the world's.
    const mat34 frame = mat34::translation(dvec3(10, 0, 0));
    const mat34 pose = mat34::translation(dvec3(11, 0, 0.5));
    std::vector<mat34> copies;
    symmetryCopies(pose, frame, switches(0, 0b100, 4), copies, false, false);
    ASSERT_EQ(copies.size(), 4u);
    const dvec3 expected[4] = {dvec3(11, 0, 0.5), dvec3(10, 1, 0.5), dvec3(9, 0, 0.5), dvec3(10, -1, 0.5)};
    for (int i = 0; i < 4; ++i)
        expectPointNear(copies[size_t(i)].origin(), expected[i]);
    // With mirror X as well: eight, the two mirror entries turned together.
    symmetryCopies(pose, frame, switches(0b001, 0b100, 4), copies, false, false);
    ASSERT_EQ(copies.size(), 8u);
    expectPointNear(copies[1].origin(), dvec3(9, 0, 0.5));
    expectPointNear(copies[2].origin(), dvec3(10, 1, 0.5));
    expectPointNear(copies[3].origin(), dvec3(10, -1, 0.5));
}

TEST(SymmetryCopiesTest, AlignmentTurnsThePoseToTheRotationAxisEvenWithoutCopies)
{
    // A pose whose Z is up and whose X is at 30 degrees from the radial
    // direction: aligned, its X turns onto the radial line, Z stays.
    const double a = kPi / 6;
    const mat34 pose(M3(dvec3(std::cos(a), std::sin(a), 0), dvec3(-std::sin(a), std::cos(a), 0), dvec3(0, 0, 1)),
                     dvec3(2, 0, 1));
    std::vector<mat34> copies;
    symmetryCopies(pose, mat34(), switches(0, 0b100, 1), copies, false, true);
    ASSERT_EQ(copies.size(), 1u);
    expectPointNear(copies[0].zAxis(), dvec3(0, 0, 1));
    EXPECT_NEAR(std::abs(copies[0].xAxis().x), 1.0, 1e-9);
    expectPointNear(copies[0].origin(), dvec3(2, 0, 1));

    // Snapped to the axis's frame: a pose looking roughly outwards faces
    // straight away from the axis.
    const double b = kPi / 9;
    const mat34 outward(frameFromVectors(dvec3(0, 0, 1), dvec3(std::cos(b), std::sin(b), 0), false, false),
                        dvec3(2, 0, 1));
    symmetryCopies(outward, mat34(), switches(0, 0b100, 1), copies, true, true);
    ASSERT_EQ(copies.size(), 1u);
    expectPointNear(copies[0].zAxis(), dvec3(1, 0, 0));
    expectPointNear(copies[0].xAxis(), dvec3(0, 0, 1));
    // Snapping without a rotation axis keeps the nearest frame axes.
    symmetryCopies(pose, mat34(), switches(0, 0, 6), copies, true, false);
    expectPointNear(copies[0].xAxis(), dvec3(1, 0, 0));
    expectPointNear(copies[0].yAxis(), dvec3(0, 1, 0));
}

TEST(SymmetryCopiesTest, ASingularFrameGivesThePoseAloneAndNothingNonFinite)
{
    const mat34 flat(M3(dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, 0)), dvec3(0, 0, 1));
    std::vector<mat34> copies{mat34(), mat34()};
    symmetryCopies(kPose, flat, switches(0b111, 0b111, 4), copies, true, true);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0] == kPose);
}

} // namespace
