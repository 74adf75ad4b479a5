// The families of the sculpt modes against the brush and overlay tables:
// each list is written from the tables of the brush passes and of the sculpt
// hints, not from the code's table.
#include "input/InteractionTypes.h"

#include "ValueLists.h"

#include <gtest/gtest.h>

namespace tam::test {
namespace {

struct SculptFamilyCase {
    const char* family;
    bool (*is)(SculptMode);
    const char* members;
};

const SculptFamilyCase kSculptFamilies[] = {
    {"stamps (brush-size shortcut, stamp image)", isStampMode, "16-19"},
    {"stamps centred on the press", isCentredStamp, "16, 17"},
    {"carving: centre and direction from the previous sample", isCarvingMode, "12-15"},
    {"pushing: centre and normal at the previous sample", isPushingMode, "20-24"},
    {"no overlay while a stroke runs", hidesOverlaysWhileSculpting, "12-15, 20-25, 27, 28, 31, 32, 36"},
    {"no brush hint", showsNoBrushHint, "1-6, 9, 37, 38, 40, 42-45, 47-51, 59, 60"},
    {"segment between press and cursor", showsEndsHint, "16-19, 39"},
    {"plane line", showsPlaneLine, "55-57"},
};

TEST(SculptModeFamiliesTest, EachFamilyHoldsTheModesOfItsTable)
{
    for (const SculptFamilyCase& c : kSculptFamilies) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(valuesWhere<SculptMode>(c.is, -2, 75), valueList(c.members));
    }
}

} // namespace
} // namespace tam::test
