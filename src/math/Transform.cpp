/*
 * Compares, chains and inverts row-vector affine transforms, working out the 3x3 part and the
 * origin separately.
 */
#include "math/Transform.h"

namespace tam {

bool operator==(const mat34& a, const mat34& b)
{
    for (int i = 0; i < 12; ++i)
        if (!(a.m[i] == b.m[i]))
            return false;
    return true;
}

mat34 composeTransforms(const mat34& a, const mat34& b)
{
    // (p A + o) B + t = p (A B) + (o B + t), so a's origin passes through b's 3x3 part too.
    const Matrix3<double> bl = b.linear();
    return mat34(multiply3x3(a.linear(), bl), a.origin() * bl + b.origin());
}

mat34& composeTransformsInPlace(mat34& a, const mat34& b)
{
    // The product is complete before a is overwritten, so b may be a itself.
    a = composeTransforms(a, b);
    return a;
}

mat34 rotateTransform(const mat34& a, const Matrix3<double>& m)
{
    return mat34(multiply3x3(a.linear(), m), a.origin() * m);
}

mat34 composeRotation(const mat34& a, const mat34& b)
{
    return mat34(multiply3x3(a.linear(), b.linear()), b.origin());
}

mat34 inverseTransform(const mat34& m)
{
    // q = p M + o gives p = q inv - o inv: scale 2 with origin (4, 0, 0) inverts to scale 0.5 with
    // origin (-2, 0, 0).
    const Matrix3<double> inv = inverse3x3(m.linear());
    return mat34(inv, -(m.origin() * inv));
}

} // namespace tam
