// Releases that take something from an object clicked in the view: an axis
// for a new curve, swept surface or item tool (DrawPickAxis, and through the
// chain of first children DrawPickAxisFromHierarchy), a curve for the
// Section slot, a tool for the Item slot, the object for the current slot
// (Pick), and the component a DetachComponent picks.
#include "Interaction/GestureSteps.h"
#include "Interaction/HistoryGroup.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/ToolSlot.h"
#include "input/CreationKind.h"
#include "platform/KeyboardState.h"
#include "util/Log.h"

#include <cmath>
#include <memory>

namespace tam {

namespace {

using IT = InteractionType;
using CK = CreationKind;

// The tool-slot records in their order: Tool, Item, Axis, Section.
ToolSlotRecord& itemRecord()
{
    return toolSlotRecords[1];
}

ToolSlotRecord& sectionRecord()
{
    return toolSlotRecords[3];
}

mat34 uniform(double s)
{
    return mat34(Matrix3<double>(dvec3(s, 0, 0), dvec3(0, s, 0), dvec3(0, 0, s)));
}

// The Item slot's placement of an item along an axis.
mat34 itemPlacement()
{
    const Matrix3<double> r(dvec3(0, 0, 1), dvec3(0, 1, 0), dvec3(-1, 0, 0));
    return rotateTransform(itemRecord().Transform, r);
}

// What the new tool is built from.
struct AxisPick {
    Shared<Curve> axis;
    double scale = 1.0;
    Tool* parent = nullptr;
};

// The Section slot's curve; empty when the slot holds none.
Shared<Curve> sectionCurve()
{
    Tool* t = sectionRecord().SlotTool;
    if (!t || !t->ElementRef || !t->ElementRef->isCurve())
        return Shared<Curve>();
    return Shared<Curve>::staticCast(t->ElementRef);
}

// A copy of the Item slot's tool to repeat; null when the slot is empty.
// The clone command only makes the copy: it is not pushed, and without
// owning its copies it leaves them alive when it goes.
Tool* itemClone()
{
    Tool* item = itemRecord().SlotTool;
    if (!item)
        return nullptr;
    const std::unique_ptr<CommandCloneTools> clone(new CommandCloneTools({item}, false, false));
    return clone->Tools.empty() ? nullptr : clone->Tools.front();
}

// The axis as the item tools take it: a resampled curve.
Shared<Element> resampledAxis(const Shared<Curve>& axis)
{
    if (axis->CurveType() == Curve::ResampledCurve)
        return Shared<Element>(axis);
    return Shared<Element>(new UCurve(axis, 0.0f));
}

Tool* sweptTool(AxisSection* swept)
{
    swept->setAttributeKind(AttributeLayout::None);
    swept->adoptAxisPlacement(BoundsMode::BoxOnly);
    swept->touch();
    swept->resetBuffers();
    return new Tool(Shared<Element>(swept), mat34(), mat34(), Material());
}

Tool* sweptKindTool(CK kind, const AxisPick& pick)
{
    const Shared<Curve> section = sectionCurve();
    if (!section)
        return nullptr;
    if (kind == CK::tcRevolutonDraw)
        return sweptTool(new Revoluton(pick.axis, section, uniform(2.0)));
    const mat34 m = rotateTransform(sectionRecord().Transform, uniform(pick.scale).linear());
    if (kind == CK::tcTubeDraw)
        return sweptTool(new Tube(pick.axis, section, m));
    return new Tool(Shared<Element>(new SolidTube(pick.axis, section, m, Shared<Mesh>())), mat34(), mat34(),
                    Material());
}

Tool* itemKindTool(CK kind, const AxisPick& pick)
{
    Tool* item = itemClone();
    if (!item)
        return nullptr;
    const mat34 identity;
    if (kind == CK::tcEnderDraw) {
        mat34 r(Matrix3<double>(dvec3(0, 0, 1), dvec3(0, 1, 0), dvec3(-1, 0, 0)));
        r = composeTransforms(r, mat34::translation(dvec3(0, 0, 0.5)));
        const mat34 offset =
            rotateTransform(composeTransforms(itemRecord().Transform, r), uniform(pick.scale).linear());
        return new Ender(Shared<Element>(pick.axis), item, offset, identity, identity, Material());
    }
    const ArrayKind type = arrayKindOf(repeatPattern(kind));
    if (isSnakeKind(kind)) {
        const uint8_t repeat = Snake::repeatModeOf(kind);
        return new Snake(resampledAxis(pick.axis), item, itemPlacement(), type, repeat, &identity, identity, identity,
                         Material());
    }
    return new Array(resampledAxis(pick.axis), item, itemPlacement(), type, &identity, identity, identity, Material());
}

// The new tool for the creation kind; null, with the reason logged, when
// the kind builds none here or a slot it needs is empty.
Tool* toolForKind(const AxisPick& pick)
{
    const CK kind = creationKind;
    Tool* made = nullptr;
    if (kind == CK::tcCurve)
        return new Tool(Shared<Element>(pick.axis), mat34(), mat34(), Material());
    if (kind == CK::tcRevolutonDraw || kind == CK::tcTubeDraw || kind == CK::tcSolidTubeDraw) {
        made = sweptKindTool(kind, pick);
        if (!made)
            logLine(QStringLiteral("The Section slot holds no curve to sweep along the picked axis."), LogLevel::Error);
        return made;
    }
    if (isDrawnRepeatKind(kind)) {
        made = itemKindTool(kind, pick);
        if (!made)
            logLine(QStringLiteral("The Item slot holds nothing to repeat along the picked axis."), LogLevel::Error);
        return made;
    }
    logLine(
        QStringLiteral("Nothing is built along a picked axis for the creation kind %1.").arg(static_cast<int>(kind)),
        LogLevel::Error);
    return nullptr;
}

// The curve through the pivots of the object and its chain of first
// children, with sizes growing with their scale.
Shared<Curve> chainCurve(Tool* q, double scale)
{
    std::vector<vec3> points;
    std::vector<float> sizes;
    mat34 t;
    const std::deque<Tool*> chain = toolChain(q);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (i > 0)
            t = composeTransforms(chain[i]->Offset, t);
        points.push_back(vec3(t.origin()));
        sizes.push_back(float(scale * std::cbrt(std::abs(determinant3x3(t)))));
        t = composeTransforms(chain[i]->Frame, t);
    }
    return Shared<Curve>(new Curve(points, sizes, {}, false));
}

AxisPick pickAxis(GLView& view, const PickSample& s, bool fromHierarchy)
{
    AxisPick pick;
    Tool* q = s.Instance;
    const mat34 L = inverseTransform(composeTransforms(q->elementWorldTransform(), s.frame()));
    const bool unit = keyboardState.isDown(KeyboardState::Control);
    const double pixel = length(dvec3(view.pixelVector(true)));
    if (fromHierarchy) {
        pick.scale = unit ? 1.0 : pixel * s.Radius * std::cbrt(std::abs(determinant3x3(L)));
        pick.parent = q->Parent;
        pick.axis = chainCurve(q, pick.scale);
        return pick;
    }
    pick.parent = q;
    const Shared<Element> curve = q->curve();
    if (curve && curve->isCurve())
        pick.axis = Shared<Curve>::staticCast(curve);
    if (unit || !q->ElementRef) {
        pick.scale = 1.0;
    } else {
        const mat34 E = q->ElementRef->editTransform(composeTransforms(q->matrix(), s.frame()), true);
        const double d = std::cbrt(std::abs(determinant3x3(E)));
        pick.scale = d > 0 ? pixel * s.Radius / d : 1.0;
    }
    return pick;
}

void attachPicked(const AxisPick& pick, Tool* made, Tool* q, bool fromHierarchy)
{
    History& history = History::instance();
    HistoryGroup group(ctPickObject, "Pick Object");
    history.push(new CommandCreateTool(made));
    if (fromHierarchy) {
        history.push(new CommandAddObjectsOnParent(pick.parent, made, mat34(), {q->Offset}));
    } else {
        const mat34 placement = q->ElementRef ? q->ElementRef->editTransform(q->Frame, false) : q->Frame;
        history.push(new CommandAddObjectsOnParent(pick.parent, made, placement, {inverseTransform(q->Frame)}));
    }
    // The built tool is the template; the parent keeps its copy.
    history.push(new CommandEraseTools({made}, false));
}

void finishDrawPickAxis(GLView& view, bool fromHierarchy)
{
    const PickSample s = view.pickAtMouse(PickProjection::pjOnObject, nullptr);
    view.Mode = ViewMode::vmNone;
    if (!s.isHit() || !s.Instance)
        return;
    const AxisPick pick = pickAxis(view, s, fromHierarchy);
    if (!pick.axis || pick.axis->Points.empty()) {
        logLine(QStringLiteral("No curves found!"), LogLevel::Error);
        return;
    }
    if (!pick.parent)
        return;
    if (Tool* made = toolForKind(pick))
        attachPicked(pick, made, s.Instance, fromHierarchy);
}

// The curve an element gives a Section slot: a curve itself, or a swept
// surface's axis (its section while that is edited); empty for others.
Shared<Element> sectionSource(const Tool& t)
{
    Element* e = t.element();
    if (!e)
        return Shared<Element>();
    switch (e->type()) {
    case ElementType::etCURVE:
    case ElementType::etUCURVE:
        return t.ElementRef;
    case ElementType::etREVOLUTON:
    case ElementType::etTUBE:
    case ElementType::etSOLIDTUBE: {
        auto* swept = static_cast<AxisSection*>(e);
        return swept->EditSection ? Shared<Element>(swept->Section) : Shared<Element>(swept->Axis);
    }
    default:
        return Shared<Element>();
    }
}

void finishPickSection(GLView& view)
{
    view.HoverSample = view.pickAtMouse(PickProjection::pjOnObject, nullptr);
    view.Mode = ViewMode::vmNone;
    const PickSample& target = view.HoverSample;
    if (!target.isHit() || !target.Instance)
        return;
    Shared<Element> curve = sectionSource(*target.Instance);
    if (!curve)
        return;
    auto* picked = new Tool(curve, mat34(), mat34(), Material());
    ToolSlot* slot = toolSlot(ToolSlotKind::skSection);
    if (!slot || !picked->isSimpleCurve()) {
        delete picked;
        if (slot)
            logLine(QStringLiteral("Only simple curves allowed!"), LogLevel::Error);
        return;
    }
    HistoryGroup group(ctPickObject, "Pick Object");
    slot->receiveSimpleTool(false, picked, mat34());
}

void finishPickItem(GLView& view)
{
    view.HoverSample = view.pickAtMouse(PickProjection::pjOnObject, nullptr);
    view.Mode = ViewMode::vmNone;
    const PickSample& target = view.HoverSample;
    ToolSlot* slot = toolSlot(ToolSlotKind::skItem);
    if (!target.isHit() || !target.Instance || !slot)
        return;
    HistoryGroup group(ctPickObject, "Pick Object");
    slot->receiveSimpleTool(true, target.Instance, mat34());
}

} // namespace

std::deque<Tool*> toolChain(Tool* t)
{
    std::deque<Tool*> chain;
    for (Tool* c = t; c; c = c->Children.empty() ? nullptr : c->Children.front())
        chain.push_back(c);
    return chain;
}

bool finishDrawPick(GLView& view, bool released)
{
    const IT type = view.Interaction;
    switch (type) {
    case IT::itDrawPickAxis:
    case IT::itDrawPickAxisFromHierarchy:
        if (released)
            finishDrawPickAxis(view, type == IT::itDrawPickAxisFromHierarchy);
        return true;
    case IT::itDrawPickSection:
        if (released)
            finishPickSection(view);
        return true;
    case IT::itDrawPickItem:
        if (released)
            finishPickItem(view);
        return true;
    case IT::itPick:
        if (released) {
            if (view.PickedSample.isHit())
                view.pickObject(view.PickedSample.Instance);
            view.Mode = ViewMode::vmNone;
        }
        return true;
    case IT::itDetachComponent:
        // The component is only picked; the scene stays as it is.
        if (released)
            view.HoverSample = view.pickAtMouse(PickProjection::pjOnObject, nullptr);
        return true;
    default:
        return false;
    }
}

} // namespace tam
