// The view's per-frame step and frame render.
//
// Both are the skeleton of the frame: the step copies the input, tracks
// changes and renders; the render draws the scene lists into the layers,
// composes the image by style and runs the accumulation and tone map. The
// gesture, keyboard and wheel handling of the step, the hover pick, shader
// layers, contours, transparency, bloom, lens chroma, film noise, overlays and
// the heads-up text of the render come with the interaction and frame-render
// work and slot in at the places marked below.
#include "Communicate.h"
#include "OpenGL/GLAtom.h"
#include "OpenGL/GLView.h"
#include "OpenGL/InteractionTypes.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Shader.h"
#include "OpenGL/Texture.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/Command.h"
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

namespace {

// ScreenToView for screen coordinates in 0..1 (x, y and depth), as the
// passes that read the depth texture use them.
Matrix4 unitScreenToView()
{
    Matrix4 fromUnit;
    for (int i = 0; i < 3; ++i) {
        fromUnit[i][i] = 2.0;
        fromUnit[3][i] = -1.0;
    }
    return multiply(fromUnit, ScreenToView);
}

} // namespace

Texture2D* GLView::tick(double time, double dt)
{
    if (!Ready)
        return nullptr;
    Rendering& rendering = Rendering::instance();
    rendering.Time = time;
    Ready = false;

    if (!objectMenuOpen) {
        const bool keysChanged = keyboardState.update() != 0;
        // Outside navigation the sampled position stays on the view.
        float x = mouseState.Current[0], y = mouseState.Current[1];
        if (Mode != 1) {
            x = std::min(std::max(x, 0.0f), static_cast<float>(Width - 1));
            y = std::min(std::max(y, 0.0f), static_cast<float>(Height - 1));
        }
        bool mouseChanged = viewMouseState.update(x, y, mouseState.Left, mouseState.Middle, mouseState.Right);
        viewMouseState.Wheel = mouseState.Wheel;
        mouseChanged = mouseChanged || viewMouseState.Wheel != 0;
        MouseX = static_cast<int>(x);
        MouseY = Height - 1 - static_cast<int>(y);
        rendering.Mouse.x = static_cast<float>(MouseX);
        rendering.Mouse.y = static_cast<float>(MouseY);
        // The wheel step, the keyboard step and the gesture start, finish and
        // drag steps run here.
        if (keysChanged || mouseChanged)
            Dirty = true;
    }

    if (Turntable) {
        const double angle = 0.5 * dt;
        ViewCamera.Rotation = rotationAboutAxis(dvec3(0, 1, 0), std::sin(angle), std::cos(angle)) * ViewCamera.Rotation;
        Dirty = true;
    }
    // Scene animation runs here.

    if (Dirty)
        LastChangeTime = time;
    Accumulating = PostProcess != ppNone && time - LastChangeTime > 0.5;

    if (!objectMenuOpen)
        flushBrushChange();

    Output = render();
    mouseState.Wheel = 0;
    FrameCount += 1.0;
    Ready = true;
    return Output;
}

Texture2D* GLView::render()
{
    Rendering& rendering = Rendering::instance();
    Scene& scene = Scene::instance();

    updateProjection(false);
    scene.rebuildIdMap();
    scene.update(!(InAction != 0 && Interaction == itInsertPaint));
    for (const InstanceEntry& entry : scene.Main.Entries)
        if (entry.tool)
            entry.tool->prepare(entry.element);
    gl->glViewport(0, 0, Width, Height);

    rendering.IdBase = 1;
    OpaquePasses = TransparentPasses = 0;
    OpaqueFilled = {false, false};
    TransparentFilled = {false, false};
    clearLayers();
    // Pre-opaque shader layers run here.

    gl->glDepthFunc(GL_LESS);
    gl->glDepthMask(GL_TRUE);
    drawScene(scene.Main, true, false);
    // Hover and pick, the cursor depth and the drawing preview run here.
    ++Element::CLOCK;
    if (rendering.Sculpting)
        computeNormals(unitScreenToView());
    // Post-opaque shader layers run here.

    TAM_ASSERT(enableDraw());
    composite(Fov);
    // Contours, the selection outline and the transparent objects run here.

    TAM_ASSERT(enableDraw());
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    gl->glDisable(GL_BLEND);

    // Post-composit shader layers run here.
    if (Accumulating) {
        TAM_ASSERT(Accumulation->enableDraw());
        Texture2D* sum = accumulationTexture();
        if (++AccumulatedFrames == 1) {
            const GLenum buffer = GLenum(GL_COLOR_ATTACHMENT0);
            gl->glDrawBuffers(1, &buffer);
            const float zero[4] = {0, 0, 0, 0};
            gl->glClearBufferfv(GL_COLOR, 0, zero);
        }
        addTextures({currentTarget()}, sum, false);
        TAM_ASSERT(enableDraw());
        const float weight = 1.0f / static_cast<float>(AccumulatedFrames);
        const float mean[4] = {weight, weight, weight, weight};
        mulTexture(sum, mean, currentTarget());
    }
    // Bloom runs here.
    if (rendering.RenderStyle == rsPBR) {
        Current = 1 - Current;
        tonemapTexture(otherTarget(), currentTarget(), rendering.Exposure, rendering.Gamma);
    }
    // Lens chroma, film noise and the final shader layers run here.
    if (!Accumulating)
        AccumulatedFrames = 0;
    Texture2D* result = currentTarget();
    // Overlays and the heads-up text run here.

    Shader::unbind();
    FBO::bindDefault(0);
    Dirty = false;
    return result;
}

void GLView::mouseEntered()
{
    Mode = 0;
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
    // Finishing a running interaction (with the main context current) runs
    // here.
    viewMouseState.Previous[0] = viewMouseState.Current[0];
    viewMouseState.Previous[1] = viewMouseState.Current[1];
    viewMouseState.PreviousLeft = viewMouseState.Left = false;
    viewMouseState.PreviousMiddle = viewMouseState.Middle = false;
    viewMouseState.PreviousRight = viewMouseState.Right = false;
    mouseState = viewMouseState;
    if (!Tool::DrawTool)
        resetDrawTool();
    Mode = 0;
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
    StrokeRecord.clear();
    InAction = 0;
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

void GLView::updateToolDrawing(bool)
{
    // The drawn tool is built from the recorder's strokes by the drawing
    // interaction; with nothing recorded there is nothing to rebuild.
    if (Recorder.Strokes.empty() && Recorder.Samples.empty())
        return;
}

} // namespace tam
