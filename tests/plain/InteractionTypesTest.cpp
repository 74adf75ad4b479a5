/*
 * Pins the numeric values of the interaction, sculpt mode and creation kind enumerations to their
 * names, families and display texts. The tests cast plain integers to the enumerations, run them
 * through the name functions and predicates, and compare the outcome with sets and strings written
 * out by hand. Renumbering a value or moving it to another family therefore fails here even if the
 * code still compiles. The tests share no state and can run in any order.
 */
#include "input/CreationKind.h"
#include "input/InteractionTypes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(InteractionTypesTest, NamedAndUnnamedValues)
{
    // Gaps in the numbering. The loop demands an empty name for exactly these and a non-empty one
    // for the rest of 0 to 89, so naming a gap means removing it here.
    const std::set<int> unnamedTypes = {13, 29, 31, 32, 33, 34, 38, 39, 50, 53};
    for (int t = 0; t <= 89; ++t)
        EXPECT_EQ(std::string(tam::interactionTypeName(tam::InteractionType(t))).empty(), unnamedTypes.count(t) == 1)
            << t;
    // One step past either end must still give an empty string. A null pointer would not do, since
    // EXPECT_STREQ tells null from "".
    EXPECT_STREQ(tam::interactionTypeName(tam::InteractionType(-1)), "");
    EXPECT_STREQ(tam::interactionTypeName(tam::InteractionType(90)), "");

    const std::set<int> unnamedModes = {10, 11, 29, 30, 35, 54, 58, 61, 62, 63, 64};
    // Sculpt modes start at 1, so 0 is tested below as out of range, together with 70.
    for (int m = 1; m <= 69; ++m)
        EXPECT_EQ(std::string(tam::sculptModeName(tam::SculptMode(m))).empty(), unnamedModes.count(m) == 1) << m;
    EXPECT_STREQ(tam::sculptModeName(tam::SculptMode(0)), "");
    EXPECT_STREQ(tam::sculptModeName(tam::SculptMode(70)), "");

    struct Case {
        int value;
        const char* name;
    };
    // The loop above only tells empty from non-empty; these samples tie a text to its number, such
    // as 30, which follows the unnamed 29.
    const Case types[] = {{0, "Insert"},    {17, "Base"},     {30, "RotateMultiplicity"}, {61, "DistributeOnSurface"},
                          {71, "CsgUnion"}, {77, "CsgSplit"}, {89, "PlaceCenterCsgSplit"}};
    for (const Case& c : types)
        EXPECT_STREQ(tam::interactionTypeName(tam::InteractionType(c.value)), c.name);
    const Case modes[] = {{1, "Move"}, {24, "Deform"}, {53, "FreeCut"}, {55, "CutPlane"}, {69, "Pattern4"}};
    for (const Case& c : modes)
        EXPECT_STREQ(tam::sculptModeName(tam::SculptMode(c.value)), c.name);
    EXPECT_EQ(tam::DefaultSculptMode, tam::SculptMode::smDeform);
}

TEST(InteractionTypesTest, Groups)
{
    std::set<int> adding, insert, center, ends, mesh;
    for (int t = 0; t <= 89; ++t) {
        if (tam::isObjectAdding(tam::InteractionType(t)))
            adding.insert(t);
        if (tam::isInsertVariant(tam::InteractionType(t)))
            insert.insert(t);
        if (tam::isPlaceCenterVariant(tam::InteractionType(t)))
            center.insert(t);
        if (tam::isPlaceEndsVariant(tam::InteractionType(t)))
            ends.insert(t);
        if (tam::isMeshBoolean(tam::InteractionType(t)))
            mesh.insert(t);
    }
    // Types 3, 4, 5 and 61 add objects but belong to none of the three placement families: 25
    // adding types against 3 times 7 variants.
    std::set<int> expectedAdding = {0, 1, 2, 3, 4, 5, 61, 65, 66, 67, 68, 69, 70};
    for (int t = 78; t <= 89; ++t)
        expectedAdding.insert(t);
    EXPECT_EQ(adding, expectedAdding);
    EXPECT_EQ(insert, (std::set<int>{0, 65, 66, 78, 79, 80, 81}));
    EXPECT_EQ(center, (std::set<int>{1, 69, 70, 86, 87, 88, 89}));
    EXPECT_EQ(ends, (std::set<int>{2, 67, 68, 82, 83, 84, 85}));
    EXPECT_EQ(mesh, (std::set<int>{71, 72, 73, 74, 75, 76, 77}));
    // 65 comes right after the voxel booleans but is an Insert variant.
    EXPECT_TRUE(tam::isVoxelBoolean(tam::InteractionType(62)) && tam::isVoxelBoolean(tam::InteractionType(64)) &&
                !tam::isVoxelBoolean(tam::InteractionType(65)));
}

// Which drawings show their path, and which interactions show the footprint
// of an insert: the Insert family and paint whatever the kind, Draw only with
// the kinds that place their object like an insert.
TEST(InteractionTypesTest, StrokeDrawKindsAndInsertInteractions)
{
    std::set<int> stroke, drawInsert, insert;
    for (int k = 0; k <= 50; ++k) {
        const auto kind = tam::CreationKind(k);
        if (tam::isStrokeDrawKind(kind))
            stroke.insert(k);
        if (tam::isInsertInteraction(tam::InteractionType::itDraw, kind))
            drawInsert.insert(k);
    }
    // Draw (5) is left out because this kind makes it count as an insert, as the last check shows.
    // Running to 95 also covers numbers above the last type, 89.
    for (int t = 0; t <= 95; ++t)
        if (t != 5 && tam::isInsertInteraction(tam::InteractionType(t), tam::CreationKind::tcSolidTubeDraw))
            insert.insert(t);
    EXPECT_EQ(stroke, (std::set<int>{13, 22, 24, 27, 29, 33, 34, 35, 36, 43, 44, 45, 46}));
    // Neither set contains the other: 13, 22 and 24 show a stroke only, 38 and 39 an insert
    // footprint only.
    EXPECT_EQ(drawInsert, (std::set<int>{27, 29, 33, 34, 35, 36, 38, 39, 43, 44, 45, 46}));
    EXPECT_EQ(insert, (std::set<int>{0, 3, 65, 66, 78, 79, 80, 81}));
    EXPECT_FALSE(tam::isInsertInteraction(tam::InteractionType::itDraw, tam::CreationKind::tcSolidTube));
    EXPECT_TRUE(tam::isInsertInteraction(tam::InteractionType::itDraw, tam::CreationKind::tcSolidTubeDraw));
}

TEST(InteractionTypesTest, SmallEnumerationTexts)
{
    EXPECT_STREQ(tam::treeTargetText(tam::TreeTarget::ttWorld), "Tree : Add To Scene");
    EXPECT_STREQ(tam::treeTargetText(tam::TreeTarget::ttChild), "Tree : Add To Child");
    EXPECT_STREQ(tam::componentSelectionText(tam::ComponentSelection::csAllPatches), "Sel: All Patches");
    EXPECT_STREQ(tam::placeModeText(tam::PlaceMode::plMatchHierarchy), "Place: Match Hierarchy");
    EXPECT_STREQ(tam::pickProjectionText(tam::PickProjection::pjTangentPlane), "Tangent Plane");
    EXPECT_STREQ(tam::frameKindText(tam::FrameKind::fkScreen), "Screen");
    // A value without a text gives an empty string, not null.
    EXPECT_STREQ(tam::placeModeText(tam::PlaceMode(0)), "");
}

} // namespace
