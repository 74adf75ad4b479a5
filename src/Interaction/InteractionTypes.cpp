/*
 * Turns interaction, sculpt and selection codes held as plain ints into names and display text,
 * and sorts interaction types into families by number. The functions keep no state and do not call
 * each other, so they can be used in any order. The text lookups return string literals that the
 * caller must not free, and an empty string for a code they do not list. The family tests rest on
 * the enum's numbering, so renumbering a type means checking them again.
 */
#include "Interaction/InteractionTypes.h"

namespace tam {

const char* interactionTypeName(int type)
{
    // The list macro expands to one case per entry and the text is the identifier itself, so two
    // entries with the same value fail to compile as duplicate cases.
    switch (type) {
#define TAM_NAME_CASE(name, value) \
    case value:                    \
        return #name;
        TAM_INTERACTION_TYPES(TAM_NAME_CASE)
#undef TAM_NAME_CASE
    default:
        return "";
    }
}

const char* sculptModeName(int mode)
{
    switch (mode) {
#define TAM_NAME_CASE(name, value) \
    case value:                    \
        return #name;
        TAM_SCULPT_MODES(TAM_NAME_CASE)
#undef TAM_NAME_CASE
    default:
        return "";
    }
}

bool isObjectAdding(int t)
{
    // 65 to 70 and 78 to 89 are exactly the numbers shared out among the three variant tests
    // below: 65 goes to insert, 67 to ends, 69 to centre. A new variant has to be added here and
    // in one of them.
    return (t >= 0 && t <= 5) || t == itDistributeOnSurface || (t >= 65 && t <= 70) || (t >= 78 && t <= 89);
}

bool isInsertVariant(int t)
{
    return t == itInsert || t == 65 || t == 66 || (t >= 78 && t <= 81);
}

bool isPlaceCenterVariant(int t)
{
    return t == itPlaceCenterRadius || t == 69 || t == 70 || (t >= 86 && t <= 89);
}

bool isPlaceEndsVariant(int t)
{
    return t == itPlaceEnds || t == 67 || t == 68 || (t >= 82 && t <= 85);
}

bool isVoxelBoolean(int t)
{
    // Whatever is numbered between the two bounds counts as well, so the enum must keep these
    // operations together.
    return t >= itVoxUnion && t <= itVoxSubtraction;
}

bool isMeshBoolean(int t)
{
    return t >= itCsgUnion && t <= itCsgSplit;
}

bool isStampMode(int mode)
{
    return mode >= smAddStampCenter && mode <= smSubStampEnds;
}

const char* componentSelectionText(int mode)
{
    switch (mode) {
    case csElement:
        return "Sel: Element";
    case csPatch:
        return "Sel: Patch";
    case csAllPatches:
        return "Sel: All Patches";
    case csComponent:
        return "Sel: Component";
    default:
        return "";
    }
}

const char* treeTargetText(int target)
{
    switch (target) {
    case ttWorld: // adding to the world counts as adding to the scene
    case ttScene:
        return "Tree : Add To Scene";
    case ttParent:
        return "Tree : Add To Parent";
    case ttChild:
        return "Tree : Add To Child";
    default:
        return "";
    }
}

const char* placeModeText(int mode)
{
    switch (mode) {
    case plRelativeToChild:
        return "Place: Relative To Child";
    case plMatchHierarchy:
        return "Place: Match Hierarchy";
    default:
        return "";
    }
}

const char* pickProjectionText(int projection)
{
    switch (projection) {
    case pjSameDepth:
        return "Same Depth";
    case pjOnObject:
        return "On Object";
    case pjNormalPlane:
        return "Normal Plane";
    case pjTangentPlane:
        return "Tangent Plane";
    case pjOnNormal:
        return "On Normal";
    default:
        return "";
    }
}

const char* frameKindText(int frame)
{
    switch (frame) {
    case fkElement:
        return "Element";
    case fkObject:
        return "Object";
    case fkWorld:
        return "World";
    case fkScreen:
        return "Screen";
    default:
        return "";
    }
}

} // namespace tam
