// The families of the creation kinds against the tables of the tool palette,
// the tool slots, the keyboard step, the drawing rebuild and the view's
// classifications: each list is written from those tables, not from the
// code's table.
#include "input/CreationKind.h"

#include "ValueLists.h"

#include <gtest/gtest.h>

namespace tam::test {
namespace {

struct KindFamilyCase {
    const char* family;
    bool (*is)(CreationKind);
    const char* members;
};

const KindFamilyCase kKindFamilies[] = {
    {"drawn (keyboard step, saved scene)", isDrawnKind, "13, 22, 24, 25, 27, 29, 33-36, 38, 39, 43-46"},
    {"stroke path shown", isStrokeDrawKind, "13, 22, 24, 27, 29, 33-36, 43-46"},
    {"drawn path always closed (13 to 21)", closesDrawnPath, "13"},
    {"Draw picks the item (digit 3)", isItemKind, "30-36, 38-46"},
    {"Draw picks the section (digit 3)", isSectionKind, "10-12, 24, 26-29"},
    {"axis from the Axis slot", isAxisKind, "10-12, 26, 28, 30-32, 40-42"},
    {"repeats the item along a curve (plain brush radius)", repeatsItem, "30-36, 40-46"},
    {"drawn and repeating (built along a picked axis)", isDrawnRepeatKind, "33-36, 43-46"},
    {"snakes", isSnakeKind, "30-36"},
    {"from the Item slot's points", buildsFromPoints, "38, 39"},
    {"rings", isRingKind, "10-12"},
    {"swept", isSweptKind, "24, 26-29"},
    {"Draw shows the insert footprint", [](CreationKind k) { return isInsertInteraction(InteractionType::itDraw, k); },
     "27, 29, 33-36, 38, 39, 43-46"},
    {"kinds", [](CreationKind k) { return isCreationKind(static_cast<int>(k)); }, "0, 1, 10-13, 22, 24-36, 38-46"},
};

TEST(CreationKindFamiliesTest, EachFamilyHoldsTheKindsOfItsTable)
{
    for (const KindFamilyCase& c : kKindFamilies) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(valuesWhere<CreationKind>(c.is, -2, 50), valueList(c.members));
    }
}

// The snakes and arrays repeat their items plainly, as chain links or as a
// zipper, by the kind's name.
TEST(CreationKindFamiliesTest, RepeatPatterns)
{
    using P = RepeatPattern;
    struct Case {
        const char* kinds;
        P pattern;
    };
    const Case cases[] = {
        {"30, 33, 34, 40, 43", P::rpPlain},
        {"31, 35, 41, 44", P::rpChain},
        {"32, 36, 42, 45", P::rpZipper},
    };
    std::set<int> repeating;
    for (const Case& c : cases)
        for (int k : valueList(c.kinds)) {
            EXPECT_EQ(repeatPattern(static_cast<CreationKind>(k)), c.pattern) << k;
            repeating.insert(k);
        }
    for (int k = -2; k <= 50; ++k) {
        if (repeating.count(k) == 0) {
            EXPECT_EQ(repeatPattern(static_cast<CreationKind>(k)), P::rpNone) << k;
        }
    }
}

} // namespace
} // namespace tam::test
