#pragma once
// What the main tool slot creates: a tool handed over whole, or a recipe that
// is assembled from the tool slots or drawn in the viewport. The palette and
// the tool slots set the current kind; the viewport reads it.

#include "input/InteractionTypes.h"

#include <string>

namespace tam {

// The families a creation kind belongs to, one bit each: the questions the
// viewport and the tool slots ask about it.
enum CreationFamily : unsigned {
    cfNone = 0,
    // The tool is drawn in the viewport stroke by stroke.
    cfDrawn = 1u << 0,
    // The drawing shows its path while the strokes are drawn.
    cfStrokePath = 1u << 1,
    // The drawn path closes back to its first point.
    cfClosedPath = 1u << 2,
    // A Draw of it drops its object like an insert (the footprint shows).
    cfDrawnAsInsert = 1u << 3,
    // The main tool takes its item from the Item slot; a Draw picks the item
    // from the scene (key 3).
    cfItemSlot = 1u << 4,
    // The main tool takes its section from the Section slot; a Draw picks the
    // section from the scene (key 3).
    cfSectionSlot = 1u << 5,
    // The main tool takes its axis from the Axis slot.
    cfAxisSlot = 1u << 6,
    // Snakes, arrays and the ender: the item repeated along a curve.
    cfRepeatsItem = 1u << 7,
    cfSnake = 1u << 8,
    // Hull and SolidDraw: a solid built from the Item slot's points.
    cfFromPoints = 1u << 9,
    // Torus, Chainlink and Helix: a section swept along a ready-made curve.
    cfRing = 1u << 10,
    // Revolution, tubes and solid tubes: a section swept along an axis.
    cfSwept = 1u << 11,
};

// How the copies of a snake or array follow each other.
enum class RepeatPattern : int { rpNone = -1, rpPlain = 0, rpChain = 1, rpZipper = 2 };

// The creation kinds: X(name, value, families, repeat pattern).
// clang-format off
#define TAM_CREATION_KINDS(X)                                                                                       \
    X(None, 0, cfNone, None)                                                                                        \
    X(Simple, 1, cfNone, None)                                                                                      \
    X(Torus, 10, cfSectionSlot | cfAxisSlot | cfRing, None)                                                         \
    X(Chainlink, 11, cfSectionSlot | cfAxisSlot | cfRing, None)                                                     \
    X(Helix, 12, cfSectionSlot | cfAxisSlot | cfRing, None)                                                         \
    X(Profile, 13, cfDrawn | cfStrokePath | cfClosedPath, None)                                                     \
    X(Curve, 22, cfDrawn | cfStrokePath, None)                                                                      \
    X(RevolutonDraw, 24, cfDrawn | cfStrokePath | cfSectionSlot | cfSwept, None)                                    \
    X(Fan, 25, cfDrawn, None)                                                                                       \
    X(Tube, 26, cfSectionSlot | cfAxisSlot | cfSwept, None)                                                         \
    X(TubeDraw, 27, cfDrawn | cfStrokePath | cfDrawnAsInsert | cfSectionSlot | cfSwept, None)                       \
    X(SolidTube, 28, cfSectionSlot | cfAxisSlot | cfSwept, None)                                                    \
    X(SolidTubeDraw, 29, cfDrawn | cfStrokePath | cfDrawnAsInsert | cfSectionSlot | cfSwept, None)                  \
    X(Snake, 30, cfItemSlot | cfAxisSlot | cfRepeatsItem | cfSnake, Plain)                                          \
    X(SnakeChain, 31, cfItemSlot | cfAxisSlot | cfRepeatsItem | cfSnake, Chain)                                     \
    X(SnakeZipper, 32, cfItemSlot | cfAxisSlot | cfRepeatsItem | cfSnake, Zipper)                                   \
    X(SnakeDraw, 33, cfDrawn | cfStrokePath | cfDrawnAsInsert | cfItemSlot | cfRepeatsItem | cfSnake, Plain)        \
    X(SnakeArrayDraw, 34, cfDrawn | cfStrokePath | cfDrawnAsInsert | cfItemSlot | cfRepeatsItem | cfSnake, Plain)   \
    X(SnakeChainDraw, 35, cfDrawn | cfStrokePath | cfDrawnAsInsert | cfItemSlot | cfRepeatsItem | cfSnake, Chain)   \
    X(SnakeZipperDraw, 36, cfDrawn | cfStrokePath | cfDrawnAsInsert | cfItemSlot | cfRepeatsItem | cfSnake, Zipper) \
    X(Hull, 38, cfDrawn | cfDrawnAsInsert | cfItemSlot | cfFromPoints, None)                                        \
    X(SolidDraw, 39, cfDrawn | cfDrawnAsInsert | cfItemSlot | cfFromPoints, None)                                   \
    X(Array, 40, cfItemSlot | cfAxisSlot | cfRepeatsItem, Plain)                                                    \
    X(Chain, 41, cfItemSlot | cfAxisSlot | cfRepeatsItem, Chain)                                                    \
    X(Zipper, 42, cfItemSlot | cfAxisSlot | cfRepeatsItem, Zipper)                                                  \
    X(ArrayDraw, 43, cfDrawn | cfStrokePath | cfDrawnAsInsert | cfItemSlot | cfRepeatsItem, Plain)                  \
    X(ChainDraw, 44, cfDrawn | cfStrokePath | cfDrawnAsInsert | cfItemSlot | cfRepeatsItem, Chain)                  \
    X(ZipperDraw, 45, cfDrawn | cfStrokePath | cfDrawnAsInsert | cfItemSlot | cfRepeatsItem, Zipper)                \
    X(EnderDraw, 46, cfDrawn | cfStrokePath | cfDrawnAsInsert | cfItemSlot | cfRepeatsItem, None)
// clang-format on

#define TAM_ENUMERATOR_TC(name, value, families, pattern) tc##name = (value),
enum class CreationKind : int { TAM_CREATION_KINDS(TAM_ENUMERATOR_TC) };
#undef TAM_ENUMERATOR_TC

// Every kind, in the order of the table.
#define TAM_LIST_TC(name, value, families, pattern) CreationKind::tc##name,
constexpr CreationKind kCreationKinds[] = {TAM_CREATION_KINDS(TAM_LIST_TC)};
#undef TAM_LIST_TC

// The kind of the main tool slot; the tool-slot views write it.
extern CreationKind creationKind;

// One of the values above: the main slot never holds another, but the value
// arrives as a number from files and slots, so the code that acts on it checks.
bool isCreationKind(int value);

// The families of a kind; none for a value outside the table.
unsigned creationFamilies(CreationKind kind);
// The pattern of a snake or array kind; none for every other kind.
RepeatPattern repeatPattern(CreationKind kind);

// Kinds whose tool is drawn in the viewport stroke by stroke.
bool isDrawnKind(CreationKind kind);

// Kinds whose drawing shows its path while the strokes are drawn.
bool isStrokeDrawKind(CreationKind kind);
// Kinds whose drawn path always closes.
bool closesDrawnPath(CreationKind kind);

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
// Snakes, arrays and the ender; the drawn ones among them; the snakes.
bool repeatsItem(CreationKind kind);
bool isDrawnRepeatKind(CreationKind kind);
bool isSnakeKind(CreationKind kind);
// Hull and SolidDraw.
bool buildsFromPoints(CreationKind kind);
// Torus, Chainlink and Helix.
bool isRingKind(CreationKind kind);
// RevolutonDraw, Tube, TubeDraw, SolidTube and SolidTubeDraw.
bool isSweptKind(CreationKind kind);

// The kind's name as the history shows it after "Create " ("Tube",
// "SnakeArrayDraw"); empty for None, Simple and every value that is no kind.
std::string creationKindName(int kind);

} // namespace tam
