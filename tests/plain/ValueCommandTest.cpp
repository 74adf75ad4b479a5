// The per-object value commands: the objects they gather, the values they
// keep and the exchange of undo and redo.
#include "CommandTestSupport.h"

#include "Scene/Commands/ValueCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace tam;
using namespace tam::test;

using ValueCommandTest = CommandTest;

// One row per command under test: make builds the command from an object id and the linked flag,
// and write stands in for the editor. The name serves only as the message that tells which row
// failed.
struct ValueRow {
    std::string name;
    std::function<Command*(int id, bool linked)> make;
    // Writes the i-th new value into t, as the editor does after building
    // the command.
    std::function<void(Tool* t, int i)> write;
};

// Built once, on the first call, and then shared by the tests that loop over it. A new command
// needs only one more row here, provided its class derives from CommandChangeObjects, because the
// loops cast to that.
const std::vector<ValueRow>& valueRows()
{
    static const std::vector<ValueRow> rows{
        {"Transform Objects",
         [](int id, bool linked) {
             // The three flags are AllLinks, SameParent and WithDescendants, in that order, so the
             // rows vary only the first.
             return new CommandTransformObjects(id, TargetScope{linked, false, false});
         },
         [](Tool* t, int i) {
             // Adding one to i makes the first object change too: i = 0 gives a shift of 1 and a
             // turn of 30 degrees, i = 1 a shift of 2 and 60 degrees. Since the objects get
             // different values, a mix-up between them shows in the state comparison.
             t->Frame = translation(i + 1, 0, 0);
             t->Offset = turnZ(30.0 * (i + 1));
         }},
        {"Constrain Rotation",
         [](int id, bool linked) { return new CommandConstrainRotationObjects(id, linked, false); },
         [](Tool* t, int i) { t->RotationConstraint = vec3(0, 0, float(i + 1)); }},
        {"Constrain Translation",
         [](int id, bool linked) { return new CommandConstrainTranslationObjects(id, linked, false); },
         [](Tool* t, int i) { t->TranslationConstraint = vec3(float(i + 1), 0, 0); }},
        {"Rotation Multiplicity",
         [](int id, bool linked) { return new CommandRotationMultiplicityObjects(id, linked, false); },
         [](Tool* t, int i) { t->RotationMultiplicity = float(i + 3); }},
        {"Objects Material", [](int id, bool linked) { return new CommandMaterialObjects(id, linked, false); },
         [](Tool* t, int i) {
             t->Material.Color.x = uint16_t(100 + i);
             t->Material.LightMultiplier = 0.25f;
         }},
        {"Objects Speed", [](int id, bool linked) { return new CommandSpeedObjects(id, linked, false); },
         [](Tool* t, int i) { t->Speed = float(i + 2); }},
        {"Objects Delay", [](int id, bool linked) { return new CommandDelayObjects(id, linked, false); },
         [](Tool* t, int i) { t->Delay = float(i) + 0.5f; }},
        {"Voxel Size", [](int id, bool linked) { return new CommandVoxelSizeObjects(id, linked, false); },
         [](Tool* t, int i) { t->VoxelSize = 0.5 * (i + 1); }},
        {"Flip Normals Objects", [](int id, bool linked) { return new CommandFlipNormalsObjects(id, linked, false); },
         [](Tool* t, int) { t->Material.Flags ^= Material::Flipped; }},
    };
    return rows;
}

// A, its linked copy B and a further in-scene copy under G: linked edits
// reach all three, and undo gives each its own old value back.
TEST_F(ValueCommandTest, LinkedEditsUndoAndRedoOnEveryObject)
{
    // A third member of A's link ring, placed under G, so the order of the gathered objects can be
    // checked as well as their number.
    Tool* third = g->addChild(a->instantiate(true, mat34(), translation(0, 0, 4)));
    keep(a->instantiate(false, mat34(), mat34())); // linked, but not in the scene
    scene().update(true);
    for (const ValueRow& row : valueRows()) {
        // Captured anew for each row and before the command exists, so each cycle is measured
        // against the state its own command started from.
        const SceneState before = SceneState::capture();
        Command* c = row.make(id(a), true);
        // Objects belongs to CommandChangeObjects while make returns the plain base pointer. The
        // static cast is valid only because each row builds a class derived from it.
        auto* objects = static_cast<CommandChangeObjects*>(c);
        // The list starts with the object whose id was given and then follows the ring. The kept
        // copy outside the scene is absent.
        EXPECT_EQ(objects->Objects, (std::vector<Tool*>{a, third, b})) << row.name;
        EXPECT_EQ(CommandChangeObjects::TARGETS, objects->Objects) << row.name;
        // The counter follows the order of TARGETS, so the speed row, for example, writes 2 to A,
        // 3 to the third copy and 4 to B.
        int i = 0;
        for (Tool* t : CommandChangeObjects::TARGETS)
            row.write(t, i++);
        // TARGETS is static and would otherwise still list this row's objects after the edit is
        // over.
        CommandChangeObjects::TARGETS.clear();
        cycle(c, before);
        // Leaves no command of this row in the history when the next one starts.
        History::instance().clear();
    }
}

TEST_F(ValueCommandTest, WithTheHistoryOffNothingIsKept)
{
    // Must come before the commands are built: Objects is already empty right after construction,
    // before anything is pushed.
    History::instance().Enabled = false;
    for (const ValueRow& row : valueRows()) {
        Command* c = row.make(id(a), true);
        EXPECT_TRUE(static_cast<CommandChangeObjects*>(c)->Objects.empty()) << row.name;
        // The editor still finds its objects.
        EXPECT_EQ(CommandChangeObjects::TARGETS, (std::vector<Tool*>{a, b})) << row.name;
        // The command is handed over even with the history off, and the count at the end shows
        // that none of the nine was kept.
        History::instance().push(c);
    }
    // Built outside the table because Values is a member of the concrete class. It is never
    // pushed, so the test deletes it itself.
    auto* speed = new CommandSpeedObjects(id(a), true, false);
    EXPECT_TRUE(speed->Values.empty());
    delete speed;
    EXPECT_EQ(History::instance().count(), 0);
}

// Several writes within one edit: the command keeps the values from before
// the first.
TEST_F(ValueCommandTest, OneEditKeepsTheValuesFromBeforeItsFirstChange)
{
    // B gets a value other than A's 0.01, so an undo that swapped the two would fail.
    b->VoxelSize = 0.2;
    auto* c = new CommandVoxelSizeObjects(id(b), true, false);
    // The values are taken in the constructor, in the order of the objects. The id is B's, so B's
    // 0.2 comes first.
    EXPECT_EQ(c->Values, (std::deque<double>{0.2, 0.01}));
    History::instance().push(c);
    // Both writes fall under the one command already pushed. Undo must therefore skip the
    // intermediate 0.3 and return to 0.2 and 0.01.
    for (double v : {0.3, 0.4})
        for (Tool* t : CommandChangeObjects::TARGETS)
            t->VoxelSize = v;
    CommandChangeObjects::TARGETS.clear();
    History::instance().undo();
    EXPECT_EQ(b->VoxelSize, 0.2);
    EXPECT_EQ(a->VoxelSize, 0.01);
    // The command was never told about 0.4. Redo can bring it back only because undo stored the
    // current values while it restored the old ones.
    History::instance().redo();
    EXPECT_EQ(b->VoxelSize, 0.4);
    EXPECT_EQ(a->VoxelSize, 0.4);
}

TEST_F(ValueCommandTest, TargetsFollowTheIdLinksParentAndChildren)
{
    // A second level below A, so the case with children proves that the descent goes past direct
    // children.
    Tool* a11 = a1->addChild(newTool(fakeElement()));
    Tool* nextToB = root()->addChild(a1->instantiate(true, mat34(), mat34())); // ring A1, nextToB, G1
    scene().update(true);
    struct Case {
        int id;
        TargetScope scope;
        std::vector<Tool*> objects;
    };
    // Id 0 stands for the root. A1's ring has three members under different parents, so adding
    // SameParent to AllLinks leaves just the object itself.
    const Case cases[] = {
        {0, {false, false, false}, {root()}},
        {id(a1), {false, false, false}, {a1}},
        {id(a1), {true, false, false}, {a1, nextToB, g1}},
        {id(a1), {true, true, false}, {a1}},
        {id(nextToB), {true, true, false}, {nextToB}},
        // With children, the whole subtree comes along.
        {id(a), {false, false, true}, {a, a1, a11}},
    };
    for (const Case& k : cases) {
        // Lives on the stack and never enters the history, so each case ends with its own command
        // destroyed.
        CommandTransformObjects c(k.id, k.scope);
        EXPECT_EQ(c.Objects, k.objects) << k.id << k.scope.AllLinks << k.scope.SameParent << k.scope.WithDescendants;
        EXPECT_EQ(c.Frame.size(), k.objects.size());
    }

    // A transform of A with children moves A1's pivot; undo puts it back.
    const SceneState before = SceneState::capture();
    // The scope includes the children because the transform below also changes A1, whose old pivot
    // has to be stored with A's values.
    auto* c = new CommandTransformObjects(id(a), TargetScope{false, false, true});
    a->transform(turnZ(90), false);
    // Proves that the child really moved; otherwise the cycle could pass without restoring
    // anything.
    EXPECT_NE(a1->Offset, translation(0, 1, 0));
    cycle(c, before);
}

// Flipping is its own inverse, so undo and redo both toggle the bit, and only the Done flag tells
// which of them comes next.
TEST_F(ValueCommandTest, FlipNormalsTogglesOnEveryUndoAndRedo)
{
    auto* c = new CommandFlipNormalsObjects(id(a), true, false);
    for (Tool* t : CommandChangeObjects::TARGETS)
        t->Material.Flags ^= Material::Flipped;
    History::instance().push(c);
    // Starting from the flipped state after the edit, the three passes are undo, redo and undo,
    // which give false, true and false.
    const bool expected[] = {false, true, false};
    for (bool flipped : expected) {
        if (c->Done)
            History::instance().undo();
        else
            History::instance().redo();
        for (Tool* t : {a, b})
            EXPECT_EQ((t->Material.Flags & Material::Flipped) != 0, flipped);
    }
}

} // namespace
