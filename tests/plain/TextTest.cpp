/*
 * Checks the text helpers for hex numbers, ASCII case and camel case through tables of input and
 * expected output, with splitCamelCase() run on both of its string types.
 */
#include "util/Text.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

TEST(TextTest, HexConversions)
{
    EXPECT_EQ(tam::intToHex(0), "0");
    EXPECT_EQ(tam::intToHex(255), "ff");
    EXPECT_EQ(tam::intToHex(0xDEADBEEF), "deadbeef");
    struct Case {
        const char* text;
        unsigned value;
    };
    // Leading blanks are skipped and reading stops at the first character that is no hex digit, so
    // 10zz gives 16. Without any digit the result is 0.
    const Case cases[] = {{"FF", 255}, {"ff", 255}, {"  1a", 26}, {"10zz", 16}, {"zz", 0}, {"", 0}, {"#ff", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(tam::hexToInt(c.text), c.value) << c.text;
}

TEST(TextTest, CaseChangesTouchAsciiLettersOnly)
{
    EXPECT_EQ(tam::toUpper("scene_01.tmv"), "SCENE_01.TMV");
    EXPECT_EQ(tam::toLower("Scene_01.TMV"), "scene_01.tmv");
    const std::string other = "\xc3\xa9-9 \x7f";
    EXPECT_EQ(tam::toUpper(other), other);
    EXPECT_EQ(tam::toLower(other), other);
}

TEST(TextTest, SplitCamelCase)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A space goes before each capital, digit or blank after the first character, hence three
    // spaces in Two   Words.
    const Case cases[] = {{"", ""},
                          {"a", "a"},
                          {"A", "A"},
                          {"AddSub", "Add Sub"},
                          {"Layer2", "Layer 2"},
                          {"Two Words", "Two   Words"},
                          {"smClay", "sm Clay"}};
    for (const Case& c : cases) {
        EXPECT_EQ(tam::splitCamelCase(std::string(c.in)), c.out) << c.in;
        EXPECT_EQ(tam::splitCamelCase(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
}

} // namespace
