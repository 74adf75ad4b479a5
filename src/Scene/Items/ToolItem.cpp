/*
 * Attaches one extra sub-tool, the item, to a tool that owns it outside the child list, and gives
 * subclasses the means to repeat that item along an axis curve. The tree-walk overrides call the
 * base version and forward the same call to the item. On loading, read leaves a list position in
 * ItemIndex and resolveLinks turns it into a pointer. For placing copies, collectItem gathers the
 * item's instances and appendCopy adds them to the output lists.
 */
#include "Scene/Items/ToolItem.h"

#include "Scene/Commands/ItemCommands.h"
#include "util/Assert.h"
#include "Scene/FileVersions.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "io/FileStream.h"

namespace tam {

mat34 defaultArrayMatrix(ArrayKind kind)
{
    switch (kind) {
    case ArrayKind::Chain:
        return mat34(Matrix3<double>(dvec3(0, -1, 0), dvec3(1, 0, 0), dvec3(0, 0, 1)));
    case ArrayKind::Zipper:
        return mat34(Matrix3<double>(dvec3(1, 0, 0), dvec3(0, -1, 0), dvec3(0, 0, 1)));
    case ArrayKind::MirrorZ:
        return mat34(Matrix3<double>(dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, -1)));
    // Custom lands here because its matrix comes from the creator, and so do kind bytes from a
    // file that match no enumerator.
    default:
        return mat34();
    }
}

ArrayKind arrayKindOf(RepeatPattern pattern)
{
    switch (pattern) {
    case RepeatPattern::rpChain:
        return ArrayKind::Chain;
    case RepeatPattern::rpZipper:
        return ArrayKind::Zipper;
    default:
        return ArrayKind::Plain;
    }
}

tam::Material itemToolMaterial(const tam::Material& m)
{
    // Flags and LightMultiplier stay at their defaults, so a Flipped source gives a material
    // without that switch.
    tam::Material r;
    r.Color = m.Color;
    r.Light = m.Light;
    r.Rough = m.Rough;
    r.Metal = m.Metal;
    return r;
}

// --- ToolItem ---

ToolItem::ToolItem(const Shared<tam::Element>& element, Tool* item, const mat34& itemOffset, const mat34& frame,
                   const mat34& offset, const tam::Material& material)
    : Tool(element, frame, offset, itemToolMaterial(material))
{
    if (item) {
        setItem(item);
        item->Offset = itemOffset;
    }
}

ToolItem::~ToolItem()
{
    // The item leaves no parent list: its parent is cleared first.
    if (Item) {
        Item->Parent = nullptr;
        delete Item;
        Item = nullptr;
    }
}

Tool* ToolItem::setItem(Tool* tool)
{
    if (Item)
        Item->Parent = nullptr;
    Item = tool;
    if (tool) {
        tool->Parent = this;
        if (isInScene())
            tool->Flags |= InScene;
        else
            tool->Flags &= uint16_t(~InScene);
    }
    return tool;
}

// Gives up ownership without deleting the item or clearing its Parent, so the caller takes over
// both; otherwise the destructor would delete the item.
void ToolItem::releaseItem()
{
    Item = nullptr;
    ItemIndex = -1;
}

void ToolItem::unlinkOperandsRecorded(std::vector<Tool*>& nodes, std::vector<Tool*>& previous)
{
    Tool::unlinkOperandsRecorded(nodes, previous);
    if (Item)
        Item->unlinkOperandsRecorded(nodes, previous);
}

void ToolItem::unlinkOperands()
{
    Tool::unlinkOperands();
    if (Item)
        Item->unlinkOperands();
}

void ToolItem::copySettingsTo(bool inScene, Tool* target, bool link)
{
    Tool::copySettingsTo(inScene, target, link);
    auto* to = dynamic_cast<ToolItem*>(target);
    if (!to || !Item || !Item->isOperand())
        return;
    // An item that already has a Copy is not cloned again; the existing one becomes the target's
    // item.
    Tool* copy = Item->Copy ? Item->Copy : Item->cloneTree();
    copy->Offset = Item->Offset;
    to->setItem(copy);
}

Tool* ToolItem::instantiate(bool inScene, const mat34& frame, const mat34& offset)
{
    Tool* t = new ToolItem(ElementRef, nullptr, mat34(), frame, offset, Material);
    copySettingsTo(inScene, t, true);
    return t;
}

void ToolItem::setOperandSubtree(bool v)
{
    Tool::setOperandSubtree(v);
    if (Item)
        Item->setOperandSubtree(v);
}

void ToolItem::deleteMarkedChildren()
{
    if (Item)
        Item->deleteMarkedChildren();
    Tool::deleteMarkedChildren();
}

void ToolItem::registerIds(std::unordered_map<int, Tool*>& byId)
{
    Tool::registerIds(byId);
    if (Item)
        Item->registerIds(byId);
}

void ToolItem::collectTools(std::vector<Tool*>& list)
{
    Tool::collectTools(list);
    if (Item)
        Item->collectTools(list);
}

void ToolItem::contains(const Tool* t, bool& found) const
{
    Tool::contains(t, found);
    if (Item)
        Item->contains(t, found);
}

bool ToolItem::animate()
{
    bool moves = Tool::animate();
    // Not short-circuited: the item is animated even when this tool has already reported movement.
    if (Item)
        moves |= Item->animate();
    return moves;
}

void ToolItem::writeBody(OFile& out, ElementIndexMap& elementIndex) const
{
    Tool::writeBody(out, elementIndex);
    // Index must be assigned before writing; the -1 of a tool without an item makes resolveLinks
    // fail on loading.
    out.write(int32_t(Item ? Item->Index : -1));
}

bool ToolItem::readItemIndex(IFile& in)
{
    ItemIndex = in.get<int32_t>();
    return in.good();
}

bool ToolItem::read(IFile& in, int64_t size)
{
    return Tool::read(in, size) && readItemIndex(in);
}

bool ToolItem::resolveLinks(const std::vector<Tool*>& tools, const std::vector<Shared<tam::Element>>& elements)
{
    bool sound = Tool::resolveLinks(tools, elements);
    const int index = ItemIndex;
    // Cleared before the checks, so that ItemIndex is -1 again on the failing paths too.
    ItemIndex = -1;
    // The item must be another loaded tool that nothing else holds yet; a
    // cycle through an ancestor is caught by the forest check that follows,
    // since the item's Parent is this tool.
    if (index < 0 || std::size_t(index) >= tools.size() || !tools[std::size_t(index)])
        return false;
    Tool* item = tools[std::size_t(index)];
    // A set Parent means another tool holds it: when two tools name the same index, the first to
    // resolve gets it and the second fails.
    if (item == this || item->Parent)
        return false;
    setItem(item);
    // Files up to this version need the offset's first three axes halved, so a length of 2 becomes
    // 1; the fourth axis stays. This waits until here because read knows only the item's index.
    if (Scene::FileVersion <= fv20181221) {
        mat34& o = item->Offset;
        for (int a = 0; a < 3; ++a)
            o.setAxis(a, o.axis(a) * 0.5);
    }
    return sound;
}

// --- ToolItemAxis ---

ToolItemAxis::ToolItemAxis() : ToolItem(Shared<tam::Element>(), nullptr, mat34(), mat34(), mat34(), tam::Material()) { }

ToolItemAxis::ToolItemAxis(const Shared<tam::Element>& axisElement, Tool* item, const mat34& itemOffset,
                           const mat34& frame, const mat34& offset, const tam::Material& material)
    : ToolItem(axisElement, item, itemOffset, frame, offset, material)
{
    // A copy of a tool without an axis passes an empty handle on; an
    // element that is given must be a curve.
    const tam::Element* axis = axisElement.get();
    if (axis)
        TAM_ASSERT(axis->isCurve());
}

Tool* ToolItemAxis::instantiate(bool inScene, const mat34& frame, const mat34& offset)
{
    Tool* t = new ToolItemAxis(ElementRef, nullptr, mat34(), frame, offset, Material);
    copySettingsTo(inScene, t, true);
    return t;
}

Curve* ToolItemAxis::axis() const
{
    if (!ElementRef || !ElementRef->isCurve())
        return nullptr;
    return static_cast<Curve*>(ElementRef.get());
}

// Although const, this refreshes the axis curve itself, which other holders of the element see as
// well.
Curve* ToolItemAxis::framedAxis() const
{
    Curve* c = axis();
    if (!c || c->Segments.empty())
        return nullptr;
    c->refresh();
    c->updateSegmentFrames(false);
    return c;
}

mat34 ToolItemAxis::axisMatrix() const
{
    return ElementRef ? ElementRef->fromElementMatrix(1.0f) : mat34();
}

ToolItemAxis::ItemInstances ToolItemAxis::collectItem() const
{
    ItemInstances r;
    // Without an item the lists stay empty and appendCopy adds nothing.
    if (Item)
        Item->collectInstances(r.tools, r.matrices, r.parents, r.tags, true, mat34(), 0, -1);
    return r;
}

// The item's parent indices are local to its own lists, so they are shifted by the output size
// taken before the first push. With 5 tools already listed, self 2 and item parents {0, 0, 1}, the
// new entries 5, 6 and 7 get parents 2, 5 and 6.
void ToolItemAxis::appendCopy(const ItemInstances& item, const mat34& copy, int self, int tag,
                              std::vector<Tool*>& tools, std::vector<mat34>& matrices, std::vector<int>& parents,
                              std::vector<int>& tags)
{
    const int base = int(tools.size());
    for (std::size_t i = 0; i < item.tools.size(); ++i) {
        tools.push_back(item.tools[i]);
        matrices.push_back(composeTransforms(item.matrices[i], copy));
        parents.push_back(i == 0 ? self : item.parents[i] + base);
        tags.push_back(i == 0 ? tag : item.tags[i]);
    }
}

Tool* ToolItemAxis::makeBakeGroup()
{
    Tool* group = new Tool(Shared<tam::Element>(), Frame, mat34(), Material);
    // The group is a plain tool: it takes only the settings a plain tool has.
    Tool::copySettingsTo(isInScene(), group, false); // NOLINT(bugprone-parent-virtual-call)
    // A Copy left here would be taken by an enclosing item tool's copySettingsTo in place of a
    // fresh clone.
    Copy = nullptr;
    return group;
}

void ToolItemAxis::moveChildrenTo(Tool* group)
{
    auto* move = new CommandMoveChildrenToNewParent(this, group);
    move->apply();
    History::instance().push(move);
}

} // namespace tam
