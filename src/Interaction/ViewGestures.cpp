// The press, drag and release steps of the frame. This file holds what every
// gesture shares: the context menu, the switch to camera navigation, the
// camera moves, the navigation-circle snap and the restoring of the effective
// state on release. What a press, a drag or a release does to the scene in
// ASSEMBLE and SCULPT is handed to the gesture handlers (pressAssemble,
// pressDraw, pressSculpt, dragDraw, dragAssemble, dragSculpt,
// finishAssemble, finishSculpt).
#include "OpenGL/Rendering.h"
#include "Scene/Communicate.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/ToolSlot.h"
#include "input/ActionBlock.h"
#include "input/CreationKind.h"
#include "math/Frames.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"
#include "util/Log.h"

#include <cmath>

namespace tam {

namespace {

using IT = InteractionType;
const ViewMode kSuspended = ViewMode::vmNone;
// Overrides ASSEMBLE or SCULPT in Mode for one gesture, while ModeChosen keeps the person's
// choice.
const ViewMode kNavigation = ViewMode::vmInside;

bool wentDown(bool previous, bool current)
{
    return !previous && current;
}

bool wentUp(bool previous, bool current)
{
    return previous && !current;
}

} // namespace

// Acts only on the frame in which a button goes down. It settles whether the press belongs to the
// camera or a tool, runs the tool's press, and last marks a camera gesture as begun; a press
// handler may itself hand the gesture to the camera by setting Mode.
void GLView::startGesture()
{
    const MouseState& m = viewMouseState;
    const bool leftDown = wentDown(m.PreviousLeft, m.Left);
    const bool middleDown = wentDown(m.PreviousMiddle, m.Middle);
    const bool rightDown = wentDown(m.PreviousRight, m.Right);
    if (!(leftDown || middleDown || rightDown) || !isMouseInside() || objectMenuOpen)
        return;
    if (!allActionsBlocked && isIdle() && keyboardState.isDown(KeyboardState::Control) && rightDown) {
        openContextMenu();
        return;
    }
    // NavigationDrag tells a click from a drag at release, so it and the summed motion start
    // afresh with each press.
    NavigationDrag = false;
    DragAccumulator[0] = DragAccumulator[1] = 0;
    PressPixel[0] = MouseX;
    PressPixel[1] = MouseY;

    const IT t = Interaction;
    if (Mode == ViewMode::vmAssemble && Interaction != IT::itDraw && InAction != asIdle && rightDown)
        resetDrawTool();
    bool pressed = true;
    // pressed = false keeps the tool handlers below from acting on a press the camera has taken.
    if (!m.Left && rightDown) {
        Mode = kNavigation;
        pressed = false;
    } else if (Mode == ViewMode::vmAssemble) {
        if (isObjectAdding(Interaction) && Interaction != IT::itMultiply && !mainSlot().SlotTool) {
            // Nothing to add: the press moves the camera.
            Mode = kNavigation;
            pressed = false;
        } else if (Interaction == IT::itDraw && leftDown && !m.Right) {
            // pressDraw leaves pressed set, so a drawing press also goes through pressAssembleType
            // below; on the navigation circle the new Mode stops that.
            if (HoverSample.Kind == PickSample::AxisCube)
                Mode = kNavigation;
            else
                pressDraw();
        }
    }
    if (pressed && leftDown && !m.Right) {
        if (Mode == ViewMode::vmAssemble)
            pressAssembleType(t);
        else if (Mode == ViewMode::vmSculpt)
            pressSculptStroke();
    }
    // The second case covers handlers that chose the camera without touching InAction: were it
    // left idle, the release would skip snapToNavigationAxis.
    if (InAction == asIdle && m.Middle) {
        InAction = asBegun;
        Mode = kNavigation;
    } else if (Mode == kNavigation && InAction == asIdle) {
        InAction = asBegun;
    }
}

void GLView::openContextMenu()
{
    // The pick is made afresh, so the menu is for what lies under the cursor now. The mouse state
    // changes here, so callers return without testing the buttons again.
    viewMouseState.update(viewMouseState.Current[0], viewMouseState.Current[1], MouseButtons());
    updateDrag(nullptr);
    Mode = kSuspended;
    InAction = asIdle;
    // A hit names no object when the layers are older than the scene (an
    // object deleted since): no menu can show, and the view must not wait
    // for one.
    if (PickedSample.Hit && PickedSample.Instance) {
        objectMenuOpen = true;
        Communicate::instance().openMenu(PickedSample.Instance);
    }
}

void GLView::pressAssembleType(InteractionType t)
{
    if (!isKnownInteractionType(t)) {
        logLine(QStringLiteral("Interaction type %1 is unknown: the press is ignored.").arg(static_cast<int>(t)),
                LogLevel::Error);
        Mode = kSuspended;
        return;
    }
    if (t == IT::itDraw) {
        pressAssemble();
        return;
    }
    if (!pressActs(t))
        return;
    if (pressNeedsHit(t) && !PickedSample.Hit) {
        Mode = kNavigation;
        return;
    }
    pressAssemble();
}

void GLView::pressSculptStroke()
{
    StrokeLayerDirty = true;
    // The pick is renewed first, since the hit test must judge this press and not an earlier
    // sample.
    updatePickedFrame(true, true);
    if (!PickedSample.Hit) {
        Mode = kNavigation;
        return;
    }
    pressSculpt();
}

void GLView::dragStep()
{
    MouseState& m = viewMouseState;
    if ((m.Current[0] == m.Previous[0] && m.Current[1] == m.Previous[1]) || !isMouseInside() || objectMenuOpen ||
        Mode == kSuspended)
        return;
    DragAccumulator[0] = int(float(DragAccumulator[0]) + m.Delta[0]);
    DragAccumulator[1] = int(float(DragAccumulator[1]) + m.Delta[1]);
    // The length is that of the summed motion: (4, 0) is exactly 4 and still a click, (3, 3) is
    // about 4.24 and a drag. Once set, the flag stays until the next press, even if the cursor
    // comes back.
    if (std::sqrt(float(DragAccumulator[0] * DragAccumulator[0] + DragAccumulator[1] * DragAccumulator[1])) > 4.0f)
        NavigationDrag = true;
    if (drawing())
        dragDraw();

    if (Mode == kNavigation)
        navigate();
    else if (Mode == ViewMode::vmAssemble && m.Left && !m.Right)
        dragAssemble();
    else if (Mode == ViewMode::vmSculpt && InAction != asIdle && PickedSample.Hit && !StrokeRecord.empty())
        dragSculpt();

    // Updated last, so the handlers above still read the earlier pixel. Rows count from the bottom
    // here: with Height 600, a Current row of 0 becomes 599.
    MouseX = int(m.Current[0]);
    MouseY = Height - 1 - int(m.Current[1]);
}

// The camera follows the drag: the middle button orbits about the point under
// the press, the left button turns (rolls with Alt), the right button pans
// once the drag is longer than four pixels. Shift slows every move tenfold.
void GLView::navigate()
{
    const MouseState& m = viewMouseState;
    float dx = m.Delta[0], dy = m.Delta[1];
    if (keyboardState.isDown(KeyboardState::Shift)) {
        dx /= 10.0f;
        dy /= 10.0f;
    }
    if (m.Middle) {
        // The pivot is moved to the origin, the view and its pan are turned by the same angles,
        // and the pivot is moved back. Offsets count from the view's centre: in a Width of 1000,
        // pixel 700 gives cx = 200. A hundred pixels of motion turn by one radian.
        const float z = depthToViewZ(Rendering::instance().Mouse.z);
        const float cx = float(PressPixel[0]) - 0.5f * float(Width);
        const float cy = float(PressPixel[1]) - 0.5f * float(Height);
        panCamera(-cx, -cy, -z);
        rotateCamera(dy / 100.0f, dx / 100.0f, 0.0f);
        const Matrix3<double> turn = rotationFromAngles(dy / 100.0, dx / 100.0, 0.0);
        const dvec3 pan = dvec3(ViewCamera.Pan) * turn;
        ViewCamera.Pan = vec3(pan);
        panCamera(cx, cy, z);
    } else if (m.Left) {
        if (keyboardState.isDown(KeyboardState::Alt))
            rotateCamera(0.0f, 0.0f, dx / 100.0f);
        else
            rotateCamera(dy / 100.0f, dx / 100.0f, 0.0f);
    } else if (m.Right && NavigationDrag) {
        // A shorter drag moves nothing, because its release may still open the context menu.
        panCamera(dx, -dy, 0.0f);
    }
}

void GLView::finishInteraction(bool force)
{
    const MouseState& m = viewMouseState;
    const bool anyUp =
        wentUp(m.PreviousLeft, m.Left) || wentUp(m.PreviousMiddle, m.Middle) || wentUp(m.PreviousRight, m.Right);
    if (!force && !(anyUp && isMouseInside()))
        return;
    if (objectMenuOpen)
        return;
    // This path returns before epilogue, so it must reset the draw tool and restore the state
    // itself.
    if (!allActionsBlocked && Mode == kNavigation && wentUp(m.PreviousRight, m.Right) && !NavigationDrag) {
        openContextMenu();
        resetDrawTool();
        restoreEffectiveState();
        return;
    }
    const bool released = force || wentUp(m.PreviousLeft, m.Left);
    if (InAction != asIdle) {
        if (Mode == kNavigation) {
            snapToNavigationAxis();
        } else if (Mode == ViewMode::vmAssemble) {
            finishAssembleType(released);
        } else if (Mode == ViewMode::vmSculpt) {
            finishSculpt(released);
        }
    }
    epilogue();
}

void GLView::finishAssembleType(bool released)
{
    const IT t = Interaction;
    const int kind = static_cast<int>(creationKind);
    if (!isKnownInteractionType(t)) {
        logLine(QStringLiteral("Interaction type %1 is unknown: the interaction ends without a change.")
                    .arg(static_cast<int>(t)),
                LogLevel::Error);
        resetDrawTool();
        Mode = kSuspended;
        return;
    }
    // Tested after the type, since only a known type can say whether it reads the creation kind.
    if (readsCreationKind(t) && !isCreationKind(kind)) {
        logLine(QStringLiteral("Creation kind %1 is unknown: the drawing ends without a change.").arg(kind),
                LogLevel::Error);
        resetDrawTool();
        Mode = kSuspended;
        return;
    }
    if (hasReleaseHandler(t))
        finishAssemble(released);
}

// A click on the navigation circle turns the camera to the axis view nearest
// to the clicked direction; a click between two axes changes nothing.
void GLView::snapToNavigationAxis()
{
    if (PickedSample.Kind != PickSample::AxisCube || NavigationDrag)
        return;
    const double x = NavigationOffset[0], y = NavigationOffset[1];
    // The clicked offset is lifted onto a unit sphere facing the viewer: (0.6, 0) gives s = 0.64
    // and d = (0.6, 0, 0.8). Clicks on or beyond the rim have no such point and are dropped.
    const double s = 1.0 - x * x - y * y;
    if (!(s > 0))
        return;
    const dvec3 d(x, y, std::sqrt(s));
    const Matrix3<double>& R = ViewCamera.Rotation;
    const double a0 = dot(R.row(0), d), a1 = dot(R.row(1), d), a2 = dot(R.row(2), d);
    const double b0 = std::abs(a0), b1 = std::abs(a1), b2 = std::abs(a2);
    using M3 = Matrix3<double>;
    // The rows of R give d's share along each axis; strict comparisons leave a tie to the last
    // branch. In each matrix the winning row becomes (0, 0, 1) or (0, 0, -1) by the sign of its
    // share, which puts that axis along the view direction. With an unturned camera and the d
    // above, a2 = 0.8 wins and the view stays unturned.
    if (b2 > b0 && b2 > b1) {
        ViewCamera.Rotation = a2 > 0 ? M3(dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, 1))
                                     : M3(dvec3(-1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, -1));
    } else if (b0 > b1 && b0 > b2) {
        ViewCamera.Rotation = a0 < 0 ? M3(dvec3(0, 0, -1), dvec3(0, 1, 0), dvec3(1, 0, 0))
                                     : M3(dvec3(0, 0, 1), dvec3(0, 1, 0), dvec3(-1, 0, 0));
    } else if (b1 > b0 && b1 > b2) {
        ViewCamera.Rotation = a1 > 0 ? M3(dvec3(1, 0, 0), dvec3(0, 0, 1), dvec3(0, -1, 0))
                                     : M3(dvec3(1, 0, 0), dvec3(0, 0, -1), dvec3(0, 1, 0));
    } else {
        return;
    }
    Dirty = true;
}

void GLView::epilogue()
{
    const MouseState& m = viewMouseState;
    // With both of these buttons held, letting go of one does not end the gesture.
    if (m.Left || m.Right)
        return;
    if (Mode == ViewMode::vmAssemble && Interaction == IT::itDraw)
        return; // the drawing stays open
    // A camera move in the middle of a drawing must not throw away what is recorded, so the draw
    // tool is then kept.
    const bool drawingContinues = ModeChosen == ViewMode::vmAssemble && InteractionChosen == IT::itDraw &&
                                  Mode == kNavigation && (!Recorder.empty() || !Recorder.Samples.empty());
    if (!drawingContinues) {
        // Read before the reset, so the outcome does not depend on what resetDrawTool does to
        // InAction; a stage from asUnderway on survives.
        const uint8_t stage = InAction;
        resetDrawTool();
        InAction = stage < asUnderway ? uint8_t(asIdle) : stage;
    }
    restoreEffectiveState();
}

void GLView::restoreEffectiveState()
{
    Mode = ModeChosen;
    Interaction = InteractionChosen;
    SculptMode = SculptModeChosen;
    // Comes last, so it works on the restored choices and not on the gesture's temporary Mode.
    keyboardStep();
}

} // namespace tam
