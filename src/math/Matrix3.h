#pragma once
#include "math/Vector3.h"

namespace tam {

// 3x3 matrix stored by rows. Vectors are rows: p is transformed as p x M, so
// row i is the image of unit axis i. A default-built matrix is the identity.
template <class T>
struct Matrix3 {
    T m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    constexpr Matrix3() = default;
    constexpr Matrix3(const Vector3<T>& r0, const Vector3<T>& r1, const Vector3<T>& r2)
        : m{r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z}
    {
    }

    template <class U>
    constexpr explicit Matrix3(const Matrix3<U>& o)
        : m{T(o.m[0]), T(o.m[1]), T(o.m[2]), T(o.m[3]), T(o.m[4]), T(o.m[5]), T(o.m[6]), T(o.m[7]), T(o.m[8])}
    {
    }

    static Matrix3 identity() { return Matrix3(); }

    // M[row][column]
    T* operator[](int row) { return m + 3 * row; }
    const T* operator[](int row) const { return m + 3 * row; }

    Vector3<T> row(int i) const { return Vector3<T>(m[3 * i], m[3 * i + 1], m[3 * i + 2]); }
    void setRow(int i, const Vector3<T>& v)
    {
        m[3 * i] = v.x;
        m[3 * i + 1] = v.y;
        m[3 * i + 2] = v.z;
    }

    friend bool operator==(const Matrix3& a, const Matrix3& b)
    {
        for (int i = 0; i < 9; ++i)
            if (!(a.m[i] == b.m[i]))
                return false;
        return true;
    }
    friend bool operator!=(const Matrix3& a, const Matrix3& b) { return !(a == b); }
};

// Row vector times matrix.
template <class T>
inline Vector3<T> operator*(const Vector3<T>& p, const Matrix3<T>& a)
{
    return Vector3<T>(p.x * a.m[0] + p.y * a.m[3] + p.z * a.m[6], p.x * a.m[1] + p.y * a.m[4] + p.z * a.m[7],
                      p.x * a.m[2] + p.y * a.m[5] + p.z * a.m[8]);
}

template <class T>
inline T determinant3x3(const Matrix3<T>& a)
{
    const T* m = a.m;
    return m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// A determinant that can be divided by: non-zero and finite.
template <class T>
inline bool invertibleDeterminant(T det)
{
    return det != T(0) && std::isfinite(det);
}

// Adjugate over determinant. Singular input is not caught: the result then
// holds infinities or NaNs, which callers that can meet it test for.
template <class T>
inline Matrix3<T> inverse3x3(const Matrix3<T>& a)
{
    const T* m = a.m;
    const T det = determinant3x3(a);
    Matrix3<T> r;
    r.m[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    r.m[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    r.m[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    r.m[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    r.m[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    r.m[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    r.m[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    r.m[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    r.m[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return r;
}

// a x b: each row of a becomes the combination of b's rows weighted by it.
template <class T>
inline Matrix3<T> multiply3x3(const Matrix3<T>& a, const Matrix3<T>& b)
{
    return Matrix3<T>(a.row(0) * b, a.row(1) * b, a.row(2) * b);
}

// a = a x b. b is a copy, so a matrix may be multiplied by itself.
template <class T>
inline void multiply3x3InPlace(Matrix3<T>& a, Matrix3<T> b)
{
    a = multiply3x3(a, b);
}

template <class T>
inline Matrix3<T> operator*(const Matrix3<T>& a, const Matrix3<T>& b)
{
    return multiply3x3(a, b);
}

template <class T>
inline Matrix3<T> diagonalMatrix3(const Vector3<T>& v)
{
    return Matrix3<T>(Vector3<T>(v.x, 0, 0), Vector3<T>(0, v.y, 0), Vector3<T>(0, 0, v.z));
}

template <class T>
inline Matrix3<T> transposed(const Matrix3<T>& a)
{
    Matrix3<T> r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[3 * i + j] = a.m[3 * j + i];
    return r;
}

} // namespace tam
