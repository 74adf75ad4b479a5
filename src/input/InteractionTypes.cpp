#include "input/InteractionTypes.h"

namespace tam {

const char* interactionTypeName(int type)
{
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
    return (t >= itInsert && t <= itDraw) || t == itDistributeOnSurface ||
           (t >= itInsertVoxAdd && t <= itPlaceCenterVoxSub) || (t >= itInsertCsgAdd && t <= itPlaceCenterCsgSplit);
}

bool isInsertVariant(int t)
{
    return t == itInsert || t == itInsertVoxAdd || t == itInsertVoxSub ||
           (t >= itInsertCsgAdd && t <= itInsertCsgSplit);
}

bool isPlaceCenterVariant(int t)
{
    return t == itPlaceCenterRadius || t == itPlaceCenterVoxAdd || t == itPlaceCenterVoxSub ||
           (t >= itPlaceCenterCsgAdd && t <= itPlaceCenterCsgSplit);
}

bool isPlaceEndsVariant(int t)
{
    return t == itPlaceEnds || t == itPlaceEndsVoxAdd || t == itPlaceEndsVoxSub ||
           (t >= itPlaceEndsCsgAdd && t <= itPlaceEndsCsgSplit);
}

bool isVoxelBoolean(int t)
{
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

const char* componentSelectionText(ComponentSelection mode)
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

const char* treeTargetText(TreeTarget target)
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

const char* placeModeText(PlaceMode mode)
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

const char* pickProjectionText(PickProjection projection)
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

const char* frameKindText(FrameKind frame)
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
