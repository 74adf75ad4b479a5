#pragma once
// The filmic tone curve of the post chain, as the tests' processor twin.
#include <cmath>

namespace tam::test {

// The curve itself, before its white point.
template <class T>
T filmicCurve(T x)
{
    const T A = T(0.15), B = T(0.50), C = T(0.10), D = T(0.20), E = T(0.02), F = T(0.30);
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

// The curve with its white point, then gamma.
inline double toneMapped(double x, double gamma)
{
    return std::pow(filmicCurve(x) / filmicCurve(11.2), 1.0 / gamma);
}

} // namespace tam::test
