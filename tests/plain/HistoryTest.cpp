/*
 * Drives the undo history singleton and its commands through pushes, steps, groups, merges and
 * removals. Outcomes are read from the command list and its cursor Current, from a log in which
 * fake commands record what was done to them, and from spies on the Communicate signals. The
 * history owns what is pushed: entries up to the cursor are applied, later ones are undone and
 * wait for a redo, and -1 means that nothing is applied. Because the singleton is shared by the
 * tests, the fixture resets it before and after each one.
 */
#include "Interaction/HistoryGroup.h"
#include "Scene/Communicate.h"
#include "Scene/Command.h"
#include "Scene/SceneHistory.h"
#include "FakeCommands.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using tam::Command;
using tam::History;
using tam::SuperCommand;

namespace {

using Log = std::vector<std::string>;

// Records what the history does to it. A merge appends the newer label to
// the previous command's label, so the surviving entry shows what it holds.
class FakeCommand : public tam::test::LoggedCommand {
public:
    // The agrees flag sets what merge() answers, which lets a test tell a command that was not
    // asked to merge from one that was asked and refused.
    FakeCommand(Log& log_, std::string label, int type = 1, bool mergeable = false, bool agrees = true)
        : LoggedCommand(log_, std::move(label)), Agrees(agrees)
    {
        Type = type;
        Mergeable = mergeable;
    }
    // Logging the deletion makes ownership visible: the tests see when the history lets go of a
    // command, and in which order.
    ~FakeCommand() override { log.push_back("delete " + Label); }

    // Called on the newer command, which changes the previous one; the caller then disposes of the
    // newer one. The cast relies on the previous command being a FakeCommand too.
    bool merge(Command* previous) override
    {
        log.push_back("merge " + Label);
        if (Agrees)
            static_cast<FakeCommand*>(previous)->Label += "+" + Label;
        return Agrees;
    }

    bool Agrees;
};

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    // The singleton outlives the fixture. Commands left in it would write to a destroyed log when
    // deleted later, so they are deleted here while the log still exists.
    void TearDown() override { reset(); }

    // Puts the switches back first, as some tests turn them off, and then empties the list. The
    // spies already listen when SetUp runs, so their counts start at zero because the preceding
    // TearDown has left nothing to remove.
    static void reset()
    {
        History& h = History::instance();
        h.Enabled = true;
        h.Notify = true;
        h.clear();
        h.Limit = 1000;
    }

    // The caller gets a bare pointer; pushing it hands it over to the history, which may delete it
    // at once, after a merge for example.
    FakeCommand* make(const std::string& label, int type = 1, bool mergeable = false, bool agrees = true)
    {
        return new FakeCommand(log, label, type, mergeable, agrees);
    }
    void push(const std::string& label) { history.push(make(label)); }
    std::string nameAt(int i) const { return history.Commands[static_cast<size_t>(i)]->name(); }

    Log log;
    History& history = History::instance();
    QSignalSpy updates{&Communicate::instance(), &Communicate::historyUpdate};
    QSignalSpy pops{&Communicate::instance(), &Communicate::historyPop};
    QSignalSpy popFronts{&Communicate::instance(), &Communicate::historyPopFront};
    QSignalSpy groups{&Communicate::instance(), &Communicate::historyGroup};
};

TEST_F(HistoryTest, CommandFlipsDoneAndMergesOnlyWhenBothAllowIt)
{
    Command plain;
    EXPECT_TRUE(plain.Done);
    EXPECT_FALSE(plain.Mergeable);
    EXPECT_EQ(plain.name(), "Empty Command");
    // undo() and redo() return the new Done state, not success, so false is the normal answer of
    // an undo.
    EXPECT_FALSE(plain.undo());
    EXPECT_TRUE(plain.redo());

    struct Case {
        bool newerMergeable, previousMergeable;
        int previousType;
        bool agrees, withPrevious, merged, asked;
    };
    // merge() is asked when there is a previous command, both are mergeable and the types match.
    // The second row passes those conditions but the command refuses, so asked is true and merged
    // is false; in the last four rows one condition fails each and merge() is not reached.
    const Case cases[] = {
        {true, true, 1, true, true, true, true},    {true, true, 1, false, true, false, true},
        {false, true, 1, true, true, false, false}, {true, false, 1, true, true, false, false},
        {true, true, 2, true, true, false, false},  {true, true, 1, true, false, false, false},
    };
    for (const Case& c : cases) {
        // The two commands of the round before logged their deletion when they left scope, which
        // would hide the entry looked for below.
        log.clear();
        FakeCommand previous(log, "p", c.previousType, c.previousMergeable);
        FakeCommand newer(log, "n", 1, c.newerMergeable, c.agrees);
        EXPECT_EQ(newer.tryMerge(c.withPrevious ? &previous : nullptr), c.merged);
        EXPECT_EQ(!log.empty() && log.front() == "merge n", c.asked);
    }
}

TEST_F(HistoryTest, SuperCommandUndoesInReverseAndNestsUntilClosed)
{
    auto* group = new SuperCommand(7, "Group", true);
    EXPECT_TRUE(group->isGroup());
    EXPECT_FALSE(group->isClosed());
    group->add(make("A"));
    auto* inner = new SuperCommand(0, "Inner");
    group->add(inner);
    group->add(make("B")); // into the open sub-group
    // Two and not three: B went into the open inner group, so the outer one holds A and that
    // group.
    ASSERT_EQ(group->Commands.size(), 2u);
    ASSERT_EQ(inner->Commands.size(), 1u);

    group->close(); // closes only the sub-group
    EXPECT_TRUE(inner->isClosed());
    EXPECT_FALSE(group->isClosed());
    group->add(make("C"));
    EXPECT_EQ(group->Commands.size(), 3u);
    group->close();
    EXPECT_TRUE(group->isClosed());

    EXPECT_FALSE(group->undo());
    EXPECT_TRUE(group->redo());
    // The inner group is undone and redone at its own place in the order, so its B comes between C
    // and A.
    EXPECT_EQ(log, (Log{"undo C", "undo B", "undo A", "redo A", "redo B", "redo C"}));
    log.clear();
    delete group;
    // Deleting a group deletes its members, nested ones included, from the newest to the oldest.
    EXPECT_EQ(log, (Log{"delete C", "delete B", "delete A"}));

    // Groups keep no change of their own to fold into another command.
    SuperCommand a(3, "a", true), b(3, "b", true);
    EXPECT_FALSE(b.tryMerge(&a));
}

TEST_F(HistoryTest, KeepsAtMostTheLimitAndDropsTheOldest)
{
    for (int i = 0; i < 1001; ++i)
        push(std::to_string(i));
    // The 1001st push goes over the limit of 1000, so entry "0" is deleted from the front and the
    // cursor stays at 999, the last index.
    EXPECT_EQ(history.count(), 1000);
    EXPECT_EQ(history.Current, 999);
    EXPECT_EQ(nameAt(0), "1");
    EXPECT_EQ(log, (Log{"delete 0"}));
    EXPECT_EQ(popFronts.count(), 1);
    EXPECT_EQ(updates.count(), 1001);

    // Commands nested into an open group add no entry, so they drop nothing.
    history.beginGroup(5, "Group", false);
    // Opening the group adds an entry of its own to the full list, so "1" is dropped right here
    // and not when the group closes.
    EXPECT_EQ(popFronts.count(), 2);
    for (int i = 0; i < 5; ++i)
        push("g" + std::to_string(i));
    history.endGroup();
    EXPECT_EQ(popFronts.count(), 2);
    EXPECT_EQ(history.count(), 1000);
    EXPECT_EQ(nameAt(0), "2");
    EXPECT_EQ(history.last()->name(), "Group");
}

TEST_F(HistoryTest, UndoRedoWalkTheCursorAndANewPushDropsTheRedoPart)
{
    history.undo(); // nothing applied: nothing happens
    EXPECT_EQ(history.Current, -1);
    push("a");
    push("b");
    push("c");
    history.undo();
    history.undo();
    // Two undos move the cursor from 2 to 0; the undone entries stay in the list, so the count is
    // still 3.
    EXPECT_EQ(history.Current, 0);
    EXPECT_EQ(history.count(), 3);
    EXPECT_EQ(history.current()->name(), "a");
    history.redo();
    EXPECT_EQ(history.Current, 1);
    history.undo();
    EXPECT_EQ(log, (Log{"undo c", "undo b", "redo b", "undo b"}));
    EXPECT_EQ(pops.count(), 0) << "an undo step emits nothing";

    log.clear();
    push("d");
    // The undone entries go newest first, with one historyPop each, before the new command is
    // appended.
    EXPECT_EQ(log, (Log{"delete c", "delete b"}));
    EXPECT_EQ(pops.count(), 2);
    EXPECT_EQ(history.count(), 2);
    EXPECT_EQ(history.Current, 1);
    EXPECT_EQ(nameAt(1), "d");

    history.undo();
    history.undo();
    // With the cursor at -1 there is no current command, while last() still returns the newest
    // entry, applied or not.
    EXPECT_EQ(history.current(), nullptr);
    EXPECT_EQ(history.last()->name(), "d");
    history.redo();
    history.redo();
    history.redo(); // nothing left to redo
    EXPECT_EQ(history.Current, 1);
}

// A change taken back at once (a cancelled stroke) never enters the list:
// the undone entries stay to be redone, and nothing is reported. Its pushes,
// groups included, are undone newest first and deleted. With the history
// off they are deleted as they come, and the change stays.
TEST_F(HistoryTest, AChangeTakenBackAtOnceLeavesTheListAsItWas)
{
    push("a");
    push("b");
    history.undo();
    log.clear();
    updates.clear();
    // The lambda mixes single pushes, a group and a groupLast. The log then shows each pushed
    // command undone and deleted in turn, y before x.
    history.takeBackAtOnce([&] {
        push("x");
        history.beginGroup(3, "Group", false);
        push("y");
        history.groupLast(2, "ignored");
        history.endGroup();
    });
    EXPECT_EQ(log, (Log{"undo y", "delete y", "undo x", "delete x"}));
    EXPECT_EQ(history.count(), 2);
    EXPECT_EQ(history.Current, 0);
    // Counts cannot be negative, so a sum of zero means that none of the three signals was sent.
    EXPECT_EQ(updates.count() + pops.count() + groups.count(), 0);
    // b was undone before the change; that it can still be redone proves the redo part survived.
    history.redo();
    EXPECT_EQ(history.current()->name(), "b");

    log.clear();
    // With the history off the log has no "undo z": the command is deleted, and its change is not
    // taken back.
    history.Enabled = false;
    history.takeBackAtOnce([&] { push("z"); });
    EXPECT_EQ(log, (Log{"delete z"}));
    EXPECT_EQ(history.count(), 2);
}

TEST_F(HistoryTest, GroupsCollectPushesAndUndoInReverse)
{
    push("before");
    updates.clear();
    history.beginGroup(12, "Three", false);
    push("A");
    push("B");
    push("C");
    history.endGroup();
    ASSERT_EQ(history.count(), 2);
    EXPECT_EQ(history.Current, 1);
    // The pushes into the open group report nothing of their own.
    EXPECT_EQ(updates.count(), 1) << "only the group shows up";
    Command* group = history.last();
    EXPECT_TRUE(group->isClosed());
    EXPECT_EQ(group->Type, 12);
    EXPECT_EQ(group->name(), "Three");

    history.undo();
    history.redo();
    EXPECT_EQ(log, (Log{"undo C", "undo B", "undo A", "redo A", "redo B", "redo C"}));

    // Nested: each endGroup closes the innermost open group.
    history.beginGroup(1, "Outer", false);
    push("x");
    history.beginGroup(2, "Inner", false);
    push("y");
    history.endGroup();
    push("z");
    // The first endGroup closed Inner, so z landed in Outer, which is still open.
    ASSERT_FALSE(history.last()->isClosed());
    history.endGroup();
    ASSERT_EQ(history.count(), 3);
    // The cast holds because beginGroup puts a SuperCommand into the list.
    auto* outer = static_cast<SuperCommand*>(history.last());
    EXPECT_TRUE(outer->isClosed());
    ASSERT_EQ(outer->Commands.size(), 3u);
    EXPECT_EQ(outer->Commands[1]->name(), "Inner");
    EXPECT_EQ(static_cast<SuperCommand*>(outer->Commands[1])->Commands.size(), 1u);
    EXPECT_EQ(outer->Commands[2]->name(), "z");
}

TEST_F(HistoryTest, MergeableCommandsFoldIntoTheirPredecessor)
{
    history.push(make("a", 4, true));
    history.push(make("b", 4, true));
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.Current, 0);
    // The older entry survives and takes over the newer change; the newer command is then deleted.
    EXPECT_EQ(nameAt(0), "a+b");
    EXPECT_EQ(log, (Log{"merge b", "delete b"}));
    EXPECT_EQ(updates.count(), 1) << "the merged command adds no line";

    history.push(make("c", 4, true, false)); // disagrees
    history.push(make("d", 5, true));        // another type
    history.push(make("e", 5, false));       // not mergeable
    EXPECT_EQ(history.count(), 4);
    // One update came from the first push and three from the commands that could not merge, each
    // for its own reason.
    EXPECT_EQ(updates.count(), 4);

    // An undone newest entry is not folded into the applied one before it.
    history.push(make("f", 6, true));
    // Refuses at first so that it becomes an entry of its own. After the undo it would agree, so
    // the undone state is the one thing left that can stop mergeLast().
    FakeCommand* g = make("g", 6, true, false);
    history.push(g);
    history.undo();
    g->Agrees = true;
    EXPECT_FALSE(history.mergeLast());
    // The six entries are "a+b", c, d, e, f and the undone g.
    EXPECT_EQ(history.count(), 6);
}

TEST_F(HistoryTest, SwitchedOffItDeletesCommandsAtOnceAndIgnoresGroupsAndSteps)
{
    push("kept");
    // With the history off a push deletes its command at once, so code that pushes must not use
    // the pointer afterwards.
    history.Enabled = false;
    updates.clear();
    push("dropped");
    EXPECT_EQ(log, (Log{"delete dropped"}));
    history.beginGroup(1, "G", false);
    history.endGroup();
    history.groupLast(1, "L");
    history.undo();
    EXPECT_FALSE(history.mergeLast());
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(history.Current, 0);
    // The undo was ignored: the entry stays applied and the cursor stays on it.
    EXPECT_TRUE(history.Commands[0]->Done);
    EXPECT_EQ(updates.count() + groups.count(), 0);

    history.Enabled = true;
    push("again");
    EXPECT_EQ(history.count(), 2);
    EXPECT_EQ(updates.count(), 1);
}

TEST_F(HistoryTest, GroupLastFoldsTheNewestEntriesButNothingBeforeTheNewestGroup)
{
    push("keep");
    push("A");
    push("B");
    push("C");
    // Folds A, B and C into one closed group, so four entries become two. The signal carries the
    // number of entries folded.
    history.groupLast(3, 51, "Add Objects CSG");
    ASSERT_EQ(history.count(), 2);
    EXPECT_EQ(history.Current, 1);
    EXPECT_EQ(history.last()->name(), "Add Objects CSG");
    EXPECT_EQ(history.last()->Type, 51);
    EXPECT_TRUE(history.last()->isClosed());
    EXPECT_FALSE(history.last()->Mergeable);
    ASSERT_EQ(groups.count(), 1);
    // takeFirst() also removes the recorded signal, so the next read sees the next call's number.
    EXPECT_EQ(groups.takeFirst().at(0).toInt(), 3);
    history.undo();
    EXPECT_EQ(log, (Log{"undo C", "undo B", "undo A"}));
    // Needed before the next groupLast(), which first drops undone entries and would delete this
    // group.
    history.redo();

    // Count 0 appends an empty group.
    history.groupLast(0, "Empty");
    EXPECT_EQ(history.count(), 3);
    EXPECT_EQ(static_cast<SuperCommand*>(history.last())->Commands.size(), 0u);
    EXPECT_EQ(groups.takeFirst().at(0).toInt(), 0);

    // More than there are since the newest group: that group and what
    // follows it join, earlier work stays as it was, and the list is told
    // how many.
    push("x");
    push("y");
    log.clear();
    history.groupLast(10, "All");
    ASSERT_EQ(history.count(), 3);
    EXPECT_EQ(history.Current, 2);
    EXPECT_EQ(nameAt(0), "keep");
    EXPECT_EQ(nameAt(1), "Add Objects CSG");
    // The three members are the group "Empty", x and y. Ten were asked for, but the search back
    // stops with the newest group, so "Add Objects CSG" stays outside.
    EXPECT_EQ(static_cast<SuperCommand*>(history.last())->Commands.size(), 3u);
    EXPECT_EQ(groups.takeFirst().at(0).toInt(), 3);
    history.undo();
    // The empty group among the members has nothing to undo and leaves no trace in the log.
    EXPECT_EQ(log, (Log{"undo y", "undo x"}));
    history.redo();
    history.groupLast(-4, "Negative");
    // A negative count is taken as 0 and appends an empty group.
    EXPECT_EQ(history.count(), 4);
    EXPECT_EQ(groups.takeFirst().at(0).toInt(), 0);
    // Without any group the whole list may join.
    history.clear();
    push("u");
    push("v");
    history.groupLast(5, "Both");
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(groups.takeFirst().at(0).toInt(), 2);

    // Undone entries are dropped first, so the group holds applied ones only
    // and the cursor stays on it.
    history.clear();
    log.clear();
    push("p");
    push("q");
    push("r");
    history.undo();
    log.clear();
    history.groupLast(2, "Pair");
    // r is undone and gets deleted, so the two entries asked for are p and q, not q and r.
    EXPECT_EQ(log, (Log{"delete r"}));
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.Current, 0);
    EXPECT_EQ(history.last()->name(), "Pair");
    history.undo();
    EXPECT_EQ(history.Current, -1);
    EXPECT_EQ(log, (Log{"delete r", "undo q", "undo p"}));
}

TEST_F(HistoryTest, EndGroupAfterTheHistoryWasClearedDoesNothing)
{
    history.endGroup();
    EXPECT_EQ(history.count(), 0);

    history.beginGroup(57, "Capture Mesh", false);
    push("a");
    // Deletes the group while it is still open, so the endGroup() below finds no group to close.
    history.clear();
    EXPECT_EQ(log, (Log{"delete a"}));
    history.endGroup();
    EXPECT_EQ(history.count(), 0);
    EXPECT_EQ(history.Current, -1);
    push("b"); // a fresh entry, not swallowed by a stale group
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(nameAt(0), "b");
}

// A handler's group that stays empty takes back itself only: with the
// history off it opened nothing, and the open group at the end is another
// handler's.
TEST_F(HistoryTest, AnEmptyHandlerGroupLeavesAnotherOpenGroupAlone)
{
    history.beginGroup(31, "Draw", false);
    // Switched off before the handler's group is built and on again after it is destroyed. Draw is
    // empty and open as well, so a destructor that just removed an empty group at the end would
    // take Draw away.
    history.Enabled = false;
    {
        tam::HistoryGroup refused(49, "Voxelize");
    }
    history.Enabled = true;
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(nameAt(0), "Draw");
    {
        // Now the history is on, so the handler's group opens inside Draw and removes itself from
        // there when its scope ends.
        tam::HistoryGroup refused(49, "Voxelize");
    }
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(nameAt(0), "Draw");
}

TEST_F(HistoryTest, RemovalsReportOneLineEachUnlessMuted)
{
    EXPECT_FALSE(history.popLast());
    push("a");
    push("b");
    push("c");
    history.undo();
    EXPECT_TRUE(history.popLast()); // the undone c
    // Taking off an undone entry leaves the cursor alone; taking off the applied b below moves it
    // back by one.
    EXPECT_EQ(history.Current, 1);
    EXPECT_TRUE(history.popLast());
    EXPECT_EQ(history.Current, 0);
    EXPECT_EQ(pops.count(), 2);
    push("d");
    history.clear();
    EXPECT_EQ(history.Current, -1);
    // Two pops from before and one each for d and a.
    EXPECT_EQ(pops.count(), 4);

    // Mutes the signals but not the work: the log below still shows f and e deleted.
    history.Notify = false;
    push("e");
    push("f");
    history.undo();
    history.dropRedo();
    history.clear();
    EXPECT_EQ(pops.count(), 4);
    EXPECT_EQ(log, (Log{"undo c", "delete c", "delete b", "delete d", "delete a", "undo f", "delete f", "delete e"}));
}

// A value edit over the objects in TARGETS, as a slider would make one.
class FakeValueCommand : public tam::CommandChangeObjects {
public:
    // Holds the counter by reference, so the counter has to outlive the command.
    explicit FakeValueCommand(int& applied_) : applied(applied_) { }
    void apply() override { ++applied; }

private:
    int& applied;
};

TEST_F(HistoryTest, ChangeObjectsRecordsTheTargetsOnlyWhileTheHistoryIsOn)
{
    // The objects are never dereferenced here; addresses stand for them.
    char storage[2];
    auto* first = reinterpret_cast<tam::Tool*>(&storage[0]);
    auto* second = reinterpret_cast<tam::Tool*>(&storage[1]);
    // TARGETS is shared by all such commands; the constructor takes the objects from it, so it
    // must be set before the command is built.
    tam::CommandChangeObjects::TARGETS = {first, second};

    int applied = 0;
    FakeValueCommand recorded(applied);
    EXPECT_EQ(recorded.Objects, (std::vector<tam::Tool*>{first, second}));
    EXPECT_EQ(recorded.name(), "Empty Command");
    EXPECT_FALSE(recorded.undo());
    EXPECT_TRUE(recorded.redo());
    // One undo and one redo, and each of them runs apply().
    EXPECT_EQ(applied, 2);

    history.Enabled = false;
    FakeValueCommand unrecorded(applied);
    EXPECT_TRUE(unrecorded.Objects.empty());
    // The pointers refer to this test's local storage, so they must not stay in the static list
    // after it.
    tam::CommandChangeObjects::TARGETS.clear();
}

} // namespace
