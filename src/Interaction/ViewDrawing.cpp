// The draw tool follows the gesture: every change of the recorded points or
// of a drawing option rebuilds it from the whole path.
#include "Interaction/StrokePath.h"
#include "Interaction/ToolDrawing.h"
#include "Scene/Communicate.h"
#include "Scene/Element.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "input/CreationKind.h"
#include "platform/KeyboardState.h"

namespace tam {

void GLView::updateToolDrawing(bool final)
{
    if (Recorder.empty() && Recorder.Samples.empty())
        return;
    StrokePath.clear();
    const bool closed = drawnPathClosed(DrawClosed, creationKind);
    Tool* drawn = Tool::DrawTool;
    Element* element = drawn ? drawn->element() : nullptr;
    if (!element)
        return;
    // Messages of the rebuilds while the person is drawing would repeat
    // every frame; the final rebuild says what is wrong once.
    Communicate::instance().MuteNextLog = !final && Recorder.Counter > 2;

    // The samples are carried from the world through the drawing's place
    // into the element's own coordinates.
    const mat34 F = composeTransforms(element->fromElementMatrix(1.0f), DrawTransform);
    DrawnPath path = buildPath(Recorder, closed, F);
    shapeDrawnPath(path, closed, SmoothDraw, StrokeProfile);
    StrokePath = path.points;
    DrawFrame = path.frame;

    DrawnElementUpdate update;
    update.Kind = creationKind;
    update.Closed = closed;
    update.Final = final;
    update.ReplaceLastPiece = keyboardState.isDown(KeyboardState::Shift);
    rewriteDrawnElement(*element, path, update);

    element->rebuild(final ? BoundsMode::BoxCentre : BoundsMode::BoxOnly);
    if (!final)
        drawn->Frame = DrawFrame;
    Dirty = true;
}

} // namespace tam
