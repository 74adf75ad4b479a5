// The view's frame render. The per-frame step around it (input, keys,
// gestures) is the interaction's.
//
// The render runs the whole frame in one fixed order: matrices and instance
// lists, the opaque shader layers around the scene pass, hover and preview,
// composition by style, contours and transparency, the post chain with the
// image shader layers, the interaction overlays, and the heads-up text with
// the orientation gizmo.
#include "OpenGL/GLAtom.h"
#include "Viewport/GLView.h"
#include "input/ActionBlock.h"
#include "input/InteractionTypes.h"
#include "input/Sculptor.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Shader.h"
#include "OpenGL/Texture.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/Command.h"
#include "Scene/Communicate.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "math/Rotation.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cmath>

namespace tam {

void prepareInstances(InstanceList& list)
{
    for (const InstanceEntry& entry : list.Entries)
        if (entry.tool)
            entry.tool->prepare(entry.element);
}

namespace {

ShownKinds shownKinds(const Rendering& rendering)
{
    ShownKinds shown;
    shown.curves = rendering.ShowCurves != 0;
    shown.transparent = rendering.ShowTransparent != 0;
    return shown;
}

} // namespace

Texture2D* GLView::render()
{
    Rendering& rendering = Rendering::instance();
    Scene& scene = Scene::instance();

    // Projection; the picked sample as the frame found it.
    updateProjection(false);
    const PickSample startSample = PickedSample;
    Tool* current = PickedSample.Instance;

    // Scene lists; painting keeps its preview instances.
    scene.rebuildIdMap();
    scene.update(!(InAction != asIdle && Interaction == InteractionType::itInsertPaint), shownKinds(rendering));

    std::vector<Tool*> marks;
    if (current)
        markCurrent(*current, marks);

    prepareInstances(scene.Main);
    gl->glViewport(0, 0, Width, Height);

    // Frame matrices, pass bookkeeping, cleared layers.
    updateFrameMatrices();
    rendering.IdBase = 1;
    OpaquePasses = TransparentPasses = 0;
    DrewContent = false;
    OpaqueFilled = {false, false};
    TransparentFilled = {false, false};
    clearLayers();

    runOpaqueLayers(rendering.LayersPreOpaque);

    gl->glDepthFunc(GL_LESS);
    gl->glDepthMask(GL_TRUE);
    drawScene(scene.Main, true, false);
    clearMarks(marks);

    // Hover and pick, then the preview they or a drawing change.
    const bool previewChanged = isMouseInside() && hoverAndPick();

    // Depth under the cursor (the shader layers' iMouse, the focus of the
    // depth of field).
    rendering.Mouse.z = PickedSample.Kind == PickSample::None ? imagePlaneDepth() : PickedSample.Depth;

    drawPreview(previewChanged);

    ++Element::CLOCK;

    // While sculpting, normals follow the sculpted depth.
    if (rendering.Sculpting)
        computeNormals(FrameMatrices.ScreenToView);

    runOpaqueLayers(rendering.LayersPostOpaque);

    TAM_ASSERT(enableDraw());
    composite(Fov);

    // The object picked at the start of the frame ends its edit when the
    // pick moved on.
    if ((Mode == ViewMode::vmInside || PickedSample.Ids[0] != startSample.Ids[0]) && startSample.Instance)
        startSample.Instance->endEdit();

    // Contours (the picked element outlined while idle), then transparency.
    drawFrameContours();
    mixTransparent();

    TAM_ASSERT(enableDraw());
    gl->glDisable(GL_DEPTH_TEST);
    Texture2D* result = runPostChain();

    // The interaction overlays may hand back the image in the Color target
    // of Layers instead.
    result = drawOverlays(result);

    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    keepJobBackdrop(*result);
    if (DisplayInfo)
        drawInfo(*result);

    // Unless an axis is being picked, the current object's edit stops.
    if (!(Mode == ViewMode::vmAssemble && Interaction == InteractionType::itDrawPickAxis) && PickedSample.Instance)
        PickedSample.Instance->stopEdit();

    Shader::unbind();
    FBO::bindDefault(FboBind::Draw);
    Dirty = false;
    ++RenderedFrames;
    return result;
}

// The objects the current interaction acts on are marked for this frame;
// the current object remembers that it was current.
void GLView::markCurrent(Tool& current, std::vector<Tool*>& marks)
{
    if (Mode == ViewMode::vmAssemble) {
        if (marksAddOnLinked(Interaction))
            current.mark(marks, addOnLinked(), false);
        else if (Interaction != InteractionType::itBase)
            current.mark(marks, isLinkedMode(), false);
    } else if (Mode == ViewMode::vmSculpt) {
        current.mark(marks, false, false);
    }
    current.Flags |= Tool::WasCurrent;
}

PickProjection GLView::transformDragProjection() const
{
    const InteractionType t = Interaction;
    if (t == InteractionType::itPose || t == InteractionType::itRotate || t == InteractionType::itScale ||
        t == InteractionType::itRotateScale)
        return PickProjection::pjSameDepth;
    return ProjectionMode;
}

// Hover and pick, with the cursor on the view: what runs depends on the
// mode and the interaction. True when the preview changed.
bool GLView::hoverAndPick()
{
    bool previewChanged = false;
    if (Mode == ViewMode::vmAssemble && InAction == asIdle) {
        if (!(Interaction == InteractionType::itDraw && !Recorder.empty()))
            updateDrag(nullptr);
    }
    if (Mode == ViewMode::vmSculpt)
        updatePickedFrame(InAction == asIdle, true);
    if (Mode == ViewMode::vmAssemble && InAction != asIdle) {
        const InteractionType t = Interaction;
        if (isInsertVariant(t) || t == InteractionType::itMultiply) {
            previewChanged = updateDrag(nullptr);
        } else if (isPlaceCenterVariant(t) || isPlaceEndsVariant(t) || t == InteractionType::itDraw) {
            previewChanged = updateHover();
        } else if (t == InteractionType::itInsertPaint) {
            if (InAction == asBegun) {
                InAction = asUnderway;
                previewChanged = updateDrag(nullptr);
            } else {
                previewChanged = updateDrag(&PickedSample);
            }
        } else {
            HoverSample = pickAtMouse(transformDragProjection(), &HoverSample);
        }
    }
    if (Mode == ViewMode::vmAssemble && Interaction == InteractionType::itDrawPickAxis && PickedSample.Instance) {
        PickedSample.Instance->stopEdit();
        updatePickedFrame(true, false);
    }
    return previewChanged;
}

// A drawing in progress is previewed as the objects it will add; the
// preview list is drawn when it changed.
void GLView::drawPreview(bool previewChanged)
{
    Scene& scene = Scene::instance();
    if (ModeChosen == ViewMode::vmAssemble && InteractionChosen == InteractionType::itDraw &&
        Mode <= ViewMode::vmInside && Recorder.sampleCount() > 1) {
        scene.previewObjects(Tool::DrawTool, mat34(), Placements, treeMode(false), addOnLinked());
        previewChanged = true;
    }

    prepareInstances(scene.Preview);
    gl->glViewport(0, 0, Width, Height);
    if (previewChanged) {
        const Rendering& rendering = Rendering::instance();
        scene.Preview.classify(rendering.ShowCurves != 0, rendering.ShowTransparent != 0);
        drawScene(scene.Preview, false, false);
    }
}

// The picked element outlined while idle, else the contours of the style.
void GLView::drawFrameContours()
{
    if (!Accumulating && !MouseOutside && isIdle() && PickedSample.Hit && !objectMenuOpen) {
        ivec4 values0{0, 0, 0, 0}, mask0{0, 0, 0, 0}, values1{0, 0, 0, 0}, mask1{0, 0, 0, 0};
        hoverHighlightMasks(values0, mask0, values1, mask1);
        drawSelectionContours(values0, mask0, values1, mask1);
    } else {
        drawContours();
    }
}

// The heads-up text and the axis cube, into the frame's result.
void GLView::drawInfo(Texture2D& result)
{
    if (&result == Layers->Color)
        TAM_ASSERT(Layers->enableDraw());
    else
        TAM_ASSERT(enableDraw());
    gl->glDrawBuffer(GLenum(result.attachment));
    if (!isRenderScaled())
        drawHud();
    drawAxisCube();
}

void GLView::keepJobBackdrop(Texture2D& result)
{
    JobBackdrop = nullptr;
    if (!allActionsBlocked || !DisplayInfo)
        return;
    Texture2D* keep = target(Targets[0] == &result ? 1 : 0);
    TAM_ASSERT(&result == Layers->Color ? Layers->enableRead() : enableRead());
    TAM_ASSERT(enableDraw());
    blitColor(result, *keep, GL_NEAREST);
    JobBackdrop = keep;
}

Texture2D* GLView::redrawJobLine(double time)
{
    if (!Ready || !Output || !JobBackdrop || !allActionsBlocked)
        return nullptr;
    Rendering::instance().Time = time;
    resetGLState();
    TAM_ASSERT(enableRead());
    TAM_ASSERT(Output == Layers->Color ? Layers->enableDraw() : enableDraw());
    blitColor(*JobBackdrop, *Output, GL_NEAREST);
    gl->glViewport(0, 0, Width, Height);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    drawInfo(*Output);
    Shader::unbind();
    FBO::bindDefault(FboBind::Draw);
    // The frame counts as stepped: its dots are new.
    FrameCount += 1.0;
    ++JobLineFrames;
    return Output;
}

void GLView::mouseEntered()
{
    Mode = ViewMode::vmNone;
    keyboardState.clear();
    setMode(ModeChosen);
    setInteraction(InteractionChosen, false);
    setSculptMode(SculptModeChosen);
    setSelectionMode(SelectionModeChosen);
    setSculptorOption(SculptorOptionChosen);
    MouseOutside = false;
    Dirty = true;
}

void GLView::mouseLeft()
{
    // A gesture the cursor takes out of the view ends as if released there;
    // this runs outside the frame, so the main context is made current.
    const bool current = makeMainContextCurrent();
    finishInteraction(true);
    if (current)
        doneContextCurrent();
    viewMouseState.Previous[0] = viewMouseState.Current[0];
    viewMouseState.Previous[1] = viewMouseState.Current[1];
    viewMouseState.PreviousLeft = viewMouseState.Left = false;
    viewMouseState.PreviousMiddle = viewMouseState.Middle = false;
    viewMouseState.PreviousRight = viewMouseState.Right = false;
    mouseState = viewMouseState;
    if (!Tool::DrawTool)
        resetDrawTool();
    Mode = ViewMode::vmNone;
    keyboardState.clear();
    setInteraction(InteractionChosen, false);
    setSculptMode(SculptModeChosen);
    setSelectionMode(SelectionModeChosen);
    setSculptorOption(SculptorOptionChosen);
    MouseOutside = true;
    Dirty = true;
}

void GLView::resetDrawTool()
{
    CopyVariant = false;
    PickedSample = PickSample();
    HoverSample = PickSample();
    Recorder.reset(true);
    // The sculptors belong to the view; a stroke that ends without its
    // release (or is cancelled) drops them here.
    for (Sculptor* s : StrokeRecord)
        delete s;
    StrokeRecord.clear();
    Rendering::instance().Sculpting = 0;
    InAction = asIdle;
    DrawGroup = nullptr;
    // A drawing mutes the messages of its rebuilds while it lasts; whatever
    // ends it (Esc, Backspace to nothing, an abort), the next message of the
    // program must be seen.
    Communicate::instance().MuteNextLog = false;
    if (Tool::DrawTool) {
        History& history = History::instance();
        history.push(new CommandResetDrawTool());
        Tool::DrawTool = nullptr;
        if (history.Enabled) {
            if (Command* newest = history.last())
                newest->close();
            history.mergeLast();
        }
    }
}

} // namespace tam
