/*
 * Arithmetic on float pairs: operators that take their left operand by value run the compound
 * assignment on that copy and return it, leaving the caller's vector untouched.
 */
#pragma once
#include "math/Vector3.h"

namespace tam {

// Two floats: pixel positions, sizes and pattern samples.
struct vec2 {
    float x = 0, y = 0;

    constexpr vec2() = default;
    constexpr vec2(float x_, float y_) : x(x_), y(y_) { }

    vec2& operator+=(const vec2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    vec2& operator-=(const vec2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    vec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    vec2& operator/=(float s)
    {
        // Divides each component directly, where Vector3 multiplies by the reciprocal, so rounding
        // can differ between the two.
        x /= s;
        y /= s;
        return *this;
    }

    friend vec2 operator+(vec2 a, const vec2& b) { return a += b; }
    friend vec2 operator-(vec2 a, const vec2& b) { return a -= b; }
    // The scalar goes on the right only; Vector3 also takes it on the left.
    friend vec2 operator*(vec2 a, float s) { return a *= s; }
    friend vec2 operator/(vec2 a, float s) { return a /= s; }
    // Component by component.
    friend vec2 operator/(const vec2& a, const vec2& b) { return vec2(a.x / b.x, a.y / b.y); }
    // Exact comparison without tolerance: 0 equals -0, and a vector with a NaN component is
    // unequal even to itself.
    friend bool operator==(const vec2& a, const vec2& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const vec2& a, const vec2& b) { return !(a == b); }
};

inline vec3 toVec3(const vec2& v, float z)
{
    return vec3(v.x, v.y, z);
}

} // namespace tam
