#include "input/InteractionTypes.h"

namespace tam {

const char* interactionTypeName(InteractionType type)
{
    switch (static_cast<int>(type)) {
#define TAM_NAME_CASE(name, value) \
    case value:                    \
        return #name;
        TAM_INTERACTION_TYPES(TAM_NAME_CASE)
#undef TAM_NAME_CASE
    default:
        return "";
    }
}

const char* sculptModeName(SculptMode mode)
{
    switch (static_cast<int>(mode)) {
#define TAM_NAME_CASE(name, value) \
    case value:                    \
        return #name;
        TAM_SCULPT_MODES(TAM_NAME_CASE)
#undef TAM_NAME_CASE
    default:
        return "";
    }
}

bool isObjectAdding(InteractionType t)
{
    return (t >= InteractionType::itInsert && t <= InteractionType::itDraw) ||
           t == InteractionType::itDistributeOnSurface ||
           (t >= InteractionType::itInsertVoxAdd && t <= InteractionType::itPlaceCenterVoxSub) ||
           (t >= InteractionType::itInsertCsgAdd && t <= InteractionType::itPlaceCenterCsgSplit);
}

bool isInsertVariant(InteractionType t)
{
    return t == InteractionType::itInsert || t == InteractionType::itInsertVoxAdd ||
           t == InteractionType::itInsertVoxSub ||
           (t >= InteractionType::itInsertCsgAdd && t <= InteractionType::itInsertCsgSplit);
}

bool isPlaceCenterVariant(InteractionType t)
{
    return t == InteractionType::itPlaceCenterRadius || t == InteractionType::itPlaceCenterVoxAdd ||
           t == InteractionType::itPlaceCenterVoxSub ||
           (t >= InteractionType::itPlaceCenterCsgAdd && t <= InteractionType::itPlaceCenterCsgSplit);
}

bool isPlaceEndsVariant(InteractionType t)
{
    return t == InteractionType::itPlaceEnds || t == InteractionType::itPlaceEndsVoxAdd ||
           t == InteractionType::itPlaceEndsVoxSub ||
           (t >= InteractionType::itPlaceEndsCsgAdd && t <= InteractionType::itPlaceEndsCsgSplit);
}

bool isVoxelBoolean(InteractionType t)
{
    return t >= InteractionType::itVoxUnion && t <= InteractionType::itVoxSubtraction;
}

bool isMeshBoolean(InteractionType t)
{
    return t >= InteractionType::itCsgUnion && t <= InteractionType::itCsgSplit;
}

bool isStampMode(SculptMode mode)
{
    return mode >= SculptMode::smAddStampCenter && mode <= SculptMode::smSubStampEnds;
}

const char* componentSelectionText(ComponentSelection mode)
{
    switch (mode) {
    case ComponentSelection::csElement:
        return "Sel: Element";
    case ComponentSelection::csPatch:
        return "Sel: Patch";
    case ComponentSelection::csAllPatches:
        return "Sel: All Patches";
    case ComponentSelection::csComponent:
        return "Sel: Component";
    default:
        return "";
    }
}

const char* treeTargetText(TreeTarget target)
{
    switch (target) {
    case TreeTarget::ttWorld: // adding to the world counts as adding to the scene
    case TreeTarget::ttScene:
        return "Tree : Add To Scene";
    case TreeTarget::ttParent:
        return "Tree : Add To Parent";
    case TreeTarget::ttChild:
        return "Tree : Add To Child";
    default:
        return "";
    }
}

const char* placeModeText(PlaceMode mode)
{
    switch (mode) {
    case PlaceMode::plRelativeToChild:
        return "Place: Relative To Child";
    case PlaceMode::plMatchHierarchy:
        return "Place: Match Hierarchy";
    default:
        return "";
    }
}

const char* pickProjectionText(PickProjection projection)
{
    switch (projection) {
    case PickProjection::pjSameDepth:
        return "Same Depth";
    case PickProjection::pjOnObject:
        return "On Object";
    case PickProjection::pjNormalPlane:
        return "Normal Plane";
    case PickProjection::pjTangentPlane:
        return "Tangent Plane";
    case PickProjection::pjOnNormal:
        return "On Normal";
    default:
        return "";
    }
}

const char* frameKindText(FrameKind frame)
{
    switch (frame) {
    case FrameKind::fkElement:
        return "Element";
    case FrameKind::fkObject:
        return "Object";
    case FrameKind::fkWorld:
        return "World";
    case FrameKind::fkScreen:
        return "Screen";
    default:
        return "";
    }
}

} // namespace tam
