// The commands that add, erase, clone, move and link tools, with their
// undo, redo and ownership of the tools outside the tree.
#include "CommandTestSupport.h"
#include "MeshBuilders.h"

#include "Scene/Commands/ElementCommands.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Commands/TreeCommands.h"
#include "Scene/Commands/ValueCommands.h"
#include "Scene/Elements/Mesh/Mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace tam;
using namespace tam::test;

using ObjectCommandTest = CommandTest;

// Builds commands on a small shared scene and compares the tool tree, the link rings, the offsets
// and the elements before and after undo and redo. Most commands here make their change in the
// constructor, so a test checks the result first and then hands the command to the history through
// push or cycle. The value commands differ: they record the old value, and the test changes it
// afterwards. Ownership is checked by clearing the history while a command is done or undone and
// comparing Tool::COUNT with the count just before. History is a single shared instance, so
// commands must be undone in the reverse of the order in which they were pushed.
const std::vector<mat34> kTwoPlaces{translation(1, 0, 0), translation(2, 0, 0)};

// The raw mesh goes straight into a Shared, which owns it from then on. The cube gives it six
// faces, a count the cloning test uses to tell a real copy from an empty mesh.
Shared<Element> meshElement()
{
    auto* m = new Mesh();
    addCube(*m);
    return Shared<Element>(m);
}

TEST_F(ObjectCommandTest, EveryCommandHasItsTypeAndName)
{
    Tool* stamp = keep(newTool(fakeElement()));
    Tool* meshTool = root()->addChild(newTool(meshElement()));
    scene().update(true);
    struct Row {
        // A factory rather than a finished command: constructing a command already changes the
        // scene, so each one must be built only when the loop reaches its row.
        std::function<Command*()> make;
        int type;
        std::string name;
    };
    // Built one after the other on the same scene; each row leaves the
    // instance list current for the next.
    const Row rows[] = {
        {[&] { return new CommandSetParent(g1, a, mat34()); }, 1, "Set Parent"},
        {[&] { return new CommandCreateTool(keep(a->instantiate(false, mat34(), mat34()))); }, 2, "Create Tool"},
        {[&] {
             // A clone command that is destroyed while done leaves its copies alive even when it
             // owns them, so the copy is passed to keep here.
             auto* c = new CommandCloneTools({a}, false, true);
             keep(c->Tools[0]);
             return c;
         },
         3, "Clone Tools"},
        {[&] { return new CommandEraseTools({newTool()}, true); }, 4, "Erase Tools"},
        {[&] { return new CommandSetDrawTool(stamp); }, 6, "Set Draw Tool"},
        {[&] { return new CommandResetDrawTool(); }, 7, "Reset Draw Tool"},
        {[&] { return new CommandAddObjects(0, stamp, mat34(), kTwoPlaces, TreeTarget::ttScene, false, false); }, 8,
         "Add Objects"},
        {[&] { return new CommandAddObjectsOnParent(g, stamp, mat34(), kTwoPlaces); }, 9, "Add Objects"},
        {[&] { return new CommandEraseObjects(root()->Children.back()); }, 11, "Erase Objects"},
        {[&] { return new CommandLinkObjects(a, g); }, 13, "Link Objects"},
        {[&] { return new CommandUnlinkObject(g); }, 14, "Unlink Object"},
        {[&] {
             return new CommandTransformObjects(id(a), TargetScope{true, false, true});
         },
         15, "Transform Objects"},
        {[&] { return new CommandConstrainRotationObjects(id(a), true, false); }, 16, "Constrain Rotation"},
        {[&] { return new CommandConstrainTranslationObjects(id(a), true, false); }, 17, "Constrain Translation"},
        {[&] { return new CommandRotationMultiplicityObjects(id(a), true, false); }, 18, "Rotation Multiplicity"},
        {[&] { return new CommandMaterialObjects(id(a), true, false); }, 19, "Objects Material"},
        {[&] { return new CommandSpeedObjects(id(a), true, false); }, 20, "Objects Speed"},
        {[&] { return new CommandDelayObjects(id(a), true, false); }, 21, "Objects Delay"},
        {[&] { return new CommandFlipNormalsObjects(id(a), true, false); }, 22, "Flip Normals Objects"},
        {[&] { return new CommandReplaceElement(a, fakeElement()); }, 23, "Replace Element"},
        {[&] { return new CommandReplaceTool(newTool(), b, false); }, 24, "Replace Tool"},
        {[&] { return new CommandUniqueElement(a, fakeElement()); }, 25, "Unique Element"},
        {[&] { return new CommandVoxelSizeObjects(id(a), true, false); }, 65, "Voxel Size"},
        {[&] { return new CommandMeshType(meshTool->ElementRef, AttributeLayout::Materials); }, 0, "Mesh Type"},
        {[&] { return new CommandArrayEdgeVert(a); }, 0, "Array Edge/Vert"},
    };
    // Type and name are both compared because neither is unique: two rows share type 0 and two
    // share the name Add Objects.
    for (const Row& row : rows) {
        Command* c = row.make();
        EXPECT_EQ(c->Type, row.type) << row.name;
        EXPECT_EQ(c->name(), row.name);
        // Done is already true before the push, since the history does not run the command a first
        // time.
        EXPECT_TRUE(c->Done) << row.name;
        EXPECT_FALSE(c->Mergeable) << row.name;
        EXPECT_FALSE(c->isGroup()) << row.name;
        History::instance().push(c);
        // Rebuilds the instance list, which the next row's command may search for the tools it has
        // to reach.
        scene().update(true);
    }
    // The 25 rows must leave 25 entries: a merged or dropped command would lower the count.
    EXPECT_EQ(History::instance().count(), int(std::size(rows)));
}

TEST_F(ObjectCommandTest, NoCommandMergesWithTheOneBefore)
{
    History& h = History::instance();
    // Built before the speed changes, so it records 1; the second command is built at 2 and
    // records that. Merging them would lose the step back to 2.
    auto* first = new CommandSpeedObjects(id(a), false, false);
    a->Speed = 2;
    auto* second = new CommandSpeedObjects(id(a), false, false);
    a->Speed = 3;
    EXPECT_FALSE(second->tryMerge(first));
    h.push(first);
    h.push(second);
    auto* link = new CommandLinkObjects(g, a1);
    // Linking the same pair again splits what the first link joined. The two cancel out in the
    // scene but must still be two undo steps.
    auto* relink = new CommandLinkObjects(g, a1);
    h.push(link);
    h.push(relink);
    EXPECT_EQ(h.count(), 4);
    h.undo();
    h.undo();
    h.undo();
    // Three undos take back the relink, the link and the second speed change, from 3 to 2. The
    // fourth returns the speed to 1.
    EXPECT_EQ(a->Speed, 2.0f);
    h.undo();
    EXPECT_EQ(a->Speed, 1.0f);
}

// --- adding ---

TEST_F(ObjectCommandTest, AddObjectsUndoesRedoesAndDeletesTheCopiesOnlyWhenUndone)
{
    // The stamp has an offset and a child, so the test also covers the copies' frames and the
    // linking of copied children.
    Tool* stamp = keep(newTool(fakeElement(), translation(0, 0, 1)));
    Tool* stampChild = stamp->addChild(newTool(fakeElement()));
    const SceneState before = SceneState::capture({stamp, stampChild});
    const int toolCount = Tool::COUNT;

    // Target 2 with A1's id is A; with all links also its linked copy B.
    auto* c = new CommandAddObjects(id(a1), stamp, scaling(2), kTwoPlaces, TreeTarget::ttParent, true, false);
    // Two places under each of two parents, a and its linked copy b, make four copies.
    ASSERT_EQ(c->Tools.size(), 4u);
    // The copies, then their children, which joined the ring of the stamp's
    // child and must leave it again on undo.
    ASSERT_EQ(c->LinkA.size(), 8u);
    EXPECT_EQ(std::vector<Tool*>(c->LinkA.begin(), c->LinkA.begin() + 4), c->Tools);
    // LinkA lists the four copies first and then their children in the same order, so the child of
    // copy 1 is at 4 + 1 = 5.
    EXPECT_EQ(c->LinkA[5], c->Tools[1]->Children[0]);
    // LinkB runs parallel to LinkA: entry i is the tool that LinkA[i] was linked to, which undo
    // and redo need to split and rejoin the same pair.
    EXPECT_EQ(c->LinkB,
              (std::vector<Tool*>{stamp, stamp, stamp, stamp, stampChild, stampChild, stampChild, stampChild}));
    // One child before plus two copies makes three here; b had none and ends with two.
    EXPECT_EQ(a->Children.size(), 3u);
    EXPECT_EQ(b->Children.size(), 2u);
    EXPECT_EQ(c->Tools[1]->Parent, a);
    EXPECT_EQ(c->Tools[1]->Offset, kTwoPlaces[1]);
    EXPECT_TRUE(near(c->Tools[1]->Frame, composeTransforms(stamp->matrix(), scaling(2))));
    // The stamp itself plus its four copies. Tool::COUNT grows by eight, because each copy brings
    // a copied child.
    EXPECT_EQ(stamp->linkCount(), 5);
    EXPECT_EQ(Tool::COUNT, toolCount + 8);

    // Leaves the command undone, so the clear that follows destroys it while the copies are
    // outside the tree.
    cycle(c, before, {stamp, stampChild});
    // Destroyed while undone: the copies (and their copied children) go.
    History::instance().clear();
    EXPECT_EQ(Tool::COUNT, toolCount);

    // Destroyed while done: the copies stay in the scene.
    History::instance().push(new CommandAddObjects(0, stamp, mat34(), kTwoPlaces, TreeTarget::ttScene, false, false));
    History::instance().clear();
    // Two copies with one child each stay alive, which is four tools. The root had three children
    // and now has five.
    EXPECT_EQ(Tool::COUNT, toolCount + 4);
    EXPECT_EQ(root()->Children.size(), 5u);
}

TEST_F(ObjectCommandTest, AddObjectsWithTheHistoryOffStillAddsTheCopies)
{
    Tool* stamp = keep(newTool(fakeElement()));
    History::instance().Enabled = false;
    // With the history off there is no undo to prepare, but the constructor must still add the
    // copies to the tree.
    auto* c = new CommandAddObjects(id(a), stamp, mat34(), kTwoPlaces, TreeTarget::ttChild, false, false);
    // Listed for whoever acts on them next; the tree owns them.
    const std::vector<Tool*> copies = c->Tools;
    ASSERT_EQ(copies.size(), 2u);
    // The command is given away here, so its list was copied out beforehand and c is not read
    // again.
    History::instance().push(c);
    EXPECT_EQ(History::instance().count(), 0);
    ASSERT_EQ(a->Children.size(), 3u);
    // Index 0 is the child that was there before; the copies are appended after it in the order of
    // kTwoPlaces.
    EXPECT_EQ(a->Children[1], copies[0]);
    EXPECT_EQ(a->Children[2], copies[1]);
    EXPECT_TRUE(a->Children.back()->isLinkedWith(stamp));
}

TEST_F(ObjectCommandTest, AddObjectsOnParentUndoesAndRedoes)
{
    Tool* stamp = keep(newTool(fakeElement()));
    const SceneState before = SceneState::capture({stamp});
    // This variant takes the parent as a pointer instead of an id and adds to that one tool.
    auto* c = new CommandAddObjectsOnParent(g, stamp, translation(0, 3, 0), kTwoPlaces);
    ASSERT_EQ(c->Tools.size(), 2u);
    EXPECT_EQ(g->Children.size(), 3u);
    EXPECT_EQ(g->Children[1], c->Tools[0]);
    EXPECT_TRUE(g->Children[1]->isInScene());
    cycle(c, before, {stamp});
}

// The history off must not lose the copies: the caller (Explode) deletes the
// original next.
TEST_F(ObjectCommandTest, AddObjectsOnParentWithTheHistoryOffFallsBackToThePlainAdd)
{
    Tool* stamp = keep(newTool(fakeElement()));
    History::instance().Enabled = false;
    History::instance().push(new CommandAddObjectsOnParent(g, stamp, mat34(), kTwoPlaces));
    EXPECT_EQ(History::instance().count(), 0);
    ASSERT_EQ(g->Children.size(), 3u);
    // Starts at 1 because child 0 was there before the command. Copy i therefore has place i - 1:
    // child 2 has the offset translation(2, 0, 0).
    for (int i = 1; i < 3; ++i) {
        Tool* copy = g->Children[std::size_t(i)];
        EXPECT_EQ(copy->Parent, g);
        EXPECT_TRUE(copy->isInScene());
        EXPECT_TRUE(copy->isLinkedWith(stamp));
        EXPECT_EQ(copy->Offset, kTwoPlaces[std::size_t(i - 1)]);
    }
}

// --- erasing ---

TEST_F(ObjectCommandTest, EraseObjectsUndoPutsTheObjectBackInItsPlace)
{
    const SceneState before = SceneState::capture();
    auto* c = new CommandEraseObjects(a);
    EXPECT_EQ(c->Tools, std::vector<Tool*>{a});
    // The whole subtree leaves its rings, not just the erased tool. That is why b and g1, the
    // former partners of a and a1, end up unlinked.
    EXPECT_EQ(c->LinkA, (std::vector<Tool*>{a, a1}));
    EXPECT_EQ(root()->Children, (std::deque<Tool*>{b, g}));
    EXPECT_FALSE(b->isLinked());
    EXPECT_FALSE(g1->isLinked());
    // A was the first of three: undo must not append it after G.
    cycle(c, before);
    EXPECT_EQ(root()->Children.front(), a);

    // Destroyed while done, the erased subtree goes.
    const int toolCount = Tool::COUNT;
    // The cycle left the command undone, so it is redone to make it the owner of a and a1.
    // Clearing then removes exactly those two tools.
    History::instance().redo();
    History::instance().clear();
    EXPECT_EQ(Tool::COUNT, toolCount - 2);
    EXPECT_EQ(root()->Children, (std::deque<Tool*>{b, g}));
}

TEST_F(ObjectCommandTest, EraseObjectsWithTheHistoryOffDeletesAtOnce)
{
    const int toolCount = Tool::COUNT;
    History::instance().Enabled = false;
    History::instance().push(new CommandEraseObjects(a));
    // A null tool must be accepted and change nothing: the count below falls by two, for a and a1
    // alone.
    History::instance().push(new CommandEraseObjects(nullptr));
    EXPECT_EQ(Tool::COUNT, toolCount - 2);
    EXPECT_EQ(root()->Children, (std::deque<Tool*>{b, g}));
    EXPECT_FALSE(b->isLinked());
    EXPECT_FALSE(g1->isLinked());
}

TEST_F(ObjectCommandTest, EraseToolsUndoesAndDeletesItsToolsWhenDoneOrOwning)
{
    struct Case {
        bool owns, endDone, deleted;
    };
    // The tools survive in just one case, when the command is undone and does not own them. Done,
    // it has taken them out of the rings and must delete them whatever the flag says.
    const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, true}};
    for (const Case& k : cases) {
        // An outside copy of A (linked with A and B) holding a copy of A1.
        Tool* p = a->clone(false);
        const SceneState before = SceneState::capture({p, p->Children[0]});
        auto* c = new CommandEraseTools({p}, k.owns);
        EXPECT_EQ(c->LinkA, (std::vector<Tool*>{p, p->Children[0]}));
        // Each entry is the ring neighbour in front of the tool in LinkA, so undo can put the copy
        // back right behind a or a1.
        EXPECT_EQ(c->LinkB, (std::vector<Tool*>{a, a1}));
        EXPECT_FALSE(p->isLinked());
        EXPECT_EQ(a->linkCount(), 2);
        cycle(c, before, {p, p->Children[0]});
        if (k.endDone)
            History::instance().redo();
        // Counted after the cycle, so p and its child are included and their deletion shows as a
        // drop of two.
        const int toolCount = Tool::COUNT;
        History::instance().clear();
        EXPECT_EQ(Tool::COUNT, k.deleted ? toolCount - 2 : toolCount) << k.owns << k.endDone;
        // Nobody else owns p in this case. It is back in the ring after the undo, and deleting it
        // must close the ring to a and b again, as the last check shows.
        if (!k.deleted)
            delete p;
        EXPECT_EQ(a->linkCount(), 2);
    }
}

TEST_F(ObjectCommandTest, EraseToolsWithTheHistoryOffDeletesAtOnce)
{
    const int toolCount = Tool::COUNT;
    History::instance().Enabled = false;
    Tool* p = a->clone(false);
    auto* c = new CommandEraseTools({p, newTool()}, false);
    // The tools are already deleted, so the entries are set to null instead of left pointing at
    // freed memory. The list keeps its length of two.
    EXPECT_EQ(c->Tools, (std::vector<Tool*>{nullptr, nullptr}));
    // The count was taken before the clone, so p, its child and the new tool must all be gone
    // again.
    EXPECT_EQ(Tool::COUNT, toolCount);
    EXPECT_EQ(a->linkCount(), 2);
    History::instance().push(c);
}

// --- cloning ---

TEST_F(ObjectCommandTest, CloneToolsLinksCopiesAfterTheirSources)
{
    const SceneState before = SceneState::capture();
    auto* c = new CommandCloneTools({a, g}, false, true);
    ASSERT_EQ(c->Tools.size(), 2u);
    Tool* ca = c->Tools[0];
    Tool* cg = c->Tools[1];
    ASSERT_EQ(ca->Children.size(), 1u);
    ASSERT_EQ(cg->Children.size(), 1u);
    // Each copied tool is followed by its copied child before the next source begins; LinkB gives
    // the sources in the same order.
    EXPECT_EQ(c->LinkA, (std::vector<Tool*>{ca, ca->Children[0], cg, cg->Children[0]}));
    EXPECT_EQ(c->LinkB, (std::vector<Tool*>{a, a1, g, g1}));
    // The copy joins the ring directly behind its source but stays outside the tree, with no
    // parent. It takes over the frame, gets an identity offset and shares the element.
    EXPECT_EQ(a->Next, ca);
    EXPECT_EQ(ca->Parent, nullptr);
    EXPECT_FALSE(ca->isInScene());
    EXPECT_EQ(ca->Frame, a->Frame);
    EXPECT_EQ(ca->Offset, mat34());
    EXPECT_EQ(ca->ElementRef, a->ElementRef);
    cycle(c, before);

    // A tool and its own child: the child gets two copies behind it.
    History::instance().clear();
    auto* nested = new CommandCloneTools({a, a1}, false, true);
    // The ring of a1 held a1 and g1. One copy comes with the copy of a and one is made for a1
    // itself, which gives four.
    EXPECT_EQ(a1->linkCount(), 4);
    cycle(nested, before);
}

TEST_F(ObjectCommandTest, CloneToolsDeletesItsCopiesOnlyWhenUndoneAndOwning)
{
    struct Case {
        bool owns, endDone;
    };
    // Cloning mirrors erasing: its tools are outside the scene's history once undone, so deletion
    // needs both flags, owning and undone. In the other three cases the test deletes the copy.
    for (const Case& k : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        auto* c = new CommandCloneTools({a}, false, k.owns);
        Tool* copy = c->Tools[0];
        History::instance().push(c);
        if (!k.endDone)
            History::instance().undo();
        const int toolCount = Tool::COUNT;
        History::instance().clear();
        const bool deleted = k.owns && !k.endDone;
        EXPECT_EQ(Tool::COUNT, deleted ? toolCount - 2 : toolCount) << k.owns << k.endDone;
        if (!deleted)
            delete copy;
    }
}

// A group has no element to copy; an element that clones as itself (a
// sprite) stays shared instead of getting a second owner.
TEST_F(ObjectCommandTest, CloneToolsWithUniqueElementsSkipsGroupsAndSharedOnlyElements)
{
    Tool* meshTool = root()->addChild(newTool(meshElement()));
    // Taken after the source mesh exists, so the final + 1 stands for the one new mesh; neither
    // the group nor a adds an element.
    const int elementCount = Element::COUNT;
    auto* c = new CommandCloneTools({meshTool, g, a}, true, true);
    ASSERT_EQ(c->Tools.size(), 3u);
    EXPECT_NE(c->Tools[0]->element(), nullptr);
    EXPECT_NE(c->Tools[0]->element(), meshTool->element());
    EXPECT_EQ(static_cast<Mesh*>(c->Tools[0]->element())->faces.size(), 6u);
    EXPECT_EQ(c->Tools[1]->element(), nullptr);
    // Skipping the group's element must not skip its child, which is still copied.
    EXPECT_EQ(c->Tools[1]->Children.size(), 1u);
    EXPECT_EQ(c->Tools[2]->ElementRef, a->ElementRef);
    EXPECT_EQ(Element::COUNT, elementCount + 1);
    History::instance().push(c);
    // Undone and owning, the command deletes the three copies when it is destroyed.
    History::instance().undo();
}

TEST_F(ObjectCommandTest, CreateToolUndoTakesTheNewToolOutOfItsRings)
{
    const SceneState before = SceneState::capture();
    // The tool is made and linked before the command exists; the command only records it, with
    // each node's ring predecessor in Previous.
    Tool* created = a->clone(false);
    auto* c = new CommandCreateTool(created);
    EXPECT_EQ(c->Nodes, (std::vector<Tool*>{created, created->Children[0]}));
    EXPECT_EQ(c->Previous, (std::vector<Tool*>{a, a1}));
    cycle(c, before);
    EXPECT_FALSE(created->isLinked());
    // Undone, the command deletes it.
    const int toolCount = Tool::COUNT;
    History::instance().clear();
    // The created tool and its copied child.
    EXPECT_EQ(Tool::COUNT, toolCount - 2);
}

TEST_F(ObjectCommandTest, DrawToolIsSetAndResetByCommands)
{
    Tool* slot = keep(newTool(fakeElement()));
    const SceneState before = SceneState::capture({slot});
    auto* set = new CommandSetDrawTool(slot);
    ASSERT_EQ(set->Tools.size(), 1u);
    // The draw tool is not the slot itself but a new tool linked with it, so resetting it leaves
    // the slot alive.
    Tool* drawn = set->Tools[0];
    EXPECT_EQ(Tool::DrawTool, drawn);
    EXPECT_TRUE(slot->isLinkedWith(drawn));
    EXPECT_TRUE(set->Owns);
    cycle(set, before, {slot});
    // The cycle ended undone; the reset command needs a current draw tool to take away.
    History::instance().redo();

    const SceneState drawing = SceneState::capture({slot, drawn});
    auto* reset = new CommandResetDrawTool();
    EXPECT_EQ(reset->Tools, std::vector<Tool*>{drawn});
    EXPECT_EQ(Tool::DrawTool, nullptr);
    EXPECT_FALSE(slot->isLinked());
    // The set command already owns this tool. A second owner would delete it twice.
    EXPECT_FALSE(reset->OwnsTools);
    cycle(reset, drawing, {slot, drawn});
    // Both undone: the set command owns the draw tool and deletes it.
    History::instance().undo();
    EXPECT_EQ(Tool::DrawTool, nullptr);
}

// --- tree and ring moves ---

TEST_F(ObjectCommandTest, SetParentAppendsAndUndoRestoresPlaceAndOffset)
{
    // A second child makes the order visible: undo must put g1 back in front of g2, not behind it.
    Tool* g2 = g->addChild(newTool());
    const SceneState before = SceneState::capture();
    auto* c = new CommandSetParent(g1, a, translation(9, 0, 0));
    EXPECT_EQ(a->Children.back(), g1);
    EXPECT_EQ(g1->Parent, a);
    EXPECT_EQ(g1->Offset, translation(9, 0, 0));
    EXPECT_EQ(g->Children, std::deque<Tool*>{g2});
    cycle(c, before);
    EXPECT_EQ(g->Children, (std::deque<Tool*>{g1, g2}));
}

TEST_F(ObjectCommandTest, LinkObjectsJoinsAndSplitsRings)
{
    const SceneState before = SceneState::capture();
    auto* join = new CommandLinkObjects(g, a1);
    // g was alone and a1 shared a ring with g1. Joined, g comes right behind a1, which reads g,
    // g1, a1 when started from g.
    EXPECT_EQ(ringOf(g), (std::vector<Tool*>{g, g1, a1}));
    cycle(join, before);
    EXPECT_FALSE(g->isLinked());

    // a and b are already in one ring, so the same command splits it; a ring of two falls apart
    // into two lone tools.
    auto* split = new CommandLinkObjects(a, b);
    EXPECT_FALSE(a->isLinked());
    EXPECT_FALSE(b->isLinked());
    cycle(split, before);
}

TEST_F(ObjectCommandTest, UnlinkObjectTakesAToolOutOfItsRing)
{
    Tool* third = keep(a->instantiate(false, mat34(), mat34())); // ring A, third, B
    const SceneState before = SceneState::capture({third});
    auto* c = new CommandUnlinkObject(third);
    // Both neighbours are recorded, because once unlinked the tool no longer knows where in the
    // ring it belonged.
    EXPECT_EQ(c->Previous, a);
    EXPECT_EQ(c->OldNext, b);
    EXPECT_FALSE(third->isLinked());
    EXPECT_EQ(ringOf(a), (std::vector<Tool*>{a, b}));
    cycle(c, before, {third});

    // Alone in its ring: nothing changes either way.
    const SceneState alone = SceneState::capture();
    auto* lone = new CommandUnlinkObject(g);
    // A lone tool is a ring of one, so it is its own neighbour on both sides.
    EXPECT_EQ(lone->Previous, g);
    EXPECT_EQ(lone->OldNext, g);
    cycle(lone, alone);
}

// An array-family tool whose placement switch only counts.
struct SwitchCountingTool : Tool {
    SwitchCountingTool() : Tool(Shared<Element>(), mat34(), mat34(), tam::Material()) { }
    // Reporting an array kind is what makes isArrayFamily() true, which the test asserts before it
    // builds the command.
    ToolKind type() const override { return ToolKind::tkArray; }
    void flipPlacementMode() override { ++switches; }
    int switches = 0;
};

TEST_F(ObjectCommandTest, ArrayEdgeVertSwitchesThePlacementBackAndForth)
{
    auto* array = static_cast<SwitchCountingTool*>(root()->addChild(new SwitchCountingTool()));
    ASSERT_TRUE(array->isArrayFamily());
    array->flipPlacementMode(); // the switch the command records
    auto* c = new CommandArrayEdgeVert(array);
    History& h = History::instance();
    h.push(c);
    // Still 1: neither the constructor nor the push switches again. Undo and redo then make the
    // same call, as the switch is its own inverse, and the count goes to 2 and 3.
    EXPECT_EQ(array->switches, 1);
    h.undo();
    EXPECT_EQ(array->switches, 2);
    EXPECT_FALSE(c->Done);
    h.redo();
    EXPECT_EQ(array->switches, 3);
    EXPECT_TRUE(c->Done);
}

TEST_F(ObjectCommandTest, ReplaceToolTakesThePlaceInTreeAndRing)
{
    const SceneState before = SceneState::capture();
    Tool* fresh = newTool(fakeElement());
    auto* c = new CommandReplaceTool(fresh, b, false);
    EXPECT_EQ(c->Outside, b);
    EXPECT_EQ(c->Inside, fresh);
    EXPECT_EQ(root()->Children, (std::deque<Tool*>{a, fresh, g}));
    EXPECT_EQ(b->Parent, nullptr);
    // The new tool takes the ring place of b as well as its place between a and g, so a stays
    // linked.
    EXPECT_EQ(ringOf(a), (std::vector<Tool*>{a, fresh}));
    EXPECT_FALSE(b->isLinked());
    // Ends undone: the new tool is outside and is deleted with the command.
    cycle(c, before);
    const int toolCount = Tool::COUNT;
    History::instance().clear();
    EXPECT_EQ(Tool::COUNT, toolCount - 1);
}

TEST_F(ObjectCommandTest, ReplaceToolCanSwapChildrenAndHonoursOtherHolders)
{
    const SceneState before = SceneState::capture();
    Tool* fresh = newTool(fakeElement());
    // With the last argument true the children move to the new tool; undo must hand a1 back to a.
    auto* c = new CommandReplaceTool(fresh, a, true);
    EXPECT_EQ(fresh->Children, std::deque<Tool*>{a1});
    EXPECT_EQ(a1->Parent, fresh);
    EXPECT_TRUE(a->Children.empty());
    cycle(c, before);
    EXPECT_EQ(a->Children, std::deque<Tool*>{a1});

    // Done: the old tool is outside; a second holder keeps it alive.
    History::instance().redo();
    // With two holders the command may only give up its own share: the count drops to 1, the tool
    // lives on and the test deletes it.
    a->HolderCount = 2;
    const int toolCount = Tool::COUNT;
    History::instance().clear();
    EXPECT_EQ(Tool::COUNT, toolCount);
    EXPECT_EQ(a->HolderCount, 1);
    delete a;
}

// --- elements ---

TEST_F(ObjectCommandTest, ReplaceElementReachesEveryHolder)
{
    Tool* third = g->addChild(a->instantiate(true, mat34(), mat34()));
    // Brings the instance list up to date so that the command can find the third holder, which
    // sits under another parent.
    scene().update(true);
    Element* old = a->element();
    const SceneState before = SceneState::capture();
    Shared<Element> result = fakeElement();
    auto* c = new CommandReplaceElement(b, result);
    for (Tool* t : {a, b, third})
        EXPECT_EQ(t->element(), result.get());
    // The command keeps the replaced element alive, so undo can give the same object back to the
    // holders.
    EXPECT_EQ(c->Stored.get(), old);
    cycle(c, before);
    EXPECT_EQ(third->element(), old);
}

// A group shows no element: its holders are not every other group. And the
// tool itself takes the new element even when the instance list has not
// been rebuilt since it was added.
TEST_F(ObjectCommandTest, ReplaceElementAlwaysReachesTheToolItselfAndNoOtherGroup)
{
    Tool* other = root()->addChild(newTool());
    scene().update(true);
    const SceneState before = SceneState::capture();
    auto* c = new CommandReplaceElement(g, fakeElement());
    // Both groups have a null element, so a search by element alone would also hit the other one.
    EXPECT_EQ(c->Tools, std::vector<Tool*>{g});
    EXPECT_NE(g->element(), nullptr);
    EXPECT_EQ(other->element(), nullptr);
    cycle(c, before);

    // Added without an update afterwards, so the instance list does not know this tool yet.
    Tool* late = root()->addChild(newTool(fakeElement()));
    Shared<Element> result = fakeElement();
    History::instance().push(new CommandReplaceElement(late, result));
    EXPECT_EQ(late->element(), result.get());
}

TEST_F(ObjectCommandTest, UniqueElementGivesOneToolItsOwnCopy)
{
    const SceneState before = SceneState::capture();
    auto* c = new CommandUniqueElement(a, fakeElement());
    // b keeps the shared element although it is linked with a; only the named tool changes.
    EXPECT_NE(a->element(), b->element());
    cycle(c, before);
    EXPECT_EQ(a->element(), b->element());
}

TEST_F(ObjectCommandTest, MeshTypeKeepsTheCornersOfTheKindLeft)
{
    Shared<Element> e = meshElement();
    auto* mesh = static_cast<Mesh*>(e.get());
    auto* c = new CommandMeshType(e, AttributeLayout::Materials);
    EXPECT_EQ(mesh->AttributeKind, AttributeLayout::Materials);
    ASSERT_EQ(mesh->cornerMaterials.size(), mesh->edges.size());
    // Kind holds the layout that the next undo returns to, which is None after the switch to
    // Materials.
    EXPECT_EQ(c->Kind, AttributeLayout::None);
    // This value did not exist when the command was built. Undo must therefore store the corners
    // as it leaves Materials, or redo could not bring 77 back.
    mesh->cornerMaterials[5].Rough = 77; // painted after the switch
    History::instance().push(c);
    History::instance().undo();
    EXPECT_EQ(mesh->AttributeKind, AttributeLayout::None);
    EXPECT_TRUE(mesh->cornerMaterials.empty());
    History::instance().redo();
    EXPECT_EQ(mesh->AttributeKind, AttributeLayout::Materials);
    ASSERT_EQ(mesh->cornerMaterials.size(), mesh->edges.size());
    EXPECT_EQ(mesh->cornerMaterials[5].Rough, 77);
    // Not a mesh: nothing to switch.
    History::instance().push(new CommandMeshType(fakeElement(), AttributeLayout::Values));
}

// --- groups ---

TEST_F(ObjectCommandTest, AGroupUndoesItsCommandsInReverseOrder)
{
    Tool* stamp = keep(newTool(fakeElement()));
    History& h = History::instance();
    const SceneState before = SceneState::capture({stamp});
    h.beginGroup(31, "Draw", false);
    auto* add = new CommandAddObjects(0, stamp, mat34(), kTwoPlaces, TreeTarget::ttScene, false, false);
    h.push(add);
    // Each later command works on what the one before made: only a reverse
    // undo finds the tools where it left them.
    h.push(new CommandEraseObjects(add->Tools[0]));
    h.push(new CommandSetParent(add->Tools[1], a, mat34()));
    h.push(new CommandLinkObjects(add->Tools[1], g));
    h.endGroup();
    ASSERT_EQ(h.count(), 1);
    EXPECT_EQ(h.last()->name(), "Draw");
    const SceneState after = SceneState::capture({stamp});
    // The second round shows that a redo leaves the commands ready to be undone again.
    for (int round = 0; round < 2; ++round) {
        h.undo();
        EXPECT_TRUE(same(SceneState::capture({stamp}), before));
        h.redo();
        EXPECT_TRUE(same(SceneState::capture({stamp}), after));
    }
    // Ends undone, so the Add Objects command deletes both copies when it is destroyed.
    h.undo();
}

} // namespace
