#pragma once
// Numbers as text the way a stream's default formatting writes them, without
// a stream and without a locale.
#include <cstddef>

namespace tam {

// The most characters floatText writes: "-1.17549e-38".
constexpr std::size_t kFloatTextChars = 13;

// v widened to double, in %g style with six significant digits (trailing
// zeros dropped, an exponent of at least two digits), written at out, which
// has room for kFloatTextChars; returns the end of the text. Infinities and
// NaN are written as std::to_chars writes them.
char* floatText(char* out, float v);

} // namespace tam
