// The Draw interaction's part of the gestures: the press that starts a
// drawing or adds a point, the samples a drag records, and the release of a
// stroke. The drawn object itself is rebuilt from the recorded samples by
// the tool drawing, called from drawingChanged only.
#include "Interaction/GestureSteps.h"
#include "Interaction/ToolDrawing.h"
#include "Viewport/GLView.h"
#include "input/CreationKind.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"

namespace tam {

namespace {

// The kind of a control point: Ctrl an arc, Shift a sharp corner, else a
// Bezier point.
int pointKindFromKeys()
{
    if (keyboardState.isDown(KeyboardState::Control))
        return PickSample::ArcPoint;
    return keyboardState.isDown(KeyboardState::Shift) ? PickSample::SharpPoint : PickSample::BezierPoint;
}

bool startsWithAxis(const GLView& view)
{
    return drawsAxisFirst(creationKind) && view.InAction <= asUnderway &&
           (view.SpaceHeld || !view.Recorder.Samples.empty());
}

const PickSample* lastStrokeSample(const Assemblor& recorder)
{
    if (recorder.empty() || recorder.Strokes.back().Samples.empty())
        return nullptr;
    return &recorder.Strokes.back().Samples.back();
}

// A drag records a sample only where the cursor reached a new pixel.
bool isNewPixel(const Assemblor& recorder, const PickSample& sample)
{
    if (const PickSample* last = lastStrokeSample(recorder))
        return !sample.samePixel(*last);
    return recorder.Samples.empty() || !sample.samePixel(recorder.Samples.back());
}

} // namespace

void drawingChanged(GLView& view)
{
    view.updateToolDrawing(false);
}

// A press while drawing adds a point (an axis point first for a revolution
// or a fan); a press while idle starts a new drawing at the hover sample.
void GLView::pressDraw()
{
    const bool axisFirst = startsWithAxis(*this);
    if (InAction != asIdle && HoverSample.isHit()) {
        if (axisFirst) {
            Recorder.addSample(HoverSample, true);
            ControlPoint = true;
            ++InAction;
            return;
        }
        ControlPoint = DrawStyle == dwControl;
        if (Recorder.empty()) {
            Recorder.State = Gesture::Started;
            Recorder.addStroke(HoverSample);
        } else {
            Recorder.addSample(HoverSample, false);
        }
        if (ControlPoint)
            Recorder.Strokes.back().Samples.back().PointKind = pointKindFromKeys();
        return;
    }
    if (InAction != asIdle || !updateDrag(nullptr))
        return;
    Assemblor fresh;
    if (axisFirst) {
        fresh.Samples.push_back(PickedSample);
    } else {
        fresh.start();
        fresh.addStroke(PickedSample);
    }
    Recorder = fresh;
    ControlPoint = axisFirst || DrawStyle == dwControl;
    if (!axisFirst && ControlPoint)
        Recorder.Strokes.back().Samples.back().PointKind = pointKindFromKeys();
    InAction = asBegun;
}

// The samples of a drawing drag: the second axis point follows the cursor,
// a control point moves with it, and a free stroke grows by a sample per new
// pixel.
void GLView::dragDraw()
{
    const bool early = InAction <= asUnderway && !Recorder.Samples.empty();
    ControlPoint = ControlPoint || early;
    if (!viewMouseState.Left || !HoverSample.isHit() || !isNewPixel(Recorder, HoverSample))
        return;
    if (ControlPoint && early) {
        if (Recorder.Samples.size() == 1) {
            Recorder.addSample(HoverSample, true);
            ++InAction;
        } else {
            Recorder.Samples.back() = HoverSample;
        }
    } else if (ControlPoint) {
        if (Recorder.empty() || Recorder.Strokes.back().Samples.empty())
            return;
        PickSample& last = Recorder.Strokes.back().Samples.back();
        last = HoverSample;
        last.PointKind = pointKindFromKeys();
    } else if (!Recorder.empty()) {
        Recorder.addSample(HoverSample, false);
    }
}

void finishDrawStroke(GLView& view, bool released)
{
    if (!released)
        return;
    // A free stroke ends where it was released: the frames that saw the cursor
    // rest before the release ran no drag step, but their hover pick is there.
    if (!view.ControlPoint && !view.Recorder.empty() && view.HoverSample.isHit() &&
        isNewPixel(view.Recorder, view.HoverSample))
        view.Recorder.addSample(view.HoverSample, false);
    if (view.InAction == asUnderway) {
        view.InAction = asAxisFixed;
        return;
    }
    // Esc took back the profile stroke while the button was held: nothing
    // was drawn, and the drawing waits for the next profile.
    if (view.Recorder.empty())
        return;
    drawingChanged(view);
    if (view.DrawStyle == dwStroke)
        view.addDrawnObjects();
}

} // namespace tam
