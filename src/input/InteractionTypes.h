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

// The families an interaction type belongs to, one bit each. The gestures
// ask about a type only through these (and through its name): which step of
// the press, drag and release treats it how.
enum InteractionFamily : unsigned {
    ifNone = 0,
    // Places new objects: setting it updates the last placement, and the
    // heads-up text shows the tree, placement and add-on lines.
    ifAdds = 1u << 0,
    // Insert, PlaceCenterRadius, PlaceEnds and InsertPaint: the creation kind
    // may turn the chosen one into Draw or the last placement.
    ifPlainPlacement = 1u << 1,
    // Inserting, possibly with a voxel or mesh boolean of the inserted object.
    ifInsert = 1u << 2,
    // Placing by centre and radius.
    ifPlaceCenter = 1u << 3,
    // Placing between two ends.
    ifPlaceEnds = 1u << 4,
    // Insert and place whose added objects are then combined into the object
    // under the press, by a voxel or by a mesh boolean.
    ifAddsWithVoxel = 1u << 5,
    ifAddsWithMesh = 1u << 6,
    // The current object is marked with the add-on-linked choice rather than
    // the linked mode.
    ifMarksAddOnLinked = 1u << 7,
    // Draw and the picks while drawing: they read the creation kind.
    ifDrawing = 1u << 8,
    // A press on one object and a release over another combine the two.
    ifVoxelBoolean = 1u << 9,
    ifMeshBoolean = 1u << 10,
    // The press keeps the object under it as the anchor that the release
    // picks against.
    ifAnchorsOnHover = 1u << 11,
    // Pose, Move, Rotate, Scale, Mirror and RotateScale: the press records
    // the objects' pose for undo.
    ifTransform = 1u << 12,
    // The same, leaving a copy where the object was.
    ifCopyTransform = 1u << 13,
    // The drag moves, turns or scales the object (the mirrors act on release).
    ifDragsTransform = 1u << 14,
    // The press changes a setting of the object under it at once (material,
    // speed, delay, normals, sharp edges).
    ifObjectSetting = 1u << 15,
    // The release picks a fresh target sample.
    ifPicksOnRelease = 1u << 16,
    ifConstraint = 1u << 17,
    // The drag draws a rectangle over the view.
    ifCapture = 1u << 18,
    // The release has a handler.
    ifReleased = 1u << 19,
    // The transform gizmo shows on the current object.
    ifShowsGizmo = 1u << 20,
};

// The boolean a type runs: the operation number of the voxel booleans (union
// to subtraction) and of the mesh booleans (union to split).
enum class BooleanCode : int {
    bcNone = -1,
    bcUnion = 0,
    bcIntersection = 1,
    bcSubtraction = 2,
    bcContour = 3,
    bcCut = 4,
    bcClip = 5,
    bcSplit = 6
};

// The interaction types: X(name, value, families, boolean) for the named
// ones, U(name, value, families, boolean) for the values without a shown
// name, which the key tables still reach and the gesture tables still sort
// (the code names them; the heads-up text shows nothing for them).
// ScaleAlternate is what digit 3 gives while scaling: it does nothing.
// clang-format off
#define TAM_INTERACTION_TYPES(X, U)                                                                                  \
    X(Insert, 0, ifAdds | ifPlainPlacement | ifInsert | ifMarksAddOnLinked | ifReleased, None)                       \
    X(PlaceCenterRadius, 1, ifAdds | ifPlainPlacement | ifPlaceCenter | ifMarksAddOnLinked | ifReleased, None)       \
    X(PlaceEnds, 2, ifAdds | ifPlainPlacement | ifPlaceEnds | ifMarksAddOnLinked | ifReleased, None)                 \
    X(InsertPaint, 3, ifAdds | ifPlainPlacement | ifMarksAddOnLinked | ifReleased, None)                             \
    X(Multiply, 4, ifAdds | ifMarksAddOnLinked | ifReleased, None)                                                   \
    X(Draw, 5, ifAdds | ifDrawing | ifMarksAddOnLinked | ifReleased, None)                                           \
    X(DrawPickAxis, 6, ifDrawing | ifAnchorsOnHover | ifReleased, None)                                              \
    X(DrawPickAxisFromHierarchy, 7, ifDrawing | ifAnchorsOnHover | ifReleased, None)                                 \
    X(DrawPickSection, 8, ifDrawing | ifAnchorsOnHover | ifReleased, None)                                           \
    X(DrawPickItem, 9, ifDrawing | ifAnchorsOnHover | ifReleased, None)                                              \
    X(Pick, 10, ifAnchorsOnHover | ifReleased, None)                                                                 \
    X(PickComponent, 11, ifAnchorsOnHover, None)                                                                     \
    X(DetachComponent, 12, ifAnchorsOnHover | ifReleased, None)                                                      \
    U(Reserved13, 13, ifAnchorsOnHover, None)                                                                        \
    X(Remove, 14, ifAnchorsOnHover | ifReleased, None)                                                               \
    X(CaptureMesh, 15, ifCapture | ifReleased, None)                                                                 \
    X(CaptureAlpha, 16, ifCapture | ifReleased, None)                                                                \
    X(Base, 17, ifAnchorsOnHover, None)                                                                              \
    X(Pose, 18, ifTransform | ifDragsTransform | ifShowsGizmo, None)                                                 \
    X(Move, 19, ifTransform | ifDragsTransform | ifShowsGizmo | ifReleased, None)                                    \
    X(Rotate, 20, ifTransform | ifDragsTransform | ifShowsGizmo | ifReleased, None)                                  \
    X(Scale, 21, ifTransform | ifDragsTransform | ifShowsGizmo | ifReleased, None)                                   \
    X(Mirror, 22, ifTransform | ifShowsGizmo | ifReleased, None)                                                     \
    X(RotateScale, 23, ifTransform | ifDragsTransform | ifShowsGizmo | ifReleased, None)                             \
    X(CopyMove, 24, ifCopyTransform | ifDragsTransform | ifShowsGizmo, None)                                         \
    X(CopyRotate, 25, ifCopyTransform | ifDragsTransform | ifShowsGizmo, None)                                       \
    X(CopyScale, 26, ifCopyTransform | ifDragsTransform | ifShowsGizmo, None)                                        \
    X(CopyMirror, 27, ifCopyTransform | ifShowsGizmo | ifReleased, None)                                             \
    X(CopyRotateScale, 28, ifCopyTransform | ifDragsTransform | ifShowsGizmo, None)                                  \
    U(Reserved29, 29, ifPicksOnRelease, None)                                                                        \
    X(RotateMultiplicity, 30, ifPicksOnRelease | ifReleased, None)                                                   \
    U(ScaleAlternate, 31, ifNone, None)                                                                              \
    U(Reserved32, 32, ifNone, None)                                                                                  \
    U(Reserved33, 33, ifShowsGizmo, None)                                                                            \
    U(Reserved34, 34, ifNone, None)                                                                                  \
    X(Material, 35, ifObjectSetting | ifReleased, None)                                                              \
    X(MatchMaterial, 36, ifObjectSetting | ifReleased, None)                                                         \
    X(PickMaterial, 37, ifObjectSetting, None)                                                                       \
    U(Reserved38, 38, ifNone, None)                                                                                  \
    U(Reserved39, 39, ifNone, None)                                                                                  \
    X(Link, 40, ifPicksOnRelease | ifReleased, None)                                                                 \
    X(Unlink, 41, ifPicksOnRelease | ifReleased, None)                                                               \
    X(ConstrainRotation, 42, ifPicksOnRelease | ifConstraint | ifShowsGizmo | ifReleased, None)                      \
    X(CounterConstrainRotation, 43, ifPicksOnRelease | ifConstraint | ifShowsGizmo | ifReleased, None)               \
    X(ConstrainTranslation, 44, ifPicksOnRelease | ifConstraint | ifShowsGizmo | ifReleased, None)                   \
    X(CounterConstrainTranslation, 45, ifPicksOnRelease | ifConstraint | ifShowsGizmo | ifReleased, None)            \
    X(RemoveRotationConstraint, 46, ifPicksOnRelease | ifConstraint | ifShowsGizmo | ifReleased, None)               \
    X(RemoveTranslationConstraint, 47, ifPicksOnRelease | ifConstraint | ifShowsGizmo | ifReleased, None)            \
    X(Align, 48, ifPicksOnRelease | ifShowsGizmo | ifReleased, None)                                                 \
    X(CounterAlign, 49, ifNone, None)                                                                                \
    U(Reserved50, 50, ifShowsGizmo, None)                                                                            \
    X(MatchPivot, 51, ifPicksOnRelease | ifShowsGizmo | ifReleased, None)                                            \
    X(MatchObjectPivot, 52, ifPicksOnRelease | ifShowsGizmo | ifReleased, None)                                      \
    U(Reserved53, 53, ifNone, None)                                                                                  \
    X(ReplaceTool, 54, ifNone, None)                                                                                 \
    X(Orientation, 55, ifAnchorsOnHover | ifShowsGizmo | ifReleased, None)                                           \
    X(Speed, 56, ifObjectSetting, None)                                                                              \
    X(Delay, 57, ifObjectSetting, None)                                                                              \
    X(SetParent, 58, ifPicksOnRelease | ifReleased, None)                                                            \
    X(FlipNormals, 59, ifObjectSetting, None)                                                                        \
    X(Sharpen, 60, ifObjectSetting, None)                                                                            \
    X(DistributeOnSurface, 61, ifAdds, None)                                                                         \
    X(VoxUnion, 62, ifVoxelBoolean | ifReleased, Union)                                                              \
    X(VoxIntersection, 63, ifVoxelBoolean | ifReleased, Intersection)                                                \
    X(VoxSubtraction, 64, ifVoxelBoolean | ifReleased, Subtraction)                                                  \
    X(InsertVoxAdd, 65, ifAdds | ifInsert | ifAddsWithVoxel | ifReleased, Union)                                     \
    X(InsertVoxSub, 66, ifAdds | ifInsert | ifAddsWithVoxel | ifReleased, Subtraction)                               \
    X(PlaceEndsVoxAdd, 67, ifAdds | ifPlaceEnds | ifAddsWithVoxel | ifReleased, Union)                               \
    X(PlaceEndsVoxSub, 68, ifAdds | ifPlaceEnds | ifAddsWithVoxel | ifReleased, Subtraction)                         \
    X(PlaceCenterVoxAdd, 69, ifAdds | ifPlaceCenter | ifAddsWithVoxel | ifReleased, Union)                           \
    X(PlaceCenterVoxSub, 70, ifAdds | ifPlaceCenter | ifAddsWithVoxel | ifReleased, Subtraction)                     \
    X(CsgUnion, 71, ifMeshBoolean | ifReleased, Union)                                                               \
    X(CsgIntersection, 72, ifMeshBoolean | ifReleased, Intersection)                                                 \
    X(CsgSubtraction, 73, ifMeshBoolean | ifReleased, Subtraction)                                                   \
    X(CsgContour, 74, ifMeshBoolean | ifReleased, Contour)                                                           \
    X(CsgCut, 75, ifMeshBoolean | ifReleased, Cut)                                                                   \
    X(CsgClip, 76, ifMeshBoolean | ifReleased, Clip)                                                                 \
    X(CsgSplit, 77, ifMeshBoolean | ifReleased, Split)                                                               \
    X(InsertCsgAdd, 78, ifAdds | ifInsert | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Union)                 \
    X(InsertCsgSub, 79, ifAdds | ifInsert | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Subtraction)           \
    X(InsertCsgContour, 80, ifAdds | ifInsert | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Contour)           \
    X(InsertCsgSplit, 81, ifAdds | ifInsert | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Split)               \
    X(PlaceEndsCsgAdd, 82, ifAdds | ifPlaceEnds | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Union)           \
    X(PlaceEndsCsgSub, 83, ifAdds | ifPlaceEnds | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Subtraction)     \
    X(PlaceEndsCsgContour, 84, ifAdds | ifPlaceEnds | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Contour)     \
    X(PlaceEndsCsgSplit, 85, ifAdds | ifPlaceEnds | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Split)         \
    X(PlaceCenterCsgAdd, 86, ifAdds | ifPlaceCenter | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Union)       \
    X(PlaceCenterCsgSub, 87, ifAdds | ifPlaceCenter | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Subtraction) \
    X(PlaceCenterCsgContour, 88, ifAdds | ifPlaceCenter | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Contour) \
    X(PlaceCenterCsgSplit, 89, ifAdds | ifPlaceCenter | ifAddsWithMesh | ifMarksAddOnLinked | ifReleased, Split)
// clang-format on

// The families a sculpt mode belongs to, one bit each: how the brush passes
// gather their samples and which hint the overlays draw for it.
enum SculptFamily : unsigned {
    sfNone = 0,
    // Chisel, Carve, Crease and Ridge: cut or raise along the drag, from the
    // previous sample on.
    sfCarving = 1u << 0,
    // Press the stamp image into the surface, between the press and the
    // cursor.
    sfStamp = 1u << 1,
    // The stamps centred on the press rather than between the two points.
    sfCentredStamp = 1u << 2,
    // Add, Sub, Clay, Scrape and Deform: push the surface under the previous
    // sample along its normal.
    sfPushes = 1u << 3,
    // The brush reshapes the surface under the cursor while a stroke runs:
    // any overlay would hide what it does.
    sfHidesOverlays = 1u << 4,
    // Neither brush circles nor any other hint beyond the cursor samples.
    sfNoBrushHint = 1u << 5,
    // The hint is the segment between the press and the cursor.
    sfEndsHint = 1u << 6,
    // The hint is the line a plane brush cuts along.
    sfPlaneLine = 1u << 7,
};

// The sculpt modes: X(name, value, families) for the named ones, U(name,
// value, families) for the brush without a shown name (the heads-up text
// shows nothing for it).
// clang-format off
#define TAM_SCULPT_MODES(X, U)                                   \
    X(Move, 1, sfNoBrushHint)                                    \
    X(CopyMove, 2, sfNoBrushHint)                                \
    X(Rotate, 3, sfNoBrushHint)                                  \
    X(CopyRotate, 4, sfNoBrushHint)                              \
    X(Scale, 5, sfNoBrushHint)                                   \
    X(CopyScale, 6, sfNoBrushHint)                               \
    X(Mirror, 7, sfNone)                                         \
    X(CopyMirror, 8, sfNone)                                     \
    X(ScaleDirection, 9, sfNoBrushHint)                          \
    X(Chisel, 12, sfCarving | sfHidesOverlays)                   \
    X(Carve, 13, sfCarving | sfHidesOverlays)                    \
    X(Crease, 14, sfCarving | sfHidesOverlays)                   \
    X(Ridge, 15, sfCarving | sfHidesOverlays)                    \
    X(AddStampCenter, 16, sfStamp | sfCentredStamp | sfEndsHint) \
    X(SubStampCenter, 17, sfStamp | sfCentredStamp | sfEndsHint) \
    X(AddStampEnds, 18, sfStamp | sfEndsHint)                    \
    X(SubStampEnds, 19, sfStamp | sfEndsHint)                    \
    X(Add, 20, sfPushes | sfHidesOverlays)                       \
    X(Sub, 21, sfPushes | sfHidesOverlays)                       \
    X(Clay, 22, sfPushes | sfHidesOverlays)                      \
    X(Scrape, 23, sfPushes | sfHidesOverlays)                    \
    X(Deform, 24, sfPushes | sfHidesOverlays)                    \
    X(DeformVolume, 25, sfHidesOverlays)                         \
    X(Relax, 26, sfNone)                                         \
    X(Smooth, 27, sfHidesOverlays)                               \
    X(SmoothMaterial, 28, sfHidesOverlays)                       \
    X(Grow, 31, sfHidesOverlays)                                 \
    X(Pinch, 32, sfHidesOverlays)                                \
    X(Twist, 33, sfNone)                                         \
    X(Flatten, 34, sfNone)                                       \
    X(PaintMaterial, 36, sfHidesOverlays)                        \
    X(FillMaterial, 37, sfNoBrushHint)                           \
    X(PickMaterial, 38, sfNoBrushHint)                           \
    X(GradientMaterial, 39, sfEndsHint)                          \
    X(EraseComponent, 40, sfNoBrushHint)                         \
    X(EraseRegion, 41, sfNone)                                   \
    X(ErasePatch, 42, sfNoBrushHint)                             \
    X(EraseFeature, 43, sfNoBrushHint)                           \
    X(Extrude, 44, sfNoBrushHint)                                \
    X(ExtrudeScale, 45, sfNoBrushHint)                           \
    X(ExtrudeDeform, 46, sfNone)                                 \
    X(ExtrudeInflate, 47, sfNoBrushHint)                         \
    X(Bevel, 48, sfNoBrushHint)                                  \
    X(TearNormal, 49, sfNoBrushHint)                             \
    X(TearScale, 50, sfNoBrushHint)                              \
    X(TearInflate, 51, sfNoBrushHint)                            \
    X(TearDeform, 52, sfNone)                                    \
    X(FreeCut, 53, sfNone)                                       \
    X(CutPlane, 55, sfPlaneLine)                                 \
    X(ClipPlane, 56, sfPlaneLine)                                \
    X(SubPlane, 57, sfPlaneLine)                                 \
    U(SplitPlane, 58, sfNone)                                    \
    X(InsertPoint, 59, sfNoBrushHint)                            \
    X(PlacePoint, 60, sfNoBrushHint)                             \
    X(Pattern0, 65, sfNone)                                      \
    X(Pattern1, 66, sfNone)                                      \
    X(Pattern2, 67, sfNone)                                      \
    X(Pattern3, 68, sfNone)                                      \
    X(Pattern4, 69, sfNone)
// clang-format on

#define TAM_ENUMERATOR_IT(name, value, families, boolean) it##name = (value),
#define TAM_ENUMERATOR_SM(name, value, families) sm##name = (value),
enum class InteractionType : int { TAM_INTERACTION_TYPES(TAM_ENUMERATOR_IT, TAM_ENUMERATOR_IT) };
enum class SculptMode : int { TAM_SCULPT_MODES(TAM_ENUMERATOR_SM, TAM_ENUMERATOR_SM) };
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

// How a Draw records its points: along the drag, one per press, or as
// control points whose kind the keys choose. The view keeps the number,
// which the Draw menu and the tests set.
enum DrawStyleValue : int { dwStroke = 0, dwFree = 1, dwControl = 2 };
// What the digit keys add an inserted or placed object with.
enum AlternateAddValue : int { aaMeshBoolean = 0, aaVoxelBoolean = 1 };
// How a new object is turned: along the picked normal, or facing the screen.
enum InsertOrientationValue : int { ioAlongNormal = 0, ioFacingScreen = 1 };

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

// The families of a type; none for a value outside the table.
unsigned interactionFamilies(InteractionType type);
// A value of the table, named or not (0 to 89).
bool isKnownInteractionType(InteractionType type);
// The boolean of a boolean type or of a boolean variant of Insert and Place.
BooleanCode booleanCode(InteractionType type);

// One question each, over the table.
bool isObjectAdding(InteractionType type);
bool isPlainPlacement(InteractionType type);
bool isInsertVariant(InteractionType type);
bool isPlaceCenterVariant(InteractionType type);
bool isPlaceEndsVariant(InteractionType type);
// The types that add the main slot's tool: object-adding but Multiply and Draw.
bool isInsertOrPlaceType(InteractionType type);
// The Insert variants and InsertPaint: the hover pick does not run for them,
// and they show the footprint of the object they would drop.
bool isInsertOrPaint(InteractionType type);
bool addsWithVoxelBoolean(InteractionType type);
bool addsWithMeshBoolean(InteractionType type);
bool marksAddOnLinked(InteractionType type);
bool readsCreationKind(InteractionType type);
bool isVoxelBoolean(InteractionType type);
bool isMeshBoolean(InteractionType type);
// The booleans between a pressed and a released object: their press only
// starts once the hover sample is on an object.
bool startsOnHit(InteractionType type);
bool anchorsOnHover(InteractionType type);
bool isTransformType(InteractionType type);
bool isCopyTransformType(InteractionType type);
bool dragsTransform(InteractionType type);
bool changesSettingOnPress(InteractionType type);
bool picksOnRelease(InteractionType type);
bool isConstraintType(InteractionType type);
bool isCaptureType(InteractionType type);
// A left press needs the hover sample on an object; without one it moves
// the camera instead.
bool pressNeedsHit(InteractionType type);
// A left press starts anything at all.
bool pressActs(InteractionType type);
bool hasReleaseHandler(InteractionType type);
bool showsGizmo(InteractionType type);
// The families of a sculpt mode; none for a value outside the table.
unsigned sculptFamilies(SculptMode mode);
// One question each, over the table.
bool isStampMode(SculptMode mode);
bool isCentredStamp(SculptMode mode);
bool isCarvingMode(SculptMode mode);
bool isPushingMode(SculptMode mode);
bool hidesOverlaysWhileSculpting(SculptMode mode);
bool showsNoBrushHint(SculptMode mode);
bool showsEndsHint(SculptMode mode);
bool showsPlaneLine(SculptMode mode);

// The texts the heads-up text shows for the small enumerations ("" when none).
const char* componentSelectionText(ComponentSelection mode);
const char* treeTargetText(TreeTarget target);
const char* placeModeText(PlaceMode mode);
const char* pickProjectionText(PickProjection projection);
const char* frameKindText(FrameKind frame);

} // namespace tam
