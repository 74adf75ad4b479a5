// The creation builder on bare tool-slot views: every creation kind builds
// its recipe (template, filled slots, one named history step) and undo of
// that step takes all of it back.
#include "Scene/Command.h"
#include "Scene/Element.h"
#include "Scene/Elements/Mesh/MeshFromPoints.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/ToolSlot.h"
#include "Widgets/Tools/ToolView.h"
#include "input/CreationKind.h"

#include <gtest/gtest.h>

#include <memory>

namespace tam {
namespace {

class ToolCreationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // History, creation kind and slot records are shared by the whole process, so each test
        // starts and ends by resetting them.
        History::instance().clear();
        History::instance().Enabled = true;
        creationKind = CreationKind::tcNone;
        // Read before the views exist, so the count at the end covers whatever they and the
        // builder made.
        toolsBefore = Tool::COUNT;
        // The order fixes the indices used throughout: 0 Tool, 1 Item, 2 Axis, 3 Section.
        for (ToolSlotKind kind :
             {ToolSlotKind::skTool, ToolSlotKind::skItem, ToolSlotKind::skAxis, ToolSlotKind::skSection})
            views.emplace_back(std::make_unique<ToolView>(true, kind));
    }

    void TearDown() override
    {
        // Commands in the history can hold tools, and so can views and records. All three are
        // emptied before the count is compared, or tools still held would look like leaks.
        History::instance().clear();
        views.clear();
        for (ToolSlotRecord& record : toolSlotRecords)
            record = ToolSlotRecord();
        creationKind = CreationKind::tcNone;
        // Every tool the builder made is held by a slot or a command only.
        EXPECT_EQ(Tool::COUNT, toolsBefore);
    }

    ToolView& main() const { return *views[0]; }
    ToolView& item() const { return *views[1]; }

    int toolsBefore = 0;
    std::vector<std::unique_ptr<ToolView>> views;
};

// One row of expectations: the type of the template tool, the type of its element, and which of
// the other three slots are filled afterwards. A false flag is checked too: that slot must be
// empty.
struct Recipe {
    int kind;
    ToolKind tool;
    ElementType element; // of the template's own element
    bool item, axis, section;
};

TEST_F(ToolCreationTest, EveryKindBuildsItsRecipeInOneStepThatUndoTakesBack)
{
    using TK = ToolKind;
    using ET = ElementType;
    // Kind 30, for example, must give a snake over a UCURVE with the Item and Axis slots filled
    // and the Section slot empty.
    const Recipe recipes[] = {
        {10, TK::tkPlain, ET::etSOLIDTUBE, false, true, true},  {11, TK::tkPlain, ET::etSOLIDTUBE, false, true, true},
        {12, TK::tkPlain, ET::etSOLIDTUBE, false, true, true},  {13, TK::tkPlain, ET::etMESH, false, false, false},
        {22, TK::tkPlain, ET::etCURVE, false, false, false},    {24, TK::tkPlain, ET::etREVOLUTON, false, false, true},
        {25, TK::tkPlain, ET::etMESH, false, false, false},     {26, TK::tkPlain, ET::etTUBE, false, true, true},
        {27, TK::tkPlain, ET::etTUBE, false, false, true},      {28, TK::tkPlain, ET::etSOLIDTUBE, false, true, true},
        {29, TK::tkPlain, ET::etSOLIDTUBE, false, false, true}, {30, TK::tkSnake, ET::etUCURVE, true, true, false},
        {31, TK::tkSnake, ET::etUCURVE, true, true, false},     {32, TK::tkSnake, ET::etUCURVE, true, true, false},
        {33, TK::tkSnake, ET::etUCURVE, true, false, false},    {34, TK::tkSnake, ET::etUCURVE, true, false, false},
        {35, TK::tkSnake, ET::etUCURVE, true, false, false},    {36, TK::tkSnake, ET::etUCURVE, true, false, false},
        {38, TK::tkPlain, ET::etMESH, true, false, false},      {39, TK::tkPlain, ET::etMESH, true, false, false},
        {40, TK::tkArray, ET::etUCURVE, true, true, false},     {41, TK::tkArray, ET::etUCURVE, true, true, false},
        {42, TK::tkArray, ET::etUCURVE, true, true, false},     {43, TK::tkArray, ET::etUCURVE, true, false, false},
        {44, TK::tkArray, ET::etUCURVE, true, false, false},    {45, TK::tkArray, ET::etUCURVE, true, false, false},
        {46, TK::tkEnder, ET::etCURVE, true, false, false},
    };
    ASSERT_EQ(std::size(recipes), 27u);
    for (const Recipe& r : recipes) {
        SCOPED_TRACE(r.kind);
        // Each round starts with empty slots and an empty history, thanks to the undo and clear at
        // the end of the round before.
        main().ReceiveToolCreation(r.kind);
        History& history = History::instance();
        // However many slots a recipe fills, it may add only one step; with the history cleared
        // per round the count is exactly 1.
        ASSERT_EQ(history.count(), 1);
        EXPECT_EQ(history.last()->name(), "Create " + creationKindName(r.kind));
        EXPECT_EQ(int(creationKind), r.kind);
        Tool* made = mainSlot().SlotTool;
        ASSERT_NE(made, nullptr);
        // The view and the shared slot record each keep a pointer to the tool, and the two must
        // agree.
        EXPECT_EQ(made, main().SlotTool);
        EXPECT_EQ(made->type(), r.tool);
        ASSERT_NE(made->ElementRef.get(), nullptr);
        EXPECT_EQ(made->ElementRef->type(), r.element);
        EXPECT_EQ(itemSlot().SlotTool != nullptr, r.item);
        EXPECT_EQ(axisSlot().SlotTool != nullptr, r.axis);
        EXPECT_EQ(sectionSlot().SlotTool != nullptr, r.section);
        // The item flag speaks of the slot only, so a template without an item of its own skips
        // this check.
        if (r.item && made->itemOf()) {
            // A linked copy of the Item slot's tool, not the tool itself.
            EXPECT_NE(made->itemOf(), itemSlot().SlotTool);
            EXPECT_TRUE(made->itemOf()->isLinkedWith(itemSlot().SlotTool));
        }
        // Compares pointers, not shapes: the swept element must share the very curve the Axis slot
        // holds. Templates whose element is not an AxisSection give null in the cast and are
        // passed over.
        if (auto* swept = dynamic_cast<AxisSection*>(made->ElementRef.get()); swept && r.axis) {
            EXPECT_EQ(swept->Axis.get(), axisSlot().SlotTool->ElementRef.get());
        }
        if (auto* swept = dynamic_cast<AxisSection*>(made->ElementRef.get()); swept && r.section) {
            EXPECT_EQ(swept->Section.get(), sectionSlot().SlotTool->ElementRef.get());
        }

        // One undo must empty all the slot records and reset the kind, including slots filled only
        // as a side effect of the recipe.
        history.undo();
        EXPECT_EQ(creationKind, CreationKind::tcNone);
        for (const ToolSlotRecord& record : toolSlotRecords)
            EXPECT_EQ(record.SlotTool, nullptr);
        // The undone step could still be redone and may hold the tools. Dropping it lets the next
        // round count from zero.
        history.clear();
    }
}

// The details that tell kinds of one family apart.
TEST_F(ToolCreationTest, KindsOfOneFamilyDifferInModeTypeFlagsAndItem)
{
    struct Case {
        int kind;
        int mode;  // snake repeat mode, array kind; -1 not checked
        int flags; // material flags of the template
    };
    // The flags differ by single bits: 0x740 is 0x400, 0x200, 0x100 and 0x40 together, 0x540 lacks
    // 0x200, and 0x400 has the top bit alone. The -1 is not tested for anywhere: those kinds make
    // plain tools, so neither cast below matches. A snake or array row with -1 would fail.
    const Case cases[] = {{33, 0, 0x740},  {34, 1, 0x740},  {35, 1, 0x740},  {36, 1, 0x740},
                          {40, 0, 0x740},  {41, 1, 0x740},  {42, 2, 0x740},  {45, 2, 0x740},
                          {25, -1, 0x400}, {38, -1, 0x540}, {39, -1, 0x400}, {13, -1, 0x740}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        main().ReceiveToolCreation(c.kind);
        Tool* made = mainSlot().SlotTool;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Material.Flags, c.flags);
        if (auto* snake = dynamic_cast<Snake*>(made)) {
            EXPECT_EQ(snake->RepeatMode, c.mode);
        }
        if (auto* array = dynamic_cast<Array*>(made)) {
            EXPECT_EQ(int(array->ArrayType), c.mode);
        }
        History::instance().undo();
        History::instance().clear();
    }
}

TEST_F(ToolCreationTest, HullTakesTheDodecahedronPointsDoubled)
{
    main().ReceiveToolCreation(38);
    Tool* itemTool = itemSlot().SlotTool;
    ASSERT_NE(itemTool, nullptr);
    auto* hull = dynamic_cast<ConvexHull*>(mainSlot().SlotTool->ElementRef.get());
    ASSERT_NE(hull, nullptr);
    // Positions are taken under the default transform, so the factor of two can come only from the
    // hull's own points.
    const std::deque<vec3> corners = itemTool->element()->positions(mat34());
    // Equal sizes keep the index below in range for both lists, and the non-empty check stops the
    // loop from passing without comparing anything. Points are compared index by index, so their
    // order counts as well: a corner at (1, 0, 0) must appear as (2, 0, 0) in the same place.
    ASSERT_EQ(hull->Points.size(), corners.size());
    ASSERT_FALSE(corners.empty());
    for (size_t i = 0; i < corners.size(); ++i)
        EXPECT_NEAR(length(hull->Points[i] - 2.0f * corners[i]), 0.0f, 1e-5f) << i;
}

TEST_F(ToolCreationTest, ExistingSlotToolsAreKeptOrReplacedAsTheRecipeSays)
{
    // A simple curve in the Axis slot stays for Tube; the torus replaces it.
    main().ReceiveToolCreation(22);
    // Kind 22 leaves a curve in the Tool slot; handing it to view 2 puts a simple curve into the
    // Axis slot.
    views[2]->ReceiveSimpleTool(true, main().SlotTool, mat34());
    Tool* axis = axisSlot().SlotTool;
    ASSERT_NE(axis, nullptr);
    main().ReceiveToolCreation(26);
    // The same pointer shows that the curve was kept, not replaced by an equal one.
    EXPECT_EQ(axisSlot().SlotTool, axis);
    main().ReceiveToolCreation(10);
    EXPECT_NE(axisSlot().SlotTool, axis);
    // The Section slot's camera is the half-size circle of the torus.
    EXPECT_NEAR(views[3]->View.Zoom, 0.5, 1e-12);

    // Array keeps the Item slot's tool; SnakeChain with an empty Item slot
    // puts a chain link there at 1.3 times.
    main().ReceiveToolCreation(40);
    Tool* cube = itemSlot().SlotTool;
    main().ReceiveToolCreation(41);
    EXPECT_EQ(itemSlot().SlotTool, cube);
    // A null tool empties the slot, so the chain recipe finds nothing to keep and has to supply
    // its own link.
    item().ReceiveSimpleTool(false, nullptr, mat34());
    main().ReceiveToolCreation(31);
    ASSERT_NE(itemSlot().SlotTool, nullptr);
    EXPECT_NE(itemSlot().SlotTool, cube);
    EXPECT_NEAR(item().View.Zoom, 1.3, 1e-12);
}

TEST_F(ToolCreationTest, TorusOnTheItemSlotMakesASolidTorusAndKeepsTheKind)
{
    main().ReceiveToolCreation(40);
    // The same kind number sent to the Item view fills that slot only: the creation kind stays at
    // the array that the Tool view set.
    item().ReceiveToolCreation(10);
    EXPECT_EQ(creationKind, CreationKind::tcArray);
    ASSERT_NE(itemSlot().SlotTool, nullptr);
    EXPECT_EQ(itemSlot().SlotTool->ElementRef->type(), ElementType::etSOLIDTUBE);
    // The array's item followed the new Item slot tool.
    ASSERT_NE(mainSlot().SlotTool->itemOf(), nullptr);
    // The array's item is a tool of its own, so it is the shared element that shows it followed
    // the slot.
    EXPECT_EQ(mainSlot().SlotTool->itemOf()->ElementRef.get(), itemSlot().SlotTool->ElementRef.get());
}

} // namespace
} // namespace tam
