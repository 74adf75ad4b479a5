// The families of the interaction types against the gesture tables: each
// list below is written from the tables of the press, drag and release steps,
// the frame render and the overlays, not from the code's table.
#include "input/InteractionTypes.h"

#include "ValueLists.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using tam::InteractionType;
using tam::test::valueList;
using tam::test::valuesWhere;

struct FamilyCase {
    const char* family;
    bool (*is)(InteractionType);
    const char* members;
};

const FamilyCase kFamilies[] = {
    {"object-adding", tam::isObjectAdding, "0-5, 61, 65-70, 78-89"},
    {"plain placement (chosen-type table)", tam::isPlainPlacement, "0-3"},
    {"Insert variants", tam::isInsertVariant, "0, 65, 66, 78-81"},
    {"PlaceCenter variants", tam::isPlaceCenterVariant, "1, 69, 70, 86-89"},
    {"PlaceEnds variants", tam::isPlaceEndsVariant, "2, 67, 68, 82-85"},
    {"insert and place types (press table)", tam::isInsertOrPlaceType, "0-3, 61, 65-70, 78-89"},
    {"no hover pick, insert footprint", tam::isInsertOrPaint, "0, 3, 65, 66, 78-81"},
    {"insert-and-combine, voxel", tam::addsWithVoxelBoolean, "65-70"},
    {"insert-and-combine, mesh", tam::addsWithMeshBoolean, "78-89"},
    {"marks with add-on-linked (frame render)", tam::marksAddOnLinked, "0-5, 78-89"},
    {"Draw and the picks while drawing", tam::readsCreationKind, "5-9"},
    {"voxel booleans", tam::isVoxelBoolean, "62-64"},
    {"mesh booleans", tam::isMeshBoolean, "71-77"},
    {"starts on hit (booleans)", tam::startsOnHit, "62-64, 71-77"},
    // The press table lists 6 to 8, 10 to 14, Orientation and Base; DrawPickItem
    // (9) anchors as well, or its release would never run.
    {"anchors on hover", tam::anchorsOnHover, "6-14, 17, 55"},
    {"transform", tam::isTransformType, "18-23"},
    {"copy-transform", tam::isCopyTransformType, "24-28"},
    {"transform drag", tam::dragsTransform, "18-21, 23-26, 28"},
    {"changes a setting at the press", tam::changesSettingOnPress, "35-37, 56, 57, 59, 60"},
    {"picks on release", tam::picksOnRelease, "29, 30, 40-48, 51, 52, 58"},
    {"constraints", tam::isConstraintType, "42-47"},
    {"capture", tam::isCaptureType, "15, 16"},
    {"press needs a hit", tam::pressNeedsHit, "6-14, 17-30, 35-37, 40-48, 51, 52, 55-60, 62-64, 71-77"},
    {"press acts", tam::pressActs, "0-30, 35-37, 40-48, 51, 52, 55-89"},
    // The release dispatch lists CopyMirror among the types without a handler;
    // it has one, or the copy variant would only duplicate the object in place.
    {"release handler", tam::hasReleaseHandler, "0-10, 12, 14-16, 19-23, 27, 30, 35, 36, 40-48, 51, 52, 55, 58, 62-89"},
    {"transform gizmo", tam::showsGizmo, "18-28, 33, 42-48, 50-52, 55"},
    {"known", tam::isKnownInteractionType, "0-89"},
};

TEST(InteractionFamiliesTest, EachFamilyHoldsTheTypesOfItsTable)
{
    for (const FamilyCase& c : kFamilies) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(valuesWhere<InteractionType>(c.is, -2, 95), valueList(c.members));
    }
}

// The operation each boolean runs: the click booleans by their operation, the
// boolean variants of Insert and Place by their name.
TEST(InteractionFamiliesTest, BooleanCodes)
{
    using B = tam::BooleanCode;
    struct Case {
        const char* types;
        B code;
    };
    const Case cases[] = {
        {"62, 65, 67, 69, 71, 78, 82, 86", B::bcUnion},
        {"63, 72", B::bcIntersection},
        {"64, 66, 68, 70, 73, 79, 83, 87", B::bcSubtraction},
        {"74, 80, 84, 88", B::bcContour},
        {"75", B::bcCut},
        {"76", B::bcClip},
        {"77, 81, 85, 89", B::bcSplit},
    };
    std::set<int> booleans;
    for (const Case& c : cases)
        for (int t : valueList(c.types)) {
            EXPECT_EQ(tam::booleanCode(InteractionType(t)), c.code) << t;
            booleans.insert(t);
        }
    for (int t = -2; t <= 95; ++t) {
        if (booleans.count(t) == 0) {
            EXPECT_EQ(tam::booleanCode(InteractionType(t)), B::bcNone) << t;
        }
    }
}

} // namespace
