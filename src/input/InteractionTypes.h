#pragma once
// What a gesture in the viewport does: the interaction type in ASSEMBLE and
// the sculpt mode in SCULPT, with the small enumerations the heads-up text
// names. Settings, views and files store the numbers: convert at that
// boundary.

namespace tam {

// The user chooses ASSEMBLE or SCULPT; the view's effective mode is 0 or 1
// for a moment while the mouse enters or leaves it (1: the mouse counts as
// inside).
enum class ViewMode : int { vmNone = 0, vmInside = 1, vmAssemble = 2, vmSculpt = 3 };

// clang-format off
#define TAM_INTERACTION_TYPES(X)                                                                        \
    X(Insert, 0) X(PlaceCenterRadius, 1) X(PlaceEnds, 2) X(InsertPaint, 3) X(Multiply, 4) X(Draw, 5)      \
    X(DrawPickAxis, 6) X(DrawPickAxisFromHierarchy, 7) X(DrawPickSection, 8) X(DrawPickItem, 9)           \
    X(Pick, 10) X(PickComponent, 11) X(DetachComponent, 12) X(Remove, 14) X(CaptureMesh, 15)              \
    X(CaptureAlpha, 16) X(Base, 17) X(Pose, 18) X(Move, 19) X(Rotate, 20) X(Scale, 21) X(Mirror, 22)      \
    X(RotateScale, 23) X(CopyMove, 24) X(CopyRotate, 25) X(CopyScale, 26) X(CopyMirror, 27)               \
    X(CopyRotateScale, 28) X(RotateMultiplicity, 30) X(Material, 35) X(MatchMaterial, 36)                 \
    X(PickMaterial, 37) X(Link, 40) X(Unlink, 41) X(ConstrainRotation, 42)                                \
    X(CounterConstrainRotation, 43) X(ConstrainTranslation, 44) X(CounterConstrainTranslation, 45)        \
    X(RemoveRotationConstraint, 46) X(RemoveTranslationConstraint, 47) X(Align, 48) X(CounterAlign, 49)   \
    X(MatchPivot, 51) X(MatchObjectPivot, 52) X(ReplaceTool, 54) X(Orientation, 55) X(Speed, 56)          \
    X(Delay, 57) X(SetParent, 58) X(FlipNormals, 59) X(Sharpen, 60) X(DistributeOnSurface, 61)            \
    X(VoxUnion, 62) X(VoxIntersection, 63) X(VoxSubtraction, 64) X(InsertVoxAdd, 65)                      \
    X(InsertVoxSub, 66) X(PlaceEndsVoxAdd, 67) X(PlaceEndsVoxSub, 68) X(PlaceCenterVoxAdd, 69)            \
    X(PlaceCenterVoxSub, 70) X(CsgUnion, 71) X(CsgIntersection, 72) X(CsgSubtraction, 73)                 \
    X(CsgContour, 74) X(CsgCut, 75) X(CsgClip, 76) X(CsgSplit, 77) X(InsertCsgAdd, 78)                    \
    X(InsertCsgSub, 79) X(InsertCsgContour, 80) X(InsertCsgSplit, 81) X(PlaceEndsCsgAdd, 82)              \
    X(PlaceEndsCsgSub, 83) X(PlaceEndsCsgContour, 84) X(PlaceEndsCsgSplit, 85) X(PlaceCenterCsgAdd, 86)   \
    X(PlaceCenterCsgSub, 87) X(PlaceCenterCsgContour, 88) X(PlaceCenterCsgSplit, 89)
// clang-format on

// clang-format off
#define TAM_SCULPT_MODES(X)                                                                             \
    X(Move, 1) X(CopyMove, 2) X(Rotate, 3) X(CopyRotate, 4) X(Scale, 5) X(CopyScale, 6) X(Mirror, 7)      \
    X(CopyMirror, 8) X(ScaleDirection, 9) X(Chisel, 12) X(Carve, 13) X(Crease, 14) X(Ridge, 15)           \
    X(AddStampCenter, 16) X(SubStampCenter, 17) X(AddStampEnds, 18) X(SubStampEnds, 19) X(Add, 20)        \
    X(Sub, 21) X(Clay, 22) X(Scrape, 23) X(Deform, 24) X(DeformVolume, 25) X(Relax, 26) X(Smooth, 27)     \
    X(SmoothMaterial, 28) X(Grow, 31) X(Pinch, 32) X(Twist, 33) X(Flatten, 34) X(PaintMaterial, 36)       \
    X(FillMaterial, 37) X(PickMaterial, 38) X(GradientMaterial, 39) X(EraseComponent, 40)                 \
    X(EraseRegion, 41) X(ErasePatch, 42) X(EraseFeature, 43) X(Extrude, 44) X(ExtrudeScale, 45)           \
    X(ExtrudeDeform, 46) X(ExtrudeInflate, 47) X(Bevel, 48) X(TearNormal, 49) X(TearScale, 50)            \
    X(TearInflate, 51) X(TearDeform, 52) X(FreeCut, 53) X(CutPlane, 55) X(ClipPlane, 56) X(SubPlane, 57)  \
    X(InsertPoint, 59) X(PlacePoint, 60) X(Pattern0, 65) X(Pattern1, 66) X(Pattern2, 67) X(Pattern3, 68)  \
    X(Pattern4, 69)
// clang-format on

#define TAM_ENUMERATOR_IT(name, value) it##name = value,
#define TAM_ENUMERATOR_SM(name, value) sm##name = value,
enum class InteractionType : int { TAM_INTERACTION_TYPES(TAM_ENUMERATOR_IT) };
enum class SculptMode : int { TAM_SCULPT_MODES(TAM_ENUMERATOR_SM) };
#undef TAM_ENUMERATOR_IT
#undef TAM_ENUMERATOR_SM

// Brush-property ids run from 0 to 70: the sculpt modes, and this one for ASSEMBLE.
constexpr int AssembleBrushId = 70;
// The mode a new view starts with.
constexpr SculptMode DefaultSculptMode = SculptMode::smDeform;
// The brush-property id of a sculpt mode.
constexpr int brushIdOf(SculptMode mode)
{
    return static_cast<int>(mode);
}

enum class ComponentSelection : int { csElement = 0, csPatch = 1, csAllPatches = 2, csComponent = 3 };
enum class TreeTarget : int { ttWorld = 0, ttScene = 1, ttParent = 2, ttChild = 3 };
enum class PlaceMode : int { plRelativeToChild = 3, plMatchHierarchy = 4 };
enum class PickProjection : int {
    pjSameDepth = 1,
    pjOnObject = 2,
    pjNormalPlane = 3,
    pjTangentPlane = 4,
    pjOnNormal = 5
};
enum class FrameKind : int { fkElement = 0, fkObject = 1, fkWorld = 2, fkScreen = 3 };
// What transforms act on: the object and its pivot, the object only, or the
// pivot only.
enum class PivotMode : int { pvObjectPivot = 0, pvObject = 1, pvPivot = 2 };
// How the width of a drawn stroke runs along it: evenly, growing from a tenth
// at its start, shrinking to a tenth at its end, or both.
enum class StrokeProfileKind : int { spUniform = 0, spFadeIn = 1, spFadeOut = 2, spFadeInOut = 3 };

// What a delete of the object menu removes: the object, its element, or the
// component, patch or feature under the cursor.
enum class DeleteLevel : int { dlObject = 0, dlElement = 1, dlComponent = 2, dlPatch = 3, dlFeature = 4 };

// The symmetry copies of a stroke or a placement: mirrors across the planes
// normal to X, Y and Z, and Rotations copies about the X, Y and Z axes.
struct SymmetrySwitches {
    bool Mirror[3] = {false, false, false};
    bool Rotation[3] = {false, false, false};
    int Rotations = 6;
};

// The enumerator's name without its prefix; empty for values without a name.
const char* interactionTypeName(InteractionType type);
const char* sculptModeName(SculptMode mode);

// Types that place new objects.
bool isObjectAdding(InteractionType type);
// Inserting, possibly with a voxel or mesh boolean of the inserted object.
bool isInsertVariant(InteractionType type);
// Placing by centre and radius.
bool isPlaceCenterVariant(InteractionType type);
// Placing between two ends.
bool isPlaceEndsVariant(InteractionType type);
bool isVoxelBoolean(InteractionType type);
// Mesh booleans; the operation number is type - itCsgUnion.
bool isMeshBoolean(InteractionType type);
// Sculpt modes that press the stamp image into the surface.
bool isStampMode(SculptMode mode);

// The texts the heads-up text shows for the small enumerations ("" when none).
const char* componentSelectionText(ComponentSelection mode);
const char* treeTargetText(TreeTarget target);
const char* placeModeText(PlaceMode mode);
const char* pickProjectionText(PickProjection projection);
const char* frameKindText(FrameKind frame);

} // namespace tam
