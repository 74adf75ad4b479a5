// The transform drags frame by frame, and the release handlers that change
// the pose or the parent of the current tool: the end of the drags, Mirror,
// Align, MatchPivot, MatchObjectPivot and SetParent.
#include "Interaction/GestureSteps.h"
#include "Interaction/TransformDrag.h"
#include "Scene/Commands/TreeCommands.h"
#include "Scene/Commands/ValueCommands.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "math/Frames.h"
#include "math/Rotation.h"
#include "platform/KeyboardState.h"

namespace tam {

namespace {

using IT = InteractionType;

bool isMoveType(IT t)
{
    return t == IT::itMove || t == IT::itCopyMove;
}

bool isRotateType(IT t)
{
    return t == IT::itRotate || t == IT::itCopyRotate;
}

bool isScaleType(IT t)
{
    return t == IT::itScale || t == IT::itCopyScale;
}

mat34 uniformScale(double k)
{
    Matrix3<double> s;
    for (int i = 0; i < 3; ++i)
        s.m[4 * i] = k;
    return mat34(s);
}

// The tool operation by pivot mode for a move or a rotation: in the element
// frame (E) the tool turns with its children, otherwise its Offset moves.
void applyMove(Tool& tool, PivotMode pivot, bool E, const mat34& D, bool linked)
{
    switch (pivot) {
    case PivotMode::pvObjectPivot:
        E ? tool.transform(D, linked) : tool.transformOffset(D, linked);
        break;
    case PivotMode::pvObject:
        E ? tool.moveConstrained(D, linked) : tool.moveFrameConstrained(D, linked);
        break;
    case PivotMode::pvPivot:
        tool.movePivot(D, linked);
        break;
    }
}

void applyRotation(Tool& tool, PivotMode pivot, bool E, const mat34& P, const mat34& D, bool linked)
{
    mat34 out = P;
    switch (pivot) {
    case PivotMode::pvObjectPivot:
        E ? tool.rotateConstrained(out, D, linked) : tool.transformOffset(D, linked);
        break;
    case PivotMode::pvObject:
        E ? tool.rotateConstrained(out, D, linked) : (void)tool.rotateFrameConstrained(out, D, linked);
        break;
    case PivotMode::pvPivot:
        tool.movePivot(D, linked);
        break;
    }
}

void applyRotateScale(Tool& tool, PivotMode pivot, const mat34& P, const Matrix3<double>& r, double k, bool linked)
{
    if (pivot == PivotMode::pvObject) {
        mat34 out = P;
        tool.rotateFrameConstrained(out, mat34(r), linked);
        if (k != 1.0)
            tool.transformFrame(uniformScale(k), linked);
        return;
    }
    Matrix3<double> scaled = r;
    for (double& v : scaled.m)
        v *= k;
    tool.transformOffset(mat34(scaled), linked);
}

} // namespace

void transformDrag(GLView& view)
{
    Tool* tool = view.PickedSample.Instance;
    if (!tool)
        return;
    // The cursor of this frame, measured from the point the drag reached
    // last: the render's pick comes a frame late, and the motion of the frames
    // that ran no drag step (the cursor resting, the release) would be lost.
    view.HoverSample = view.pickAtMouse(view.transformDragProjection(), &view.PickedSample);
    const IT type = view.Interaction;
    const bool E = view.transformFrame() == FrameKind::fkElement;
    const bool linked = view.isLinkedMode();
    const mat34 P = composeTransforms(E ? tool->matrix() : tool->Offset, view.PickedSample.frame());
    const dvec3 s(view.PickedSample.Position), c(view.HoverSample.Position);
    const dvec3 n(view.viewToWorldDirection(vec3(0, 0, 1)));

    if (isMoveType(type)) {
        mat34 D;
        if (moveStep(P, dvec3(view.HoverSample.Delta), D))
            applyMove(*tool, view.PivotMode, E, D, linked);
    } else if (type == IT::itPose) {
        applyRotation(*tool, view.PivotMode, E, P, mat34(poseStep(P, c, dvec3(view.HoverSample.Delta))), linked);
    } else {
        dvec3 a, b;
        if (dragArms(P, s, c, n, a, b)) {
            const bool slow = keyboardState.isDown(KeyboardState::Shift);
            if (isRotateType(type)) {
                applyRotation(*tool, view.PivotMode, E, P, mat34(rotateStep(a, b, slow)), linked);
            } else if (isScaleType(type)) {
                const double k = scaleRatio(a, b);
                if (k != 1.0)
                    E ? tool->transform(uniformScale(k), linked) : tool->transformFrame(uniformScale(k), linked);
            } else {
                const double k = scaleRatio(a, b);
                applyRotateScale(*tool, view.PivotMode, P, rotateStep(a, b, slow), k, linked);
            }
        }
    }
    view.PickedSample.Position = view.HoverSample.Position;
}

namespace {

// The release point, picked afresh: what lies under it and its frames.
PickSample pickRelease(GLView& view)
{
    view.HoverSample = view.pickAtMouse(PickProjection::pjOnObject, nullptr);
    return view.HoverSample;
}

void pushTransformCommand(GLView& view)
{
    TargetScope scope;
    scope.AllLinks = view.isLinkedMode();
    scope.WithDescendants = view.transformFrame() == FrameKind::fkElement;
    History::instance().push(new CommandTransformObjects(view.PickedSample.objectId(), scope));
}

// The tool's Offset followed by the world transform of its parent.
mat34 placementIn(const Tool& tool, const mat34& parentWorld)
{
    return composeTransforms(tool.Offset, parentWorld);
}

// G, then m, then the inverse of G: a change m made in world space, brought
// into the space of G.
bool conjugate(const mat34& G, const mat34& m, mat34& out)
{
    mat34 inverse;
    if (!invertTransform(G, inverse))
        return false;
    out = composeTransforms(composeTransforms(G, m), inverse);
    return true;
}

dvec3 singlePrecision(const dvec3& v)
{
    return dvec3(vec3(v));
}

void finishMirror(GLView& view, Tool& tool)
{
    view.HoverSample = view.pickAtMouse(view.ProjectionMode, &view.PickedSample);
    if (!view.HoverSample.isHit())
        return;
    const dvec3 p(view.PickedSample.Position);
    const Matrix3<double> R = reflectionMatrix(dvec3(view.HoverSample.Delta));
    const mat34 mirror = composeTransforms(rotateTransform(mat34::translation(-p), R), mat34::translation(p));
    mat34 m;
    if (!conjugate(placementIn(tool, view.PickedSample.InstanceTransform), mirror, m))
        return;
    if (view.PivotMode == PivotMode::pvObject)
        tool.transformFrame(m, view.isLinkedMode());
    else
        tool.transformOffset(m, view.isLinkedMode());
}

void finishAlign(GLView& view, Tool& tool)
{
    const PickSample target = pickRelease(view);
    const mat34 M = composeTransforms(tool.matrix(), view.PickedSample.InstanceTransform);
    mat34 frameInverse;
    if (!isInvertibleFrame(M) || !invertTransform(tool.Frame, frameInverse))
        return;
    pushTransformCommand(view);
    const Matrix3<double> J = inverse3x3(M.linear());
    dvec3 a = singlePrecision(dvec3(view.PickedSample.Normal) * J);
    dvec3 b = singlePrecision(dvec3(target.Normal) * J);
    const Matrix3<double> R = rotationBetween(a, b);
    tool.Offset = composeTransforms(rotateTransform(frameInverse, R), tool.matrix());
}

// The pivot moves onto the target object's pivot (MatchPivot) or the object
// onto it (MatchObjectPivot); on the object itself, onto its own pivot.
void finishMatchPivot(GLView& view, Tool& tool, bool objectPivot)
{
    const PickSample target = pickRelease(view);
    if (!target.Hit)
        return;
    pushTransformCommand(view);
    const bool linked = view.isLinkedMode();
    if (target.objectId() == view.PickedSample.objectId() || !target.Instance) {
        tool.movePivot(mat34::translation(tool.Frame.origin()), linked);
        return;
    }
    const mat34 hoverFrame = objectPivot ? view.PickedSample.frame() : view.PickedSample.InstanceTransform;
    const mat34 targetFrame = objectPivot ? target.frame() : target.InstanceTransform;
    const mat34 G = placementIn(tool, hoverFrame);
    const mat34 H = placementIn(*target.Instance, targetFrame);
    mat34 m;
    if (!conjugate(G, mat34::translation(singlePrecision(H.origin() - G.origin())), m))
        return;
    if (objectPivot)
        tool.transformOffset(m, linked);
    else
        tool.movePivot(m, linked);
}

void finishSetParent(GLView& view, Tool& tool)
{
    const PickSample target = pickRelease(view);
    Tool* parent = Scene::instance().RootTool;
    mat34 X;
    bool inside = false;
    if (target.Instance)
        tool.contains(target.Instance, inside);
    if (target.Hit && target.Instance && target.objectId() != view.PickedSample.objectId() && !inside) {
        // A parent flattened to nothing has no space to hang the tool in.
        if (!invertTransform(composeTransforms(target.Instance->matrix(), target.frame()), X))
            return;
        parent = target.Instance;
    }
    if (!parent)
        return;
    const mat34 Y = composeTransforms(view.PickedSample.frame(), X);
    History::instance().push(new CommandSetParent(&tool, parent, composeTransforms(tool.Offset, Y)));
}

} // namespace

bool finishTransform(GLView& view, bool released)
{
    const IT type = view.Interaction;
    const bool endsDrag =
        type == IT::itMove || type == IT::itRotate || type == IT::itScale || type == IT::itRotateScale;
    const bool picks = type == IT::itMirror || type == IT::itCopyMirror || type == IT::itAlign ||
                       type == IT::itMatchPivot || type == IT::itMatchObjectPivot || type == IT::itSetParent;
    if (!endsDrag && !picks)
        return false;
    if (!released)
        return true;
    if (endsDrag) {
        if (view.PickedSample.Hit)
            view.Mode = ViewMode::vmNone;
        return true;
    }
    if (Tool* tool = view.PickedSample.Instance) {
        switch (type) {
        case IT::itMirror:
        case IT::itCopyMirror:
            finishMirror(view, *tool);
            break;
        case IT::itAlign:
            finishAlign(view, *tool);
            break;
        case IT::itMatchPivot:
        case IT::itMatchObjectPivot:
            finishMatchPivot(view, *tool, type == IT::itMatchObjectPivot);
            break;
        default:
            finishSetParent(view, *tool);
            break;
        }
    }
    view.Mode = ViewMode::vmNone;
    return true;
}

} // namespace tam
