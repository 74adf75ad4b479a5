/*
 * Answers what an interaction type or sculpt mode is called and how it behaves. Names and family
 * bits come from the table macros, expanded here into switches; the predicates then test those
 * bits, some combining several families or excluding single types. Fixed display texts for the
 * selection, tree, placement, projection and frame settings follow at the end. Lookups keep no
 * state and accept values outside the tables, answering with an empty name or no families.
 */
#include "input/InteractionTypes.h"

namespace tam {

// Returns a string literal, so the pointer stays valid for the whole run and is never null. The
// text is the row's own spelling in the table, so renaming a row changes it.
const char* interactionTypeName(InteractionType type)
{
    switch (static_cast<int>(type)) {
#define TAM_NAME_CASE(name, value, families, boolean) \
    case value:                                       \
        return #name;
// Rows given to the second macro expand to nothing here; their values fall through to the default
// and get an empty name, although they are known types.
#define TAM_NO_NAME(name, value, families, boolean)
        TAM_INTERACTION_TYPES(TAM_NAME_CASE, TAM_NO_NAME)
#undef TAM_NAME_CASE
#undef TAM_NO_NAME
    default:
        return "";
    }
}

// Works as interactionTypeName does, with rows of three columns because sculpt modes have no
// boolean code.
const char* sculptModeName(SculptMode mode)
{
    switch (static_cast<int>(mode)) {
#define TAM_NAME_CASE(name, value, families) \
    case value:                              \
        return #name;
#define TAM_NO_NAME(name, value, families)
        TAM_SCULPT_MODES(TAM_NAME_CASE, TAM_NO_NAME)
#undef TAM_NAME_CASE
#undef TAM_NO_NAME
    default:
        return "";
    }
}

namespace {

// Known tells a listed type without families from a number outside the table, as both can carry
// ifNone.
struct FamilyRow {
    bool Known;
    unsigned Families;
    BooleanCode Boolean;
};

// The same macro is passed for both kinds of row, so types without a display name still have their
// families and count as known.
FamilyRow familyRow(InteractionType type)
{
    switch (static_cast<int>(type)) {
#define TAM_FAMILY_CASE(name, value, families, boolean) \
    case value:                                         \
        return {true, families, BooleanCode::bc##boolean};
        TAM_INTERACTION_TYPES(TAM_FAMILY_CASE, TAM_FAMILY_CASE) // NOLINT(bugprone-branch-clone): one case per row
#undef TAM_FAMILY_CASE
    default:
        return {false, ifNone, BooleanCode::bcNone};
    }
}

// True when at least one of the given bits is set, so callers can pass several families joined
// with | to ask for either.
bool inFamily(InteractionType type, unsigned families)
{
    return (interactionFamilies(type) & families) != 0;
}

} // namespace

unsigned interactionFamilies(InteractionType type)
{
    return familyRow(type).Families;
}

bool isKnownInteractionType(InteractionType type)
{
    return familyRow(type).Known;
}

// An unknown type gives bcNone; isKnownInteractionType is the way to test for validity.
BooleanCode booleanCode(InteractionType type)
{
    return familyRow(type).Boolean;
}

bool isObjectAdding(InteractionType type)
{
    return inFamily(type, ifAdds);
}

bool isPlainPlacement(InteractionType type)
{
    return inFamily(type, ifPlainPlacement);
}

bool isInsertVariant(InteractionType type)
{
    return inFamily(type, ifInsert);
}

bool isPlaceCenterVariant(InteractionType type)
{
    return inFamily(type, ifPlaceCenter);
}

bool isPlaceEndsVariant(InteractionType type)
{
    return inFamily(type, ifPlaceEnds);
}

bool isInsertOrPlaceType(InteractionType type)
{
    // Multiply and Draw are taken out by name, so another type given ifAdds counts as insert or
    // place unless it is excluded here too.
    return isObjectAdding(type) && type != InteractionType::itMultiply && type != InteractionType::itDraw;
}

bool isInsertOrPaint(InteractionType type)
{
    // InsertPaint is named separately, so this can be true where isInsertVariant is false.
    return isInsertVariant(type) || type == InteractionType::itInsertPaint;
}

bool addsWithVoxelBoolean(InteractionType type)
{
    return inFamily(type, ifAddsWithVoxel);
}

bool addsWithMeshBoolean(InteractionType type)
{
    return inFamily(type, ifAddsWithMesh);
}

bool marksAddOnLinked(InteractionType type)
{
    return inFamily(type, ifMarksAddOnLinked);
}

bool readsCreationKind(InteractionType type)
{
    return inFamily(type, ifDrawing);
}

bool isVoxelBoolean(InteractionType type)
{
    return inFamily(type, ifVoxelBoolean);
}

bool isMeshBoolean(InteractionType type)
{
    return inFamily(type, ifMeshBoolean);
}

bool startsOnHit(InteractionType type)
{
    // Voxel and mesh booleans both qualify; either bit is enough.
    return inFamily(type, ifVoxelBoolean | ifMeshBoolean);
}

// DrawPickItem is among them: without a start its release, which takes the
// clicked object into the Item slot, would never run.
bool anchorsOnHover(InteractionType type)
{
    return inFamily(type, ifAnchorsOnHover);
}

bool isTransformType(InteractionType type)
{
    return inFamily(type, ifTransform);
}

bool isCopyTransformType(InteractionType type)
{
    return inFamily(type, ifCopyTransform);
}

bool dragsTransform(InteractionType type)
{
    return inFamily(type, ifDragsTransform);
}

bool changesSettingOnPress(InteractionType type)
{
    return inFamily(type, ifObjectSetting);
}

bool picksOnRelease(InteractionType type)
{
    return inFamily(type, ifPicksOnRelease);
}

bool isConstraintType(InteractionType type)
{
    return inFamily(type, ifConstraint);
}

bool isCaptureType(InteractionType type)
{
    return inFamily(type, ifCapture);
}

// The mask includes the bits behind startsOnHit and anchorsOnHover, so a type accepted by either
// of those is accepted here as well. A family added to one of them has to be added here to keep
// that true.
bool pressNeedsHit(InteractionType type)
{
    return inFamily(type, ifVoxelBoolean | ifMeshBoolean | ifAnchorsOnHover | ifTransform | ifCopyTransform |
                              ifObjectSetting | ifPicksOnRelease);
}

// A superset of pressNeedsHit: adding and capturing types join it, as their press can act without
// a hit under the cursor.
bool pressActs(InteractionType type)
{
    return pressNeedsHit(type) || inFamily(type, ifAdds | ifCapture);
}

// CopyMirror has one: its copy stays where the press left it and the object
// itself is mirrored as Mirror mirrors it (without the release the copy
// variant would only duplicate the object in place).
bool hasReleaseHandler(InteractionType type)
{
    return inFamily(type, ifReleased);
}

bool showsGizmo(InteractionType type)
{
    return inFamily(type, ifShowsGizmo);
}

// Unlike familyRow this has no Known flag, so a listed mode without families and a number outside
// the table both give sfNone.
unsigned sculptFamilies(SculptMode mode)
{
    switch (static_cast<int>(mode)) {
#define TAM_SCULPT_FAMILY_CASE(name, value, families) \
    case value:                                       \
        return families;
        // NOLINTNEXTLINE(bugprone-branch-clone): one case per row
        TAM_SCULPT_MODES(TAM_SCULPT_FAMILY_CASE, TAM_SCULPT_FAMILY_CASE)
#undef TAM_SCULPT_FAMILY_CASE
    default:
        return sfNone;
    }
}

namespace {

// The counterpart of inFamily for sculpt modes, again satisfied by a single shared bit. The
// predicates below go through it, so an unknown mode answers false to them.
bool inSculptFamily(SculptMode mode, unsigned families)
{
    return (sculptFamilies(mode) & families) != 0;
}

} // namespace

bool isStampMode(SculptMode mode)
{
    return inSculptFamily(mode, sfStamp);
}

// Reads its own bit and does not test sfStamp, so the table row alone decides whether a centred
// stamp also counts as a stamp.
bool isCentredStamp(SculptMode mode)
{
    return inSculptFamily(mode, sfCentredStamp);
}

bool isCarvingMode(SculptMode mode)
{
    return inSculptFamily(mode, sfCarving);
}

bool isPushingMode(SculptMode mode)
{
    return inSculptFamily(mode, sfPushes);
}

bool hidesOverlaysWhileSculpting(SculptMode mode)
{
    return inSculptFamily(mode, sfHidesOverlays);
}

bool showsNoBrushHint(SculptMode mode)
{
    return inSculptFamily(mode, sfNoBrushHint);
}

bool showsEndsHint(SculptMode mode)
{
    return inSculptFamily(mode, sfEndsHint);
}

bool showsPlaneLine(SculptMode mode)
{
    return inSculptFamily(mode, sfPlaneLine);
}

// The switch is on the enum itself, and the default covers any value without a text. The result is
// then an empty literal, never null, so it can be shown or joined without a check.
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

// These texts carry no prefix, unlike the selection, tree and place texts above, so a caller
// wanting a label has to supply it.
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

// Gives the bare frame name, and an empty text for a value that is not one of the four frames.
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
