/*
 * Works out, from one snapshot of the held keys, which interaction type or sculpt mode is in
 * effect. For ASSEMBLE the chosen type is first matched to the creation kind, then up to three
 * tables run in a fixed order on the same result: the one that applies in every frame, the one for
 * idle frames, and the one for boolean placements, which reads what the earlier ones left. A type
 * that no table handles keeps the effective type passed in. The sculpt functions are separate
 * lookups, and nothing is remembered between calls.
 */
#include "Interaction/KeyboardStep.h"

#include "platform/KeyboardState.h"

namespace tam {

namespace {

using IT = InteractionType;
using SM = SculptMode;

// Ctrl turns a voxel boolean into the mesh boolean of the same operation and
// back; the mesh booleans past subtraction have no voxel partner.
bool booleanPartner(IT type, IT& partner)
{
    // Each pair is searched from both sides, so one entry serves both directions.
    static const IT pairs[][2] = {{IT::itVoxUnion, IT::itCsgUnion},
                                  {IT::itVoxIntersection, IT::itCsgIntersection},
                                  {IT::itVoxSubtraction, IT::itCsgSubtraction}};
    for (const auto& pair : pairs)
        for (int side = 0; side < 2; ++side)
            if (pair[side] == type) {
                // 1 - side is the other half of the pair: itCsgUnion is found at side 1 and gives
                // entry 0, itVoxUnion. Without a match partner is left untouched.
                partner = pair[1 - side];
                return true;
            }
    return false;
}

// The Draw rows' digit keys; false when none applies.
bool drawDigits(const AssembleKeyInput& in, const HeldKeys& keys, AssembleKeyResult& out)
{
    // The order of the tests is the priority when several digits are held: 2, then 3, 1 and 4.
    // With 1 and 2 down the axis pick wins and Smoothing stays false.
    if (keys.Digit[2]) {
        out.Effective = IT::itDrawPickAxis;
    } else if (keys.Digit[3]) {
        if (isItemKind(in.Kind))
            out.Effective = IT::itDrawPickItem;
        else if (isSectionKind(in.Kind))
            out.Effective = IT::itDrawPickSection;
        else
            out.Effective = out.Chosen;
    } else if (keys.Digit[1]) {
        out.Effective = out.Chosen;
        out.Smoothing = true;
    } else if (keys.Digit[4]) {
        out.Effective = IT::itDrawPickAxisFromHierarchy;
    } else {
        return false;
    }
    return true;
}

// A key that turns a type into another, the copy flag with it.
struct Switch {
    IT type;
    bool copy;
};

// True means that the chosen type has a row here, even if the effective type was not changed; the
// caller then tries no further branch.
bool transformRow(IT chosen, const HeldKeys& keys, AssembleKeyResult& out)
{
    struct Row {
        IT chosen;
        IT ctrl;
        // Keys 1 to 3; Mirror and RotateScale have none.
        bool digits;
        IT digit[3];
    };
    static const Row rows[] = {
        {IT::itMove, IT::itCopyMove, true, {IT::itPose, IT::itRotate, IT::itScale}},
        {IT::itRotate, IT::itCopyRotate, true, {IT::itMove, IT::itScale, IT::itRotateMultiplicity}},
        {IT::itScale, IT::itCopyScale, true, {IT::itMove, IT::itRotate, IT::itScaleAlternate}},
        {IT::itMirror, IT::itCopyMirror, false, {}},
        {IT::itRotateScale, IT::itCopyRotateScale, false, {}},
    };
    for (const Row& row : rows) {
        if (row.chosen != chosen)
            continue;
        // Ctrl is tested before the digits, so Ctrl with 2 on itMove gives itCopyMove and not
        // itRotate.
        if (keys.Ctrl) {
            out.Effective = row.ctrl;
            out.CopyVariant = true;
            return true;
        }
        if (!row.digits)
            return true; // left as it is until the finisher restores it
        // Starting from the chosen type lets a released digit take effect at once. The lowest held
        // digit wins: itMove with 2 and 3 down becomes itRotate. Key 4 does nothing here.
        out.Effective = chosen;
        for (int d = 1; d <= 3; ++d)
            if (keys.Digit[d]) {
                out.Effective = row.digit[d - 1];
                break;
            }
        return true;
    }
    return false;
}

// Runs in every frame, also during an interaction, so these types follow the keys while they are
// in use.
void chosenTypeTable(const AssembleKeyInput& in, const HeldKeys& keys, AssembleKeyResult& out)
{
    const IT chosen = out.Chosen;
    IT partner = chosen;
    if (isPlainPlacement(chosen)) {
        // Both keys are needed for picking; either one alone leaves the placement as chosen.
        out.Effective = keys.Ctrl && keys.Shift ? IT::itPick : chosen;
    } else if (chosen == IT::itDraw) {
        if (!drawDigits(in, keys, out))
            out.Effective = chosen;
    } else if (transformRow(chosen, keys, out)) {
    } else if (chosen == IT::itCaptureMesh || chosen == IT::itCaptureAlpha) {
        const IT other = chosen == IT::itCaptureMesh ? IT::itCaptureAlpha : IT::itCaptureMesh;
        out.Effective = keys.Ctrl ? other : chosen;
    } else if (chosen == IT::itAlign || chosen == IT::itCounterAlign) {
        const IT other = chosen == IT::itAlign ? IT::itCounterAlign : IT::itAlign;
        out.Effective = keys.Digit[1] ? other : chosen;
    } else if (chosen == IT::itFlipNormals) {
        out.Effective = keys.Ctrl ? IT::itSharpen : chosen;
    } else if (booleanPartner(chosen, partner)) {
        out.Effective = keys.Ctrl ? partner : chosen;
    }
}

// Runs only while no interaction is active. Once one has started, these types keep the effective
// type passed in, so releasing Ctrl halfway does not turn an itUnlink back into itLink.
void idleTable(const AssembleKeyInput& in, const HeldKeys& keys, AssembleKeyResult& out)
{
    const IT chosen = out.Chosen;
    auto ctrlOr = [&](IT withCtrl) { out.Effective = keys.Ctrl ? withCtrl : chosen; };
    switch (chosen) {
    case IT::itDraw:
        // SpaceSampled tells the caller that Space was really read; otherwise its false only means
        // that nobody looked.
        out.SpaceSampled = true;
        out.Space = keys.Space;
        // The digits give the same answer as in the first table, since keys and chosen type are
        // unchanged.
        if (!drawDigits(in, keys, out))
            out.Effective = chosen;
        break;
    case IT::itMaterial:
        ctrlOr(IT::itMatchMaterial);
        break;
    case IT::itLink:
        ctrlOr(IT::itUnlink);
        break;
    case IT::itUnlink:
        ctrlOr(IT::itLink);
        break;
    case IT::itSpeed:
        ctrlOr(IT::itDelay);
        break;
    case IT::itConstrainRotation:
        // Ctrl wins over Shift when both are held.
        out.Effective = keys.Ctrl    ? IT::itCounterConstrainRotation
                        : keys.Shift ? IT::itRemoveRotationConstraint
                                     : chosen;
        break;
    case IT::itConstrainTranslation:
        out.Effective = keys.Ctrl    ? IT::itCounterConstrainTranslation
                        : keys.Shift ? IT::itRemoveTranslationConstraint
                                     : chosen;
        break;
    case IT::itMatchPivot:
        // Key 1 wins over key 2.
        out.Effective = keys.Digit[1] ? IT::itMatchObjectPivot : keys.Digit[2] ? IT::itOrientation : chosen;
        break;
    default:
        break;
    }
}

// Must run last, because it matches the effective type: a placement already turned into itPick by
// Ctrl and Shift finds no row and stays a pick.
void alternateAddTable(const AssembleKeyInput& in, const HeldKeys& keys, AssembleKeyResult& out)
{
    struct Row {
        AlternateAddValue kind;
        IT from;
        IT digit[4];
    };
    // A missing entry repeats the type itself (no variant for that key).
    static const Row rows[] = {
        {aaMeshBoolean,
         IT::itInsert,
         {IT::itInsertCsgSub, IT::itInsertCsgAdd, IT::itInsertCsgContour, IT::itInsertCsgSplit}},
        {aaMeshBoolean,
         IT::itPlaceCenterRadius,
         {IT::itPlaceCenterCsgSub, IT::itPlaceCenterCsgAdd, IT::itPlaceCenterCsgContour, IT::itPlaceCenterCsgSplit}},
        {aaMeshBoolean,
         IT::itPlaceEnds,
         {IT::itPlaceEndsCsgSub, IT::itPlaceEndsCsgAdd, IT::itPlaceEndsCsgContour, IT::itPlaceEndsCsgSplit}},
        {aaVoxelBoolean, IT::itInsert, {IT::itInsertVoxSub, IT::itInsertVoxAdd, IT::itInsert, IT::itInsert}},
        {aaVoxelBoolean,
         IT::itPlaceCenterRadius,
         {IT::itPlaceCenterVoxSub, IT::itPlaceCenterVoxAdd, IT::itPlaceCenterRadius, IT::itPlaceCenterRadius}},
        {aaVoxelBoolean,
         IT::itPlaceEnds,
         {IT::itPlaceEndsVoxSub, IT::itPlaceEndsVoxAdd, IT::itPlaceEnds, IT::itPlaceEnds}},
    };
    for (const Row& row : rows) {
        // Both the boolean kind and the placement must match, which at most one row does; an
        // AlternateAdd value without rows changes nothing.
        if (row.kind != in.AlternateAdd || row.from != out.Effective)
            continue;
        // Without a digit the chosen type stands. With mesh booleans, itInsert and key 2 give
        // digit[1], itInsertCsgAdd; with voxel booleans key 3 gives plain itInsert again.
        out.Effective = out.Chosen;
        for (int d = 1; d <= 4; ++d)
            if (keys.Digit[d]) {
                out.Effective = row.digit[d - 1];
                break;
            }
        return;
    }
}

} // namespace

HeldKeys HeldKeys::from(const KeyboardState& keys)
{
    HeldKeys h;
    h.Shift = keys.isDown(KeyboardState::Shift);
    h.Ctrl = keys.isDown(KeyboardState::Control);
    h.Space = keys.isDown(' ');
    // Digit characters have consecutive codes, so '0' + 3 is '3'. Digit[0] stays false.
    for (int d = 1; d <= 4; ++d)
        h.Digit[d] = keys.isDown('0' + d);
    return h;
}

AssembleKeyResult assembleKeyStep(const AssembleKeyInput& in, const HeldKeys& keys)
{
    // CopyVariant, Smoothing and SpaceSampled start false in each call, so they hold only for the
    // frame whose keys set them.
    AssembleKeyResult out;
    out.Chosen = in.Chosen;
    // The placement family follows the creation kind: drawn kinds are drawn,
    // the others placed the way last chosen.
    if (isPlainPlacement(in.Chosen) || in.Chosen == IT::itDraw)
        out.Chosen = isDrawnKind(in.Kind) ? IT::itDraw : in.LastPlacement;
    // The tables look at out.Chosen, so it has to be settled before they run.
    out.Effective = in.Effective;
    chosenTypeTable(in, keys, out);
    if (in.Idle)
        idleTable(in, keys, out);
    alternateAddTable(in, keys, out);
    return out;
}

// Scale and extrude swap with their partners in both directions, while the material modes go one
// way only. Any mode not listed becomes smSmooth.
SculptMode shiftSculptMode(SculptMode chosen)
{
    switch (chosen) {
    case SM::smScale:
        return SM::smScaleDirection;
    case SM::smScaleDirection:
        return SM::smScale;
    case SM::smPaintMaterial:
        return SM::smSmoothMaterial;
    case SM::smFillMaterial:
        return SM::smPickMaterial;
    case SM::smExtrude:
        return SM::smExtrudeScale;
    case SM::smExtrudeScale:
        return SM::smExtrude;
    default:
        return SM::smSmooth;
    }
}

SculptMode ctrlSculptMode(SculptMode chosen)
{
    static const SM pairs[][2] = {
        {SM::smChisel, SM::smCarve},
        {SM::smCrease, SM::smRidge},
        {SM::smAddStampCenter, SM::smSubStampCenter},
        {SM::smAddStampEnds, SM::smSubStampEnds},
        {SM::smAdd, SM::smSub},
        {SM::smClay, SM::smScrape},
        {SM::smDeform, SM::smDeformVolume},
        {SM::smGrow, SM::smPinch},
    };
    // The copying modes are reached one way: smCopyMove is in neither list and comes back
    // unchanged.
    switch (chosen) {
    case SM::smMove:
        return SM::smCopyMove;
    case SM::smRotate:
        return SM::smCopyRotate;
    case SM::smScale:
        return SM::smCopyScale;
    default:
        break;
    }
    // These pairs swap both ways, so smCarve gives smChisel just as smChisel gives smCarve. A mode
    // should stand in one pair only, since the first match returns.
    for (const auto& pair : pairs) {
        if (chosen == pair[0])
            return pair[1];
        if (chosen == pair[1])
            return pair[0];
    }
    return chosen;
}

} // namespace tam
