/*
 * Builds small trees of tools under a Root and checks them as tools are added, cloned, marked,
 * drawn and deleted. Ownership runs through the child lists: deleting a tool deletes what it
 * lists, so a test deletes by hand, or holds in a unique_ptr, a tool that no parent lists. Linked
 * copies form a ring through Next, and the linked setters pick members of it by scene flag and
 * parent. Tool::COUNT, Tool::NextId and Tool::FrameTime are static, so counts are compared with a
 * value taken beforehand and the frame time is set back to 0.
 */
#include "SceneTestSupport.h"

#include "Deformers/StampImage.h"
#include "Scene/Tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

namespace {

using namespace tam;
using namespace tam::test;

using ToolTreeTest = LiveCountTest;

TEST_F(ToolTreeTest, NewToolIsShownUnlinkedAndCounted)
{
    const int before = Tool::COUNT;
    const int id = Tool::NextId;
    std::unique_ptr<Tool> t(newTool());
    EXPECT_EQ(t->Id, id);
    EXPECT_EQ(Tool::COUNT, before + 1);
    EXPECT_EQ(t->Flags, Tool::Shown);
    // A ring of one: a tool that is not linked points to itself, so a walk along Next does not
    // meet a null.
    EXPECT_EQ(t->Next, t.get());
    EXPECT_EQ(t->Index, -1);
    EXPECT_EQ(t->VoxelSize, 0.01);
    EXPECT_FALSE(t->isInScene());
    EXPECT_TRUE(t->isGroup());

    Root root;
    EXPECT_TRUE(root.isInScene());
    EXPECT_TRUE(root.isRoot());
    EXPECT_EQ(root.Material, Material());
    EXPECT_EQ(root.Material.Flags, 0x740);
}

// Tools are made by loading jobs as well as on the GUI thread.
TEST_F(ToolTreeTest, IdsAndLiveCountStayExactAcrossThreads)
{
    constexpr int perThread = 2000;
    // All four lists exist before the first thread starts, so the references held by the threads
    // stay valid. Each thread writes to its own list and needs no lock for it.
    std::vector<std::vector<int>> ids(4);
    std::vector<std::thread> threads;
    for (auto& list : ids)
        threads.emplace_back([&list] {
            for (int i = 0; i < perThread; ++i) {
                // The tool dies at the end of each pass, so creation and destruction overlap
                // between threads, and an id must not come back once its tool is gone.
                Tool t{Shared<Element>(), mat34(), mat34(), Material()};
                list.push_back(t.Id);
            }
        });
    for (auto& th : threads)
        th.join();
    std::set<int> unique;
    for (const auto& list : ids)
        unique.insert(list.begin(), list.end());
    EXPECT_EQ(unique.size(), std::size_t(4 * perThread));
}

TEST_F(ToolTreeTest, ChildListOperations)
{
    Root root;
    Tool* outside = newTool();
    Tool* a = newTool();
    Tool* b = newTool();
    Tool* c = newTool();

    EXPECT_EQ(root.addChild(nullptr), nullptr);
    EXPECT_EQ(root.insertChild(0, nullptr), nullptr);
    EXPECT_TRUE(root.Children.empty());

    // addChild gives the child the parent's scene flag, insertChild does not.
    EXPECT_EQ(root.addChild(a), a);
    EXPECT_TRUE(a->isInScene());
    EXPECT_EQ(a->Parent, &root);
    b->Flags |= Tool::InScene;
    outside->addChild(b); // a parent out of the scene clears the flag
    EXPECT_FALSE(b->isInScene());
    outside->removeChild(b);
    root.insertChild(0, b);
    EXPECT_FALSE(b->isInScene());
    root.insertChild(-1, c);
    EXPECT_EQ(root.Children, (std::deque<Tool*>{b, a, c}));
    EXPECT_EQ(root.indexOfChild(c), 2);
    EXPECT_EQ(root.indexOfChild(outside), -1);

    // Not a child: -1, and the tool keeps its parent.
    Tool* d = newTool();
    a->addChild(d);
    EXPECT_EQ(root.removeChild(d), -1);
    EXPECT_EQ(d->Parent, a);

    // Detach and attach move the entry to the end and keep Parent.
    b->detach();
    EXPECT_EQ(b->Parent, &root);
    EXPECT_EQ(root.Children, (std::deque<Tool*>{a, c}));
    b->attach();
    EXPECT_EQ(root.Children, (std::deque<Tool*>{a, c, b}));

    // The first of two entries of the same tool is removed.
    root.insertChild(0, c);
    // The list is {c, a, c, b} at this point. Index 0 goes and Parent is cleared, although the
    // second entry of c is still listed.
    EXPECT_EQ(root.removeChild(c), 0);
    EXPECT_EQ(c->Parent, nullptr);
    EXPECT_EQ(root.Children, (std::deque<Tool*>{a, c, b}));
    // takeChild(1) leaves {a, b}, and setChild(1, c) then puts c in the place of b. Nothing lists
    // b any more and setChild does not delete it, so the test does so below.
    EXPECT_EQ(root.takeChild(1), c);
    root.setChild(1, c);
    EXPECT_EQ(c->Parent, &root);
    EXPECT_EQ(root.Children, (std::deque<Tool*>{a, c}));
    delete b;
    delete outside;
}

TEST_F(ToolTreeTest, ContainsSearchesTheWholeSubtreeAndNeverClears)
{
    Root root;
    Tool* a = root.addChild(newTool());
    Tool* b = a->addChild(newTool());
    std::unique_ptr<Tool> other(newTool());
    // An in-out flag: contains sets it to true on a hit and otherwise leaves it alone, so one flag
    // can gather several searches and the caller must reset it between independent ones.
    bool found = false;
    a->contains(b, found);
    EXPECT_TRUE(found);
    found = false;
    b->contains(a, found);
    EXPECT_FALSE(found);
    found = true;
    a->contains(other.get(), found);
    EXPECT_TRUE(found);
}

TEST_F(ToolTreeTest, CollectToolsNumbersTheSubtreesInPreOrder)
{
    Root root;
    Tool* a = root.addChild(newTool());
    Tool* a1 = a->addChild(newTool());
    Tool* b = root.addChild(newTool());
    Tool* b1 = b->addChild(newTool());
    std::vector<Tool*> list;
    // Each tool comes before its children and Index is its position in the list. The root is left
    // out and keeps Index -1.
    root.collectTools(list);
    EXPECT_EQ(list, (std::vector<Tool*>{a, a1, b, b1}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list[std::size_t(i)]->Index, i);
    EXPECT_EQ(root.Index, -1);
}

TEST_F(ToolTreeTest, DeleteMarkedChildrenRemovesEachMarkedChildOnce)
{
    Root root;
    Tool* a = root.addChild(newTool());
    Tool* b = root.addChild(newTool());
    Tool* c = root.addChild(newTool());
    Tool* b1 = b->addChild(newTool());
    // This unnamed child is not marked but goes with a, which is why four tools disappear below:
    // a, its child, c and b1.
    a->addChild(newTool());
    a->Flags |= Tool::Marked;
    c->Flags |= Tool::Marked;
    b1->Flags |= Tool::Marked;
    const int before = Tool::COUNT;
    root.deleteMarkedChildren();
    EXPECT_EQ(root.Children, (std::deque<Tool*>{b}));
    EXPECT_TRUE(b->Children.empty());
    EXPECT_EQ(Tool::COUNT, before - 4);
}

TEST_F(ToolTreeTest, DeletingAToolTakesItsChildrenAndLeavesParentAndRing)
{
    Root root;
    Shared<Element> e = fakeElement();
    Tool* t = root.addChild(newTool(e));
    t->addChild(newTool());
    t->addChild(newTool());
    Tool* partner = root.addChild(newTool());
    // A ring of two: when t goes, partner must close the ring on itself, or its Next would point
    // to freed memory.
    t->link(partner);
    const int elementCount = Element::COUNT;
    e = Shared<Element>();
    EXPECT_EQ(Element::COUNT, elementCount); // the tool still holds it

    const int before = Tool::COUNT;
    delete t;
    EXPECT_EQ(Tool::COUNT, before - 3);
    EXPECT_EQ(Element::COUNT, elementCount - 1);
    EXPECT_EQ(root.Children, (std::deque<Tool*>{partner}));
    EXPECT_FALSE(partner->isLinked());

    Tool* drawn = newTool();
    // DrawTool does not own the tool, so deleting that tool must reset it, or it would dangle.
    Tool::DrawTool = drawn;
    delete drawn;
    EXPECT_EQ(Tool::DrawTool, nullptr);
}

TEST_F(ToolTreeTest, CloneSharesTheElementAndJoinsTheRing)
{
    Root root;
    Shared<Element> e = fakeElement();
    Tool* t = root.addChild(newTool(e, translation(1, 0, 0), translation(0, 2, 0)));
    // Highlighted, and InScene from addChild, are the flags the clone is expected to lose;
    // SeeThrough and FacesView carry over.
    t->Flags |= Tool::SeeThrough | Tool::FacesView | Tool::Highlighted;
    t->RotationConstraint = vec3(0, 0, 1);
    t->TranslationConstraint = vec3(1, 0, 0);
    t->RotationMultiplicity = 3;
    t->Speed = 2;
    t->Delay = 0.5f;
    t->VoxelSize = 0.5;
    t->Material.Color.x = 7;
    const int holders = e.useCount();

    // Each pass deletes its copy at the end, so the second pass starts again with a ring of one
    // and the same number of holders.
    for (bool keepOffset : {false, true}) {
        Tool* copy = t->clone(keepOffset);
        EXPECT_EQ(copy->Frame, t->Frame);
        EXPECT_EQ(copy->Offset, keepOffset ? t->Offset : mat34());
        EXPECT_EQ(copy->ElementRef, e);
        EXPECT_EQ(e.useCount(), holders + 1);
        EXPECT_EQ(t->Next, copy); // directly after the source
        EXPECT_FALSE(copy->isInScene());
        EXPECT_TRUE(t->isInScene());
        EXPECT_EQ(copy->Flags, Tool::Shown | Tool::SeeThrough | Tool::FacesView);
        EXPECT_EQ(copy->RotationConstraint, t->RotationConstraint);
        EXPECT_EQ(copy->TranslationConstraint, t->TranslationConstraint);
        EXPECT_EQ(copy->RotationMultiplicity, 3);
        EXPECT_EQ(copy->Speed, 2);
        EXPECT_EQ(copy->Delay, 0.5f);
        // Not carried over: the source has 0.5, the clone starts with the default 0.01.
        EXPECT_EQ(copy->VoxelSize, 0.01);
        EXPECT_EQ(copy->Material, t->Material);
        // Copy and the operand flag are working marks of a clone run and must be gone from the
        // source afterwards, or a later run could take an old copy for its own.
        EXPECT_EQ(t->Copy, nullptr);
        EXPECT_FALSE(t->isOperand());
        delete copy;
    }
    EXPECT_FALSE(t->isLinked());
}

TEST_F(ToolTreeTest, CloneCopiesOperandChildrenOnceAndPlacedCloneComposes)
{
    Root root;
    Tool* t = root.addChild(newTool(fakeElement(), translation(1, 0, 0), translation(0, 2, 0)));
    Tool* a = t->addChild(newTool(fakeElement()));
    Tool* b = t->addChild(newTool());
    b->addChild(newTool());

    // cloneTree copies operand children only and reuses a copy already made.
    t->setOperand(true);
    a->setOperand(true);
    // Cloning a first leaves a copy for the run on t to pick up, so a is not copied twice; b is no
    // operand and is left out.
    Tool* earlier = a->cloneTree();
    Tool* tree = t->cloneTree();
    ASSERT_EQ(tree->Children.size(), 1u);
    EXPECT_EQ(tree->Children[0], earlier);
    // Ends the operand run on t and everything below it before the next kind of clone. Deleting
    // tree also deletes earlier, which is its child.
    t->setOperandSubtree(false);
    delete tree;

    // clonePlaced: Frame = the whole transform then m, Offset as given.
    const mat34 m = turnZ(90), offset = translation(0, 0, 5);
    Tool* placed = t->clonePlaced(m, offset);
    EXPECT_TRUE(near(placed->Frame, composeTransforms(t->matrix(), m)));
    EXPECT_EQ(placed->Offset, offset);
    EXPECT_TRUE(placed->isInScene());
    ASSERT_EQ(placed->Children.size(), 2u);
    EXPECT_EQ(placed->Children[1]->Children.size(), 1u);
    EXPECT_TRUE(placed->Children[0]->isInScene());
    EXPECT_TRUE(placed->Children[0]->isLinkedWith(a));
    EXPECT_EQ(placed->Children[1]->Parent, placed);
    for (Tool* x : {t, a, b, b->Children[0]})
        EXPECT_FALSE(x->isOperand());
    delete placed;
}

TEST_F(ToolTreeTest, ExplodeListsTheChildrenOfGroupsOnly)
{
    Root root;
    Tool* group = root.addChild(newTool());
    Tool* a = group->addChild(newTool(fakeElement()));
    Tool* b = group->addChild(newTool());
    EXPECT_EQ(group->explode(), (std::deque<Tool*>{a, b}));
    EXPECT_EQ(group->Children.size(), 2u);
    EXPECT_TRUE(a->explode().empty());
}

TEST_F(ToolTreeTest, RenderMatrixFollowsTheOrientationMode)
{
    std::unique_ptr<Tool> t(newTool(Shared<Element>(), turnZ(30), translation(1, 2, 3)));
    const mat34 base = translation(0, 0, 1);
    const mat34 plain = composeTransforms(t->matrix(), base);
    // The turns are all about z, so their angles add up: l * turn * l gives 30 + 10 + 30 = 70 for
    // the camera and 30 - 20 + 30 = 40 for the view.
    const Matrix3<double> camera = turnZ(10).linear(), view = turnZ(-20).linear();
    struct Case {
        uint16_t bits;
        Matrix3<double> turn;
    };
    const Case cases[] = {
        {0, Matrix3<double>()}, {Tool::FacesCamera, camera}, {Tool::FacesView, view}, {Tool::OrientationBits, view}};
    for (const Case& c : cases) {
        t->Flags = uint16_t(Tool::Shown | c.bits);
        const mat34 r = t->renderMatrix(base, camera, view);
        if (c.bits == 0) {
            EXPECT_EQ(r, plain);
            continue;
        }
        const Matrix3<double> l = plain.linear();
        EXPECT_TRUE(near(r, mat34(l * c.turn * l, plain.origin()))) << c.bits;
    }
}

TEST_F(ToolTreeTest, RenderDrawsWithTheAdjustedStateAndAnimationTime)
{
    Root root;
    Tool* t = root.addChild(newTool(fakeElement()));
    FakeElement* e = fakeOf(t);
    t->Delay = 0.5f;
    t->Speed = 2.0f;
    // animate hands the frame time on as it is, 2.0, while render applies the tool's own values:
    // (2.0 + 0.5) * 2.0 = 5.0.
    Tool::FrameTime = 2.0;
    root.animate();
    EXPECT_EQ(t->Time, 2.0);
    EXPECT_EQ(e->animatedTo, 2.0);

    t->Material.Flags = Material::Flipped;
    TRenderState state = TRenderState::oneSided(rtPBR);
    state.backface = true;
    const mat34 local = translation(1, 0, 0), world = turnZ(90);
    t->render(e, state, local, world, 5, 6, 7, 8);
    EXPECT_EQ(e->rendered, 1);
    EXPECT_EQ(e->ended, 1);
    EXPECT_FLOAT_EQ(e->renderTime, 5.0f);
    EXPECT_EQ(e->renderMaterial, &t->Material);
    EXPECT_EQ(e->ids, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_TRUE(near(e->renderWorld, composeTransforms(local, world)));
    EXPECT_EQ(e->renderState.type, rtPBR);
    EXPECT_FALSE(e->renderState.twoSided);
    EXPECT_TRUE(e->renderState.backface);
    EXPECT_TRUE(e->renderState.mirrored);

    t->Material.Flags = Material::TwoSided;
    t->renderShader(e, state);
    EXPECT_TRUE(e->shaderState.twoSided);
    EXPECT_FALSE(e->shaderState.mirrored);

    // A failed begin draws nothing; a group or no element does nothing.
    e->beginResult = false;
    t->render(e, state, local, world, 1, 1, 1, 1);
    EXPECT_EQ(e->rendered, 1);
    e->beginResult = true;
    t->render(nullptr, state, local, world, 1, 1, 1, 1);
    Tool* group = root.addChild(newTool());
    group->render(e, state, local, world, 1, 1, 1, 1);
    // The first render and the one whose begin failed. The null element and the group return
    // before begin is called.
    EXPECT_EQ(e->begun, 2);
    Tool::FrameTime = 0;
}

TEST_F(ToolTreeTest, SculptReachesTheElementOnlyWhenItCan)
{
    std::unique_ptr<Tool> t(newTool(fakeElement()));
    std::unique_ptr<Tool> group(newTool());
    const StrokeList strokes(2, nullptr);
    struct Image : StampImage {
        int width() const override { return 1; }
        int height() const override { return 1; }
        float maxValue() const override { return 1; }
        float sample(float, float) const override { return 1; }
    } image;
    // Three calls that must not reach the element: no strokes, a tool without an element, and mode
    // 16 without an image.
    t->sculpt(StrokeList(), SculptMode(12), nullptr);
    group->sculpt(strokes, SculptMode(12), &image);
    t->sculpt(strokes, SculptMode(16), nullptr); // stamp mode without a stamp image
    EXPECT_EQ(fakeOf(t.get())->sculpted, 0);
    t->sculpt(strokes, SculptMode(16), &image);
    t->sculpt(strokes, SculptMode(20), nullptr);
    // Two calls with two strokes each. Mode 20 needs no image.
    EXPECT_EQ(fakeOf(t.get())->sculpted, 4);
    // The element gets the handle the tool holds it by.
    EXPECT_TRUE(fakeOf(t.get())->sculptedSelf);
}

// A tool with linked copies: one in the scene under the same parent, one in
// the scene under another parent, one outside the scene.
struct Family {
    // Members are built in this order because the later ones need those above them, and destroyed
    // in reverse, so outside goes while the root's tree is still alive.
    Root root;
    Tool* parent = root.addChild(newTool());
    Tool* tool = parent->addChild(newTool(fakeElement()));
    Tool* sibling = parent->addChild(tool->instantiate(false, mat34(), mat34()));
    Tool* cousin = root.addChild(tool->instantiate(false, mat34(), mat34()));
    std::unique_ptr<Tool> outside{tool->instantiate(false, mat34(), mat34())};
};

TEST_F(ToolTreeTest, LinkedChoiceFollowsSceneAndParent)
{
    Family f;
    ASSERT_EQ(f.tool->linkCount(), 4);
    struct Case {
        bool linked, sameParent;
        std::vector<Tool*> expected;
    };
    const Case cases[] = {
        {false, false, {f.tool}},
        {true, false, {f.tool, f.cousin, f.sibling}},
        {true, true, {f.tool, f.sibling}},
    };
    for (const Case& c : cases) {
        std::vector<Tool*> linked;
        f.tool->collectLinked(linked, c.linked, c.sameParent);
        // The order along the ring is not part of what is tested, so both lists are sorted before
        // the comparison.
        std::sort(linked.begin(), linked.end());
        std::vector<Tool*> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(linked, expected) << c.linked << c.sameParent;

        std::vector<Tool*> marked;
        // mark has to choose the same tools as collectLinked, and also sets their flag; clearMarks
        // undoes the flags and empties the list.
        f.tool->mark(marked, c.linked, c.sameParent);
        std::sort(marked.begin(), marked.end());
        EXPECT_EQ(marked, expected);
        for (Tool* t : expected)
            EXPECT_TRUE(t->Flags & Tool::Marked);
        clearMarks(marked);
        EXPECT_TRUE(marked.empty());
        for (Tool* t : expected)
            EXPECT_FALSE(t->Flags & Tool::Marked);
    }

    // Without a parent, sameParent does not narrow the choice.
    std::vector<Tool*> all;
    f.cousin->collectLinked(all, true, true);
    EXPECT_EQ(all.size(), 1u);
    f.parent->removeChild(f.tool);
    // Removed from its parent, the tool is put in the scene by its flag alone. The list is not
    // cleared: 1 from before plus tool, sibling and cousin makes 4.
    f.tool->Flags |= Tool::InScene;
    f.tool->collectLinked(all, true, true);
    EXPECT_EQ(all.size(), 4u);
    f.parent->addChild(f.tool);

    // Out of the scene and not linked: mark does nothing.
    std::vector<Tool*> none;
    f.outside->mark(none, false, false);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(f.outside->Flags & Tool::Marked);

    // The root only ever lists itself.
    std::vector<Tool*> rootList;
    f.root.collectLinked(rootList, true, true);
    EXPECT_EQ(rootList, std::vector<Tool*>{&f.root});
}

TEST_F(ToolTreeTest, CollectFlaggedAndAffected)
{
    Family f;
    f.sibling->Flags |= Tool::Highlighted;
    f.outside->Flags |= Tool::Highlighted;
    std::vector<Tool*> flagged;
    // The tool counts itself without being highlighted and comes last. With true the result is
    // sibling and tool; with false the copy outside the scene joins them, which makes 3.
    EXPECT_EQ(f.tool->collectFlagged(flagged, true), 2);
    EXPECT_EQ(f.tool->collectFlagged(flagged, false), 3);
    EXPECT_EQ(flagged.back(), f.tool);

    Tool* child = f.tool->addChild(newTool());
    child->addChild(newTool());
    std::vector<Tool*> affected;
    f.outside->collectAffected(affected, LinkScope::Self, true);
    EXPECT_EQ(affected, std::vector<Tool*>{f.outside.get()});
    affected.clear();
    f.tool->collectAffected(affected, LinkScope::SameParent, true);
    // The direct child follows its tool, but the child of child is not listed. cousin has another
    // parent and is left out.
    EXPECT_EQ(affected, (std::vector<Tool*>{f.tool, child, f.sibling}));
}

TEST_F(ToolTreeTest, MaterialAndPropertiesReachTheChosenLinkedCopies)
{
    Family f;
    Material m;
    m.Color = wvec4{1, 2, 3, 4};
    m.Rough = 32767;
    m.Flags = Material::Flipped;
    const Material before = f.tool->Material;

    // Alpha only, on every in-scene copy.
    f.tool->setMaterial(m, Material::MaskAlpha, true, false);
    for (Tool* t : {f.tool, f.sibling, f.cousin})
        EXPECT_EQ(t->Material.Color, (wvec4{65535, 65535, 65535, 4}));
    EXPECT_EQ(f.outside->Material, before);

    // Colour with alpha, roughness clamped, Flipped copied, TwoSided kept;
    // only under the same parent.
    f.tool->setMaterial(m, Material::MaskColor | Material::MaskAlpha | Material::MaskRough | Material::Flipped, true,
                        true);
    for (Tool* t : {f.tool, f.sibling}) {
        EXPECT_EQ(t->Material.Color, m.Color);
        EXPECT_EQ(t->Material.Rough, 32766);
        EXPECT_EQ(t->Material.Flags, before.Flags | Material::Flipped);
    }
    EXPECT_EQ(f.cousin->Material.Rough, 0);
    EXPECT_EQ(f.cousin->Material.Flags, before.Flags);

    f.tool->setSpeed(2.0f, true, false);
    EXPECT_EQ(f.cousin->Speed, 2.0f);
    EXPECT_EQ(f.outside->Speed, 1.0f);
    // With linked false a setter works on the tool itself whatever its scene flag, unlike mark,
    // which skips such a tool.
    f.outside->setSpeed(3.0f, false, false); // not in the scene, still changed
    EXPECT_EQ(f.outside->Speed, 3.0f);
    f.tool->setDelay(0.25f, true, true);
    EXPECT_EQ(f.sibling->Delay, 0.25f);
    EXPECT_EQ(f.cousin->Delay, 0.0f);

    f.tool->Flags |= Tool::FacesView;
    // The orientation bits are replaced as a group, so FacesView disappears; other flags, such as
    // InScene, must survive.
    f.tool->setOrientation(Tool::FacesCamera, false, false);
    EXPECT_EQ(f.tool->Flags & Tool::OrientationBits, Tool::FacesCamera);
    f.tool->setOrientation(0, false, false);
    EXPECT_EQ(f.tool->Flags & Tool::OrientationBits, 0);
    EXPECT_TRUE(f.tool->isInScene());

    // 0xFEFF and 0xFF00 are neighbouring values, so this pins the limit: alpha below 0xFF00 is
    // transparent, and SeeThrough makes the tool transparent even at an alpha that is not.
    f.tool->Material.Color.w = 0xFEFF;
    EXPECT_TRUE(f.tool->isTransparent());
    f.tool->Material.Color.w = 0xFF00;
    EXPECT_FALSE(f.tool->isTransparent());
    f.tool->Flags |= Tool::SeeThrough;
    EXPECT_TRUE(f.tool->isTransparent());
}

TEST_F(ToolTreeTest, CollectInstancesListsParentsAndTags)
{
    Root root;
    Tool* a = root.addChild(newTool(Shared<Element>(), translation(1, 0, 0)));
    Tool* b = a->addChild(newTool(Shared<Element>(), mat34(), turnZ(90)));
    Tool* b1 = b->addChild(newTool());
    Tool* c = root.addChild(newTool());

    std::vector<Tool*> instances;
    std::vector<mat34> matrices;
    std::vector<int> parents, tags;
    a->collectInstances(instances, matrices, parents, tags, false, translation(0, 0, 9), 4, 3);
    EXPECT_EQ(instances, std::vector<Tool*>{a});
    EXPECT_EQ(parents, std::vector<int>{4});
    EXPECT_EQ(tags, std::vector<int>{3});

    // The four lists run in parallel and parents holds positions in instances, so they are cleared
    // together.
    instances.clear();
    matrices.clear();
    parents.clear();
    tags.clear();
    root.collectInstances(instances, matrices, parents, tags, true, mat34(), 0, -1);
    EXPECT_EQ(instances, (std::vector<Tool*>{a, b, b1, c}));
    // b names a at 0 and b1 names b at 1. A direct child of the root names its own position: a is
    // 0 and c is 3.
    EXPECT_EQ(parents, (std::vector<int>{0, 0, 1, 3}));
    EXPECT_EQ(tags, (std::vector<int>{-1, -1, -1, -1}));
    // The matrix stored is that of the chain above the tool, without its own: none for a, a's for
    // b, b's and then a's for b1.
    EXPECT_EQ(matrices[0], mat34());
    EXPECT_EQ(matrices[1], a->matrix());
    EXPECT_TRUE(near(matrices[2], composeTransforms(b->matrix(), a->matrix())));

    std::unordered_map<int, Tool*> byId;
    root.registerIds(byId);
    root.registerIds(byId);
    EXPECT_EQ(byId.size(), 4u);
    EXPECT_EQ(byId.at(b1->Id), b1);
    EXPECT_EQ(byId.count(root.Id), 0u);
}

} // namespace
