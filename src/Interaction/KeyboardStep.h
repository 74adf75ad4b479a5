#pragma once
// The held keys' part of the per-frame keyboard step as plain functions: the
// effective interaction type of ASSEMBLE and the effective sculpt mode of
// SCULPT from the chosen ones and Shift, Ctrl, Space and the digits 1 to 4.
#include "input/CreationKind.h"
#include "input/InteractionTypes.h"

namespace tam {

class KeyboardState;

struct HeldKeys {
    bool Shift = false;
    bool Ctrl = false;
    bool Space = false;
    // Digit[d] for the digit keys 1 to 4 (Digit[0] unused).
    bool Digit[5] = {false, false, false, false, false};

    static HeldKeys from(const KeyboardState& keys);
};

struct AssembleKeyInput {
    InteractionType Chosen = InteractionType::itInsert;
    // The effective type before this frame: types the keys do not touch keep it.
    InteractionType Effective = InteractionType::itInsert;
    // No interaction runs.
    bool Idle = true;
    CreationKind Kind = CreationKind::tcNone;
    // The last placement type other than Draw.
    InteractionType LastPlacement = InteractionType::itInsert;
    // 0 mesh booleans, 1 voxel booleans.
    int AlternateAdd = aaMeshBoolean;
};

struct AssembleKeyResult {
    // The chosen type after the placement family followed the creation kind.
    InteractionType Chosen = InteractionType::itInsert;
    InteractionType Effective = InteractionType::itInsert;
    // Ctrl switched a transform to its copying variant.
    bool CopyVariant = false;
    // Key 1 during Draw: smooth the drawing in SCULPT while it is held.
    bool Smoothing = false;
    // Idle Draw samples the Space flag.
    bool SpaceSampled = false;
    bool Space = false;
};

AssembleKeyResult assembleKeyStep(const AssembleKeyInput& in, const HeldKeys& keys);

// The sculpt mode that Shift or Ctrl makes of the chosen one.
SculptMode shiftSculptMode(SculptMode chosen);
SculptMode ctrlSculptMode(SculptMode chosen);

} // namespace tam
