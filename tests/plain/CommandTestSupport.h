#pragma once
// A scene on the scene singleton for the command tests, and a snapshot of
// everything an undo has to give back.
#include "SceneTestSupport.h"

#include "Scene/Command.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <sstream>
#include <vector>

namespace tam::test {

// The tree in pre-order from the root and, for every tool in it (and any
// extra tool named), its place, ring successor, element and values; and the
// draw tool.
struct SceneState {
    struct Entry {
        Tool* tool;
        Tool* parent;
        std::deque<Tool*> children;
        Tool* next;
        Element* element;
        mat34 frame, offset;
        Material material;
        vec3 rotationConstraint, translationConstraint;
        float multiplicity, speed, delay;
        double voxelSize;
        uint16_t flags;

        bool operator==(const Entry& o) const
        {
            return tool == o.tool && parent == o.parent && children == o.children && next == o.next &&
                   element == o.element && frame == o.frame && offset == o.offset && material == o.material &&
                   rotationConstraint == o.rotationConstraint && translationConstraint == o.translationConstraint &&
                   multiplicity == o.multiplicity && speed == o.speed && delay == o.delay && voxelSize == o.voxelSize &&
                   flags == o.flags;
        }
    };
    std::vector<Entry> entries;
    Tool* drawTool = nullptr;

    static void walk(Tool* t, std::vector<Tool*>& out)
    {
        out.push_back(t);
        for (Tool* c : t->Children)
            walk(c, out);
    }

    static SceneState capture(const std::vector<Tool*>& extra = {})
    {
        SceneState s;
        std::vector<Tool*> tools;
        if (Scene::instance().RootTool)
            walk(Scene::instance().RootTool, tools);
        tools.insert(tools.end(), extra.begin(), extra.end());
        for (Tool* t : tools)
            s.entries.push_back({t, t->Parent, t->Children, t->Next, t->ElementRef.get(), t->Frame, t->Offset,
                                 t->Material, t->RotationConstraint, t->TranslationConstraint, t->RotationMultiplicity,
                                 t->Speed, t->Delay, t->VoxelSize, t->Flags});
        s.drawTool = Tool::DrawTool;
        return s;
    }
};

inline ::testing::AssertionResult same(const SceneState& now, const SceneState& expected)
{
    if (now.drawTool != expected.drawTool)
        return ::testing::AssertionFailure() << "draw tool differs";
    if (now.entries.size() != expected.entries.size())
        return ::testing::AssertionFailure()
               << now.entries.size() << " tools listed instead of " << expected.entries.size();
    for (std::size_t i = 0; i < now.entries.size(); ++i)
        if (!(now.entries[i] == expected.entries[i]))
            return ::testing::AssertionFailure() << "tool " << i << " of the walk differs";
    return ::testing::AssertionSuccess();
}

// Root: A (A1), B, G (G1). B is a linked copy of A sharing its element, G a
// group, G1 a linked copy of A1. The instance list is current.
class CommandTest : public LiveCountTest {
protected:
    void SetUp() override
    {
        LiveCountTest::SetUp();
        resetHistory();
        scene().clear(false);
        Tool* root = scene().RootTool;
        a = root->addChild(newTool(fakeElement(), translation(1, 0, 0)));
        a1 = a->addChild(newTool(fakeElement(), translation(0, 1, 0)));
        b = root->addChild(a->instantiate(true, mat34(), translation(5, 0, 0)));
        g = root->addChild(newTool());
        g1 = g->addChild(a1->instantiate(true, mat34(), translation(0, 0, 2)));
        scene().update(true);
    }
    void TearDown() override
    {
        // Commands first: they free the tools they hold outside the tree.
        resetHistory();
        owned.clear();
        scene().clear(true);
        EXPECT_EQ(Tool::DrawTool, nullptr);
        Tool::DrawTool = nullptr;
        LiveCountTest::TearDown();
    }

    static void resetHistory()
    {
        History& h = History::instance();
        h.Enabled = true;
        h.Notify = true;
        h.clear();
        CommandChangeObjects::TARGETS.clear();
    }
    static Scene& scene() { return Scene::instance(); }
    static Tool* root() { return Scene::instance().RootTool; }
    // Object id of a listed tool (the instance list must be current).
    static int id(const Tool* t) { return t->Index + 1; }
    // A tool the test owns, deleted after the history is cleared.
    Tool* keep(Tool* t)
    {
        owned.emplace_back(t);
        return t;
    }

    // Pushes c, which has made its change (the state is now the one after
    // it), then undoes, redoes and undoes it through the history.
    void cycle(Command* c, const SceneState& before, const std::vector<Tool*>& extra = {})
    {
        History& h = History::instance();
        const SceneState after = SceneState::capture(extra);
        ASSERT_TRUE(c->Done);
        h.push(c);
        ASSERT_EQ(h.current(), c);
        h.undo();
        EXPECT_FALSE(c->Done);
        EXPECT_TRUE(same(SceneState::capture(extra), before)) << "after undo, " << c->name();
        h.redo();
        EXPECT_TRUE(c->Done);
        EXPECT_TRUE(same(SceneState::capture(extra), after)) << "after redo, " << c->name();
        h.undo();
        EXPECT_TRUE(same(SceneState::capture(extra), before)) << "after the second undo, " << c->name();
    }

    Tool *a = nullptr, *a1 = nullptr, *b = nullptr, *g = nullptr, *g1 = nullptr;
    std::vector<std::unique_ptr<Tool>> owned;
};

} // namespace tam::test
