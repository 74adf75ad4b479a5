// Floats as six significant digits in %g style must read exactly as the
// exact printer writes them, awkward values and random bits alike.
#include "util/FloatText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string fast(float v)
{
    char text[tam::kFloatTextChars];
    return std::string(text, tam::floatText(text, v));
}

std::string exact(float v)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, double(v), std::chars_format::general, 6).ptr);
}

float fromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(FloatTextTest, WritesWhatTheExactPrinterWrites)
{
    struct Case {
        float value;
        const char* text;
    };
    // Ties at the sixth digit (to even), carries into a new digit, the
    // switches between fixed and exponent notation, the extremes.
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {-2.5f, "-2.5"},
        {100000.5f, "100000"},
        {100001.5f, "100002"},
        {999999.5f, "1e+06"},
        {9999995.0f, "1e+07"},
        {1234565.0f, "1.23456e+06"},
        {123456.0f, "123456"},
        {1234567.0f, "1.23457e+06"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-05"},
        {-0.000099999f, "-9.9999e-05"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.333333"},
        {65504.0f, "65504"},
        {1e30f, "1e+30"},
        {3.40282347e38f, "3.40282e+38"},
        {1.17549435e-38f, "1.17549e-38"},
        {-1.17549435e-38f, "-1.17549e-38"},
        {fromBits(1u), "1.4013e-45"},
        {-7.0e-45f, "-7.00649e-45"},
        {std::numeric_limits<float>::infinity(), "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fast(c.value), c.text);
        EXPECT_EQ(fast(c.value), exact(c.value));
    }
    // Every exponent, every sign, digits at random.
    std::mt19937 bits(7u);
    for (int i = 0; i < 1 << 20; ++i) {
        const uint32_t r = bits();
        const float v = fromBits(r);
        if (v == v) {
            ASSERT_EQ(fast(v), exact(v)) << "bits " << std::hex << r;
        }
    }
}

} // namespace
