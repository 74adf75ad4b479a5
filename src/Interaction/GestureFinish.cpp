// The release of an ASSEMBLE interaction, handed to the handler of its type,
// and the end of a SCULPT stroke.
#include "Interaction/GestureSteps.h"
#include "Interaction/SculptStroke.h"
#include "OpenGL/Rendering.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"

namespace tam {

void GLView::finishAssemble(bool released)
{
    if (Interaction == InteractionType::itDraw) {
        finishDrawStroke(*this, released);
        return;
    }
    if (isInsertOrPlaceType(Interaction) || Interaction == InteractionType::itMultiply) {
        // What Insert and Place added is what a boolean that follows them
        // would act on.
        const std::vector<Tool*> added = finishAdding(*this, released);
        combineAdded(*this, added);
        return;
    }
    if (finishDrawPick(*this, released) || finishClickBoolean(*this, released) || finishObjectRelease(*this, released))
        return;
    finishTransform(*this, released);
}

// Every sculptor takes its last point, and the tool sculpts once more with
// all of them: the element then records the stroke's undo step.
void GLView::finishSculpt(bool released)
{
    if (!released || !PickedSample.Hit)
        return;
    if (SculptMode == tam::SculptMode::smPickMaterial) {
        PickedMaterialRecord = HoverSample.PickedMaterial;
        return;
    }
    sampleStrokeAtCursor();
    for (size_t i = 0; i < StrokeRecord.size() && i < CursorSamples.size(); ++i)
        finishSculptor(*StrokeRecord[i], CursorSamples[i]);
    if (Tool* tool = PickedSample.Instance)
        tool->sculpt(StrokeRecord, SculptMode, Rendering::instance().Alpha.get());
    deleteSculptors(StrokeRecord);
    Rendering::instance().Sculpting = 0;
}

} // namespace tam
