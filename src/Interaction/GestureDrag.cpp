// The drag of a running ASSEMBLE interaction (the per-type table) and of a
// SCULPT stroke, one frame at a time. The Draw sampling is in GestureDraw.cpp.
#include "Interaction/GestureSteps.h"
#include "Interaction/PoseSolver.h"
#include "Interaction/SculptStroke.h"
#include "Interaction/TransformDrag.h"
#include "OpenGL/Rendering.h"
#include "Scene/Command.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/ToolSlot.h"
#include "platform/KeyboardState.h"

#include <algorithm>

namespace tam {

namespace {

using IT = InteractionType;

void dragPaint(GLView& view)
{
    if (view.InAction == asIdle || !view.PickedSample.isHit())
        return;
    view.PaintPlacements.insert(view.PaintPlacements.end(), view.Placements.begin(), view.Placements.end());
    const ToolSlotRecord& slot = mainSlot();
    Scene::instance().previewObjects(slot.SlotTool, composeTransforms(slot.Transform, view.PlacementOffset),
                                     view.Placements, view.treeMode(false), view.addOnLinked());
}

// Base: the chain of objects above the pressed one turns so that the pressed
// point follows the cursor.
void dragBase(GLView& view)
{
    if (view.InAction == asIdle)
        return;
    const int depth = view.IkLevel < 0 ? -1 : view.IkLevel + 1;
    std::vector<Tool*> chain;
    std::vector<mat34> transforms;
    Scene::instance().ancestors(view.PickedSample.objectId(), chain, transforms, depth);
    if (!chain.empty())
        solveChainPose(chain, transforms, view.PickedSample.Position, view.HoverSample.Position);
    view.PickedSample.Position = view.HoverSample.Position;
}

void dragMatchMaterial(GLView& view)
{
    if (view.InAction == asIdle || !view.PickedSample.Hit)
        return;
    view.HoverSample = view.pickAtMouse(PickProjection::pjOnObject, nullptr);
    Tool* hovered = view.HoverSample.Instance;
    if (!view.HoverSample.Hit || !hovered || view.HoverSample.objectId() == view.PickedSample.objectId())
        return;
    History& history = History::instance();
    if (history.Enabled) {
        // The objects the press recorded take the material.
        if (auto* command = dynamic_cast<CommandChangeObjects*>(history.last()))
            for (Tool* t : command->Objects)
                t->Material.assign(hovered->Material, -1);
    } else if (Tool* current = view.PickedSample.Instance) {
        current->setMaterial(hovered->Material, -1, view.isLinkedMode(), false);
    }
}

void dragPickMaterial(GLView& view)
{
    if (view.InAction == asIdle || !view.PickedSample.Hit)
        return;
    view.HoverSample = view.pickAtMouse(PickProjection::pjOnObject, nullptr);
    if (view.HoverSample.Hit)
        view.AssemblyPickedMaterial = view.HoverSample.PickedMaterial;
}

// Speed and Delay take only the movement since the previous frame.
void dragValue(GLView& view, bool speed)
{
    Tool* tool = view.PickedSample.Instance;
    if (!tool)
        return;
    const float step = float(view.DragAccumulator[0]) / 1000.0f;
    if (speed)
        tool->setSpeed(tool->Speed + step, view.isLinkedMode(), false);
    else
        tool->setDelay(tool->Delay + step, view.isLinkedMode(), false);
    view.DragAccumulator[0] = 0;
}

// Sharpen follows the whole drag: the angle grows with the distance.
void dragSharpen(GLView& view)
{
    Tool* tool = view.PickedSample.Instance;
    if (view.InAction == asIdle || !tool || !tool->ElementRef || tool->ElementRef->type() != ElementType::etMESH)
        return;
    const float perPixel = keyboardState.isDown(KeyboardState::Shift) ? 0.03f : 0.3f;
    const float angle = std::min(std::max(float(view.DragAccumulator[0]) * perPixel, 0.0f), 180.0f);
    static_cast<Mesh*>(tool->ElementRef.get())->markSharpEdges(angle);
}

} // namespace

void GLView::dragAssemble()
{
    switch (Interaction) {
    case IT::itInsertPaint:
        dragPaint(*this);
        return;
    case IT::itDraw:
        drawingChanged(*this);
        return;
    case IT::itBase:
        dragBase(*this);
        return;
    case IT::itMatchMaterial:
        dragMatchMaterial(*this);
        return;
    case IT::itPickMaterial:
        dragPickMaterial(*this);
        return;
    case IT::itSpeed:
        if (PickedSample.Hit)
            dragValue(*this, true);
        return;
    case IT::itDelay:
        dragValue(*this, false);
        return;
    case IT::itSharpen:
        dragSharpen(*this);
        return;
    default:
        break;
    }
    if (dragsTransform(Interaction) && PickedSample.Hit)
        transformDrag(*this);
}

// Every sculptor takes the frame's point of its stroke sample, then the tool
// sculpts with all of them.
void GLView::dragSculpt()
{
    if (SculptMode == tam::SculptMode::smPickMaterial) {
        PickedMaterialRecord = HoverSample.PickedMaterial;
        return;
    }
    sampleStrokeAtCursor();
    for (size_t i = 0; i < StrokeRecord.size() && i < CursorSamples.size(); ++i)
        advanceSculptor(*StrokeRecord[i], CursorSamples[i]);
    if (Tool* tool = PickedSample.Instance)
        tool->sculpt(StrokeRecord, SculptMode, Rendering::instance().Alpha.get());
}

} // namespace tam
