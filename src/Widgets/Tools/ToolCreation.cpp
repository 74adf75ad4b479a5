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

void place(ToolView* view, Tool* tool, const mat34& m = mat34())
{
    if (view) {
        view->ReceiveToolTransform(false, tool, m);
        return;
    }
    // Without that slot nobody would hold the tool.
    holdTool(tool);
    releaseTool(tool);
}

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
    Tool* held = slotRecord(kind)->SlotTool;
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
        break;
    }
    return plainTool(
        createIcosahedron()->subdividedSphere(3, SharpMarks::Clear, Subdivision::Smooth, SourceMesh::Delete));
}

bool ctrlHeld()
{
    return keyboardState.isDown(KeyboardState::Control) || (QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
}

void defaultItem(DefaultItem which)
{
    if (itemSlot().SlotTool && !ctrlHeld())
        return;
    place(slotView(ToolSlotKind::skItem), makeItem(which), which == DefaultItem::ChainLink ? uniform(1.3) : mat34());
}

// A linked copy of the Item slot's tool, recorded so that undo of the
// group takes it out of the ring again.
Tool* itemCopy()
{
    Tool* item = itemSlot().SlotTool;
    if (!item)
        return makeItem(DefaultItem::Cube);
    auto* clone = new CommandCloneTools({item}, false, false);
    Tool* copy = clone->Tools.empty() ? nullptr : clone->Tools.front();
    History::instance().push(clone);
    return copy ? copy : makeItem(DefaultItem::Cube);
}

DefaultItem itemFor(int kind)
{
    switch (kind) {
    case 30:
    case 34:
        return DefaultItem::Spring;
    case 31:
    case 35:
    case 41:
    case 44:
        return DefaultItem::ChainLink;
    case 32:
    case 40:
    case 42:
        return DefaultItem::Cube;
    default:
        return DefaultItem::Sphere;
    }
}

// Torus, Chainlink, Helix: a solid tube of the Axis and Section curves on
// the main slot, a ready-made shape on the Item slot.
void buildRing(ToolView* self, int kind)
{
    const double scale = kind == 11 ? 0.8 : 0.5;
    if (self->Kind == ToolSlotKind::skTool) {
        self->ReceiveToolTransform(false, nullptr, mat34());
        Curve* axis = kind == 10   ? circleCurve()
                      : kind == 11 ? createChainlinkCurve(24, false)
                                   : createHelixCurve(32, 2);
        place(slotView(ToolSlotKind::skAxis), plainTool(axis));
        place(slotView(ToolSlotKind::skSection), plainTool(circleCurve()), uniform(scale));
        openBox(ToolSlotKind::skAxis);
        openBox(ToolSlotKind::skSection);
        place(self, plainTool(new SolidTube(slotCurve(ToolSlotKind::skAxis), slotCurve(ToolSlotKind::skSection),
                                            sectionSlot().Transform, Shared<Mesh>())));
    } else if (self->Kind == ToolSlotKind::skItem) {
        if (kind == 12) {
            place(self, plainTool(createSpringMesh(2, 64, 16)));
            return;
        }
        Curve* axis = kind == 10 ? circleCurve() : createChainlinkCurve(24, false);
        place(self, plainTool(new SolidTube(Shared<Curve>(axis), Shared<Curve>(circleCurve()), uniform(scale),
                                            Shared<Mesh>())));
    }
}

// Tube, TubeDraw, SolidTube, SolidTubeDraw, RevolutonDraw.
void buildSwept(ToolView* self, int kind)
{
    const bool drawn = kind == 24 || kind == 27 || kind == 29;
    if (!drawn)
        ensureCurve(ToolSlotKind::skAxis);
    ensureCurve(ToolSlotKind::skSection);
    if (!drawn)
        openBox(ToolSlotKind::skAxis);
    openBox(ToolSlotKind::skSection);
    const Shared<Curve> axis = drawn ? Shared<Curve>(new Curve()) : slotCurve(ToolSlotKind::skAxis);
    const Shared<Curve> section = slotCurve(ToolSlotKind::skSection);
    Element* element = nullptr;
    if (kind == 24)
        element = new Revoluton(axis, section, uniform(2.0));
    else if (kind == 26 || kind == 27)
        element = new Tube(axis, section, sectionSlot().Transform);
    else
        element = new SolidTube(axis, section, sectionSlot().Transform, Shared<Mesh>());
    place(self, plainTool(element));
}

// Snakes, arrays and the ender: the Item repeated along the Axis slot's
// curve, or along a curve still to be drawn.
void buildItemTool(ToolView* self, int kind)
{
    const bool drawn = isDrawnKind(CreationKind(kind));
    if (!drawn)
        self->ReceiveToolTransform(false, nullptr, mat34());
    defaultItem(itemFor(kind));
    if (!drawn)
        ensureCurve(ToolSlotKind::skAxis);
    openBox(ToolSlotKind::skItem);
    if (!drawn)
        openBox(ToolSlotKind::skAxis);
    Tool* copy = itemCopy();
    const mat34 id;
    if (kind == 46) {
        const mat34 turn(Matrix3<double>(dvec3(0, 0, 1), dvec3(0, 1, 0), dvec3(-1, 0, 0)), dvec3(0, 0, 0.5));
        place(self, new Ender(Shared<Element>(new Curve()), copy, composeTransforms(itemSlot().Transform, turn), id, id,
                              Material()));
        return;
    }
    const Shared<Element> axis(drawn ? new UCurve(Shared<Curve>(), 0.0f)
                                     : new UCurve(slotCurve(ToolSlotKind::skAxis), 0.0f));
    Tool* made = nullptr;
    if (kind >= 30 && kind <= 36) {
        const int type = kind <= 32 ? kind - 30 : kind == 33 ? 0 : kind - 34;
        const uint8_t repeat = kind == 33 ? 0 : 1;
        made = new Snake(axis, copy, itemSlotMatrix(), ArrayKind(type), repeat, nullptr, id, id, Material());
    } else {
        const int type = kind <= 42 ? kind - 40 : kind - 43;
        made = new Array(axis, copy, itemSlotMatrix(), ArrayKind(type), nullptr, id, id, Material());
    }
    place(self, made);
}

// Hull and SolidDraw: a point set from the Item slot's tool, doubled.
void buildPointSet(ToolView* self, int kind)
{
    const Tool* item = itemSlot().SlotTool;
    if (!item || !item->isSimple())
        place(slotView(ToolSlotKind::skItem), plainTool(createDodecahedron()));
    openBox(ToolSlotKind::skItem);
    MeshFromPoints* points =
        kind == 38 ? static_cast<MeshFromPoints*>(new ConvexHull()) : static_cast<MeshFromPoints*>(new SolidDraw());
    if (itemSlot().SlotTool && itemSlot().SlotTool->element()) {
        mat34 m = itemSlot().Transform;
        for (int axis = 0; axis < 3; ++axis)
            m.setAxis(axis, 2.0 * m.axis(axis));
        points->setPoints(itemSlot().SlotTool->element()->positions(m));
    }
    place(self, plainTool(points, kind == 38 ? 0x540 : 0x400));
}

} // namespace

void ToolView::buildCreation(int kind)
{
    if (kind >= 10 && kind <= 12)
        buildRing(this, kind);
    else if (kind == 13)
        place(this, plainTool(new Mesh(AttributeLayout::None)));
    else if (kind == 22)
        place(this, plainTool(new Curve()));
    else if (kind == 25)
        place(this, plainTool(new Mesh(AttributeLayout::None), Material::TwoSided));
    else if (kind == 24 || (kind >= 26 && kind <= 29))
        buildSwept(this, kind);
    else if (kind == 38 || kind == 39)
        buildPointSet(this, kind);
    else
        buildItemTool(this, kind);
}

void ToolView::ReceiveToolCreation(int toolCreation)
{
    const std::string name = creationKindName(toolCreation);
    if (name.empty()) {
        logLine(QStringLiteral("No recipe for creation kind %1.").arg(toolCreation), LogLevel::Error);
        return;
    }
    History& history = History::instance();
    history.beginGroup(40, "Create " + name, false);
    buildCreation(toolCreation);
    // After the template was placed: what the placing triggered still saw
    // the previous kind.
    if (Kind == ToolSlotKind::skTool)
        history.push(new CommandSetToolCreation(CreationKind(toolCreation)));
    history.endGroup();
}

} // namespace tam
