#include "math/Matrix4.h"

namespace tam {

namespace {

// Determinant of the 3x3 minor of m that leaves out row r and column c; its
// rows and columns are taken in cyclic order after the removed ones. For a
// 4x4 matrix a cyclic shift of three indices is an even permutation, so this
// equals the minor in natural order.
double minor3(const double* m, int r, int c)
{
    const int r0 = (r + 1) & 3, r1 = (r + 2) & 3, r2 = (r + 3) & 3;
    const int c0 = (c + 1) & 3, c1 = (c + 2) & 3, c2 = (c + 3) & 3;
    auto at = [m](int i, int j) { return m[4 * i + j]; };
    return at(r0, c0) * (at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1)) +
           at(r0, c1) * (at(r1, c2) * at(r2, c0) - at(r1, c0) * at(r2, c2)) +
           at(r0, c2) * (at(r1, c0) * at(r2, c1) - at(r1, c1) * at(r2, c0));
}

double cofactor(const double* m, int r, int c)
{
    return ((r + c) & 1) ? -minor3(m, r, c) : minor3(m, r, c);
}

} // namespace

Matrix4 Matrix4::fromTransform(const mat34& t)
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[4 * i + j] = t.m[3 * i + j];
        r.m[4 * i + 3] = i == 3 ? 1.0 : 0.0;
    }
    return r;
}

double Matrix4::determinant() const
{
    double d = 0;
    for (int i = 0; i < 4; ++i)
        d += m[4 * i] * cofactor(m, i, 0);
    return d;
}

Matrix4 Matrix4::inverse() const
{
    const double d = determinant();
    if (d == 0)
        return Matrix4();
    Matrix4 r;
    // The adjugate is the transposed cofactor matrix.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * j + i] = cofactor(m, i, j) / d;
    return r;
}

Matrix4 multiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * i + k] * b.m[4 * k + j];
            r.m[4 * i + j] = s;
        }
    return r;
}

void multiplyInPlace(Row4& r0, Row4& r1, Row4& r2, Row4& r3, Matrix4 b)
{
    for (Row4* row : {&r0, &r1, &r2, &r3}) {
        const Row4 v = *row;
        for (int j = 0; j < 4; ++j)
            (*row)[j] = v[0] * b.m[j] + v[1] * b.m[4 + j] + v[2] * b.m[8 + j] + v[3] * b.m[12 + j];
    }
}

void multiplyInPlace(Matrix4& a, const Matrix4& b)
{
    a = multiply(a, b);
}

Row4 multiplyVector(const Matrix4& m, const Row4& v)
{
    Row4 r;
    for (int i = 0; i < 4; ++i)
        r[i] = m.m[4 * i] * v[0] + m.m[4 * i + 1] * v[1] + m.m[4 * i + 2] * v[2] + m.m[4 * i + 3] * v[3];
    return r;
}

Matrix4 transformTimesMatrix4(const mat34& a, const Matrix4& b)
{
    return multiply(Matrix4::fromTransform(a), b);
}

std::array<float, 16> transformTimesMatrix4(const float a[12], const float b[16])
{
    std::array<float, 16> r;
    for (int i = 0; i < 4; ++i) {
        const float w = i == 3 ? 1.0f : 0.0f;
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[4 + j] + a[3 * i + 2] * b[8 + j] + w * b[12 + j];
    }
    return r;
}

std::array<float, 16> toFloatMatrix4(const Matrix4& m)
{
    std::array<float, 16> r;
    for (int i = 0; i < 16; ++i)
        r[i] = float(m.m[i]);
    return r;
}

} // namespace tam
