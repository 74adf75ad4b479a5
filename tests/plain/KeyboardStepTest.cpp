// The held keys' tables of the keyboard step: ASSEMBLE's effective type from
// the chosen one, and SCULPT's Shift and Ctrl modes.
#include <gtest/gtest.h>

#include "Interaction/KeyboardStep.h"

#include <initializer_list>

using namespace tam;

namespace {

using IT = InteractionType;
using CK = CreationKind;

// Spells the held keys as characters: 's' is Shift, 'c' is Ctrl, a blank is Space, and '1' to '4'
// set the Digit entry of the same number, so '3' sets Digit[3]. Other characters are ignored
// without an error, so a typing slip in a row would test with fewer keys held.
HeldKeys keys(std::initializer_list<char> held)
{
    HeldKeys k;
    for (char c : held) {
        if (c == 's')
            k.Shift = true;
        else if (c == 'c')
            k.Ctrl = true;
        else if (c == ' ')
            k.Space = true;
        else if (c >= '1' && c <= '4')
            k.Digit[c - '0'] = true;
    }
    return k;
}

// One row of the table: the state before the step, the keys held, and what the step must return.
// The chosen type and the effective type are expected separately because held keys change the
// effective one, while the chosen one is replaced only when it does not suit the creation kind.
struct Case {
    const char* name;
    IT chosen;
    // The effective type from the step before. It matters for Mirror: with no key held the result
    // stays itCopyMirror because that was already in force.
    IT before;
    // Some keys count only while no operation is running: Ctrl turns an idle Material into
    // itMatchMaterial but leaves a running one alone.
    bool idle;
    CK kind;
    // Selects the boolean variants of a placement: with 0, key 1 gives itPlaceEndsCsgSub; with 1,
    // key 2 gives itPlaceEndsVoxAdd and key 3 has no effect.
    int alternate;
    HeldKeys held;
    IT expectChosen;
    IT expectEffective;
    bool expectCopy;
    bool expectSmoothing;
};

TEST(KeyboardStepTest, AssembleEffectiveTypeFollowsTheTables)
{
    // Passed in as LastPlacement, the type that Insert stands for with a shape kind. A plain
    // Insert of a torus therefore expects itPlaceEnds both as chosen and as effective type.
    const IT last = IT::itPlaceEnds;
    const CK torus = CK::tcTorus, curve = CK::tcCurve;
    // Several rows hold two keys to fix which one wins: Ctrl with 1 during a move gives itCopyMove
    // and not itPose, and Pick ignores both Ctrl and 2. The Draw rows with key 3 differ only in
    // kind, which decides between picking an item, picking a section and staying in Draw.
    const Case cases[] = {
        {"plain Insert", IT::itInsert, IT::itInsert, true, torus, 0, keys({}), last, last, false, false},
        {"Ctrl+Shift picks", IT::itPlaceCenterRadius, IT::itPlaceCenterRadius, true, torus, 0, keys({'c', 's'}), last,
         IT::itPick, false, false},
        {"drawn kind turns Insert into Draw", IT::itInsert, IT::itInsert, true, curve, 0, keys({}), IT::itDraw,
         IT::itDraw, false, false},
        {"Draw of a shape kind is placed", IT::itDraw, IT::itDraw, true, torus, 0, keys({}), last, last, false, false},
        {"Draw 2 picks an axis", IT::itDraw, IT::itDraw, false, curve, 0, keys({'2'}), IT::itDraw, IT::itDrawPickAxis,
         false, false},
        {"Draw 3 picks an item", IT::itDraw, IT::itDraw, false, CK::tcSnakeDraw, 0, keys({'3'}), IT::itDraw,
         IT::itDrawPickItem, false, false},
        {"Draw 3 picks a section", IT::itDraw, IT::itDraw, false, CK::tcTubeDraw, 0, keys({'3'}), IT::itDraw,
         IT::itDrawPickSection, false, false},
        {"Draw 3 of a curve is Draw", IT::itDraw, IT::itDraw, false, curve, 0, keys({'3'}), IT::itDraw, IT::itDraw,
         false, false},
        {"Draw 1 smooths", IT::itDraw, IT::itDraw, false, curve, 0, keys({'1'}), IT::itDraw, IT::itDraw, false, true},
        {"Draw 4 picks from the hierarchy", IT::itDraw, IT::itDraw, true, curve, 0, keys({'4'}), IT::itDraw,
         IT::itDrawPickAxisFromHierarchy, false, false},
        {"Ctrl copies a move", IT::itMove, IT::itMove, false, torus, 0, keys({'c', '1'}), IT::itMove, IT::itCopyMove,
         true, false},
        {"Move 1 poses", IT::itMove, IT::itMove, false, torus, 0, keys({'1'}), IT::itMove, IT::itPose, false, false},
        {"Rotate 3 is multiplicity", IT::itRotate, IT::itRotate, true, torus, 0, keys({'3'}), IT::itRotate,
         IT::itRotateMultiplicity, false, false},
        {"Scale 3 is type 31", IT::itScale, IT::itScale, true, torus, 0, keys({'3'}), IT::itScale, static_cast<IT>(31),
         false, false},
        {"Mirror keeps its copy variant", IT::itMirror, IT::itCopyMirror, false, torus, 0, keys({}), IT::itMirror,
         IT::itCopyMirror, false, false},
        {"Ctrl captures alpha", IT::itCaptureMesh, IT::itCaptureMesh, true, torus, 0, keys({'c'}), IT::itCaptureMesh,
         IT::itCaptureAlpha, false, false},
        {"Align 1 counter-aligns", IT::itAlign, IT::itAlign, true, torus, 0, keys({'1'}), IT::itAlign,
         IT::itCounterAlign, false, false},
        {"Ctrl sharpens", IT::itFlipNormals, IT::itFlipNormals, true, torus, 0, keys({'c'}), IT::itFlipNormals,
         IT::itSharpen, false, false},
        {"voxel to mesh boolean", IT::itVoxUnion, IT::itVoxUnion, true, torus, 0, keys({'c'}), IT::itVoxUnion,
         IT::itCsgUnion, false, false},
        {"mesh to voxel boolean", IT::itCsgSubtraction, IT::itCsgSubtraction, true, torus, 0, keys({'c'}),
         IT::itCsgSubtraction, IT::itVoxSubtraction, false, false},
        {"idle Ctrl matches material", IT::itMaterial, IT::itMaterial, true, torus, 0, keys({'c'}), IT::itMaterial,
         IT::itMatchMaterial, false, false},
        {"running Material keeps its type", IT::itMaterial, IT::itMaterial, false, torus, 0, keys({'c'}),
         IT::itMaterial, IT::itMaterial, false, false},
        {"idle Shift removes a constraint", IT::itConstrainRotation, IT::itConstrainRotation, true, torus, 0,
         keys({'s'}), IT::itConstrainRotation, IT::itRemoveRotationConstraint, false, false},
        {"idle 2 orients", IT::itMatchPivot, IT::itMatchPivot, true, torus, 0, keys({'2'}), IT::itMatchPivot,
         IT::itOrientation, false, false},
        {"Speed Ctrl is Delay", IT::itSpeed, IT::itSpeed, true, torus, 0, keys({'c'}), IT::itSpeed, IT::itDelay, false,
         false},
        {"mesh insert-subtract", IT::itInsert, IT::itInsert, true, torus, 0, keys({'1'}), last, IT::itPlaceEndsCsgSub,
         false, false},
        {"voxel insert-add", IT::itInsert, IT::itInsert, true, torus, 1, keys({'2'}), last, IT::itPlaceEndsVoxAdd,
         false, false},
        {"voxel has no key 3", IT::itInsert, IT::itInsert, true, torus, 1, keys({'3'}), last, last, false, false},
        {"Pick stays", IT::itPick, IT::itPick, true, torus, 0, keys({'c', '2'}), IT::itPick, IT::itPick, false, false},
    };
    for (const Case& c : cases) {
        // Names the row in each failure message, since the expectations below are shared by the
        // whole table.
        SCOPED_TRACE(c.name);
        // A fresh input for each row, so that nothing carries over from the row before.
        AssembleKeyInput in;
        in.Chosen = c.chosen;
        in.Effective = c.before;
        in.Idle = c.idle;
        in.Kind = c.kind;
        in.LastPlacement = last;
        in.AlternateAdd = c.alternate;
        const AssembleKeyResult r = assembleKeyStep(in, c.held);
        // Compared as integers so that a failure prints the number of the type, which can be
        // looked up in the enum.
        EXPECT_EQ(static_cast<int>(r.Chosen), static_cast<int>(c.expectChosen));
        EXPECT_EQ(static_cast<int>(r.Effective), static_cast<int>(c.expectEffective));
        EXPECT_EQ(r.CopyVariant, c.expectCopy);
        // For Draw with key 1 this flag is the only sign of the key, as the effective type stays
        // itDraw.
        EXPECT_EQ(r.Smoothing, c.expectSmoothing);
    }
}

TEST(KeyboardStepTest, IdleDrawSamplesTheSpaceKey)
{
    AssembleKeyInput in;
    // Idle is not assigned here: the first call relies on a new AssembleKeyInput being idle.
    in.Chosen = in.Effective = IT::itDraw;
    in.Kind = CreationKind::tcRevolutonDraw;
    AssembleKeyResult r = assembleKeyStep(in, keys({' '}));
    // SpaceSampled tells whether the step looked at the key at all, and Space what it found. A
    // caller needs both to tell a key that is up from one that was not read.
    EXPECT_TRUE(r.SpaceSampled);
    EXPECT_TRUE(r.Space);
    // The same key is still held, but a running draw must not sample it again.
    in.Idle = false;
    r = assembleKeyStep(in, keys({' '}));
    EXPECT_FALSE(r.SpaceSampled);
}

TEST(KeyboardStepTest, SculptShiftAndCtrlTables)
{
    using SM = SculptMode;
    // Each pair is the current mode and the mode Shift turns it into. Scale and ScaleDirection
    // swap with each other, as do Extrude and ExtrudeScale, so Shift also leads back; Clay and
    // Deform both lead to Smooth.
    const SM shift[][2] = {{SM::smScale, SM::smScaleDirection},
                           {SM::smScaleDirection, SM::smScale},
                           {SM::smPaintMaterial, SM::smSmoothMaterial},
                           {SM::smFillMaterial, SM::smPickMaterial},
                           {SM::smExtrude, SM::smExtrudeScale},
                           {SM::smExtrudeScale, SM::smExtrude},
                           {SM::smClay, SM::smSmooth},
                           {SM::smDeform, SM::smSmooth}};
    for (const auto& c : shift)
        EXPECT_EQ(static_cast<int>(shiftSculptMode(c[0])), static_cast<int>(c[1])) << static_cast<int>(c[0]);
    // Ctrl swaps Add and Sub, but a copying mode such as CopyMove maps to itself, so applying the
    // table again does not drop the copy. Relax stands for a mode without a Ctrl variant and must
    // come back unchanged.
    const SM ctrl[][2] = {{SM::smMove, SM::smCopyMove},   {SM::smRotate, SM::smCopyRotate},
                          {SM::smScale, SM::smCopyScale}, {SM::smCopyMove, SM::smCopyMove},
                          {SM::smAdd, SM::smSub},         {SM::smSub, SM::smAdd},
                          {SM::smClay, SM::smScrape},     {SM::smDeformVolume, SM::smDeform},
                          {SM::smGrow, SM::smPinch},      {SM::smSubStampEnds, SM::smAddStampEnds},
                          {SM::smRelax, SM::smRelax}};
    for (const auto& c : ctrl)
        EXPECT_EQ(static_cast<int>(ctrlSculptMode(c[0])), static_cast<int>(c[1])) << static_cast<int>(c[0]);
}

} // namespace
