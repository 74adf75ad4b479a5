// The release of the interactions that add objects: Insert, PlaceCenter and
// PlaceEnds (with their boolean variants), InsertPaint and Multiply. The pose
// was kept up to date by the frame render; the release composes it, records
// it and pushes the commands.
#include "Interaction/GestureSteps.h"
#include "Interaction/HistoryGroup.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/ToolSlot.h"
#include "input/CreationKind.h"

namespace tam {

namespace {

using IT = InteractionType;

// A copy of the slot's tool per placement. The slot's tool itself is the
// source for a plain tool (kind Simple); any other kind is first cloned with
// an element of its own, and the clone, a template only, is erased again in
// the same group.
std::vector<Tool*> addWithPlacement(GLView& view, const mat34& placement, const std::vector<mat34>& list)
{
    History& history = History::instance();
    Tool* source = mainSlot().SlotTool;
    const int id = view.PickedSample.Ids[0];
    const TreeTarget tree = view.treeMode(false);
    const bool linked = view.addOnLinked();
    if (creationKind == CreationKind::tcSimple || !source) {
        auto* add = new CommandAddObjects(id, source, placement, list, tree, linked, false);
        std::vector<Tool*> added = add->Tools;
        history.push(add);
        return added;
    }
    HistoryGroup group(ctAddObjects, "Add Objects");
    auto* clone = new CommandCloneTools({source}, true, true);
    const std::vector<Tool*> clones = clone->Tools;
    history.push(clone);
    if (clones.empty() || !clones.front())
        return {};
    auto* add = new CommandAddObjects(id, clones.front(), placement, list, tree, linked, false);
    std::vector<Tool*> added = add->Tools;
    history.push(add);
    history.push(new CommandEraseTools(clones, false));
    return added;
}

mat34 slotPlacement(const GLView& view)
{
    return composeTransforms(mainSlot().Transform, view.PlacementOffset);
}

bool bothPicked(const GLView& view)
{
    return mainSlot().SlotTool && view.PickedSample.isHit() && view.HoverSample.isHit();
}

// PlaceEnds lays the slot's tool along its X axis: the copies and the
// placement are turned by a fixed permutation of the axes first.
std::vector<Tool*> placeEnds(GLView& view)
{
    const Matrix3<double> A(dvec3(0, 1, 0), dvec3(-1, 0, 0), dvec3(0, 0, 1));
    const Matrix3<double> B(dvec3(0, 0, -1), dvec3(0, 1, 0), dvec3(1, 0, 0));
    const mat34 C(multiply3x3(A, B));
    for (mat34& t : view.Placements)
        t = composeRotation(C, t);
    const mat34 placement = rotateTransform(slotPlacement(view), transposed(C.linear()));
    return addWithPlacement(view, placement, view.Placements);
}

void finishPaint(GLView& view)
{
    addWithPlacement(view, slotPlacement(view), view.PaintPlacements);
    view.PaintPlacements.clear();
    view.Mode = ViewMode::vmNone;
    view.InAction = asBegun;
}

// Copies of the object under its own parent at the symmetry copies but the
// first, which is the object's own place.
void finishMultiply(GLView& view)
{
    Tool* tool = view.PickedSample.Instance;
    if (!tool)
        return;
    const std::vector<mat34> others(view.Placements.empty() ? view.Placements.begin() : view.Placements.begin() + 1,
                                    view.Placements.end());
    History::instance().push(new CommandAddObjectsOnParent(tool->Parent, tool, view.PlacementOffset, others));
    view.Mode = ViewMode::vmNone;
}

} // namespace

std::vector<Tool*> finishAdding(GLView& view, bool released)
{
    const IT t = view.Interaction;
    if (!released)
        return {};
    if (isInsertVariant(t)) {
        if (view.PickedSample.isHit())
            return addWithPlacement(view, slotPlacement(view), view.Placements);
    } else if (isPlaceCenterVariant(t)) {
        if (bothPicked(view))
            return addWithPlacement(view, slotPlacement(view), view.Placements);
    } else if (isPlaceEndsVariant(t)) {
        if (bothPicked(view))
            return placeEnds(view);
    } else if (t == IT::itInsertPaint) {
        if (view.PickedSample.isHit())
            finishPaint(view);
    } else if (t == IT::itMultiply) {
        finishMultiply(view);
    }
    return {};
}

} // namespace tam
