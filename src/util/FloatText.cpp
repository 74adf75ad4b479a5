// Six significant digits from one scaling in double precision: the scaled
// value is within a few units of 1e-10 of the exact one, so it rounds as the
// exact value does unless it lies within a millionth of a half, where the
// exact printer decides (a float can sit exactly on such a half).
#include "util/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tam {

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// a times ten to the power p, for the p a float's six digits need (-33 to
// 51): at most three roundings.
double timesPowerOfTen(double a, int p)
{
    for (; p > 22; p -= 22)
        a *= 1e22;
    for (; p < -22; p += 22)
        a /= 1e22;
    return p >= 0 ? a * kExactPowers[p] : a / kExactPowers[-p];
}

char* exactText(char* out, double d)
{
    return std::to_chars(out, out + kFloatTextChars, d, std::chars_format::general, 6).ptr;
}

char* putDigits(char* out, const char* digits, int n)
{
    std::memcpy(out, digits, std::size_t(n));
    return out + n;
}

// The six digits of n and the decimal exponent of the first, in %g style.
char* putSixDigits(char* out, uint32_t n, int exponent)
{
    char digits[6];
    for (int i = 5; i >= 0; --i, n /= 10)
        digits[i] = char('0' + n % 10);
    int kept = 6;
    while (kept > 1 && digits[kept - 1] == '0')
        --kept;
    if (exponent < -4 || exponent >= 6) {
        *out++ = digits[0];
        if (kept > 1) {
            *out++ = '.';
            out = putDigits(out, digits + 1, kept - 1);
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int e = exponent < 0 ? -exponent : exponent;
        if (e >= 10)
            *out++ = char('0' + e / 10);
        else
            *out++ = '0';
        *out++ = char('0' + e % 10);
        return out;
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i)
            *out++ = '0';
        return putDigits(out, digits, kept);
    }
    out = putDigits(out, digits, exponent + 1);
    if (kept > exponent + 1) {
        *out++ = '.';
        out = putDigits(out, digits + exponent + 1, kept - exponent - 1);
    }
    return out;
}

} // namespace

char* floatText(char* out, float v)
{
    const double d = v;
    if (!std::isfinite(d) || d == 0.0)
        return exactText(out, d);
    const double a = std::fabs(d);
    int binary = 0;
    std::frexp(a, &binary);
    // floor(log10(a)), or one more (a < 2^binary); lowered until the scaled
    // value has six digits before the point.
    int exponent = int(std::floor(double(binary) * 0.30102999566398120));
    uint32_t n = 0;
    while (true) {
        const double s = timesPowerOfTen(a, 5 - exponent);
        if (s < 100000.0) {
            --exponent;
            continue;
        }
        const double whole = std::floor(s);
        const double part = s - whole;
        if (std::fabs(part - 0.5) < 1e-6)
            return exactText(out, d);
        n = uint32_t(whole) + (part > 0.5 ? 1u : 0u);
        break;
    }
    if (n >= 1000000u) {
        n = 100000u;
        ++exponent;
    }
    if (d < 0)
        *out++ = '-';
    return putSixDigits(out, n, exponent);
}

} // namespace tam
