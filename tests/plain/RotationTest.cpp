#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "math/Rotation.h"

using namespace tam;

namespace {

template <class T>
void expectNear(const Vector3<T>& a, const Vector3<T>& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

template <class T>
void expectRows(const Matrix3<T>& m, const Vector3<T>& r0, const Vector3<T>& r1, const Vector3<T>& r2, double tol)
{
    expectNear(m.row(0), r0, tol);
    expectNear(m.row(1), r1, tol);
    expectNear(m.row(2), r2, tol);
}

template <class T>
void expectRotation(const Matrix3<T>& m, double tol)
{
    const Matrix3<T> p = multiply3x3(m, transposed(m));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(p[i][j], i == j ? 1.0 : 0.0, tol);
    EXPECT_NEAR(determinant3x3(m), 1.0, tol);
}

dvec3 randomVector(std::mt19937& g)
{
    std::uniform_real_distribution<double> u(-2, 2);
    return dvec3(u(g), u(g), u(g));
}

} // namespace

TEST(RotationAboutAxis, TurnsCounterClockwiseAboutTheAxis)
{
    const double c = std::cos(0.3), s = std::sin(0.3);
    const Matrix3<double> z = rotationAboutAxis(dvec3(0, 0, 1), 1, 0);
    expectRows(z, dvec3(0, 1, 0), dvec3(-1, 0, 0), dvec3(0, 0, 1), 0);

    const dvec3 axis = normalized(dvec3(1, 2, -2));
    const Matrix3<double> r = rotationAboutAxis(axis, s, c);
    expectRotation(r, 1e-14);
    expectNear(axis * r, axis, 1e-15);
    const dvec3 p(0.5, -1, 3);
    const dvec3 q = p * r;
    // Same angle, right-handed about the axis.
    const dvec3 pp = p - dot(p, axis) * axis, qq = q - dot(q, axis) * axis;
    EXPECT_NEAR(dot(cross(pp, qq), axis), s * dot(pp, pp), 1e-12);
    EXPECT_NEAR(dot(pp, qq), c * dot(pp, pp), 1e-12);

    // The float form is the same matrix.
    Matrix3<float> rf;
    rotationMatrix(rf, vec3(axis), float(s), float(c));
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(rf.m[i], r.m[i], 1e-6);
}

TEST(RotationBetween, SpecialDirections)
{
    // Perpendicular, opposite, equal and zero inputs in both precisions.
    dvec3 from(2, 0, 0), to(0, 5, 0);
    expectRows(rotationBetween(from, to), dvec3(0, 1, 0), dvec3(-1, 0, 0), dvec3(0, 0, 1), 1e-15);
    EXPECT_EQ(from, dvec3(1, 0, 0));
    EXPECT_EQ(to, dvec3(0, 1, 0));

    Matrix3<float> f;
    vec3 ff(1, 0, 0), tf(0, 1, 0);
    rotationBetween(f, ff, tf);
    expectRows(f, vec3(0, 1, 0), vec3(-1, 0, 0), vec3(0, 0, 1), 0);

    // Opposite: a half turn about from x perpendicular(from) = z.
    dvec3 x(1, 0, 0), minusX(-1, 0, 0);
    const Matrix3<double> half = rotationBetween(x, minusX);
    expectRows(half, dvec3(-1, 0, 0), dvec3(0, -1, 0), dvec3(0, 0, 1), 1e-15);
    vec3 xf(1, 0, 0), minusXf(-1, 0, 0);
    rotationBetween(f, xf, minusXf);
    expectRows(f, vec3(-1, 0, 0), vec3(0, -1, 0), vec3(0, 0, 1), 1e-6);

    dvec3 a(0.3, 0.4, 0.5), b = a * 7.0, zero;
    EXPECT_EQ(rotationBetween(a, b), Matrix3<double>());
    a = dvec3(0.3, 0.4, 0.5);
    EXPECT_EQ(rotationBetween(a, zero), Matrix3<double>());
    vec3 af(0.3f, 0.4f, 0.5f), zf;
    rotationBetween(f, af, zf);
    EXPECT_EQ(f, Matrix3<float>());
}

TEST(RotationBetween, MapsFromOntoToForArbitraryDirections)
{
    std::mt19937 g(7);
    for (int i = 0; i < 200; ++i) {
        dvec3 from = randomVector(g), to = randomVector(g);
        // Directions closer than about 1e-5 to opposite count as opposite and
        // get an exact half turn, so the image is only that close.
        const bool nearlyOpposite = i % 10 == 0;
        if (nearlyOpposite)
            to = -from + dvec3(1e-7, 0, 0);
        const dvec3 f0 = normalized(from), t0 = normalized(to);
        const Matrix3<double> r = rotationBetween(from, to);
        expectRotation(r, 1e-12);
        expectNear(f0 * r, t0, nearlyOpposite ? 1e-5 : 1e-12);

        vec3 ff(f0), tf(t0);
        Matrix3<float> rf;
        rotationBetween(rf, ff, tf);
        expectNear(vec3(f0) * rf, vec3(t0), 2e-3); // float, near-opposite cases are ill-conditioned
    }
}

TEST(RotationBetween, ScaledFormCarriesFromOntoTo)
{
    Matrix3<float> m;
    scaledRotationBetween(m, vec3(1, 0, 0), vec3(0, 3, 0));
    expectRows(m, vec3(0, 3, 0), vec3(-1, 0, 0), vec3(0, 0, 1), 1e-6);
    scaledRotationBetween(m, vec3(1, 0, 0), vec3(0, 0, 0));
    expectRows(m, vec3(0, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), 0);
    scaledRotationBetween(m, vec3(0, 0, 0), vec3(1, 2, 3));
    EXPECT_EQ(m, Matrix3<float>());

    std::mt19937 g(3);
    for (int i = 0; i < 50; ++i) {
        const vec3 from(randomVector(g)), to(randomVector(g));
        scaledRotationBetween(m, from, to);
        expectNear(from * m, to, 1e-4);
        // Directions perpendicular to from are only rotated, not stretched.
        const vec3 side = perpendicular(from);
        EXPECT_NEAR(length(side * m), length(side), 1e-4);
    }
}

TEST(RotationFrameFromNormal, BuildsARightHandedFrameAroundTheNormal)
{
    Matrix3<double> m;
    dvec3 n(0, 3, 4);
    frameFromNormal(m, n);
    expectNear(n, dvec3(0, 0.6, 0.8), 1e-15);
    EXPECT_EQ(m.row(2), n);
    expectRotation(m, 1e-15);

    Matrix3<double> columns;
    dvec3 n2(0, 3, 4);
    frameFromNormal(columns, n2, true);
    EXPECT_EQ(columns, transposed(m));

    dvec3 zero;
    frameFromNormal(m, zero);
    EXPECT_EQ(m, Matrix3<double>());
    EXPECT_EQ(zero, dvec3());

    // Long enough to count as a direction, too short to be normalised: the
    // frame is built from the raw vector and is not orthonormal.
    dvec3 tiny(2e-10, 0, 0);
    frameFromNormal(m, tiny);
    EXPECT_EQ(tiny, dvec3(2e-10, 0, 0));
    EXPECT_EQ(m.row(2), tiny);
    EXPECT_LT(std::abs(determinant3x3(m)), 1e-9);
}

TEST(RotationAngleAbout, MeasuresTheTurnAboutTheAxis)
{
    const double angles[] = {0.0, 0.4, -0.4, 2.5, -3.0, kPi / 2};
    const dvec3 axes[] = {dvec3(0, 0, 5), dvec3(1, -2, 0.5), dvec3(-1, 0, 0)};
    for (const dvec3& rawAxis : axes) {
        const dvec3 unit = normalized(rawAxis);
        for (double a : angles) {
            // Uniform scale and translation do not change the measure.
            Matrix3<double> r = rotationAboutAxis(unit, std::sin(a), std::cos(a));
            for (double& v : r.m)
                v *= 2.5;
            const mat34 m(r, dvec3(7, -3, 1));
            dvec3 axis = rawAxis;
            EXPECT_NEAR(rotationAngleAbout(m, axis), a, 1e-12) << a;
            expectNear(axis, unit, 1e-15);
        }
    }

    // Only the part of the rotation about the axis counts.
    dvec3 z(0, 0, 1);
    const mat34 tilted(multiply3x3(rotationAboutAxis(dvec3(0, 0, 1), std::sin(0.7), std::cos(0.7)),
                                   rotationAboutAxis(dvec3(1, 0, 0), std::sin(0.2), std::cos(0.2))));
    const double measured = rotationAngleAbout(tilted, z);
    EXPECT_GT(measured, 0.6);
    EXPECT_LT(measured, 0.8);

    // A flattened transform still gives a finite angle.
    dvec3 axis(0, 0, 1);
    const mat34 flat(Matrix3<double>(dvec3(0, 1, 0), dvec3(-1, 0, 0), dvec3(0, 0, 0)));
    EXPECT_NEAR(rotationAngleAbout(flat, axis), kPi / 2, 1e-12);
}

TEST(RotationSnap, AlignsRowsWithTheReference)
{
    // Reference: the identity's rows permuted and negated. The identity is
    // already aligned and comes back unchanged.
    const Matrix3<double> reference(dvec3(0, 0, -1), dvec3(1, 0, 0), dvec3(0, -1, 0));
    EXPECT_EQ(snapRotation(Matrix3<double>(), reference), Matrix3<double>());

    // A slightly turned identity snaps back to it.
    const Matrix3<double> wobble =
        multiply3x3(rotationAboutAxis(normalized(dvec3(1, 2, 3)), std::sin(0.2), std::cos(0.2)),
                    rotationAboutAxis(dvec3(0, 1, 0), std::sin(-0.15), std::cos(-0.15)));
    expectRows(snapRotation(wobble, reference), dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, 1), 1e-12);

    // A general reference: every row of the result is parallel to a row of it.
    const Matrix3<double> ref = rotationAboutAxis(normalized(dvec3(-2, 1, 1)), std::sin(1.1), std::cos(1.1));
    const Matrix3<double> near = multiply3x3(Matrix3<double>(ref.row(2), -ref.row(0), -ref.row(1)), wobble);
    const Matrix3<double> snapped = snapRotation(near, ref);
    expectRows(snapped, ref.row(2), -ref.row(0), -ref.row(1), 1e-12);
}
