// The tool-slot builder of the creation kinds: fills the slots a recipe
// needs with default tools where they are empty, builds the template and
// hands it to the slot it was asked on, all in one history group.
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/MeshFromPoints.h"
#include "Scene/Elements/Mesh/Primitives.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Widgets/Tools/ToolBox.h"
#include "Widgets/Tools/ToolSlotCommands.h"
#include "Widgets/Tools/ToolView.h"
#include "platform/KeyboardState.h"
#include "util/Log.h"

#include <QGuiApplication>

namespace tam {

namespace {

mat34 uniform(double s)
{
    return mat34(diagonalMatrix3(dvec3(s, s, s)));
}

// The default for flags is read from a fresh Material, so a call that names none keeps the
// material's own flags. Fan, Hull and SolidDraw pass theirs.
Tool* plainTool(Element* element, int32_t flags = Material().Flags)
{
    Material material;
    material.Flags = flags;
    return new Tool(Shared<Element>(element), mat34(), mat34(), material);
}

ToolView* slotView(ToolSlotKind kind)
{
    return ToolView::forKind(kind);
}

// Hands the tool to the slot's view, which takes it together with the transform m. A null view is
// allowed and ends the tool's life here instead of leaking it.
void place(ToolView* view, Tool* tool, const mat34& m = mat34())
{
    if (view) {
        view->ReceiveToolTransform(false, tool, m);
        return;
    }
    // Without that slot nobody would hold the tool.
    holdTool(tool);
    // A tool without holders goes from 0 to 1 and back to 0 here, and a count below 1 is what
    // makes releaseTool delete it.
    releaseTool(tool);
}

// Checks the button of the slot's panel so that the section unfolds. A slot without view, panel or
// button is passed over.
void openBox(ToolSlotKind kind)
{
    ToolView* view = slotView(kind);
    if (view && view->Owner && view->Owner->button)
        view->Owner->button->setChecked(true);
}

Curve* circleCurve()
{
    return createPolygonCurve(24, false);
}

// Leaves a simple curve in the slot alone and replaces whatever else is there, or nothing, with a
// circle. The kind must be one that has a slot record, because the record is dereferenced
// directly.
void ensureCurve(ToolSlotKind kind)
{
    const Tool* held = slotRecord(kind)->SlotTool;
    if (!held || !held->isSimpleCurve())
        place(slotView(kind), plainTool(circleCurve()));
}

// The slot's curve, shared with the new template; a fresh circle when no
// slot of that kind exists to hold one.
Shared<Curve> slotCurve(ToolSlotKind kind)
{
    // Reads the record anew, so a curve that ensureCurve or place has just put there is the one
    // found. Callers therefore fill the slot first; otherwise the template gets a circle the slot
    // knows nothing of.
    Tool* held = slotRecord(kind)->SlotTool;
    // The unchecked cast below relies on isSimpleCurve having vouched for the element's type.
    if (held && held->isSimpleCurve())
        return Shared<Curve>::staticCast(held->ElementRef);
    return Shared<Curve>(circleCurve());
}

enum class DefaultItem { Spring, ChainLink, Cube, Sphere };

Tool* makeItem(DefaultItem which)
{
    switch (which) {
    case DefaultItem::Spring:
        return plainTool(createSpringMesh(2, 64, 16));
    case DefaultItem::ChainLink:
        return plainTool(new SolidTube(Shared<Curve>(createChainlinkCurve(32, false)),
                                       Shared<Curve>(createPolygonCurve(12, false)), uniform(0.8), Shared<Mesh>()));
    case DefaultItem::Cube:
        return plainTool(createCube());
    case DefaultItem::Sphere:
        // Leaves the switch for the return below it, so the function also ends in a return for a
        // value outside the four cases.
        break;
    }
    return plainTool(
        createIcosahedron()->subdividedSphere(3, SharpMarks::Clear, Subdivision::Smooth, SourceMesh::Delete));
}

bool ctrlHeld()
{
    return keyboardState.isDown(KeyboardState::Control) || (QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
}

// Fills an empty Item slot, and with Ctrl held replaces a tool already in it. Without Ctrl the
// user's own item survives the change of kind.
void defaultItem(DefaultItem which)
{
    if (itemSlot().SlotTool && !ctrlHeld())
        return;
    // The chain link alone is placed enlarged, at 1.3 times its size; the other shapes get the
    // default transform.
    place(slotView(ToolSlotKind::skItem), makeItem(which), which == DefaultItem::ChainLink ? uniform(1.3) : mat34());
}

// A linked copy of the Item slot's tool, recorded so that undo of the
// group takes it out of the ring again.
Tool* itemCopy()
{
    // Must run after defaultItem, which normally guarantees a tool in the slot. The cube covers
    // the case of a slot that is still empty.
    Tool* item = itemSlot().SlotTool;
    if (!item)
        return makeItem(DefaultItem::Cube);
    auto* clone = new CommandCloneTools({item}, false, false);
    // The copy is fetched before the push, since from then on the command belongs to the history.
    Tool* copy = clone->Tools.empty() ? nullptr : clone->Tools.front();
    History::instance().push(clone);
    return copy ? copy : makeItem(DefaultItem::Cube);
}

DefaultItem itemFor(CreationKind kind)
{
    switch (kind) {
    case CreationKind::tcSnake:
    case CreationKind::tcSnakeArrayDraw:
        return DefaultItem::Spring;
    case CreationKind::tcSnakeChain:
    case CreationKind::tcSnakeChainDraw:
    case CreationKind::tcChain:
    case CreationKind::tcChainDraw:
        return DefaultItem::ChainLink;
    case CreationKind::tcSnakeZipper:
    case CreationKind::tcArray:
    case CreationKind::tcZipper:
        return DefaultItem::Cube;
    // Kinds not named above, the Ender among them, repeat a sphere.
    default:
        return DefaultItem::Sphere;
    }
}

// Torus, Chainlink, Helix: a solid tube of the Axis and Section curves on
// the main slot, a ready-made shape on the Item slot.
void buildRing(ToolView* self, CreationKind kind)
{
    // Size of the section across the tube: 0.8 for the chain link, 0.5 for torus and helix. Both
    // the main and the Item branch use it.
    const double scale = kind == CreationKind::tcChainlink ? 0.8 : 0.5;
    if (self->Kind == ToolSlotKind::skTool) {
        // The main slot gives up its old tool before the Axis and Section slots change, so the old
        // template is not there while they are refilled.
        self->ReceiveToolTransform(false, nullptr, mat34());
        Curve* axis = kind == CreationKind::tcTorus       ? circleCurve()
                      : kind == CreationKind::tcChainlink ? createChainlinkCurve(24, false)
                                                          : createHelixCurve(32, 2);
        place(slotView(ToolSlotKind::skAxis), plainTool(axis));
        place(slotView(ToolSlotKind::skSection), plainTool(circleCurve()), uniform(scale));
        openBox(ToolSlotKind::skAxis);
        openBox(ToolSlotKind::skSection);
        // Curves and section transform are read back from the slots after the placing above, so
        // the tube shares the very curves the slots hold and takes over the scale given to the
        // Section slot.
        place(self, plainTool(new SolidTube(slotCurve(ToolSlotKind::skAxis), slotCurve(ToolSlotKind::skSection),
                                            sectionSlot().Transform, Shared<Mesh>())));
    } else if (self->Kind == ToolSlotKind::skItem) {
        if (kind == CreationKind::tcHelix) {
            place(self, plainTool(createSpringMesh(2, 64, 16)));
            return;
        }
        Curve* axis = kind == CreationKind::tcTorus ? circleCurve() : createChainlinkCurve(24, false);
        // On the Item slot the tube gets curves of its own, so the Axis and Section slots stay
        // untouched.
        place(self, plainTool(new SolidTube(Shared<Curve>(axis), Shared<Curve>(circleCurve()), uniform(scale),
                                            Shared<Mesh>())));
    }
}

// Tube, TubeDraw, SolidTube, SolidTubeDraw, RevolutonDraw.
void buildSwept(ToolView* self, CreationKind kind)
{
    // A drawn kind gets its axis from a later stroke. The Axis slot is then neither filled nor
    // opened, and an empty curve stands in for the axis.
    const bool drawn = isDrawnKind(kind);
    if (!drawn)
        ensureCurve(ToolSlotKind::skAxis);
    ensureCurve(ToolSlotKind::skSection);
    if (!drawn)
        openBox(ToolSlotKind::skAxis);
    openBox(ToolSlotKind::skSection);
    const Shared<Curve> axis = drawn ? Shared<Curve>(new Curve()) : slotCurve(ToolSlotKind::skAxis);
    const Shared<Curve> section = slotCurve(ToolSlotKind::skSection);
    Element* element = nullptr;
    // The revolution ignores the Section slot's transform and uses a fixed scale of 2; the tubes
    // below follow the slot.
    if (kind == CreationKind::tcRevolutonDraw)
        element = new Revoluton(axis, section, uniform(2.0));
    else if (kind == CreationKind::tcTube || kind == CreationKind::tcTubeDraw)
        element = new Tube(axis, section, sectionSlot().Transform);
    else
        element = new SolidTube(axis, section, sectionSlot().Transform, Shared<Mesh>());
    place(self, plainTool(element));
}

// Snakes, arrays and the ender: the Item repeated along the Axis slot's
// curve, or along a curve still to be drawn.
void buildItemTool(ToolView* self, CreationKind kind)
{
    const bool drawn = isDrawnKind(kind);
    if (!drawn)
        self->ReceiveToolTransform(false, nullptr, mat34());
    // Filling the slots comes before itemCopy and slotCurve, which both read what the slots hold
    // at that moment.
    defaultItem(itemFor(kind));
    if (!drawn)
        ensureCurve(ToolSlotKind::skAxis);
    openBox(ToolSlotKind::skItem);
    if (!drawn)
        openBox(ToolSlotKind::skAxis);
    // The template gets a copy because the slot keeps its own tool; one Tool object does not serve
    // as both.
    Tool* copy = itemCopy();
    const mat34 id;
    if (kind == CreationKind::tcEnderDraw) {
        // A quarter turn about the Y axis with an offset of 0.5 along Z, combined with the Item
        // slot's transform.
        const mat34 turn(Matrix3<double>(dvec3(0, 0, 1), dvec3(0, 1, 0), dvec3(-1, 0, 0)), dvec3(0, 0, 0.5));
        place(self, new Ender(Shared<Element>(new Curve()), copy, composeTransforms(itemSlot().Transform, turn), id, id,
                              Material()));
        return;
    }
    // A drawn kind starts with no curve at all, the others with the one in the Axis slot.
    const Shared<Element> axis(drawn ? new UCurve(Shared<Curve>(), 0.0f)
                                     : new UCurve(slotCurve(ToolSlotKind::skAxis), 0.0f));
    Tool* made = nullptr;
    const ArrayKind type = arrayKindOf(repeatPattern(kind));
    if (isSnakeKind(kind))
        made = new Snake(axis, copy, itemSlotMatrix(), type, Snake::repeatModeOf(kind), nullptr, id, id, Material());
    else
        made = new Array(axis, copy, itemSlotMatrix(), type, nullptr, id, id, Material());
    place(self, made);
}

// Hull and SolidDraw: a point set from the Item slot's tool, doubled.
void buildPointSet(ToolView* self, CreationKind kind)
{
    // A tool that is not simple is replaced by a dodecahedron, just as an empty slot is filled
    // with one.
    const Tool* item = itemSlot().SlotTool;
    if (!item || !item->isSimple())
        place(slotView(ToolSlotKind::skItem), plainTool(createDodecahedron()));
    openBox(ToolSlotKind::skItem);
    MeshFromPoints* points = kind == CreationKind::tcHull ? static_cast<MeshFromPoints*>(new ConvexHull())
                                                          : static_cast<MeshFromPoints*>(new SolidDraw());
    // Asks the slot again, because item still points at the tool from before the placing. If there
    // is still no element, the set is placed without points.
    if (itemSlot().SlotTool && itemSlot().SlotTool->element()) {
        // Doubling the three axes scales about the transform's own origin: an axis of length 1
        // becomes 2 and the offset stays. This is done on a copy, so the slot's transform keeps
        // its value.
        mat34 m = itemSlot().Transform;
        for (int axis = 0; axis < 3; ++axis)
            m.setAxis(axis, 2.0 * m.axis(axis));
        points->setPoints(itemSlot().SlotTool->element()->positions(m));
    }
    place(self, plainTool(points, kind == CreationKind::tcHull ? 0x540 : 0x400));
}

} // namespace

// The first matching test wins, and a kind that matches none is built as an item tool. A new kind
// of another sort needs its test ahead of that last branch.
void ToolView::buildCreation(CreationKind kind)
{
    if (isRingKind(kind))
        buildRing(this, kind);
    else if (kind == CreationKind::tcProfile)
        place(this, plainTool(new Mesh(AttributeLayout::None)));
    else if (kind == CreationKind::tcCurve)
        place(this, plainTool(new Curve()));
    else if (kind == CreationKind::tcFan)
        place(this, plainTool(new Mesh(AttributeLayout::None), Material::TwoSided));
    else if (isSweptKind(kind))
        buildSwept(this, kind);
    else if (buildsFromPoints(kind))
        buildPointSet(this, kind);
    else
        buildItemTool(this, kind);
}

void ToolView::ReceiveToolCreation(int toolCreation)
{
    const std::string name = creationKindName(toolCreation);
    // An unknown number is turned away before it is cast to the enum and before the group opens,
    // so it leaves no trace in the history.
    if (name.empty()) {
        logLine(QStringLiteral("No recipe for creation kind %1.").arg(toolCreation), LogLevel::Error);
        return;
    }
    History& history = History::instance();
    // From here on the function must reach endGroup, or later commands would land in this group
    // too. A return in between would break that.
    history.beginGroup(ctSetTool, "Create " + name, false);
    buildCreation(CreationKind(toolCreation));
    // After the template was placed: what the placing triggered still saw
    // the previous kind.
    if (Kind == ToolSlotKind::skTool)
        history.push(new CommandSetToolCreation(CreationKind(toolCreation)));
    history.endGroup();
}

} // namespace tam
