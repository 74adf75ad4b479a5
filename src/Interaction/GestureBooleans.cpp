// Booleans from the view: a press on one object and a release over another
// combine the two into the first (the second stays), and the boolean
// variants of Insert and Place combine what they just added into the object
// under the press.
#include "Booleans/MeshBoolean.h"
#include "Interaction/GestureSteps.h"
#include "Interaction/HistoryGroup.h"
#include "Scene/Commands/ElementCommands.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/ElementConversions.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Scene/Voxel.h"
#include "Viewport/GLView.h"
#include "util/Log.h"

#include <memory>

namespace tam {

namespace {

using IT = InteractionType;

// The voxel booleans know union, intersection and subtraction only.
VoxelOperation voxelOperationOf(BooleanCode code)
{
    // Codes without a voxel counterpart, such as contour or cut, fall to the default and run as a
    // union.
    switch (code) {
    case BooleanCode::bcIntersection:
        return VoxelOperation::Intersection;
    case BooleanCode::bcSubtraction:
        return VoxelOperation::Subtraction;
    default:
        return VoxelOperation::Union;
    }
}

BooleanOp meshOperationOf(BooleanCode code)
{
    switch (code) {
    case BooleanCode::bcIntersection:
        return BooleanOp::Intersection;
    case BooleanCode::bcSubtraction:
        return BooleanOp::Subtraction;
    case BooleanCode::bcContour:
        return BooleanOp::Contour;
    case BooleanCode::bcCut:
        return BooleanOp::Cut;
    case BooleanCode::bcClip:
        return BooleanOp::Clip;
    case BooleanCode::bcSplit:
        return BooleanOp::Split;
    default:
        return BooleanOp::Union;
    }
}

// The tool's place in the world: its matrix, then the chain above it.
mat34 worldMatrix(const Tool& t, const mat34& chain)
{
    return composeTransforms(t.matrix(), chain);
}

// The result of a mesh boolean in the kind of element the target had: a
// clay or a cloth stays one.
Element* asTargetKind(Mesh* result, const Element& target)
{
    // Takes ownership of result: a clay or cloth is built from it and the mesh deleted, otherwise
    // the same pointer goes back. The caller owns what is returned.
    switch (target.type()) {
    case ElementType::etCLAY: {
        Element* clay = new Clay(*result);
        delete result;
        return clay;
    }
    case ElementType::etCLOTH: {
        Element* cloth = new Cloth(*result);
        delete result;
        return cloth;
    }
    default:
        return result;
    }
}

// The log line of a refused boolean: what failed, then why.
QString refusalLine(const char* failed, const BooleanOutcome& outcome)
{
    return QString::fromUtf8(failed) + QLatin1Char(' ') + QString::fromUtf8(outcome.reason());
}

bool hasMesh(const Tool* t)
{
    return t && t->ElementRef && t->ElementRef->hasMesh();
}

// Combines b into a through voxels at a's VoxelSize and replaces a's element by the result in one
// history entry; b is only read.
void voxelClick(GLView& view, Tool& a, Tool& b, VoxelOperation op)
{
    if (!a.ElementRef || !b.ElementRef)
        return;
    // Each object is placed by the sample that picked it, a by the press and b by the release, so
    // both samples must still be filled here.
    const mat34 ma = worldMatrix(a, view.PickedSample.InstanceTransform);
    const mat34 mb = worldMatrix(b, view.HoverSample.InstanceTransform);
    Mesh* result = voxelBoolean(*a.ElementRef, *b.ElementRef, ma, mb, a.VoxelSize, op);
    // Without a result the object keeps its element: nothing is pushed.
    if (!result) {
        logLine(QStringLiteral("Voxel operation failed!"), LogLevel::Error);
        return;
    }
    History::instance().push(new CommandReplaceElement(&a, Shared<Element>(result)));
}

// Works on mesh copies of both elements, so a refusal at any step leaves the scene and the history
// as they were.
void meshClick(GLView& view, Tool& a, Tool& b, BooleanOp op)
{
    if (!hasMesh(&a) || !hasMesh(&b))
        return;
    std::unique_ptr<Mesh> result(copyAsMesh(a.ElementRef.get()));
    const std::unique_ptr<Mesh> operand(copyAsMesh(b.ElementRef.get()));
    const mat34 ma = composeTransforms(a.elementWorldTransform(), view.PickedSample.InstanceTransform);
    const mat34 mb = composeTransforms(b.elementWorldTransform(), view.HoverSample.InstanceTransform);
    if (!result || !operand) {
        logLine(QStringLiteral("CSG operation failed!"), LogLevel::Error);
        return;
    }
    // The boolean writes into result, the copy of a's mesh; the outcome only tells whether it went
    // through and, if not, why.
    const BooleanOutcome outcome = meshBoolean(*result, *operand, ma, mb, op);
    if (!outcome) {
        logLine(refusalLine("CSG operation failed!", outcome), LogLevel::Error);
        return;
    }
    HistoryGroup group(ctBoolean, booleanHistoryName(op));
    // The kind is read from a's present element, so this has to come before the command that
    // replaces it. Ownership passes from the unique_ptr through asTargetKind to the Shared.
    Element* made = asTargetKind(result.release(), *a.ElementRef);
    History::instance().push(new CommandReplaceElement(&a, Shared<Element>(made)));
}

// The added tools leave the scene: undone with the addition while the
// history keeps it, erased at once while it is off.
void dropAdded(const std::vector<Tool*>& added)
{
    History& history = History::instance();
    if (history.Enabled) {
        // Undo takes back the latest entry, so the addition must still be on top: call this before
        // pushing anything else.
        history.undo();
        return;
    }
    for (Tool* t : added)
        history.push(new CommandEraseObjects(t));
}

// Folds the added tools into a one after another and replaces a's element once, at the end. For a
// subtraction with two tools the result is (a - first) - second.
void voxelCombine(GLView& view, Tool& a, const std::vector<Tool*>& added, VoxelOperation op)
{
    view.Mode = ViewMode::vmNone;
    view.InAction = asIdle;
    if (!a.ElementRef)
        return;
    const mat34 ma = worldMatrix(a, view.PickedSample.InstanceTransform);
    // The accumulator shares a's element at first and each result then takes its place, so a
    // itself stays untouched until the final command.
    Shared<Element> acc = a.ElementRef;
    bool combined = false;
    for (Tool* t : added) {
        // A tool without a mesh has no solid to combine.
        if (!hasMesh(t))
            continue;
        const mat34 mt = worldMatrix(*t, Tool::accumulatedTransform(t, false));
        Mesh* r = voxelBoolean(*acc, *t->ElementRef, ma, mt, a.VoxelSize, op);
        if (!r) {
            logLine(QStringLiteral("Voxel operation failed!"), LogLevel::Error);
            // One failure gives up the whole combination: the results so far are dropped, a keeps
            // its element and the added tools stay in the scene.
            return;
        }
        acc = Shared<Element>(r);
        combined = true;
    }
    // When no added tool had a mesh, the addition stands as a plain one.
    if (!combined)
        return;
    // The addition is undone first and the replacement pushed after it; the other way round, the
    // undo would take back the replacement instead.
    dropAdded(added);
    History::instance().push(new CommandReplaceElement(&a, acc));
}

// Unlike voxelCombine, this keeps the addition in the history, pushes the replacement and the
// erasures after it, and joins them all into one entry, so a single undo covers the whole gesture.
void meshCombine(GLView& view, Tool& a, const std::vector<Tool*>& added, BooleanOp op)
{
    History& history = History::instance();
    // The name is read before anything is pushed, while the addition is still the last command.
    const Command* addition = history.last();
    const std::string name = (addition ? addition->name() : std::string()) + " CSG";
    // Counts the entries to join, starting with the addition itself. With a mesh target and two
    // added tools it reaches 1 + 1 + 2 = 4. Each push added here needs its own increment, or the
    // group takes in the wrong entries.
    int count = 1;
    if (hasMesh(&a)) {
        std::unique_ptr<Mesh> result(copyAsMesh(a.ElementRef.get()));
        const mat34 ma = composeTransforms(a.elementWorldTransform(), view.PickedSample.InstanceTransform);
        for (Tool* t : added) {
            if (!hasMesh(t))
                break;
            const std::unique_ptr<Mesh> operand(copyAsMesh(t->ElementRef.get()));
            // A copy that could not be made is turned into a ToolEmpty refusal, so it is logged
            // like the others. A refusal does not end the loop: the remaining tools are still
            // combined.
            const BooleanOutcome outcome =
                operand ? meshBoolean(*result, *operand, ma, Tool::accumulatedTransform(t, true), op)
                        : BooleanOutcome{BooleanRefusal::ToolEmpty};
            if (!outcome)
                logLine(refusalLine("Some CSG operations failed!", outcome), LogLevel::Error);
        }
        Element* made = asTargetKind(result.release(), *a.ElementRef);
        history.push(new CommandReplaceElement(&a, Shared<Element>(made)));
        ++count;
    }
    for (Tool* t : added) {
        history.push(new CommandEraseObjects(t));
        ++count;
    }
    history.groupLast(count, name);
}

} // namespace

// Returns whether the interaction is a click boolean at all, not whether anything was combined: it
// is true before the release, on a miss and after a refusal too.
bool finishClickBoolean(GLView& view, bool released)
{
    const IT t = view.Interaction;
    const bool voxel = isVoxelBoolean(t);
    if (!voxel && !isMeshBoolean(t))
        return false;
    if (!released)
        return true;
    const PickSample target = view.pickAtMouse(PickProjection::pjOnObject, nullptr);
    view.HoverSample = target;
    // The gesture ends here, ahead of the checks below, so a release over nothing or over the
    // pressed object also leaves the mode.
    view.Mode = ViewMode::vmNone;
    view.InAction = asIdle;
    Tool* a = view.PickedSample.Instance;
    Tool* b = target.Instance;
    if (!target.isHit() || !a || !b || a == b)
        return true;
    const BooleanCode code = booleanCode(t);
    if (voxel)
        voxelClick(view, *a, *b, voxelOperationOf(code));
    else
        meshClick(view, *a, *b, meshOperationOf(code));
    // Cleared only after the boolean has run, since voxelClick and meshClick read the instance
    // transforms from these samples.
    view.PickedSample = PickSample();
    view.HoverSample = PickSample();
    return true;
}

// Takes the tools a release has just placed, as finishAdding returns them, and does nothing for
// interactions without a boolean variant.
void combineAdded(GLView& view, const std::vector<Tool*>& added)
{
    const IT t = view.Interaction;
    const bool voxel = addsWithVoxelBoolean(t);
    if (!voxel && !addsWithMeshBoolean(t))
        return;
    Tool* a = view.PickedSample.Instance;
    // The gesture must still be running and must have placed something; voxelCombine resets the
    // mode and the action itself, so they are tested before it is called.
    if (view.Mode != ViewMode::vmAssemble || view.InAction == asIdle || added.empty() || !a)
        return;
    const BooleanCode code = booleanCode(t);
    if (voxel) {
        voxelCombine(view, *a, added, voxelOperationOf(code));
        return;
    }
    meshCombine(view, *a, added, meshOperationOf(code));
}

} // namespace tam
