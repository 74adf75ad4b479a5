/*
 * Exercises the rings that join tools through their Next pointers, where a tool alone points to
 * itself. Exchanging the Next pointers of two tools joins their rings if they are in different
 * ones and splits the ring if they share one, so one operation serves both undo and redo. Changes
 * are recorded as two parallel lists, each tool with its predecessor, and replayed backwards to
 * undo and forwards to redo. The last tests cover loading, where indices from a file are turned
 * into children, rings and elements, or refused as a whole.
 */
#include "SceneTestSupport.h"

#include "Scene/Scene.h"
#include "Scene/Tool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tam;
using namespace tam::test;

using LinkRingTest = LiveCountTest;

// The Next pointer of every listed tool, to compare ring states exactly.
std::vector<Tool*> nextOf(const std::vector<Tool*>& tools)
{
    std::vector<Tool*> out;
    for (Tool* t : tools)
        out.push_back(t->Next);
    return out;
}

// Owns tools that have no parent, so each is freed by its own pointer and ring links carry no
// ownership.
struct Pool {
    explicit Pool(int n)
    {
        for (int i = 0; i < n; ++i)
            tools.emplace_back(newTool());
    }
    Tool* operator[](int i) const { return tools[std::size_t(i)].get(); }
    std::vector<Tool*> all() const
    {
        std::vector<Tool*> out;
        for (const auto& t : tools)
            out.push_back(t.get());
        return out;
    }
    std::vector<std::unique_ptr<Tool>> tools;
};

TEST_F(LinkRingTest, AToolAloneIsItsOwnRing)
{
    std::unique_ptr<Tool> t(newTool());
    EXPECT_EQ(t->linkCount(), 1);
    EXPECT_FALSE(t->isLinked());
    EXPECT_EQ(t->previousLink(), t.get());
    EXPECT_TRUE(t->isLinkedWith(t.get()));
    // A lone tool is its own predecessor, so unlink returns the tool itself and leaves Next as it
    // was.
    EXPECT_EQ(t->unlink(), t.get());
    EXPECT_EQ(t->Next, t.get());
}

TEST_F(LinkRingTest, JoinSplitUnlinkAndRelink)
{
    Pool p(5);
    p[0]->link(p[1]);
    p[2]->link(p[3]);
    p[3]->link(p[4]);
    ASSERT_EQ(p[0]->linkCount(), 2);
    ASSERT_EQ(p[2]->linkCount(), 3);
    EXPECT_EQ(p[3]->Next, p[4]); // an unlinked tool joins directly after
    EXPECT_EQ(p[4]->Next, p[2]);

    // Linking two members of one ring changes nothing.
    const std::vector<Tool*> before = nextOf(p.all());
    // A bare exchange of Next pointers would split the ring here, so link has to notice that the
    // two are already joined.
    p[2]->link(p[3]);
    EXPECT_EQ(nextOf(p.all()), before);

    // Two rings join into one of five.
    p[1]->link(p[3]);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p[i]->linkCount(), 5);
        // The tool two places on crosses the old boundary between {0, 1} and {2, 3, 4} for four of
        // the five values of i, for example 0 with 2 and 4 with 1.
        EXPECT_TRUE(p[i]->isLinkedWith(p[(i + 2) % 5]));
    }

    // Exchanging the Next pointers of two members of one ring splits it;
    // exchanging them again joins it back exactly.
    const std::vector<Tool*> joined = nextOf(p.all());
    exchangeLinks(p[1], p[3]);
    // Checks only that the two parts hold five tools together and that 0 and 2 are apart; where
    // the cut falls is left open.
    EXPECT_EQ(p[0]->linkCount() + p[2]->linkCount(), 5);
    EXPECT_FALSE(p[0]->isLinkedWith(p[2]));
    exchangeLinks(p[1], p[3]);
    EXPECT_EQ(nextOf(p.all()), joined);

    // Unlink gives rings of four and one and returns the predecessor.
    Tool* previous = p[4]->previousLink();
    // The predecessor has to be fetched before the call, because afterwards the tool is its own
    // predecessor.
    EXPECT_EQ(p[4]->unlink(), previous);
    EXPECT_EQ(p[4]->linkCount(), 1);
    EXPECT_EQ(p[0]->linkCount(), 4);
    EXPECT_EQ(previous->Next, joined[4]);

    // Relinking by exchanging with the recorded predecessor restores the ring.
    exchangeLinks(previous, p[4]);
    EXPECT_EQ(nextOf(p.all()), joined);
}

// A two-tool subtree whose tools are each linked to one outside tool.
struct LinkedSubtree {
    // Must stay the first member: the initialisers below call root, and members are initialised in
    // the order of their declaration.
    Root root;
    Tool* top = root.addChild(newTool());
    Tool* child = top->addChild(newTool());
    Tool* topPartner = root.addChild(newTool());
    Tool* childPartner = root.addChild(newTool());
    LinkedSubtree()
    {
        // Makes two separate rings of two, so unlinking one tool leaves its partner alone as well.
        top->link(topPartner);
        child->link(childPartner);
    }
    std::vector<Tool*> all() { return {top, child, topPartner, childPartner}; }
};

TEST_F(LinkRingTest, RecordedUnlinksUndoAndRedoExactly)
{
    LinkedSubtree s;
    const std::vector<Tool*> linked = nextOf(s.all());

    std::vector<Tool*> nodes, previous;
    s.top->unlinkEachRecorded(nodes, previous);
    EXPECT_EQ(nodes, (std::vector<Tool*>{s.top, s.child}));
    // In a ring of two the predecessor is the partner. Entry i of this list belongs to entry i of
    // nodes, and the parent is recorded before its child.
    EXPECT_EQ(previous, (std::vector<Tool*>{s.topPartner, s.childPartner}));
    for (Tool* t : s.all())
        EXPECT_FALSE(t->isLinked());
    const std::vector<Tool*> unlinked = nextOf(s.all());

    // Replaying the pairs last to first undoes, first to last redoes.
    for (int round = 0; round < 2; ++round) {
        // Replaying does not use up the lists, so a second round must give the same rings as the
        // first.
        undoLinkPairs(nodes, previous);
        EXPECT_EQ(nextOf(s.all()), linked);
        redoLinkPairs(nodes, previous);
        EXPECT_EQ(nextOf(s.all()), unlinked);
    }
}

TEST_F(LinkRingTest, OperandUnlinksTouchOnlyOperands)
{
    LinkedSubtree s;
    std::vector<Tool*> nodes, previous;
    s.top->setOperand(true);
    s.top->unlinkOperandsRecorded(nodes, previous);
    EXPECT_EQ(nodes, std::vector<Tool*>{s.top});
    EXPECT_FALSE(s.top->isLinked());
    EXPECT_TRUE(s.child->isLinked());
    // Clears the flag set above, so that the checks after unlinkSubtree show that it marks nothing
    // as an operand itself.
    s.top->setOperand(false);

    s.top->unlinkSubtree();
    EXPECT_FALSE(s.child->isLinked());
    EXPECT_FALSE(s.top->isOperand());
    EXPECT_FALSE(s.child->isOperand());

    // The lists still hold just the pair for top, so only top rejoins its partner; the child,
    // unlinked without a record, stays alone.
    undoLinkPairs(nodes, previous);
    EXPECT_TRUE(s.top->isLinkedWith(s.topPartner));

    // Emptied so that the comparison below sees only the pairs of the next call.
    nodes.clear();
    previous.clear();
    s.top->unlinkSubtreeRecorded(nodes, previous);
    EXPECT_EQ(nodes, (std::vector<Tool*>{s.top, s.child}));
    // The child was already alone, so it is recorded with itself as predecessor. Replaying such a
    // pair exchanges a pointer with itself and changes nothing.
    EXPECT_EQ(previous, (std::vector<Tool*>{s.topPartner, s.child}));
    EXPECT_FALSE(s.top->isOperand());
}

TEST_F(LinkRingTest, RecordLinksLeavesRingsAndUndoesACreation)
{
    LinkedSubtree s;
    std::unique_ptr<Tool> alone(newTool());
    std::vector<Tool*> nodes, previous;
    // Only notes the present predecessor and leaves the ring as it is, unlike the recorders that
    // unlink.
    alone->recordLinks(nodes, previous);
    EXPECT_EQ(previous, std::vector<Tool*>{alone.get()});
    undoLinkPairs(nodes, previous);
    EXPECT_EQ(alone->Next, alone.get());

    // A tool created into a ring: undo takes it out, redo puts it back.
    Tool* created = s.top->instantiate(true, mat34(), mat34());
    s.root.addChild(created);
    // The snapshot does not list the created tool itself; its place in the ring shows in the Next
    // pointer of top.
    const std::vector<Tool*> with = nextOf(s.all());
    nodes.clear();
    previous.clear();
    created->recordLinks(nodes, previous);
    EXPECT_EQ(previous, std::vector<Tool*>{s.top});
    undoLinkPairs(nodes, previous);
    EXPECT_FALSE(created->isLinked());
    EXPECT_EQ(s.top->linkCount(), 2);
    redoLinkPairs(nodes, previous);
    EXPECT_EQ(nextOf(s.all()), with);
}

TEST_F(LinkRingTest, RecordedCopiesLeaveTheRingInReverseOrder)
{
    Root root;
    Tool* source = root.addChild(newTool(fakeElement()));
    Tool* partner = root.addChild(source->instantiate(true, mat34(), mat34()));
    const std::vector<Tool*> ring = ringOf(source);

    std::vector<Tool*> created, nodes, previous;
    // A recorded predecessor fits only the ring of that moment, hence the reverse order of undo.
    // If copies a and then b go in directly after source, the ring is source, b, a, partner and
    // both pairs name source. Undoing b first and then a restores the ring, but undoing a first
    // would leave a and b linked to each other.
    for (int i = 0; i < 3; ++i)
        source->addInstanceRecorded(&root, mat34(), translation(i, 0, 0), created, nodes, previous);
    Tool* cloned = recordClone(source, false, nodes, previous);
    EXPECT_EQ(created.size(), 3u);
    EXPECT_EQ(nodes.back(), cloned);
    EXPECT_EQ(source->linkCount(), 6);
    // Source, partner and three instances make five; the clone is in the ring but not under root.
    EXPECT_EQ(root.Children.size(), 5u);
    for (Tool* c : created)
        EXPECT_EQ(c->Parent, &root);

    undoLinkPairs(nodes, previous);
    EXPECT_EQ(ringOf(source), ring);
    EXPECT_EQ(partner->linkCount(), 2);
    for (Tool* c : nodes)
        EXPECT_FALSE(c->isLinked());
    redoLinkPairs(nodes, previous);
    EXPECT_EQ(source->linkCount(), 6);
    // No parent owns the clone, so it has to be deleted by hand.
    delete cloned;
}

// Tools as a file reader leaves them: indices instead of pointers.
struct Loaded {
    std::vector<Tool*> tools;
    std::vector<Shared<Element>> elements;
    explicit Loaded(int n)
    {
        for (int i = 0; i < n; ++i)
            tools.push_back(newTool());
        // Index 0 is a plain element and index 1 a revolution, the type whose frame may be turned
        // on loading.
        elements.push_back(fakeElement());
        elements.push_back(fakeElement(ElementType::etREVOLUTON));
    }
    ~Loaded()
    {
        // Top-level tools own the rest.
        std::vector<Tool*> top;
        for (Tool* t : tools)
            if (t && !t->Parent)
                top.push_back(t);
        // Runs as a second loop because deleting a tool deletes its children too; testing Parent
        // in the same loop could read a tool already freed.
        for (Tool* t : top)
            delete t;
    }
};

TEST_F(LinkRingTest, ResolveLinksRebuildsChildrenRingsAndElements)
{
    Loaded f(5);
    delete f.tools[4];
    f.tools[4] = nullptr; // a record that was skipped
    // Entry 4 is null and is passed over, so the children become tools 1 and 2 in this order.
    f.tools[0]->ChildIndices = {1, 4, 2};
    f.tools[0]->ElementIndex = 0;
    // Tools 1 and 3 name each other, which closes a ring of two.
    f.tools[1]->LinkIndex = 3;
    f.tools[3]->LinkIndex = 1;
    f.tools[2]->ElementIndex = 7; // beyond the table: no element
    f.tools[3]->ElementIndex = -1;
    f.tools[2]->LinkIndex = -1;
    ASSERT_TRUE(resolveLoadedTools(f.tools, f.elements));

    EXPECT_EQ(f.tools[0]->Children, (std::deque<Tool*>{f.tools[1], f.tools[2]}));
    EXPECT_EQ(f.tools[1]->Parent, f.tools[0]);
    EXPECT_EQ(f.tools[0]->ElementRef, f.elements[0]);
    EXPECT_EQ(fakeOf(f.tools[0])->resolved, 1);
    EXPECT_TRUE(f.tools[2]->isGroup());
    EXPECT_FALSE(f.tools[2]->isLinked());
    EXPECT_EQ(f.tools[1]->Next, f.tools[3]);
    EXPECT_EQ(f.tools[3]->Next, f.tools[1]);
    // The indices are cleared once they have been turned into pointers.
    EXPECT_TRUE(f.tools[0]->ChildIndices.empty());
    EXPECT_EQ(f.tools[1]->LinkIndex, -1);
}

TEST_F(LinkRingTest, OldRevolutionsTurnTheirFrameAndKeepTheirChildrenInPlace)
{
    for (int version : {20161026, 20170101}) {
        Loaded f(2);
        // A static value that the loading code consults; it outlives this test and is therefore
        // set back to 0 at the end.
        Scene::FileVersion = version;
        Tool* t = f.tools[0];
        t->Frame = composeTransforms(turnZ(30), translation(1, 2, 3));
        t->ChildIndices = {1};
        t->ElementIndex = 1;
        f.tools[1]->Offset = translation(4, 5, 6);
        const mat34 oldFrame = t->Frame;
        // Taken before resolving, while the tools are not connected yet, by composing the child's
        // matrix with its future parent's by hand.
        const mat34 childWorld = composeTransforms(f.tools[1]->matrix(), t->matrix());
        ASSERT_TRUE(resolveLoadedTools(f.tools, f.elements));
        if (version == 20161026) {
            // A quarter turn about the x axis: the old z axis (0, 0, 1) becomes a y axis of (0, 0,
            // -1), while the x axis and the origin stay exactly as they were.
            EXPECT_TRUE(near(t->Frame.yAxis(), -oldFrame.zAxis()));
            EXPECT_TRUE(near(t->Frame.zAxis(), oldFrame.yAxis()));
            EXPECT_EQ(t->Frame.xAxis(), oldFrame.xAxis());
            EXPECT_EQ(t->Frame.origin(), oldFrame.origin());
        } else {
            EXPECT_EQ(t->Frame, oldFrame);
        }
        // Holds for both versions: when the parent's frame turns, the child's own matrix has to
        // take up the opposite change.
        EXPECT_TRUE(near(composeTransforms(f.tools[1]->matrix(), t->matrix()), childWorld));
    }
    Scene::FileVersion = 0;
}

// References outside the file, broken rings and parent cycles come only from
// damaged files: the load is refused and the tools are left unconnected, so
// each can be deleted on its own.
TEST_F(LinkRingTest, DamagedReferencesAreRefusedAndLeaveToolsDeletable)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> children;
        std::vector<int> links;
    };
    // Each row spoils one rule. In "ring without return" tools 0 and 1 both link to 1, so a walk
    // from 0 never gets back to 0. In "two rings into one" tools 0 and 2 form a ring that 1 points
    // into without being a member. Links are valid only if each linked tool is pointed to exactly
    // once.
    const Case cases[] = {
        {"link beyond the list", {{}, {}, {}}, {-1, 9, -1}}, {"child beyond the list", {{5}, {}, {}}, {-1, -1, -1}},
        {"negative child", {{-2}, {}, {}}, {-1, -1, -1}},    {"own child", {{0}, {}, {}}, {-1, -1, -1}},
        {"second parent", {{2}, {2}, {}}, {-1, -1, -1}},     {"parent cycle", {{1}, {0}, {}}, {-1, -1, -1}},
        {"ring without return", {{}, {}, {}}, {1, 1, -1}},   {"two rings into one", {{}, {}, {}}, {2, 2, 0}},
    };
    for (const Case& c : cases) {
        std::vector<Tool*> ring;
        for (int i = 0; i < 3; ++i) {
            ring.push_back(newTool());
            ring.back()->ChildIndices = c.children[std::size_t(i)];
            ring.back()->LinkIndex = c.links[std::size_t(i)];
        }
        // Refusal must also undo what was valid so far: in "second parent" tool 0 may take tool 2
        // before tool 1 claims it as well.
        EXPECT_FALSE(resolveLoadedTools(ring, {})) << c.name;
        for (Tool* t : ring) {
            EXPECT_TRUE(t->Children.empty()) << c.name;
            EXPECT_EQ(t->Parent, nullptr) << c.name;
            EXPECT_EQ(t->Next, t) << c.name;
        }
        // Deletes every tool singly, which works only because none is still listed as the child of
        // another; a parent would delete it a second time.
        for (Tool* t : ring)
            delete t;
    }
}

} // namespace
