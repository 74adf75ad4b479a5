/*
 * Turns the motion between two drag points into a move, rotation or scale step; dragArms prepares
 * arms that rotateStep and scaleRatio can take, while moveStep and poseStep go through P and back
 * by its inverse.
 */
#include "Interaction/TransformDrag.h"

#include "math/Frames.h"
#include "math/Rotation.h"

namespace tam {

bool moveStep(const mat34& P, const dvec3& delta, mat34& out)
{
    mat34 inverse;
    if (!invertTransform(P, inverse))
        return false;
    // With P a scaling by 2 and delta (4, 0, 0), x goes to 2x, 2x + 4 and x + 2: the step is (2,
    // 0, 0).
    out = composeTransforms(composeTransforms(P, mat34::translation(delta)), inverse);
    return true;
}

bool dragArms(const mat34& P, const dvec3& s, const dvec3& c, const dvec3& view, dvec3& a, dvec3& b)
{
    if (!isInvertibleFrame(P))
        return false;
    const Matrix3<double> toP = inverse3x3(P.linear());
    const dvec3 o = P.origin();
    const auto flat = [&](dvec3 v) { return v - view * dot(v, view); };
    a = flat(s - o) * toP;
    b = flat(c - o) * toP;
    return true;
}

Matrix3<double> rotateStep(dvec3 a, dvec3 b, bool slow)
{
    return slow ? rotationTowards(a, b, 0.1) : rotationBetween(a, b);
}

Matrix3<double> poseStep(const mat34& P, const dvec3& c, const dvec3& delta)
{
    const Matrix3<double> r = P.linear();
    if (!invertibleDeterminant(determinant3x3(r)))
        return Matrix3<double>();
    const dvec3 o = P.origin();
    dvec3 from = (c - delta) - o, to = c - o;
    return multiply3x3(multiply3x3(r, rotationBetween(from, to)), inverse3x3(r));
}

double scaleRatio(const dvec3& a, const dvec3& b)
{
    const double la = a.length(), lb = b.length();
    // Arms of 2 and 3 give 1.5; a zero la fails the first test, so it is never divided by.
    if (la * 2 > lb && la < lb * 2)
        return lb / la;
    return 1.0;
}

} // namespace tam
