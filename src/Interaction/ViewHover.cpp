// The per-frame hover and drag steps: the hover sample under the cursor, the
// pose of the object being placed with its symmetry copies and preview, and
// the stroke samples of every symmetry copy in SCULPT.
#include "Interaction/Symmetry.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/ToolSlot.h"
#include "input/BrushProperties.h"
#include "math/Frames.h"
#include "math/Rotation.h"

#include <cmath>

namespace tam {

namespace {

using IT = InteractionType;

// The tool's own transform followed by the world transform it hangs in;
// identity without a tool.
mat34 frameOf(const Tool* tool, const mat34& world)
{
    return tool ? composeTransforms(tool->matrix(), world) : mat34();
}

mat34 placementOf(const Tool* tool, const mat34& world)
{
    return tool ? composeTransforms(tool->Offset, world) : mat34();
}

float elevation(int brushId)
{
    return brushProperties(brushId).Elevation;
}

// Brushes that work on the surface follow it; the dragging brushes keep the
// depth instead of sliding over the object.
PickProjection sculptHoverProjection(SculptMode mode, PickProjection chosen)
{
    using S = SculptMode;
    // The ranges rely on the order of the SculptMode values: a mode inserted between two bounds
    // joins the surface brushes.
    const bool onSurface = (mode >= S::smChisel && mode <= S::smRidge) || (mode >= S::smAdd && mode <= S::smScrape) ||
                           mode == S::smSmooth || mode == S::smSmoothMaterial || mode == S::smGrow ||
                           mode == S::smPinch || (mode >= S::smPaintMaterial && mode <= S::smPickMaterial) ||
                           (mode >= S::smEraseComponent && mode <= S::smEraseFeature);
    if (onSurface)
        return PickProjection::pjOnObject;
    if ((mode == S::smDeform || mode == S::smDeformVolume) && chosen == PickProjection::pjOnObject)
        return PickProjection::pjSameDepth;
    return chosen;
}

} // namespace

// ScreenAxes holds the view's axes in world coordinates, the inverse of the camera rotation; the
// transpose, which needs no division, stands in when the matrix is singular. The poses read
// ScreenAxes, so this must run before they are built.
void GLView::refreshScreenAxes()
{
    CameraRotation = ViewCamera.Rotation;
    ScreenAxes =
        invertibleDeterminant(determinant3x3(CameraRotation)) ? inverse3x3(CameraRotation) : transposed(CameraRotation);
}

// Without a reference this is a fresh pick on the objects; with one, the sample moves from it by
// ProjectionMode. True means placeDrag filled Placements for this cursor.
bool GLView::updateDrag(const PickSample* reference)
{
    const int kind = PickedSample.Kind;
    const bool hit = PickedSample.Hit;
    PlaneAxis = vec3();
    PickedSample = pickAtMouse(reference ? ProjectionMode : PickProjection::pjOnObject, reference);
    // The kind and hit of the earlier sample survive the move, so the drag goes on as it began
    // when the cursor leaves the object.
    if (reference) {
        PickedSample.Kind = kind;
        PickedSample.Hit = hit;
    }
    HoverSample = PickedSample;
    if (!PickedSample.isHit())
        return false;
    refreshScreenAxes();
    FrameKind m = transformFrame();
    if (PickedSample.Kind == PickSample::ImagePlane && (m == FrameKind::fkElement || m == FrameKind::fkObject))
        m = FrameKind::fkScreen;
    const bool multiply = Mode == ViewMode::vmAssemble && Interaction == IT::itMultiply;
    // placeDrag reads the instance without testing it when multiplying, so this guard must come
    // first.
    if (multiply && (!PickedSample.Instance || InAction == asIdle))
        return false;
    if (!placeDrag(m))
        return false;
    if (InAction != asIdle)
        previewDrag();
    return true;
}

// Steps 7 to 15 of the drag placement: frames, pose, symmetry copies. False
// when the parent frame has no inverse to carry the copies into.
bool GLView::placeDrag(FrameKind m)
{
    const PickSample& s = PickedSample;
    const mat34 instanceFrame = frameOf(s.Instance, s.InstanceTransform);
    const mat34 instancePlacement = placementOf(s.Instance, s.InstanceTransform);
    const mat34 objectFrame = frameOf(s.Object, s.ObjectTransform);
    const mat34 objectPlacement = placementOf(s.Object, s.ObjectTransform);
    const bool relativeToChild = PlacementMode == PlaceMode::plRelativeToChild;

    // ParentFrame is what the placed copies are expressed in, TransformFrame what the symmetry
    // measures in; they are chosen separately and may differ.
    const TreeTarget tree = treeMode(false);
    ParentFrame = tree == TreeTarget::ttParent ? objectFrame : tree == TreeTarget::ttChild ? instanceFrame : mat34();
    switch (m) {
    case FrameKind::fkElement:
        TransformFrame = relativeToChild ? instanceFrame : objectFrame;
        break;
    case FrameKind::fkObject:
        TransformFrame = relativeToChild ? instancePlacement : objectPlacement;
        break;
    case FrameKind::fkWorld:
        TransformFrame = mat34();
        break;
    default:
        TransformFrame = mat34(ScreenAxes);
        break;
    }

    Matrix3<double> O = ScreenAxes;
    // This case leaves O as it is; it is there to win over the two below, so snapping in the
    // screen frame keeps the screen axes.
    if (SnapAxes && m == FrameKind::fkScreen && !relativeToChild) {
        O = ScreenAxes;
    } else if (Mode == ViewMode::vmAssemble && Interaction == IT::itDraw) {
        O = PickFrame.linear();
    } else if (InsertOrientation == ioAlongNormal) {
        // The turn from the view's z axis to the normal is made in view coordinates and then
        // carried into the world. A normal facing the viewer gives no turn, and O stays
        // ScreenAxes.
        dvec3 z(0, 0, 1);
        dvec3 n(worldToViewDirection(s.Normal));
        O = multiply3x3(rotationBetween(z, n), ScreenAxes);
    }
    // Scales the axes: a pixel vector of length 0.01 and a Radius of 50 give w = 0.5. The
    // elevation is applied before the placement and scales with it, so on unit axes an elevation
    // of 0.2 becomes 0.1.
    const double w = double(s.PixelVector.length() * s.Radius);
    Matrix3<double> scaled = O;
    for (double& v : scaled.m)
        v *= w;
    Placement = mat34(scaled, dvec3(s.Position));
    PlacementOffset = mat34::translation(dvec3(0, 0, elevation(BrushId)));

    const bool multiply = Mode == ViewMode::vmAssemble && Interaction == IT::itMultiply;
    if (multiply) {
        Tool* T = s.Instance;
        Tool* P = T->Parent;
        Placement = instancePlacement;
        if (!P || P->isRoot()) {
            TransformFrame = ParentFrame = mat34();
        } else {
            Scene& scene = Scene::instance();
            const mat34 W = scene.Main.transform(scene.indexOf(P) - 1);
            // For the element frame both are the parent's whole matrix. Otherwise the symmetry
            // measures at the parent's Offset, and its Frame is added only to express the copies.
            if (m == FrameKind::fkElement) {
                TransformFrame = ParentFrame = composeTransforms(P->matrix(), W);
            } else {
                TransformFrame = composeTransforms(P->Offset, W);
                ParentFrame = composeTransforms(P->Frame, TransformFrame);
            }
        }
        // Placement starts with T's Offset, and the inverse applied before it cancels that,
        // leaving InstanceTransform for a copy that was not moved. An Offset of (2, 0, 0) gives
        // (-2, 0, 0) here.
        if (!invertTransform(T->Offset, PlacementOffset))
            return false;
    }

    symmetryCopies(Placement, TransformFrame, Symmetry, WorldPlacements, SnapAxes, !multiply);
    ConstrainedPlacement = WorldPlacements.front();
    // A drawing lies in the place of its first copy: its samples are carried
    // into that place, where the added copies put them back.
    DrawTransform = ConstrainedPlacement;
    mat34 toParent;
    // On failure the list is emptied, so that no copies of an earlier cursor position stay behind.
    if (!invertTransform(ParentFrame, toParent)) {
        Placements.clear();
        return false;
    }
    // The world copies are rewritten relative to the parent: under a parent moved to (5, 0, 0), a
    // copy at (7, 0, 0) becomes (2, 0, 0).
    Placements.clear();
    for (const mat34& c : WorldPlacements)
        Placements.push_back(composeTransforms(c, toParent));
    return true;
}

void GLView::previewDrag()
{
    Scene& scene = Scene::instance();
    if (isInsertOrPaint(Interaction)) {
        const ToolSlotRecord& slot = mainSlot();
        scene.previewObjects(slot.SlotTool, composeTransforms(slot.Transform, PlacementOffset), Placements,
                             treeMode(false), addOnLinked());
    } else if (Mode == ViewMode::vmAssemble && Interaction == IT::itMultiply && PickedSample.Instance) {
        // The preview hangs under the instance's parent (under the scene
        // without one), and leaves out the instance's own place.
        Tool* P = PickedSample.Instance->Parent;
        if (P && P->isRoot())
            P = nullptr;
        scene.PickedInstance = P;
        scene.PickedInstanceIndex = P ? scene.indexOf(P) - 1 : -1;
        // Skipping the first entry needs a non-empty list; updateDrag comes here only after
        // placeDrag has filled it.
        std::vector<mat34> others(Placements.begin() + 1, Placements.end());
        scene.previewObjects(PickedSample.Instance, PlacementOffset, others, treeMode(false), addOnLinked());
    }
}

// Renews the moving end of a two-point gesture, whose fixed end stays in PickedSample. False means
// there is no second point to work with.
bool GLView::updateHover()
{
    if (!mainSlot().SlotTool && PickedSample.isHit()) {
        HoverSample.Kind = PickSample::None;
        return false;
    }
    if (isInsertOrPaint(Interaction))
        return false;
    if (isPlaceCenterVariant(Interaction)) {
        HoverSample = pickAtMouse(PickProjection::pjSameDepth, &PickedSample);
    } else if (isPlaceEndsVariant(Interaction)) {
        HoverSample = pickAtMouse(ProjectionMode, &PickedSample);
    } else if (Interaction == IT::itDraw) {
        // A drawing measures from its last recorded sample, so the pick continues the stroke;
        // before there is one, it measures from the press.
        const PickSample* ref = &PickedSample;
        if (!Recorder.Strokes.empty() && !Recorder.Strokes.back().Samples.empty())
            ref = &Recorder.Strokes.back().Samples.back();
        const PickSample reference = *ref;
        HoverSample = pickAtMouse(ProjectionMode, &reference);
    } else {
        return false;
    }
    // Both ends in one pixel give no direction or length to build a frame from.
    if (HoverSample.samePixel(PickedSample)) {
        HoverSample.Kind = PickSample::None;
        return false;
    }
    refreshScreenAxes();
    if (Mode != ViewMode::vmAssemble)
        return true;
    if (Interaction == IT::itDraw && InAction != asIdle) {
        // The drawing's preview and its history group: the drawing seam.
        previewDrawing();
        if (Mode != ViewMode::vmAssemble)
            return true;
    }
    if (!isPlaceCenterVariant(Interaction) && !isPlaceEndsVariant(Interaction))
        return true;
    placeBetweenPoints();
    return true;
}

// The pose between the press point and the cursor: centred between them
// (PlaceEnds) or about the press point (PlaceCenterRadius), scaled by the
// drag length.
void GLView::placeBetweenPoints()
{
    const dvec3 a(PickedSample.Position), b(HoverSample.Position);
    const dvec3 d = b - a;
    dvec3 c = a;
    Matrix3<double> F;
    if (isPlaceEndsVariant(Interaction)) {
        c = (a + b) * 0.5;
        F = frameFromVectorsX(d, dvec3(viewToWorldDirection(vec3(0, 0, 1))), false, false);
    } else {
        F = frameFromVectors(d, dvec3(PickedSample.Normal), false, false);
    }
    const double det = std::abs(determinant3x3(F));
    // The cube root of the determinant is the mean length of F's axes, and k makes it equal to the
    // drag length. For unit axes and a drag of 4, k = 4, and the midpoint, 2 away from a, becomes
    // an offset 0.5 long in F. A flat frame gives k = 0, which leaves no inverse, and the offset
    // stays the identity.
    const double k = det > 0 ? d.length() / std::cbrt(det) : 0.0;
    for (double& v : F.m)
        v *= k;
    Placement = mat34(F, a);
    mat34 inverse;
    PlacementOffset = mat34();
    if (invertTransform(mat34(F), inverse))
        PlacementOffset.setOrigin(inverse.transformPoint(c - a));

    // TransformFrame and ParentFrame are used as an earlier step left them; nothing here renews
    // them.
    symmetryCopies(Placement, TransformFrame, Symmetry, WorldPlacements, false, false);
    mat34 toParent;
    Placements.clear();
    if (!invertTransform(ParentFrame, toParent))
        return;
    for (const mat34& w : WorldPlacements)
        Placements.push_back(composeTransforms(w, toParent));
    if (InAction != asIdle) {
        const ToolSlotRecord& slot = mainSlot();
        Scene::instance().previewObjects(slot.SlotTool, composeTransforms(slot.Transform, PlacementOffset), Placements,
                                         treeMode(false), addOnLinked());
    }
}

// The drawing's first moving frame copies the slot's tool into the draw tool
// inside the drawing's own history group; every frame previews it at the
// symmetry copies.
void GLView::previewDrawing()
{
    if (!Tool::DrawTool) {
        History& history = History::instance();
        // The group is opened before the push so that the command falls inside it. DrawGroup is
        // looked up only with the history enabled and is null otherwise.
        history.beginGroup(ctDraw, "Draw", false);
        DrawGroup = history.Enabled ? innermostOpenGroupAtEnd(history.Commands) : nullptr;
        history.push(new CommandSetDrawTool(mainSlot().SlotTool));
    }
    Scene::instance().previewObjects(Tool::DrawTool, mat34(), Placements, treeMode(false), addOnLinked());
}

// Each symmetry copy gets its own sample: a duplicate of the given one, with position, normal and
// mirror sign read off the copy's pose. A copy mirrored by (-1, 1, 1) has determinant -1 and gets
// 255.
void GLView::strokeSamplesFrom(const PickSample& sample)
{
    CursorSamples.assign(Placements.size(), sample);
    for (size_t i = 0; i < Placements.size(); ++i) {
        const mat34& copy = Placements[i];
        CursorSamples[i].Position = vec3(copy.origin());
        CursorSamples[i].Normal = vec3(copy.zAxis());
        CursorSamples[i].MirrorSign = determinant3x3(copy) < 0 ? 255 : 1;
    }
}

// Works in three forms. Without full, only TransformFrame is renewed from the existing pick, and
// repick is ignored. With both, a new pick sets the frames and the pose. With full alone, the
// hover sample moves while Placement and PickedSample stay fixed as the reference.
void GLView::updatePickedFrame(bool repick, bool full)
{
    if (!full) {
        Tool* instance = PickedSample.Instance;
        if (!instance)
            return;
        mat34 toLocal;
        if (!invertTransform(composeTransforms(instance->elementWorldTransform(), PickedSample.InstanceTransform),
                             toLocal))
            return;
        dvec3 p = toLocal.transformPoint(dvec3(PickedSample.Position));
        TransformFrame =
            composeTransforms(Tool::elementFrameAt(instance, p, PickedSample.ComponentIds[2], PickedSample.SubFace),
                              PickedSample.InstanceTransform);
        return;
    }
    if (repick) {
        refreshScreenAxes();
        PickedSample = pickAtMouse(PickProjection::pjOnObject, nullptr);
        Tool* instance = PickedSample.Instance;
        if (instance) {
            const mat34 E = composeTransforms(instance->elementWorldTransform(), PickedSample.InstanceTransform);
            mat34 toLocal;
            if (invertTransform(E, toLocal)) {
                ParentFrame = E;
                PickedSample.ToLocal = toLocal;
                // A tube moves the point onto its axis: its strokes sculpt
                // the axis curve from there.
                dvec3 p = toLocal.transformPoint(dvec3(PickedSample.Position));
                // This call may move p, so it must come before Placement takes p as its origin.
                TransformFrame = composeTransforms(
                    Tool::elementFrameAt(instance, p, PickedSample.ComponentIds[2], PickedSample.SubFace),
                    PickedSample.InstanceTransform);
                const Matrix3<double> axes = InsertOrientation == ioFacingScreen
                                                 ? ScreenAxes
                                                 : frameFromNormal<double>(dvec3(PickedSample.Normal), false);
                Placement = mat34(axes, E.transformPoint(p));
                const Element* element = instance->ElementRef.get();
                mat34 frameInverse;
                // For these types ToLocal leads into TransformFrame instead of the element's
                // coordinates; without an inverse it keeps the element's.
                if (element &&
                    (element->type() == ElementType::etREVOLUTON || element->type() == ElementType::etTUBE ||
                     element->type() == ElementType::etSOLIDTUBE) &&
                    invertTransform(TransformFrame, frameInverse))
                    PickedSample.ToLocal = frameInverse;
                // The copies go straight into Placements in world coordinates, unlike those of
                // placeDrag, which are relative to the parent.
                symmetryCopies(Placement, TransformFrame, Symmetry, Placements, SnapAxes, true);
                strokeSamplesFrom(PickedSample);
            } else {
                // An element flattened to nothing has no local coordinates
                // to sculpt in.
                CursorSamples.clear();
            }
        }
        HoverSample = PickedSample;
        return;
    }
    Tool* instance = PickedSample.Instance;
    if (!PickedSample.Hit || !instance || !instance->ElementRef)
        return;
    const PickSample target = HoverSample;
    HoverSample = pickAtMouse(sculptHoverProjection(SculptMode, ProjectionMode), &target);
    if (!HoverSample.isHit())
        return;
    // The pose is carried by the whole motion since the press, so errors do not add up from step
    // to step, and a gap between the pressed point and the pose is kept: a pose at (0, 0, 0),
    // pressed at (0, 0, 1) and hovering at (3, 0, 1), moves to (3, 0, 0).
    const mat34 pose(frameFromNormal<double>(dvec3(HoverSample.Normal), false),
                     Placement.origin() + dvec3(HoverSample.Position - PickedSample.Position));
    symmetryCopies(pose, TransformFrame, Symmetry, Placements, SnapAxes, true);
    strokeSamplesFrom(HoverSample);
}

} // namespace tam
