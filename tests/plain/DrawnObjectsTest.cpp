// Ending a drawing: the drawn object is copied to its placements inside the
// drawing's history group, which one undo takes back.
#include "CommandTestSupport.h"

#include "Scene/Commands/ToolListCommands.h"
#include "Scene/DrawnObjects.h"
#include "Scene/Elements/Mesh/Mesh.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tam;
using namespace tam::test;

const std::vector<mat34> kTwoPlaces{translation(1, 0, 0), translation(2, 0, 0)};

class DrawnObjectsTest : public CommandTest {
protected:
    // The active tool of the "Tool" slot; its element sits at Offset
    // (2, 0, 0) with Scale 4.
    Tool* slotTool()
    {
        Shared<Element> e = fakeElement();
        e->Offset = vec3(2, 0, 0);
        e->Scale = 4;
        return keep(newTool(e));
    }
    // Opens the drawing's group and makes the draw tool, as the draw
    // interaction does when a drawing starts.
    static void startDrawing(Tool* slot)
    {
        History::instance().beginGroup(31, "Draw", false);
        History::instance().push(new CommandSetDrawTool(slot));
    }
    static std::vector<std::string> namesInDrawGroup()
    {
        std::vector<std::string> names;
        auto* group = static_cast<SuperCommand*>(History::instance().last());
        for (Command* c : group->Commands)
            names.push_back(c->name());
        return names;
    }
};

TEST_F(DrawnObjectsTest, CopiesGoToEveryPlacementAndOneUndoTakesTheDrawingBack)
{
    Tool* slot = slotTool();
    History& h = History::instance();
    const SceneState before = SceneState::capture({slot});
    startDrawing(slot);
    Tool* drawn = Tool::DrawTool;
    ASSERT_NE(drawn, nullptr);

    DrawingEnd end;
    end.DrawFrame = turnZ(90, dvec3(0, 0, 7));
    end.HasCurrentSamples = true;
    end.Placements = kTwoPlaces;
    end.PickedId = int(0x80000000u | unsigned(id(a1))); // as read from the id buffer
    end.Target = TreeTarget::ttChild;                   // the picked instance, A1 ...
    end.AllLinks = true;                                // ... and its linked copy G1
    end.SlotTool = slot;
    addDrawnObjects(end);

    // The element's placement is in the transforms now: a model point m is
    // at m + Offset / Scale under Frame, and the base scales it by Scale.
    EXPECT_EQ(drawn->Frame, translation(0.5, 0, 0));
    EXPECT_EQ(drawn->Offset, mat34());
    const mat34 base = composeTransforms(scaling(4), end.DrawFrame);
    ASSERT_EQ(end.Placements.size(), 2u);
    EXPECT_TRUE(near(end.Placements[1], composeTransforms(base, kTwoPlaces[1])));

    ASSERT_EQ(a1->Children.size(), 2u);
    ASSERT_EQ(g1->Children.size(), 2u);
    Tool* copy = a1->Children[1];
    EXPECT_TRUE(near(copy->Frame, drawn->matrix()));
    EXPECT_EQ(copy->Offset, end.Placements[1]);
    // The new objects are linked with one another only.
    EXPECT_EQ(copy->linkCount(), 4);
    EXPECT_FALSE(slot->isLinked());
    EXPECT_FALSE(drawn->isLinked());
    EXPECT_EQ(Tool::DrawTool, nullptr);

    ASSERT_EQ(h.count(), 1);
    EXPECT_TRUE(h.last()->isClosed());
    EXPECT_EQ(namesInDrawGroup(),
              (std::vector<std::string>{"Set Draw Tool", "Add Objects", "Unlink Object", "Reset Draw Tool"}));

    const SceneState after = SceneState::capture({slot});
    for (int round = 0; round < 2; ++round) {
        h.undo();
        EXPECT_TRUE(same(SceneState::capture({slot}), before));
        h.redo();
        EXPECT_TRUE(same(SceneState::capture({slot}), after));
    }
    // Left undone: the group's commands free the copies and the draw tool.
    h.undo();
}

TEST_F(DrawnObjectsTest, AnEmptyDrawingOnlyResets)
{
    Tool* slot = keep(newTool(Shared<Element>(new Mesh())));
    History& h = History::instance();
    startDrawing(slot);
    DrawingEnd end;
    end.Placements = kTwoPlaces;
    end.SlotTool = slot;
    addDrawnObjects(end);
    EXPECT_EQ(root()->Children.size(), 3u);
    EXPECT_EQ(end.Placements, kTwoPlaces);
    EXPECT_EQ(Tool::DrawTool, nullptr);
    ASSERT_EQ(h.count(), 1);
    EXPECT_TRUE(h.last()->isClosed());
    EXPECT_EQ(namesInDrawGroup(), (std::vector<std::string>{"Set Draw Tool", "Reset Draw Tool"}));

    // Without a draw tool there is nothing to push.
    addDrawnObjects(end);
    EXPECT_EQ(h.count(), 1);
    EXPECT_EQ(namesInDrawGroup().size(), 2u);
}

TEST_F(DrawnObjectsTest, NoPlacementsStillPushesBothCommands)
{
    Tool* slot = slotTool();
    slot->link(b); // the slot's tool was linked: it still leaves the ring
    startDrawing(slot);
    DrawingEnd end;
    end.SlotTool = slot;
    addDrawnObjects(end);
    EXPECT_EQ(root()->Children.size(), 3u);
    EXPECT_EQ(namesInDrawGroup(),
              (std::vector<std::string>{"Set Draw Tool", "Add Objects", "Unlink Object", "Reset Draw Tool"}));
    EXPECT_FALSE(slot->isLinked());
    EXPECT_EQ(ringOf(a), (std::vector<Tool*>{a, b}));
}

TEST_F(DrawnObjectsTest, WithTheHistoryOffTheDrawingIsStillAdded)
{
    Tool* slot = slotTool();
    const int toolCount = Tool::COUNT;
    History& h = History::instance();
    h.Enabled = false;
    startDrawing(slot);
    ASSERT_NE(Tool::DrawTool, nullptr);
    DrawingEnd end;
    end.Placements = kTwoPlaces;
    end.SlotTool = slot;
    addDrawnObjects(end);
    EXPECT_EQ(h.count(), 0);
    EXPECT_EQ(Tool::DrawTool, nullptr);
    ASSERT_EQ(root()->Children.size(), 5u);
    EXPECT_EQ(root()->Children.back()->linkCount(), 2);
    EXPECT_FALSE(slot->isLinked());
    // The two copies stay; the draw tool is gone.
    EXPECT_EQ(Tool::COUNT, toolCount + 2);
}

} // namespace
