#pragma once
// What the main tool slot creates: a tool handed over whole, or a recipe that
// is assembled from the tool slots or drawn in the viewport. The palette and
// the tool slots set the current kind; the viewport reads it.

#include "input/InteractionTypes.h"

#include <string>

namespace tam {

// clang-format off
#define TAM_CREATION_KINDS(X)                                                                           \
    X(None, 0) X(Simple, 1) X(Torus, 10) X(Chainlink, 11) X(Helix, 12) X(Profile, 13) X(Curve, 22)        \
    X(RevolutonDraw, 24) X(Fan, 25) X(Tube, 26) X(TubeDraw, 27) X(SolidTube, 28) X(SolidTubeDraw, 29)    \
    X(Snake, 30) X(SnakeChain, 31) X(SnakeZipper, 32) X(SnakeDraw, 33) X(SnakeArrayDraw, 34)             \
    X(SnakeChainDraw, 35) X(SnakeZipperDraw, 36) X(Hull, 38) X(SolidDraw, 39) X(Array, 40) X(Chain, 41)  \
    X(Zipper, 42) X(ArrayDraw, 43) X(ChainDraw, 44) X(ZipperDraw, 45) X(EnderDraw, 46)
// clang-format on

#define TAM_ENUMERATOR_TC(name, value) tc##name = (value),
enum class CreationKind : int { TAM_CREATION_KINDS(TAM_ENUMERATOR_TC) };
#undef TAM_ENUMERATOR_TC

// The kind of the main tool slot; the tool-slot views write it.
extern CreationKind creationKind;

// One of the values above: the main slot never holds another, but the value
// arrives as a number from files and slots, so the code that acts on it checks.
bool isCreationKind(int value);

// Kinds whose tool is drawn in the viewport stroke by stroke.
bool isDrawnKind(CreationKind kind);

// Kinds whose drawing shows its path while the strokes are drawn.
bool isStrokeDrawKind(CreationKind kind);

// The interaction drops one object where the cursor is: the Insert family,
// InsertPaint, or a Draw of a kind that places its object like an insert.
// The viewport shows the footprint of what would be inserted then.
bool isInsertInteraction(InteractionType type, CreationKind kind);

// Kinds for which a Draw picks the item of its tool from the scene (key 3).
bool isItemKind(CreationKind kind);
// Kinds for which a Draw picks the section of its tool from the scene (key 3).
bool isSectionKind(CreationKind kind);
// Kinds whose main tool takes its axis from the Axis slot.
bool isAxisKind(CreationKind kind);

// The kind's name as the history shows it after "Create " ("Tube",
// "SnakeArrayDraw"); empty for None, Simple and every value that is no kind.
std::string creationKindName(int kind);

} // namespace tam
