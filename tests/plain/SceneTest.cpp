/*
 * Checks how a scene flattens its tree of tools into instance lists, and how picking, previewing,
 * adding, erasing and appending read or change that tree. Every test but the first builds the same
 * small Tree, whose constructor runs update so that indices and ids are valid. Ids refer to the
 * last flattened list, so a test that needs new tools to be found by id updates again first. The
 * undo tests compare Snapshots of child order and link rings while replaying the lists a command
 * would keep. Tools under a root belong to its scene; those outside are held by a unique_ptr or
 * deleted by hand.
 */
#include "SceneTestSupport.h"

#include "Scene/Scene.h"
#include "Scene/Tool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tam;
using namespace tam::test;

using SceneTest = LiveCountTest;

// Root: A (B (B1)), C. After update the entries are A 0, B 1, B1 2, C 3.
struct Tree {
    // Owns the four tools below; the plain pointers are valid only while they stay in this scene.
    Scene scene;
    Tool *a, *b, *b1, *c;
    Tree()
    {
        scene.clear(false);
        a = scene.RootTool->addChild(newTool(fakeElement(), translation(1, 0, 0)));
        // The quarter turn does not commute with the shift of a along x, so transforms composed in
        // the wrong order would show up in the comparisons.
        b = a->addChild(newTool(Shared<Element>(), turnZ(90), translation(0, 2, 0)));
        b1 = b->addChild(newTool(fakeElement(), translation(0, 0, 3)));
        c = scene.RootTool->addChild(newTool(fakeElement()));
        scene.update(true);
    }
    // Ids are list indices plus one, which leaves 0 for no hit: b1 at index 2 has id 3. The result
    // is meaningful only after an update has set Index.
    int id(const Tool* t) const { return t->Index + 1; }
};

// Everything that an undo must restore: each tool's place and ring successor.
struct Snapshot {
    std::vector<Tool*> tools;
    std::vector<std::deque<Tool*>> children;
    std::vector<Tool*> next;
    // Copies the child lists, so later edits of the tree do not reach the snapshot. Each listed
    // tool is dereferenced and must be alive.
    explicit Snapshot(const std::vector<Tool*>& list) : tools(list)
    {
        for (Tool* t : list) {
            children.push_back(t->Children);
            next.push_back(t->Next);
        }
    }
    // Compares pointers and their order, so an undo must bring back the same tools in the same
    // sibling positions, not equal copies.
    bool operator==(const Snapshot& o) const { return tools == o.tools && children == o.children && next == o.next; }
};

TEST_F(SceneTest, ClearMakesAnEmptyRoot)
{
    Scene s;
    EXPECT_EQ(s.RootTool, nullptr);
    // A new scene has no root, and update must cope with that and leave the list empty.
    s.update(true);
    EXPECT_TRUE(s.Main.empty());
    s.clear(false);
    ASSERT_NE(s.RootTool, nullptr);
    EXPECT_TRUE(s.RootTool->isRoot());
    EXPECT_TRUE(s.RootTool->isGroup());
    EXPECT_EQ(s.RootTool->Material, Material());
    EXPECT_EQ(s.RootTool->Material.Flags, 0x740);
    s.RootTool->addChild(newTool());
    // With true the scene is left without a root, unlike clear(false), which makes a fresh one.
    s.clear(true);
    EXPECT_EQ(s.RootTool, nullptr);
}

TEST_F(SceneTest, UpdateFlattensTheTreeWithIdsAndParents)
{
    Tree t;
    const InstanceList& l = t.scene.Main;
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l.Entries[0].tool, t.a);
    EXPECT_EQ(l.Entries[0].element, t.a->element());
    EXPECT_EQ(l.Entries[1].element, nullptr);
    EXPECT_EQ(l.Entries[3].tool, t.c);
    // A top-level entry is its own parent, which ends any walk upward: b1 goes 2, 1, 0 and stops
    // there, while c at 3 stops at once.
    EXPECT_EQ(l.Parents, (std::deque<int>{0, 0, 1, 3}));
    EXPECT_EQ(l.Items, (std::deque<int>{-1, -1, -1, -1}));
    for (Tool* x : {t.a, t.b, t.b1, t.c})
        EXPECT_EQ(l.tool(x->Index), x);
    // An entry's transform covers the tools above it but not its own matrix. So a has the
    // identity, b has the matrix of a, and b1 has b composed with a.
    EXPECT_EQ(l.transform(0), mat34());
    EXPECT_EQ(l.transform(1), t.a->matrix());
    EXPECT_TRUE(near(l.transform(2), composeTransforms(t.b->matrix(), t.a->matrix())));
    EXPECT_EQ(l.topObject(2), 0);
    EXPECT_EQ(l.topObject(3), 3);

    // A second collect appends with offset parents; Index follows the last.
    InstanceList twice = l;
    // The list already holds 4 entries, so the new parents 0, 0, 1, 3 become 4, 4, 5, 7.
    // Collecting also overwrites Index in the tools, moving b1 from 2 to 6 until the scene is
    // updated again.
    twice.collect(t.scene.RootTool);
    EXPECT_EQ(twice.Parents, (std::deque<int>{0, 0, 1, 3, 4, 4, 5, 7}));
    EXPECT_EQ(t.b1->Index, 6);
    t.scene.update(false);
    EXPECT_EQ(t.b1->Index, 2);

    // An entry linked to another reports that entry's transform and top.
    InstanceList linked = l;
    linked.Entries[2].link = 3;
    EXPECT_EQ(linked.topObject(2), 3);
    // Comparing addresses shows that the linked entry's own transform is returned, not merely an
    // equal value.
    EXPECT_EQ(&linked.transform(2), &linked.Transforms[3]);
}

TEST_F(SceneTest, PickAndLookup)
{
    Tree t;
    Scene& s = t.scene;
    // With four entries the valid ids are 1 to 4, so 0 and 5 test both ends. A failed pick leaves
    // nothing picked.
    EXPECT_FALSE(s.pick(0));
    EXPECT_FALSE(s.pick(5));
    EXPECT_EQ(s.PickedInstance, nullptr);
    ASSERT_TRUE(s.pick(t.id(t.b1)));
    EXPECT_EQ(s.PickedInstance, t.b1);
    EXPECT_EQ(s.PickedInstanceIndex, 2);
    EXPECT_EQ(s.PickedObject, t.a);
    EXPECT_EQ(s.PickedObjectIndex, 0);

    // Filled with wrong values first, to show that a failed lookup resets all four outputs to null
    // and identity.
    Tool *object = t.c, *instance = t.c;
    mat34 objectTransform = translation(1, 1, 1), instanceTransform = objectTransform;
    EXPECT_FALSE(s.lookup(0, object, instance, objectTransform, instanceTransform, false));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(objectTransform, mat34());
    EXPECT_EQ(instanceTransform, mat34());
    EXPECT_EQ(s.PickedInstance, t.b1);

    // With false as the last argument the lookup only reports, so the earlier pick of b1 stays.
    // With true, as for c below, it becomes the new pick.
    ASSERT_TRUE(s.lookup(t.id(t.b), object, instance, objectTransform, instanceTransform, false));
    EXPECT_EQ(object, t.a);
    EXPECT_EQ(instance, t.b);
    EXPECT_EQ(instanceTransform, t.a->matrix());
    EXPECT_EQ(s.PickedInstance, t.b1);
    ASSERT_TRUE(s.lookup(t.id(t.c), object, instance, objectTransform, instanceTransform, true));
    EXPECT_EQ(s.PickedInstance, t.c);
    EXPECT_EQ(s.PickedObject, t.c);
    EXPECT_EQ(s.PickedObjectIndex, 3);
}

TEST_F(SceneTest, PreviewListsCopiesAtEveryPlacementAndLinkedTarget)
{
    Tree t;
    Scene& s = t.scene;
    // This tool is in no scene. With its child, each placement adds two entries to the preview.
    std::unique_ptr<Tool> placed(newTool(fakeElement()));
    placed->addChild(newTool());
    const std::vector<mat34> placements{translation(1, 0, 0), translation(2, 0, 0), translation(3, 0, 0)};
    const mat34 offset = translation(0, 0, 1);

    // No pick: no target, whatever the target mode.
    s.previewObjects(placed.get(), offset, placements, TreeTarget::ttChild, false);
    // Index of the first previewed entry. Three placements of two tools give 6 entries, and each
    // copy's top is its own parent: 0, 0, 2, 2, 4, 4.
    const int k = 0;
    EXPECT_EQ(s.Preview.Parents, (std::deque<int>{k, k, k + 2, k + 2, k + 4, k + 4}));
    // Entry 2 is the top of the second copy, placed by the offset and then by placements[1]. Its
    // child at entry 3 adds the matrix of placed on top of that.
    EXPECT_TRUE(near(s.Preview.Transforms[2], composeTransforms(offset, placements[1])));
    EXPECT_TRUE(near(s.Preview.Transforms[3], composeTransforms(placed->matrix(), s.Preview.Transforms[2])));
    // Previewing must not write Index, or the ids of the real scene would no longer match its
    // list.
    EXPECT_EQ(placed->Index, -1);
    EXPECT_EQ(t.b1->Index, 2);

    // ttParent uses the picked top-level object, ttChild the picked instance.
    s.pick(t.id(t.b1));
    for (TreeTarget target : {TreeTarget::ttParent, TreeTarget::ttChild}) {
        s.clearPreview();
        s.previewObjects(placed.get(), offset, {mat34()}, target, false);
        ASSERT_EQ(s.Preview.size(), 2);
        const Tool* parent = target == TreeTarget::ttParent ? t.a : t.b1;
        // A list transform leaves out the tool's own matrix, so it is composed in here to get the
        // space in which children of the target live.
        const mat34 base = composeTransforms(parent->matrix(), s.Main.transform(parent->Index));
        EXPECT_TRUE(near(s.Preview.Transforms[0], composeTransforms(offset, base))) << int(target);
    }

    // With allLinks the copies repeat under each in-scene linked copy of the
    // target; a copy outside the scene is skipped.
    Tool* twin = s.RootTool->addChild(t.a->instantiate(true, translation(0, 5, 0), mat34()));
    // Also linked with a, but never added to the tree, so it must receive no copies.
    std::unique_ptr<Tool> outside(t.a->instantiate(false, mat34(), mat34()));
    s.update(true);
    s.pick(t.id(t.a));
    s.previewObjects(placed.get(), mat34(), {mat34()}, TreeTarget::ttParent, true);
    // Two targets, one placement and two tools give 4 entries: those at 0 and 1 stand under a,
    // those at 2 and 3 under its twin.
    ASSERT_EQ(s.Preview.size(), 4);
    EXPECT_EQ(s.Preview.Transforms[0], t.a->matrix());
    EXPECT_EQ(s.Preview.Transforms[2], twin->matrix());
    EXPECT_EQ(s.Preview.Parents, (std::deque<int>{0, 0, 2, 2}));

    // A linked copy added since the list was built has no entry to place
    // copies under: it is passed over.
    s.RootTool->addChild(t.a->instantiate(true, mat34(), mat34()));
    s.clearPreview();
    s.previewObjects(placed.get(), mat34(), {mat34()}, TreeTarget::ttParent, true);
    // Counting the new copy as a target would give 6. It was added without an update, so it has no
    // entry yet.
    EXPECT_EQ(s.Preview.size(), 4);
}

TEST_F(SceneTest, AddObjectsChoosesTheParent)
{
    Tree t;
    Scene& s = t.scene;
    std::unique_ptr<Tool> stamp(newTool(fakeElement(), translation(0, 0, 1)));
    const std::vector<mat34> two{translation(1, 0, 0), translation(2, 0, 0)};
    // A picked id, a target mode and the parent that should receive the copies.
    struct Case {
        int id, target;
        Tool* parent;
    };
    // Ids 0 and 99 match no entry and fall back to the root even in child mode. For b1, mode 1
    // gives the root, 2 its top-level object and 3 the tool itself. The high bit of an id is
    // ignored, so 0x80000003 means 3.
    const Case cases[] = {
        {0, 3, s.RootTool},
        {99, 3, s.RootTool},
        {t.id(t.b1), 1, s.RootTool},
        {t.id(t.b1), 2, t.a},
        {t.id(t.b1), 3, t.b1},
        {int(0x80000000u | unsigned(t.id(t.b1))), 3, t.b1}, // id as read from the id buffer
    };
    for (const Case& c : cases) {
        const std::size_t before = c.parent->Children.size();
        s.addObjects(c.id, stamp.get(), scaling(2), two, TreeTarget(c.target), false, false);
        ASSERT_EQ(c.parent->Children.size(), before + 2) << c.id << " " << c.target;
        Tool* copy = c.parent->Children.back();
        EXPECT_TRUE(copy->isInScene());
        EXPECT_TRUE(copy->isLinkedWith(stamp.get()));
        // The stamp's own matrix and the common scale are merged into Frame, while the placement
        // stays apart in Offset. The last copy therefore carries two[1].
        EXPECT_TRUE(near(copy->Frame, composeTransforms(stamp->matrix(), scaling(2))));
        EXPECT_EQ(copy->Offset, two[1]);
        // The ids in the table were taken once, before the loop. They stay right because copies go
        // after existing children, which keeps b1 at index 2, and the list grows to at most 4 + 12
        // = 16 entries, well below 99.
        s.update(true);
    }
    // A null stamp must be accepted and add nothing.
    s.addObjects(1, nullptr, mat34(), two, TreeTarget::ttScene, false, false);
    // Copies left in the scene are still linked with the stamp, so it leaves their ring before the
    // unique_ptr deletes it.
    stamp->unlinkSubtree();
}

TEST_F(SceneTest, AddObjectsWithAllLinksAddsUnderEveryLinkedParent)
{
    Tree t;
    Scene& s = t.scene;
    Tool* twin = s.RootTool->addChild(t.a->instantiate(true, mat34(), mat34()));
    std::unique_ptr<Tool> outside(t.a->instantiate(false, mat34(), mat34()));
    s.update(true);
    std::unique_ptr<Tool> stamp(newTool(fakeElement()));
    // The id names b1, but this mode resolves it to its top-level object a, and the copies then go
    // under each linked tool in the scene.
    s.addObjects(t.id(t.b1), stamp.get(), mat34(), {mat34(), mat34()}, TreeTarget::ttParent, true, false);
    // a had b and gains two; twin starts without children, since instantiate does not copy them,
    // and ends with two.
    EXPECT_EQ(t.a->Children.size(), 3u);
    EXPECT_EQ(twin->Children.size(), 2u);
    EXPECT_TRUE(outside->Children.empty());
    stamp->unlinkSubtree();
}

TEST_F(SceneTest, RecordedAddUndoesAndRedoesExactly)
{
    Tree t;
    Scene& s = t.scene;
    Tool* twin = s.RootTool->addChild(t.a->instantiate(true, mat34(), mat34()));
    s.update(true);
    Tool* stamp = s.RootTool->addChild(newTool(fakeElement()));
    stamp->addChild(newTool());
    // Includes the parents that gain children and the stamp whose ring grows, so a leftover of the
    // add shows in some entry.
    const std::vector<Tool*> all{s.RootTool, t.a, t.b, t.b1, t.c, twin, stamp};
    const Snapshot before(all);
    const int ids = Tool::NextId;

    std::vector<Tool*> added, copies, sources;
    s.addObjectsRecorded(t.id(t.b1), stamp, mat34(), {translation(1, 0, 0), translation(2, 0, 0)}, TreeTarget::ttParent,
                         true, false, added, copies, sources);
    // Two placements under two linked parents, a and twin, make four copies. The lists copies and
    // sources run in parallel, each copy paired with the stamp it came from.
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(copies, added);
    EXPECT_EQ(sources, std::vector<Tool*>(4, stamp));
    EXPECT_EQ(Tool::NextId, ids + 8); // each copy has a copied child
    const Snapshot after(all);

    // The steps a command keeps, replayed: undo detaches last first and
    // exchanges the pairs last to first; redo the reverse.
    for (int round = 0; round < 2; ++round) {
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            (*it)->detach();
        undoLinkPairs(copies, sources);
        EXPECT_TRUE(Snapshot(all) == before);
        // A count of 1 means the stamp is alone in its ring again.
        EXPECT_EQ(stamp->linkCount(), 1);
        // Attaching puts a tool at the end of its parent's children, so going forward restores the
        // order in which the copies were added.
        for (Tool* c : added)
            c->attach();
        redoLinkPairs(copies, sources);
        EXPECT_TRUE(Snapshot(all) == after);
    }

    // Undone for good: the copies belong to the command, which deletes them.
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        (*it)->detach();
    undoLinkPairs(copies, sources);
    for (Tool* c : added) {
        // A detached tool still points to its old parent, so the pointer is cleared before the
        // tool is deleted.
        c->Parent = nullptr;
        delete c;
    }
    EXPECT_TRUE(Snapshot(all) == before);
    s.addObjectsOnParent(t.c, nullptr, mat34(), {mat34()}, added, copies, sources);
    // A null stamp leaves the lists as they were. The four pointers refer to deleted tools by now,
    // so only the size may be read.
    EXPECT_EQ(added.size(), 4u);
}

TEST_F(SceneTest, EraseUndoesAndRedoesExactly)
{
    Tree t;
    Scene& s = t.scene;
    Tool* partner = s.RootTool->addChild(t.b1->instantiate(true, mat34(), mat34()));
    // The partner comes from b1 and is then linked with a, both inside the subtree to be erased,
    // while the partner itself stays in the scene.
    t.a->link(partner);
    const std::vector<Tool*> all{s.RootTool, t.a, t.b, t.b1, t.c, partner};
    // The last top-level object: attach puts it back at the end.
    s.RootTool->removeChild(t.a);
    // The root's children are now c, partner, a.
    s.RootTool->addChild(t.a);
    const Snapshot before(all);

    std::vector<Tool*> erased, nodes, previous;
    s.eraseObject(t.a, erased, nodes, previous);
    // Only the top of the erased subtree is listed here, while nodes holds all of it, parents
    // before children. Together with previous it is what the link undo needs.
    EXPECT_EQ(erased, std::vector<Tool*>{t.a});
    EXPECT_EQ(nodes, (std::vector<Tool*>{t.a, t.b, t.b1}));
    // The tool is gone from the root's children but keeps its Parent pointer, which tells attach
    // where to put it back.
    EXPECT_EQ(t.a->Parent, s.RootTool);
    EXPECT_EQ(s.RootTool->indexOfChild(t.a), -1);
    EXPECT_FALSE(partner->isLinked());
    const Snapshot after(all);

    for (int round = 0; round < 2; ++round) {
        for (auto it = erased.rbegin(); it != erased.rend(); ++it)
            (*it)->attach();
        undoLinkPairs(nodes, previous);
        EXPECT_TRUE(Snapshot(all) == before);
        for (Tool* e : erased)
            e->detach();
        redoLinkPairs(nodes, previous);
        EXPECT_TRUE(Snapshot(all) == after);
    }
    // Done for good: the command deletes the erased subtree.
    for (Tool* e : erased) {
        e->Parent = nullptr;
        delete e;
    }
    s.update(true);
    // Only c and partner are left.
    EXPECT_EQ(s.Main.size(), 2);
}

TEST_F(SceneTest, AppendMovesTheOtherScenesObjectsInOrder)
{
    Tree t;
    // On the heap because append takes the scene over and deletes it. Its tools are moved, not
    // copied, so x and y remain valid pointers.
    auto* other = new Scene;
    other->clear(false);
    Tool* x = other->RootTool->addChild(newTool(fakeElement()));
    Tool* y = other->RootTool->addChild(newTool());
    y->addChild(newTool());
    const int count = Tool::COUNT;
    EXPECT_TRUE(t.scene.append(other));
    EXPECT_EQ(Tool::COUNT, count - 1); // only the other root is gone
    EXPECT_EQ(t.scene.RootTool->Children, (std::deque<Tool*>{t.a, t.c, x, y}));
    EXPECT_EQ(x->Parent, t.scene.RootTool);
    EXPECT_TRUE(x->isInScene());
    // Null and the scene itself both count as success and change nothing. Appending a scene to
    // itself must not delete it or double its children.
    EXPECT_TRUE(t.scene.append(nullptr));
    EXPECT_TRUE(t.scene.append(&t.scene));
    EXPECT_EQ(t.scene.RootTool->Children.size(), 4u);
}

TEST_F(SceneTest, AncestorsWalkUpToTheTopLevelObject)
{
    Tree t;
    Scene& s = t.scene;
    // Filled beforehand to show that a failed call empties the list.
    std::vector<Tool*> chain{t.c};
    std::vector<mat34> transforms{mat34()};
    EXPECT_FALSE(s.ancestors(0, chain, transforms, -1));
    EXPECT_TRUE(chain.empty());
    EXPECT_FALSE(s.ancestors(5, chain, transforms, -1));
    // The last argument limits how many tools are listed, counting up from the picked one: 0 lists
    // none, 1 lists b1 alone, and -1 sets no limit.
    EXPECT_TRUE(s.ancestors(t.id(t.b1), chain, transforms, 0));
    EXPECT_TRUE(chain.empty());
    EXPECT_TRUE(s.ancestors(t.id(t.a), chain, transforms, -1));
    EXPECT_TRUE(chain.empty());

    EXPECT_TRUE(s.ancestors(t.id(t.b1), chain, transforms, -1));
    // Ordered from the outside in, without the top-level object a. Picking a itself therefore
    // succeeds with an empty chain.
    EXPECT_EQ(chain, (std::vector<Tool*>{t.b, t.b1}));
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(transforms[0], s.Main.transform(1));
    EXPECT_EQ(transforms[1], s.Main.transform(2));
    EXPECT_TRUE(t.b->Flags & Tool::Marked);
    EXPECT_FALSE(t.a->Flags & Tool::Marked);
    // The second walk clears the marks of the first.
    s.ancestors(t.id(t.b1), chain, transforms, -1);
    EXPECT_FALSE(t.b->Flags & Tool::Marked);
    EXPECT_FALSE(t.b1->Flags & Tool::Marked);

    EXPECT_TRUE(s.ancestors(t.id(t.b1), chain, transforms, 1));
    EXPECT_EQ(chain, std::vector<Tool*>{t.b1});
    // Repeating the walk leaves b1 unmarked again. The marks live in the tools and carry over from
    // one call to the next.
    EXPECT_TRUE(s.ancestors(t.id(t.b1), chain, transforms, 1));
    EXPECT_FALSE(t.b1->Flags & Tool::Marked);
}

TEST_F(SceneTest, IndexTargetsHoldersIdsAndTime)
{
    Tree t;
    Scene& s = t.scene;
    // Gives the same numbers as the ids, with 0 standing for the root.
    EXPECT_EQ(s.indexOf(s.RootTool), 0);
    EXPECT_EQ(s.indexOf(t.b1), 3);

    Tool* twin = s.RootTool->addChild(t.a->instantiate(true, mat34(), mat34()));
    std::unique_ptr<Tool> outside(t.a->instantiate(false, mat34(), mat34()));
    s.update(true);
    std::vector<Tool*> out;
    s.collectTargets(out, t.id(t.a), TargetScope{true, false, true});
    // This scope adds the subtree of a and its linked copy in the scene, but not the copy outside.
    // The empty scope below yields the picked tool alone.
    EXPECT_EQ(out, (std::vector<Tool*>{t.a, t.b, t.b1, twin}));
    out.clear();
    s.collectTargets(out, t.id(t.b), TargetScope{});
    EXPECT_EQ(out, std::vector<Tool*>{t.b});
    out.clear();
    s.collectTargets(out, 0, TargetScope{true, true, false});
    // Id 0 stands for the root, which is returned without its subtree whatever this scope asks
    // for.
    EXPECT_EQ(out, std::vector<Tool*>{s.RootTool});

    out.clear();
    EXPECT_TRUE(s.holdersOf(t.a->element(), out));
    // Linked tools share one element, so twin is found too. The outside copy is not, because only
    // tools in the scene are searched.
    EXPECT_EQ(out, (std::vector<Tool*>{t.a, twin}));
    out.clear();
    auto loose = fakeElement();
    EXPECT_FALSE(s.holdersOf(loose.get(), out));

    s.rebuildIdMap();
    // The five tools are a, b, b1, c and twin; the root and the outside copy have no entry.
    EXPECT_EQ(s.ById.size(), 5u);
    EXPECT_EQ(s.ById.at(t.b1->Id), t.b1);
    EXPECT_EQ(s.ById.count(s.RootTool->Id), 0u);

    // The result tells whether anything changed with time, not whether the time was set: the tools
    // in the scene store 1.5 and pass it to their elements either way.
    EXPECT_FALSE(s.setTime(1.5)) << "nothing changes with time";
    EXPECT_EQ(t.b1->Time, 1.5);
    EXPECT_EQ(fakeOf(t.b1)->animatedTo, 1.5);
    EXPECT_EQ(twin->Time, 1.5);
    EXPECT_EQ(outside->Time, 0);
    // One element deep in the tree that changes with time is enough.
    fakeOf(t.b1)->moves = true;
    EXPECT_TRUE(s.setTime(2.0));
    fakeOf(t.b1)->moves = false;
    s.setTime(0);
}

// The drawing in progress belongs to the scene on screen: clearing that
// scene ends it, while deleting a loaded scene after appending it must not.
TEST_F(SceneTest, OnlyTheSceneOnScreenResetsTheDrawing)
{
    // A static shared by all scenes, so clearing or deleting any of them could end the drawing.
    Tool::DrawTool = newTool(fakeElement());
    {
        auto* loaded = new Scene;
        loaded->clear(false);
        // The second clear replaces a root that already exists, and even that must leave the
        // drawing alone.
        loaded->clear(false);
        loaded->RootTool->addChild(newTool());
        Tree t;
        t.scene.append(loaded);
        // The tree's a and c plus the one tool that was moved in. The loaded scene is already
        // deleted here.
        EXPECT_EQ(t.scene.RootTool->Children.size(), 3u);
    }
    ASSERT_NE(Tool::DrawTool, nullptr);
    Scene::instance().clear(false);
    EXPECT_EQ(Tool::DrawTool, nullptr);
    // Leaves the shared scene without a root, so that no tools outlast this test.
    Scene::instance().clear(true);
}

} // namespace
