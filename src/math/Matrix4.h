#pragma once
#include <array>

#include "math/Transform.h"

namespace tam {

using Row4 = std::array<double, 4>;

// 4x4 matrix of doubles by rows, row-vector convention: a transform's rows
// are (X, 0), (Y, 0), (Z, 0), (origin, 1). Shaders get the same 16 values as
// floats without transposition; GLSL's column-major M x v then computes the
// row-vector product. A default-built matrix is the identity.
struct Matrix4 {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 identity() { return Matrix4(); }
    // The 4x4 extension of an affine transform.
    static Matrix4 fromTransform(const mat34& t);

    // M[row][column]
    double* operator[](int row) { return m + 4 * row; }
    const double* operator[](int row) const { return m + 4 * row; }

    // Cofactor expansion along the first column.
    double determinant() const;
    // Adjugate over determinant; a singular matrix gives the identity.
    Matrix4 inverse() const;

    friend bool operator==(const Matrix4& a, const Matrix4& b)
    {
        for (int i = 0; i < 16; ++i)
            if (!(a.m[i] == b.m[i]))
                return false;
        return true;
    }
    friend bool operator!=(const Matrix4& a, const Matrix4& b) { return !(a == b); }
};

// a x b.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
// Each of the four rows r becomes r x b. The rows need not be one matrix;
// b is a copy, so it may share storage with them.
void multiplyInPlace(Row4& r0, Row4& r1, Row4& r2, Row4& r3, Matrix4 b);
// a = a x b.
void multiplyInPlace(Matrix4& a, const Matrix4& b);
// m x v for a column vector v.
Row4 multiplyVector(const Matrix4& m, const Row4& v);

// The 4x4 extension of a times b.
Matrix4 transformTimesMatrix4(const mat34& a, const Matrix4& b);
// Float form: a is 12 floats laid out like a mat34, b 16 floats.
std::array<float, 16> transformTimesMatrix4(const float a[12], const float b[16]);

std::array<float, 16> toFloatMatrix4(const Matrix4& m);

} // namespace tam
