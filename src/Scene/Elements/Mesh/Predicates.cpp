#include "Scene/Elements/Mesh/Predicates.h"

#include <cmath>

// The error-free transformations below rely on every product and sum being
// rounded on its own: a product fused into a following addition destroys the
// exactness of the expansions. Contraction is off in ISO mode, but builds
// with GNU extensions or FMA targets would turn it on, so forbid it here.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#endif

namespace tam {

namespace {

// Machine constants. They start at their IEEE double values so that the
// predicates are sound even before exactinit runs; exactinit derives them from
// the arithmetic itself.
double epsilon = 0x1p-53;     // half an ulp of 1
double splitter = 0x1p27 + 1; // splits a double into two 26-bit halves
double resultErrBound = (3.0 + 8.0 * 0x1p-53) * 0x1p-53;
double ccwErrBoundA = (3.0 + 16.0 * 0x1p-53) * 0x1p-53;
double ccwErrBoundB = (2.0 + 12.0 * 0x1p-53) * 0x1p-53;
double ccwErrBoundC = (9.0 + 64.0 * 0x1p-53) * 0x1p-53 * 0x1p-53;

// x + y == a + b exactly, x being the rounded sum.
inline void twoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bVirtual = x - a;
    const double aVirtual = x - bVirtual;
    const double bRound = b - bVirtual;
    const double aRound = a - aVirtual;
    y = aRound + bRound;
}

// twoSum for |a| >= |b|.
inline void fastTwoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bVirtual = x - a;
    y = b - bVirtual;
}

// The rounding error of x = a - b.
inline double twoDiffTail(double a, double b, double x)
{
    const double bVirtual = a - x;
    const double aVirtual = x + bVirtual;
    const double bRound = bVirtual - b;
    const double aRound = a - aVirtual;
    return aRound + bRound;
}

inline void twoDiff(double a, double b, double& x, double& y)
{
    x = a - b;
    y = twoDiffTail(a, b, x);
}

// a == hi + lo with both halves at most 26 significant bits, so that products
// of halves are exact.
inline void split(double a, double& hi, double& lo)
{
    const double c = splitter * a;
    const double aBig = c - a;
    hi = c - aBig;
    lo = a - hi;
}

// x + y == a * b exactly, x being the rounded product.
inline void twoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
    double aHi, aLo, bHi, bLo;
    split(a, aHi, aLo);
    split(b, bHi, bLo);
    const double err1 = x - aHi * bHi;
    const double err2 = err1 - aLo * bHi;
    const double err3 = err2 - aHi * bLo;
    y = aLo * bLo - err3;
}

// (a1 + a0) - (b1 + b0) as a four-component expansion, smallest first.
inline void twoTwoDiff(double a1, double a0, double b1, double b0, double x[4])
{
    double i, j, k;
    twoDiff(a0, b0, i, x[0]);
    twoSum(a1, i, j, k);
    twoDiff(k, b1, i, x[1]);
    twoSum(j, i, x[3], x[2]);
}

double estimate(int length, const double* e)
{
    double sum = 0;
    for (int i = 0; i < length; ++i)
        sum += e[i];
    return sum;
}

// h = e + f for non-overlapping expansions (smallest component first); zero
// components are dropped from h. Returns h's length (at least 1). h must hold
// elen + flen values.
int fastExpansionSumZeroElim(int elen, const double* e, int flen, const double* f, double* h)
{
    int ei = 0, fi = 0, hi = 0;
    double eNow = e[0], fNow = f[0];
    auto nextE = [&] {
        if (++ei < elen)
            eNow = e[ei];
    };
    auto nextF = [&] {
        if (++fi < flen)
            fNow = f[fi];
    };
    // True when e's current component is the smaller in magnitude.
    auto takeE = [&] { return (fNow > eNow) == (fNow > -eNow); };

    double q, qNew, hh;
    if (takeE()) {
        q = eNow;
        nextE();
    } else {
        q = fNow;
        nextF();
    }
    if (ei < elen && fi < flen) {
        if (takeE()) {
            fastTwoSum(eNow, q, qNew, hh);
            nextE();
        } else {
            fastTwoSum(fNow, q, qNew, hh);
            nextF();
        }
        q = qNew;
        if (hh != 0)
            h[hi++] = hh;
        while (ei < elen && fi < flen) {
            if (takeE()) {
                twoSum(q, eNow, qNew, hh);
                nextE();
            } else {
                twoSum(q, fNow, qNew, hh);
                nextF();
            }
            q = qNew;
            if (hh != 0)
                h[hi++] = hh;
        }
    }
    while (ei < elen) {
        twoSum(q, eNow, qNew, hh);
        nextE();
        q = qNew;
        if (hh != 0)
            h[hi++] = hh;
    }
    while (fi < flen) {
        twoSum(q, fNow, qNew, hh);
        nextF();
        q = qNew;
        if (hh != 0)
            h[hi++] = hh;
    }
    if (q != 0 || hi == 0)
        h[hi++] = q;
    return hi;
}

// The stages after the fast test failed: each one adds precision and stops as
// soon as its error bound certifies the sign; the last is exact.
double orient2dAdapt(const double a[2], const double b[2], const double c[2], double detSum)
{
    const double acx = a[0] - c[0];
    const double bcx = b[0] - c[0];
    const double acy = a[1] - c[1];
    const double bcy = b[1] - c[1];

    // Stage B: the determinant of the rounded differences, computed exactly.
    double detLeft, detLeftTail, detRight, detRightTail;
    twoProduct(acx, bcy, detLeft, detLeftTail);
    twoProduct(acy, bcx, detRight, detRightTail);
    double bExp[4];
    twoTwoDiff(detLeft, detLeftTail, detRight, detRightTail, bExp);

    double det = estimate(4, bExp);
    double errBound = ccwErrBoundB * detSum;
    if (det >= errBound || -det >= errBound)
        return det;

    // Stage C: first-order correction for the rounding of the differences.
    const double acxTail = twoDiffTail(a[0], c[0], acx);
    const double bcxTail = twoDiffTail(b[0], c[0], bcx);
    const double acyTail = twoDiffTail(a[1], c[1], acy);
    const double bcyTail = twoDiffTail(b[1], c[1], bcy);
    if (acxTail == 0 && acyTail == 0 && bcxTail == 0 && bcyTail == 0)
        return det; // the differences were exact, so stage B was exact

    errBound = ccwErrBoundC * detSum + resultErrBound * std::abs(det);
    det += (acx * bcyTail + bcy * acxTail) - (acy * bcxTail + bcx * acyTail);
    if (det >= errBound || -det >= errBound)
        return det;

    // Stage D: add every remaining term exactly.
    double s1, s0, t1, t0, u[4];
    double c1[8], c2[12], d[16];

    twoProduct(acxTail, bcy, s1, s0);
    twoProduct(acyTail, bcx, t1, t0);
    twoTwoDiff(s1, s0, t1, t0, u);
    const int c1Length = fastExpansionSumZeroElim(4, bExp, 4, u, c1);

    twoProduct(acx, bcyTail, s1, s0);
    twoProduct(acy, bcxTail, t1, t0);
    twoTwoDiff(s1, s0, t1, t0, u);
    const int c2Length = fastExpansionSumZeroElim(c1Length, c1, 4, u, c2);

    twoProduct(acxTail, bcyTail, s1, s0);
    twoProduct(acyTail, bcxTail, t1, t0);
    twoTwoDiff(s1, s0, t1, t0, u);
    const int dLength = fastExpansionSumZeroElim(c2Length, c2, 4, u, d);

    // The largest component of a non-overlapping expansion carries its sign.
    return d[dLength - 1];
}

} // namespace

void exactinit()
{
    // Halve until 1 + eps rounds back to 1; the splitter gains a bit every
    // second halving, ending at 2^ceil(p / 2) + 1 for a p-bit significand.
    double half = 0.5;
    double eps = 1.0;
    double split = 1.0;
    double check = 1.0;
    double lastCheck;
    bool everyOther = true;
    do {
        lastCheck = check;
        eps *= half;
        if (everyOther)
            split *= 2.0;
        everyOther = !everyOther;
        check = 1.0 + eps;
    } while (check != 1.0 && check != lastCheck);

    epsilon = eps;
    splitter = split + 1.0;
    resultErrBound = (3.0 + 8.0 * epsilon) * epsilon;
    ccwErrBoundA = (3.0 + 16.0 * epsilon) * epsilon;
    ccwErrBoundB = (2.0 + 12.0 * epsilon) * epsilon;
    ccwErrBoundC = (9.0 + 64.0 * epsilon) * epsilon * epsilon;
}

double orient2d(const double a[2], const double b[2], const double c[2])
{
    const double detLeft = (a[0] - c[0]) * (b[1] - c[1]);
    const double detRight = (a[1] - c[1]) * (b[0] - c[0]);
    const double det = detLeft - detRight;

    // When the two products differ in sign (or one is zero) their difference
    // cannot cancel, and the rounded result has the right sign.
    double detSum;
    if (detLeft > 0) {
        if (detRight <= 0)
            return det;
        detSum = detLeft + detRight;
    } else if (detLeft < 0) {
        if (detRight >= 0)
            return det;
        detSum = -detLeft - detRight;
    } else {
        return det;
    }

    const double errBound = ccwErrBoundA * detSum;
    if (det >= errBound || -det >= errBound)
        return det;
    return orient2dAdapt(a, b, c, detSum);
}

bool pointInTriangle(const double p[2], const double a[2], const double b[2], const double c[2])
{
    for (int i = 0; i < 2; ++i) {
        if (p[i] < a[i] && p[i] < b[i] && p[i] < c[i])
            return false;
        if (p[i] > a[i] && p[i] > b[i] && p[i] > c[i])
            return false;
    }
    const double d1 = orient2d(p, a, b);
    const double d2 = orient2d(p, b, c);
    const double d3 = orient2d(p, c, a);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

} // namespace tam
