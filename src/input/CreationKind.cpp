#include "input/CreationKind.h"

namespace tam {

CreationKind creationKind = CreationKind::tcNone;

bool isCreationKind(int value)
{
    switch (value) {
#define TAM_CASE_TC(name, v) case v:
        TAM_CREATION_KINDS(TAM_CASE_TC)
#undef TAM_CASE_TC
        return true;
    default:
        return false;
    }
}

bool isDrawnKind(CreationKind kind)
{
    const int k = static_cast<int>(kind);
    return k == 13 || k == 22 || k == 24 || k == 25 || k == 27 || k == 29 || (k >= 33 && k <= 36) || k == 38 ||
           k == 39 || (k >= 43 && k <= 46);
}

bool isStrokeDrawKind(CreationKind kind)
{
    const int k = static_cast<int>(kind);
    return k == 13 || k == 22 || k == 24 || k == 27 || k == 29 || (k >= 33 && k <= 36) || (k >= 43 && k <= 46);
}

bool isInsertInteraction(InteractionType type, CreationKind kind)
{
    if (isInsertOrPaint(type))
        return true;
    if (type != InteractionType::itDraw)
        return false;
    const int k = static_cast<int>(kind);
    return k == 27 || k == 29 || (k >= 33 && k <= 36) || k == 38 || k == 39 || (k >= 43 && k <= 46);
}

bool isItemKind(CreationKind kind)
{
    const int k = static_cast<int>(kind);
    return (k >= 30 && k <= 36) || (k >= 38 && k <= 46);
}

bool isSectionKind(CreationKind kind)
{
    const int k = static_cast<int>(kind);
    return (k >= 10 && k <= 12) || k == 24 || (k >= 26 && k <= 29);
}

bool isAxisKind(CreationKind kind)
{
    const int k = static_cast<int>(kind);
    return (k >= 10 && k <= 12) || k == 26 || k == 28 || (k >= 30 && k <= 32) || (k >= 40 && k <= 42);
}

std::string creationKindName(int kind)
{
    // None and Simple are states of the main slot, not recipes.
    if (kind < 10)
        return std::string();
    switch (kind) {
#define TAM_NAME_TC(name, v) \
    case v:                  \
        return #name;
        TAM_CREATION_KINDS(TAM_NAME_TC)
#undef TAM_NAME_TC
    default:
        return std::string();
    }
}

} // namespace tam
