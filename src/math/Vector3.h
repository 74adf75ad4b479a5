#pragma once
#include <cmath>
#include <cstdint>

namespace tam {

// Squared lengths at or below this count as zero when normalising. It is a
// float constant on purpose: the double code compares against the same value
// widened (1.000000013351432e-10), so float and double paths agree on which
// vectors are "too short".
constexpr float kSmallLengthSquared = 1e-10f;

constexpr double kPi = 3.14159265358979323846;

template <class T>
struct Vector3 {
    T x{}, y{}, z{};

    constexpr Vector3() = default;
    constexpr Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) { }

    // Float and double forms convert component by component. Explicit, so a
    // narrowing double -> float never happens by accident.
    template <class U>
    constexpr explicit Vector3(const Vector3<U>& o) : x(T(o.x)), y(T(o.y)), z(T(o.z))
    {
    }

    T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    T lengthSquared() const { return x * x + y * y + z * z; }
    T length() const { return std::sqrt(lengthSquared()); }

    Vector3& operator+=(const Vector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(T s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Division multiplies by the reciprocal: one division instead of three.
    Vector3& operator/=(T s) { return *this *= T(1) / s; }

    friend Vector3 operator+(Vector3 a, const Vector3& b) { return a += b; }
    friend Vector3 operator-(Vector3 a, const Vector3& b) { return a -= b; }
    friend Vector3 operator-(const Vector3& a) { return Vector3(-a.x, -a.y, -a.z); }
    friend Vector3 operator*(Vector3 a, T s) { return a *= s; }
    friend Vector3 operator*(T s, Vector3 a) { return a *= s; }
    friend Vector3 operator/(Vector3 a, T s) { return a /= s; }

    // Component-wise; a NaN component makes vectors unequal.
    friend bool operator==(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
    friend bool operator!=(const Vector3& a, const Vector3& b) { return !(a == b); }
};

using vec3 = Vector3<float>;
using dvec3 = Vector3<double>;

static_assert(sizeof(vec3) == 12, "vec3 is three packed floats");
static_assert(sizeof(dvec3) == 24, "dvec3 is three packed doubles");

struct ivec4 {
    int32_t x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const ivec4& a, const ivec4& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
    friend bool operator!=(const ivec4& a, const ivec4& b) { return !(a == b); }
};

// Colours with alpha, 16 bits per channel (0..65535 is 0..1).
struct wvec4 {
    uint16_t x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const wvec4& a, const wvec4& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
    friend bool operator!=(const wvec4& a, const wvec4& b) { return !(a == b); }
};

static_assert(sizeof(ivec4) == 16, "ivec4 is four 32-bit integers");
static_assert(sizeof(wvec4) == 8, "wvec4 is four 16-bit integers");

template <class T>
inline T dot(const Vector3<T>& a, const Vector3<T>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

template <class T>
inline Vector3<T> cross(const Vector3<T>& a, const Vector3<T>& b)
{
    return Vector3<T>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

template <class T>
inline T lengthSquared(const Vector3<T>& v)
{
    return v.lengthSquared();
}

template <class T>
inline T length(const Vector3<T>& v)
{
    return v.length();
}

template <class T>
inline bool isFinite(const Vector3<T>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Unit vector in the direction of v; vectors too short to have a reliable
// direction come back unchanged rather than blown up.
template <class T>
inline Vector3<T> normalized(const Vector3<T>& v)
{
    const T l2 = v.lengthSquared();
    if (l2 > T(kSmallLengthSquared))
        return v * (T(1) / std::sqrt(l2));
    return v;
}

// Some vector orthogonal to v (not normalised). The zeroed component is the
// one of smallest magnitude, which keeps the result well away from zero.
template <class T>
inline Vector3<T> perpendicular(const Vector3<T>& v)
{
    const T ax = std::abs(v.x), ay = std::abs(v.y), az = std::abs(v.z);
    if (ay > ax && az > ax)
        return Vector3<T>(0, -v.z, v.y);
    if (ay <= ax && az > ay)
        return Vector3<T>(v.z, 0, -v.x);
    return Vector3<T>(-v.y, v.x, 0);
}

} // namespace tam
