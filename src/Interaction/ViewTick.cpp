// The per-frame step of the view: input is polled once a frame, the wheel and
// keyboard steps run, a press, a release or a drag advances the interaction,
// and the frame is rendered.
#include "OpenGL/Rendering.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "input/BrushProperties.h"
#include "math/Rotation.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"

#include <algorithm>
#include <cmath>

namespace tam {

namespace {

bool anyButtonChanged(const MouseState& m)
{
    return m.Left != m.PreviousLeft || m.Middle != m.PreviousMiddle || m.Right != m.PreviousRight;
}

} // namespace

Texture2D* GLView::tick(double time, double dt)
{
    if (!Ready)
        return nullptr;
    Rendering& rendering = Rendering::instance();
    rendering.Time = time;
    Ready = false;

    if (!objectMenuOpen)
        inputStep();

    if (Turntable) {
        const double angle = 0.5 * dt;
        ViewCamera.Rotation = rotationAboutAxis(dvec3(0, 1, 0), std::sin(angle), std::cos(angle)) * ViewCamera.Rotation;
        Dirty = true;
    }
    SceneMoves = false;
    if (Animate) {
        // An animated scene is never still: no frames are summed meanwhile.
        SceneMoves = Scene::instance().setTime(time);
        Dirty = true;
    }

    if (Dirty)
        LastChangeTime = time;
    Accumulating = PostProcess != PostProcessMode::ppNone && time - LastChangeTime > 0.5;

    if (!objectMenuOpen) {
        simulateCloth();
        flushBrushChange();
    }

    Output = render();
    mouseState.Wheel = 0;
    BackspaceRequest = false;
    FrameCount += 1.0;
    Ready = true;
    return Output;
}

void GLView::inputStep()
{
    const bool keysChanged = keyboardState.update() != 0 || BackspaceRequest;
    // Where the previous frame saw the cursor.
    const float before[2] = {viewMouseState.Current[0], viewMouseState.Current[1]};
    TransientInside = Mode == ViewMode::vmInside;
    float x = mouseState.Current[0], y = mouseState.Current[1];
    if (!TransientInside) {
        // Outside navigation the sampled position stays on the view.
        x = std::min(std::max(x, 0.0f), static_cast<float>(Width - 1));
        y = std::min(std::max(y, 0.0f), static_cast<float>(Height - 1));
    }
    viewMouseState.Wheel = mouseState.Wheel;
    const bool mouseChanged = viewMouseState.update(x, y, mouseState.buttons()) || viewMouseState.Wheel != 0;
    MouseX = static_cast<int>(x);
    MouseY = Height - 1 - static_cast<int>(y);
    Rendering& rendering = Rendering::instance();
    rendering.Mouse.x = static_cast<float>(MouseX);
    rendering.Mouse.y = static_cast<float>(MouseY);

    const bool process = !MouseOutside && (keysChanged || mouseChanged);
    if (viewMouseState.Wheel != 0) {
        wheelStep();
        Dirty = true;
    }
    keyboardStep();
    if (process && isMouseInside()) {
        startGesture();
        finishInteraction(false);
        if (anyButtonChanged(viewMouseState)) {
            // The next frame's motion is measured from where the frame
            // before the press or release saw the cursor, not from the frame
            // that saw it. (Going back one poll further would add the motion
            // of an unrelated frame, such as the cursor entering the view,
            // to the first drag.)
            viewMouseState.Current[0] = before[0];
            viewMouseState.Current[1] = before[1];
        } else {
            dragStep();
        }
    }
    if (keysChanged || mouseChanged)
        Dirty = true;
}

void GLView::simulateCloth()
{
    Tool* current = PickedSample.Instance;
    Element* element = current ? current->ElementRef.get() : nullptr;
    if (element && element->type() == ElementType::etCLOTH) {
        Cloth* cloth = static_cast<Cloth*>(element);
        if (cloth->Simulating && cloth->StrokeActive)
            cloth->simulate();
    }
}

void GLView::wheelStep()
{
    const bool shift = keyboardState.isDown(KeyboardState::Shift);
    const bool ctrl = keyboardState.isDown(KeyboardState::Control);
    const float w = viewMouseState.Wheel / (shift ? 10.0f : 1.0f);
    if (viewMouseState.Middle || w == 0)
        return;
    const float factor = 1.0f - w / 1000.0f;
    if (ctrl) {
        if (InAction == asIdle && shift) {
            resetCamera(true, false);
        } else if (InAction != asIdle && Mode == ViewMode::vmSculpt) {
            setBrushStrength(currentBrush().Strength * factor);
            if (Tool* tool = PickedSample.Instance)
                tool->sculpt(StrokeRecord, SculptMode, Rendering::instance().Alpha.get());
        } else {
            setBrushSize(BrushRadius * factor);
        }
        return;
    }
    if (InAction != asIdle && Mode == ViewMode::vmAssemble && isObjectAdding(Interaction) &&
        Interaction != InteractionType::itDraw) {
        const float point[2] = {viewMouseState.Current[0] - 0.5f * float(Width),
                                -(viewMouseState.Current[1] - 0.5f * float(Height))};
        zoomCameraAt(point, -w / 1000.0f);
    } else {
        zoomCamera(-w / 1000.0f);
    }
}

} // namespace tam
