/*
 * Answers questions about creation kinds from the one table TAM_CREATION_KINDS. kindRow expands it
 * into a switch, the family and pattern lookups read the resulting row, and the predicates test
 * family bits on top of them. A new row therefore reaches them all without edits here.
 */
#include "input/CreationKind.h"

namespace tam {

CreationKind creationKind = CreationKind::tcNone;

namespace {

// Known is needed because None and Simple have no families either, just like a number outside the
// table.
struct KindRow {
    bool Known;
    unsigned Families;
    RepeatPattern Pattern;
};

// Values in the gaps of the table, such as 20, reach the default. Two rows with the same value
// would not compile.
KindRow kindRow(int value)
{
    switch (value) {
#define TAM_KIND_CASE(name, v, families, pattern) \
    case v:                                       \
        return {true, families, RepeatPattern::rp##pattern};
        TAM_CREATION_KINDS(TAM_KIND_CASE) // NOLINT(bugprone-branch-clone): one case per row of the table
#undef TAM_KIND_CASE
    default:
        return {false, cfNone, RepeatPattern::rpNone};
    }
}

// One shared bit is enough; the kind need not belong to all the families passed.
bool inFamily(CreationKind kind, unsigned families)
{
    return (creationFamilies(kind) & families) != 0;
}

} // namespace

bool isCreationKind(int value)
{
    return kindRow(value).Known;
}

unsigned creationFamilies(CreationKind kind)
{
    return kindRow(static_cast<int>(kind)).Families;
}

// rpNone does not mean that nothing is repeated: EnderDraw is in cfRepeatsItem and still has no
// pattern.
RepeatPattern repeatPattern(CreationKind kind)
{
    return kindRow(static_cast<int>(kind)).Pattern;
}

bool isDrawnKind(CreationKind kind)
{
    return inFamily(kind, cfDrawn);
}

bool isStrokeDrawKind(CreationKind kind)
{
    return inFamily(kind, cfStrokePath);
}

bool closesDrawnPath(CreationKind kind)
{
    return inFamily(kind, cfClosedPath);
}

bool isInsertInteraction(InteractionType type, CreationKind kind)
{
    if (isInsertOrPaint(type))
        return true;
    // A Draw of TubeDraw qualifies, while a Draw of Curve does not, since it lacks
    // cfDrawnAsInsert.
    return type == InteractionType::itDraw && inFamily(kind, cfDrawnAsInsert);
}

bool isItemKind(CreationKind kind)
{
    return inFamily(kind, cfItemSlot);
}

bool isSectionKind(CreationKind kind)
{
    return inFamily(kind, cfSectionSlot);
}

bool isAxisKind(CreationKind kind)
{
    return inFamily(kind, cfAxisSlot);
}

bool repeatsItem(CreationKind kind)
{
    return inFamily(kind, cfRepeatsItem);
}

bool isDrawnRepeatKind(CreationKind kind)
{
    // Both families are required: SnakeDraw passes, Snake is not drawn and Curve repeats nothing.
    return repeatsItem(kind) && isDrawnKind(kind);
}

bool isSnakeKind(CreationKind kind)
{
    return inFamily(kind, cfSnake);
}

bool buildsFromPoints(CreationKind kind)
{
    return inFamily(kind, cfFromPoints);
}

bool isRingKind(CreationKind kind)
{
    return inFamily(kind, cfRing);
}

bool isSweptKind(CreationKind kind)
{
    return inFamily(kind, cfSwept);
}

std::string creationKindName(int kind)
{
    // None and Simple are states of the main slot, not recipes.
    const CreationKind state = static_cast<CreationKind>(kind);
    // Both have rows in the table, so the switch below would return their names if they got that
    // far.
    if (state == CreationKind::tcNone || state == CreationKind::tcSimple)
        return std::string();
    switch (kind) {
#define TAM_NAME_TC(name, v, families, pattern) \
    case v:                                     \
        return #name;
        TAM_CREATION_KINDS(TAM_NAME_TC)
#undef TAM_NAME_TC
    default:
        return std::string();
    }
}

} // namespace tam
