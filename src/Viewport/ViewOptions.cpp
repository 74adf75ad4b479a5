// The user's working options of the view and the brush settings.
#include "input/BrushProperties.h"
#include "Scene/Communicate.h"
#include "Viewport/GLView.h"
#include "input/InteractionTypes.h"
#include "OpenGL/Rendering.h"
#include "Scene/Tool.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"

#include <algorithm>

namespace tam {

namespace {

constexpr float kMinBrushRadius = 1.0f;
constexpr float kMaxBrushRadius = 2000.0f;

// Radius in pixels held to the limits above: 0.2 becomes 1 and 5000 becomes 2000.
float clampRadius(float px)
{
    return std::min(std::max(px, kMinBrushRadius), kMaxBrushRadius);
}

float clampUnit(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

} // namespace

void GLView::setMode(ViewMode mode)
{
    // Both fields change together: the brush choice below tests ModeChosen, while drawing() and
    // scaleBrush() test Mode.
    ModeChosen = Mode = mode;
    Dirty = true;
}

void GLView::selectAssembleBrush()
{
    if (ModeChosen == ViewMode::vmAssemble) {
        BrushId = AssembleBrushId;
        Communicate::instance().SetBrushProperties();
    }
}

// LastShapePlacement skips itDraw, so after a shape and then drawing, LastPlacement is itDraw
// while the shape is still known. Dirty is left to the callers.
void GLView::applyInteractionType(InteractionType type)
{
    InteractionChosen = Interaction = type;
    if (isObjectAdding(type)) {
        LastPlacement = type;
        if (type != InteractionType::itDraw)
            LastShapePlacement = type;
    }
}

void GLView::setInteraction(InteractionType type, bool rememberPrevious)
{
    // Read before applyInteractionType overwrites InteractionChosen; the test after it needs the
    // old state.
    const bool wasPick = ModeChosen == ViewMode::vmAssemble && InteractionChosen == InteractionType::itPick;
    // Pick itself is not remembered, so choosing it twice in a row keeps the earlier interaction
    // for restoreInteraction().
    if (rememberPrevious && InteractionChosen != InteractionType::itPick)
        InteractionRemembered = InteractionChosen;
    applyInteractionType(type);
    Dirty = true;
    // Choosing pick again while picking keeps what is picked; only leaving that state drops it.
    if (wasPick && !(ModeChosen == ViewMode::vmAssemble && InteractionChosen == InteractionType::itPick))
        Communicate::instance().unpick();
    selectAssembleBrush();
}

void GLView::restoreInteraction()
{
    applyInteractionType(InteractionRemembered);
    selectAssembleBrush();
    Dirty = true;
}

void GLView::setSculptMode(tam::SculptMode mode)
{
    SculptModeChosen = SculptMode = mode;
    // Outside sculpt mode the mode is only stored for later, and the brush becomes the assemble
    // brush.
    if (brushIdOf(mode) != BrushId) {
        BrushId = ModeChosen == ViewMode::vmSculpt ? brushIdOf(mode) : AssembleBrushId;
        Communicate::instance().SetBrushProperties();
    }
    Dirty = true;
}

void GLView::setSelectionMode(ComponentSelection mode)
{
    SelectionModeChosen = SelectionMode = mode;
    Dirty = true;
}

void GLView::setSculptorOption(int value)
{
    SculptorOptionChosen = SculptorOption = value;
    Dirty = true;
}

bool GLView::drawing() const
{
    return InAction != asIdle && Mode == ViewMode::vmAssemble && Interaction == InteractionType::itDraw;
}

bool GLView::drawingCondition() const
{
    // True only while a draw stroke is under way with the left button held and StrokeSizing set;
    // the brush setters then change the stroke's end as well.
    return mouseState.Left && StrokeSizing && drawing();
}

// Shared by the draw switches below, with field referring to the member to change. The tool is
// rebuilt only when the value really changes during drawing, but a redraw is asked for either way.
void GLView::setDrawOption(bool& field, bool v)
{
    if (field != v) {
        field = v;
        if (drawing())
            updateToolDrawing(false);
    }
    Dirty = true;
}

void GLView::setDrawClosed(bool v)
{
    setDrawOption(DrawClosed, v);
}
void GLView::setSmoothDraw(bool v)
{
    setDrawOption(SmoothDraw, v);
}
void GLView::setSnapAxes(bool v)
{
    setDrawOption(SnapAxes, v);
}
void GLView::setSnapCurves(bool v)
{
    setDrawOption(SnapCurves, v);
}
void GLView::setSnapGrid(bool v)
{
    setDrawOption(SnapGrid, v);
}
void GLView::setSnapSymmetry(bool v)
{
    setDrawOption(SnapSymmetry, v);
}

void GLView::setSymmetry(const SymmetrySwitches& switches)
{
    Symmetry = switches;
}

void GLView::setDrawSymmetry(const SymmetrySwitches& switches)
{
    DrawSymmetry = switches;
}

void GLView::setPerspective(ProjectionKind kind)
{
    if (Projection != kind) {
        Projection = kind;
        Dirty = true;
    }
}

void GLView::setFov(float degrees)
{
    Fov = degrees;
    // In orthographic view the new angle waits unseen until setPerspective() switches the
    // projection, which asks for the redraw itself.
    if (Projection == ProjectionKind::pkPerspective)
        Dirty = true;
}

void GLView::setDofStrength(float v)
{
    if (DofStrength != v) {
        DofStrength = v;
        Dirty = true;
    }
}

void GLView::setPostProcess(PostProcessMode mode)
{
    if (PostProcess != mode) {
        PostProcess = mode;
        Dirty = true;
    }
}

void GLView::setAnimate(bool v)
{
    if (Animate != v) {
        Animate = v;
        Dirty = true;
    }
}

void GLView::setPivotMode(tam::PivotMode mode)
{
    if (PivotMode != mode) {
        PivotMode = mode;
        Dirty = true;
    }
}

// Only the newest sample takes the new radius, so earlier parts of the stroke keep their width.
// Both emptiness tests are needed because back() on an empty vector is undefined.
void GLView::resizeLastDrawSample()
{
    if (!Recorder.Strokes.empty() && !Recorder.Strokes.back().Samples.empty())
        Recorder.Strokes.back().Samples.back().Radius = BrushRadius;
    updateToolDrawing(false);
}

void GLView::setBrushSize(float px)
{
    // Clamped and stored first, because resizeLastDrawSample() copies BrushRadius into the sample.
    BrushRadius = clampRadius(px);
    if (drawingCondition())
        resizeLastDrawSample();
    Dirty = true;
    Communicate::instance().UpdateUIBrushSize();
}

void GLView::setBrushStrength(float v)
{
    currentBrush().Strength = clampUnit(v);
    Dirty = true;
    Communicate::instance().UpdateUIBrushStrength();
}

void GLView::setBrushFalloff(float v)
{
    currentBrush().Falloff = clampUnit(v);
    Dirty = true;
}

void GLView::setBrushElevation(float v)
{
    // Elevation is signed, unlike strength and falloff, so it is held to -1..1 instead of 0..1.
    currentBrush().Elevation = std::min(std::max(v, -1.0f), 1.0f);
    if (drawingCondition()) {
        // The stroke's end follows the cursor at the new elevation.
        Recorder.update();
        if (!Recorder.Strokes.empty()) {
            AStroke& stroke = Recorder.Strokes.back();
            // With two or more samples the last is replaced and the count stays. With fewer, the
            // hover sample is appended and Counter rises with it, so a lone first sample stays as
            // the stroke's start.
            if (stroke.Samples.size() > 1) {
                stroke.Samples.back() = HoverSample;
            } else {
                stroke.update();
                stroke.Samples.push_back(HoverSample);
                ++Recorder.Counter;
            }
        }
        updateToolDrawing(false);
    }
    Dirty = true;
}

void GLView::scaleBrush(float factor)
{
    if (InAction != asIdle && Mode == ViewMode::vmSculpt && isStampMode(SculptMode)) {
        BrushProperties& brush = currentBrush();
        brush.Strength = clampUnit(brush.Strength * factor);
        Dirty = true;
        Communicate::instance().UpdateUIBrushStrength();
        // A stamp is re-applied whole: the next frame redoes the stroke.
        BrushChangePending = true;
        return;
    }
    setBrushSize(BrushRadius * factor);
}

// Several scaleBrush() calls between two flushes cost a single sculpt call here. Without a picked
// tool the pending change is simply dropped.
void GLView::flushBrushChange()
{
    if (!BrushChangePending)
        return;
    if (Tool* tool = PickedSample.Instance)
        tool->sculpt(StrokeRecord, SculptMode, Rendering::instance().Alpha.get());
    BrushChangePending = false;
}

TreeTarget GLView::treeMode(bool toParent) const
{
    if (toParent)
        return TreeTarget::ttParent;
    // The world setting acts on the scene as its tree target; transformFrame() is where it
    // differs, by forcing the world frame over FrameMode.
    return TreeMode == TreeTarget::ttWorld ? TreeTarget::ttScene : TreeMode;
}

FrameKind GLView::transformFrame() const
{
    return TreeMode == TreeTarget::ttWorld ? FrameKind::fkWorld : FrameMode;
}

bool GLView::isLinkedMode()
{
    // During an action the answer from the last idle call holds, so pressing or releasing Alt
    // halfway does not switch the mode. The cache is refreshed only while idle.
    if (InAction != asIdle)
        return LinkedCache;
    LinkedCache = keyboardState.isDown(KeyboardState::Alt) && !CopyVariant;
    return LinkedCache;
}

bool GLView::addOnLinked()
{
    // Control or Shift wins over Alt, even when the cached linked mode is on during an action.
    if (keyboardState.isDown(KeyboardState::Control) || keyboardState.isDown(KeyboardState::Shift))
        return false;
    return isLinkedMode();
}

} // namespace tam
