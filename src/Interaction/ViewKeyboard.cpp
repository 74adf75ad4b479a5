// The keyboard step of the frame: Esc cancels, Backspace drops the last drawn
// point, Ctrl and Shift choose a control point's kind, Enter ends a drawing,
// and the held keys turn the chosen modes into the effective ones.
#include "Interaction/KeyboardStep.h"
#include "OpenGL/GLAtom.h"
#include "Scene/Communicate.h"
#include "Scene/DrawnObjects.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/ToolSlot.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"

namespace tam {

namespace {

constexpr int kEnter = 13;
const ViewMode kSuspended = ViewMode::vmNone;

bool isSweptElement(const Tool* tool)
{
    const Element* e = tool ? tool->ElementRef.get() : nullptr;
    return e && (e->type() == ElementType::etREVOLUTON || e->type() == ElementType::etTUBE ||
                 e->type() == ElementType::etSOLIDTUBE);
}

} // namespace

void GLView::keyboardStep()
{
    const KeyboardState& keys = keyboardState;
    const bool escape = keys.wentDown(KeyboardState::Escape);
    if (escape && ModeChosen == ViewMode::vmAssemble && InteractionChosen == InteractionType::itPick)
        setInteraction(InteractionRemembered, false);
    if (escape && InAction != asIdle)
        cancelInteraction();
    dropLastDrawnPoint();
    if ((keys.wentDown(KeyboardState::Control) || keys.wentUp(KeyboardState::Control) ||
         keys.wentDown(KeyboardState::Shift) || keys.wentUp(KeyboardState::Shift)) &&
        InAction != asIdle && viewMouseState.Left && drawingControlPoints())
        setLastPointKind();
    if (DrawStyle != dwStroke && keys.isDown(kEnter) && InAction != asIdle && !viewMouseState.Left && drawing())
        addDrawnObjects();

    if (ModeChosen == ViewMode::vmSculpt)
        sculptKeys();
    else if (ModeChosen == ViewMode::vmAssemble)
        assembleKeys();
}

void GLView::cancelInteraction()
{
    History& history = History::instance();
    if (Mode == ViewMode::vmAssemble) {
        PaintPlacements.clear();
        Scene::instance().clearPreview();
        if (ModeChosen == ViewMode::vmAssemble)
            cancelAssemble();
    } else if (Mode == ViewMode::vmSculpt) {
        // The element ends its stroke whatever the brush: a stroke left
        // running shows its copy while the element's data keeps the shape
        // from before, which a save would write and the next stroke would
        // start from. With the history on, the ended stroke is then taken
        // back whole, past the history, whose undone entries stay to be
        // redone; with it off there is nothing to take it back from, and it
        // stays as shown.
        contextLocked = true;
        history.takeBackAtOnce([this] { finishInteraction(true); });
        contextLocked = false;
        resetDrawTool();
        if (viewMouseState.Left)
            Mode = kSuspended;
    }
}

void GLView::abortDrawing()
{
    if (InAction == asIdle)
        return;
    PaintPlacements.clear();
    Scene::instance().clearPreview();
    if (ModeChosen == ViewMode::vmAssemble)
        cancelAssemble();
}

void GLView::cancelAssemble()
{
    if (InteractionChosen == InteractionType::itDraw && !Recorder.Samples.empty() && !Recorder.empty()) {
        dropProfileStrokes();
        return;
    }
    const bool drawingType = Interaction == InteractionType::itDraw;
    const Command* group = DrawGroup;
    resetDrawTool();
    if (drawingType)
        dropDrawGroup(group);
    if (viewMouseState.Left)
        Mode = kSuspended;
}

// The strokes go; the axis points stay for the next profile. The draw tool
// goes too, with the drawing's group and no other entry: it holds what the
// strokes drew (a fan keeps every quad it was given), and an empty path
// cannot take that back. The next frame takes a fresh one from the slot.
void GLView::dropProfileStrokes()
{
    Recorder.reset(false);
    StrokePath.clear();
    Communicate::instance().MuteNextLog = false;
    const Command* group = DrawGroup;
    DrawGroup = nullptr;
    tam::resetDrawTool();
    dropDrawGroup(group);
    Dirty = true;
}

void GLView::dropDrawGroup(const Command* group)
{
    History& history = History::instance();
    if (group && history.last() == group)
        history.popLast();
}

void GLView::dropLastDrawnPoint()
{
    if (!BackspaceRequest || InAction == asIdle || viewMouseState.Left || !drawing())
        return;
    int samples = int(Recorder.Samples.size()) + Recorder.sampleCount();
    if (samples <= 1) {
        // Taken back to nothing: no step is left to undo either.
        const Command* group = DrawGroup;
        resetDrawTool();
        dropDrawGroup(group);
    } else if (!Recorder.empty()) {
        AStroke& last = Recorder.Strokes.back();
        if (!last.Samples.empty())
            last.Samples.pop_back();
        if (last.Samples.empty())
            Recorder.Strokes.pop_back();
        updateToolDrawing(false);
        // Back to the axis: one stage past its points (asAxisFixed for two).
        if (Recorder.empty())
            InAction = uint8_t(Recorder.Samples.size() + 1);
    } else {
        // Back along the axis: asBegun with one point left, asIdle with none.
        Recorder.Samples.pop_back();
        InAction = uint8_t(Recorder.Samples.size());
    }
}

bool GLView::drawingControlPoints() const
{
    return drawing() && DrawStyle == dwControl && !Recorder.empty() && !Recorder.Strokes.back().Samples.empty();
}

void GLView::setLastPointKind()
{
    PickSample& last = Recorder.Strokes.back().Samples.back();
    last.PointKind = keyboardState.isDown(KeyboardState::Control) ? PickSample::ArcPoint
                     : keyboardState.isDown(KeyboardState::Shift) ? PickSample::SharpPoint
                                                                  : PickSample::BezierPoint;
    updateToolDrawing(false);
}

void GLView::sculptKeys()
{
    HandlesShown = false;
    if (viewMouseState.Left)
        return;
    const bool ctrl = keyboardState.isDown(KeyboardState::Control);
    const bool shift = keyboardState.isDown(KeyboardState::Shift);
    if (SculptModeChosen == tam::SculptMode::smCutPlane && PickedSample.Hit && isSweptElement(PickedSample.Instance)) {
        if (ctrl) {
            SelectionMode = ComponentSelection::csPatch;
            SculptMode = tam::SculptMode::smPlacePoint;
            return;
        }
    } else if (shift) {
        SculptMode = shiftSculptMode(static_cast<tam::SculptMode>(SculptModeChosen));
        return;
    } else if (ctrl) {
        SculptMode = ctrlSculptMode(static_cast<tam::SculptMode>(SculptModeChosen));
        return;
    }
    // Back to the chosen values, every frame: the setters announce a brush
    // change, and the view counts as changed, so SCULPT never sums still
    // frames (which would hide the brush and the cursor).
    setSculptMode(SculptModeChosen);
    setSelectionMode(SelectionModeChosen);
    setSculptorOption(SculptorOptionChosen);
}

void GLView::assembleKeys()
{
    HandlesShown = Handles;
    const HeldKeys held = HeldKeys::from(keyboardState);
    if (!held.Digit[1] && Mode == ViewMode::vmSculpt)
        setMode(ViewMode::vmAssemble);

    AssembleKeyInput in;
    in.Chosen = static_cast<InteractionType>(InteractionChosen);
    in.Effective = static_cast<InteractionType>(Interaction);
    in.Idle = InAction == asIdle;
    in.Kind = creationKind;
    in.LastPlacement = static_cast<InteractionType>(LastShapePlacement);
    in.AlternateAdd = AlternateAdd;
    const AssembleKeyResult r = assembleKeyStep(in, held);
    if (r.Effective != in.Effective || r.Chosen != in.Chosen)
        Dirty = true;
    InteractionChosen = r.Chosen;
    Interaction = r.Effective;
    CopyVariant = CopyVariant || r.CopyVariant;
    if (r.SpaceSampled)
        SpaceHeld = r.Space;
    if (r.Smoothing) {
        // Key 1 smooths the drawing while it is held.
        HandlesShown = false;
        Mode = ViewMode::vmSculpt;
        SculptMode = tam::SculptMode::smSmooth;
        SelectionMode = ComponentSelection::csComponent;
    }
}

void GLView::addDrawnObjects()
{
    updateToolDrawing(true);
    DrawingEnd end;
    end.DrawFrame = DrawFrame;
    end.HasCurrentSamples = !Recorder.Samples.empty();
    end.Placements = Placements;
    end.PickedId = PickedSample.Ids[0];
    end.Target = treeMode(false);
    end.AllLinks = addOnLinked();
    end.SlotTool = mainSlot().SlotTool;
    const Command* group = DrawGroup;
    const bool added = tam::addDrawnObjects(end);
    resetDrawTool();
    // A drawing with nothing to build (an axis without its profile) ends
    // without a step to undo.
    if (!added)
        dropDrawGroup(group);
}

} // namespace tam
