// The press of an ASSEMBLE interaction (other than the Draw strokes, see
// GestureDraw.cpp) and of a SCULPT stroke: what the interaction records or
// pushes before the first drag frame.
#include "Interaction/GestureSteps.h"
#include "Interaction/HistoryGroup.h"
#include "Interaction/SculptStroke.h"
#include "OpenGL/Rendering.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Commands/ValueCommands.h"
#include "Scene/Communicate.h"
#include "Scene/Element.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "math/Frames.h"
#include "util/Log.h"

namespace tam {

namespace {

using IT = InteractionType;

// The undo step of a transform drag: the Frame and Offset of every object
// the drag moves, before the first drag frame.
void pushTransformCommand(GLView& view)
{
    TargetScope scope;
    scope.AllLinks = view.isLinkedMode();
    scope.WithDescendants = view.transformFrame() == FrameKind::fkElement;
    History::instance().push(new CommandTransformObjects(view.PickedSample.objectId(), scope));
}

// The copy variants leave a copy where the object was and move the object
// itself: one group holds the copy and the transform.
void pushCopyTransform(GLView& view)
{
    Tool* tool = view.PickedSample.Instance;
    HistoryGroup group(ctCopyTransform, "Copy-Transform Objects");
    mat34 base;
    if (!tool || !tool->Parent || !invertTransform(tool->Offset, base))
        return;
    // The copy's Frame becomes the tool's whole transform then base, its
    // Offset the tool's: the copy lands where the tool is.
    History::instance().push(new CommandAddObjectsOnParent(tool->Parent, tool, base, {tool->Offset}));
    pushTransformCommand(view);
}

void pressFlipNormals(GLView& view)
{
    auto* command = new CommandFlipNormalsObjects(view.PickedSample.objectId(), view.isLinkedMode(), false);
    for (Tool* t : CommandChangeObjects::TARGETS)
        t->Material.Flags ^= tam::Material::Flipped;
    History::instance().push(command);
    view.InAction = asIdle;
}

bool currentIsMesh(const GLView& view)
{
    const Tool* tool = view.PickedSample.Instance;
    return tool && tool->ElementRef && tool->ElementRef->type() == ElementType::etMESH;
}

// The rows of the press table that change objects at once.
bool pressValueRow(GLView& view, IT type)
{
    const int id = view.PickedSample.objectId();
    History& history = History::instance();
    switch (type) {
    case IT::itMaterial:
        history.push(new CommandMaterialObjects(id, view.isLinkedMode(), false));
        if (Tool* tool = view.PickedSample.Instance)
            Q_EMIT Communicate::instance().changeMaterialObjects(tool->Material);
        break;
    case IT::itMatchMaterial:
        history.push(new CommandMaterialObjects(id, view.isLinkedMode(), false));
        break;
    case IT::itPickMaterial:
        view.AssemblyPickedMaterial = view.PickedSample.PickedMaterial;
        view.HoverSample = PickSample();
        break;
    case IT::itSpeed:
        history.push(new CommandSpeedObjects(id, view.isLinkedMode(), false));
        break;
    case IT::itDelay:
        history.push(new CommandDelayObjects(id, view.isLinkedMode(), false));
        break;
    case IT::itFlipNormals:
        pressFlipNormals(view);
        return true;
    case IT::itSharpen:
        if (!currentIsMesh(view))
            return true;
        break;
    default:
        return false;
    }
    view.InAction = asBegun;
    return true;
}

} // namespace

// The left-press table of ASSEMBLE. The types that need the hover sample on
// an object were sent to navigation before this runs.
void GLView::pressAssemble()
{
    const IT t = Interaction;
    if (t == IT::itDraw) {
        drawingChanged(*this);
        return;
    }
    if (isInsertOrPlaceType(t)) {
        // Empty space counts (the object goes onto the image plane); the
        // navigation circle and no pick at all do not.
        if (PickedSample.isHit())
            InAction = asBegun;
        else
            Mode = ViewMode::vmInside;
        return;
    }
    if (t == IT::itMultiply) {
        if (PickedSample.Instance)
            InAction = asBegun;
        return;
    }
    if (startsOnHit(t) || isCaptureType(t)) {
        InAction = asBegun;
        return;
    }
    if (anchorsOnHover(t)) {
        HoverSample = PickedSample;
        InAction = asBegun;
        return;
    }
    if (isTransformType(t) || isCopyTransformType(t)) {
        if (isCopyTransformType(t))
            pushCopyTransform(*this);
        else
            pushTransformCommand(*this);
        HoverSample = PickedSample;
        InAction = asBegun;
        return;
    }
    if (pressValueRow(*this, t))
        return;
    if (picksOnRelease(t)) {
        HoverSample = PickSample();
        InAction = asBegun;
    }
}

// A SCULPT stroke starts with one sculptor per stroke sample (the brush and
// its symmetry copies); the tool takes the first brush points at once.
void GLView::pressSculpt()
{
    if (SculptMode == tam::SculptMode::smPickMaterial) {
        PickedMaterialRecord = PickedSample.PickedMaterial;
        return;
    }
    // Without an image a stamp brush does nothing, which a person cannot
    // tell from a broken brush.
    if (isStampMode(SculptMode) && !Rendering::instance().Alpha)
        logLine(QStringLiteral("Stamp brushes need an image: load one into the Alpha box."), LogLevel::Warning);
    deleteSculptors(StrokeRecord);
    StrokeSettings settings;
    settings.Mode = SculptMode;
    settings.Selection = SelectionMode;
    settings.Option = SculptorOption;
    settings.Flag = SculptorFlag;
    for (const PickSample& s : CursorSamples)
        StrokeRecord.push_back(startSculptor(s, settings));
    Rendering::instance().Sculpting = 1;
    if (Tool* tool = PickedSample.Instance)
        tool->sculpt(StrokeRecord, SculptMode, Rendering::instance().Alpha.get());
    InAction = asBegun;
}

} // namespace tam
