// Sorting an instance list into draw groups and drawing them with the ids
// that picking reads back.
#include "Scene/InstanceList.h"

#include "util/Assert.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Shader.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/Element.h"
#include "Scene/Tool.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tam {

namespace {

struct Classified {
    Shader* shader;
    DrawGroup* group;
    DrawItem item;
};

// Inserts the items keeping the order of the items of one program. An
// unordered multimap does not promise where an equal key goes; inserting
// after the last item of the same program does. Reserving first keeps the
// remembered positions valid (no rehash during the inserts).
void insertInOrder(DrawGroup& group, const std::vector<const Classified*>& items)
{
    group.reserve(group.size() + items.size());
    std::unordered_map<Shader*, DrawGroup::iterator> last;
    for (const Classified* c : items) {
        const auto found = last.find(c->shader);
        if (found == last.end())
            last.emplace(c->shader, group.emplace(c->shader, c->item));
        else
            found->second = group.emplace_hint(found->second, c->shader, c->item);
    }
}

// Bit 31 of an object id: the object is selected or marked as the active one.
uint32_t highlightBit(const Tool* t)
{
    return (t->Flags & (Tool::Highlighted | Tool::Marked)) ? 0x80000000u : 0u;
}

} // namespace

void InstanceList::classify(bool showCurves, bool showTransparent)
{
    OpaqueGroup.clear();
    TransparentGroup.clear();
    const Rendering& r = Rendering::instance();
    const bool pbr = r.RenderStyle == RenderStyle::rsPBR;

    std::vector<Classified> found;
    for (int i = 0; i < size(); ++i) {
        const InstanceEntry& entry = Entries[std::size_t(i)];
        Tool* t = entry.tool;
        if (!t || !(t->Flags & Tool::Shown) || t->isGroup() || !entry.element)
            continue;
        if ((!showCurves && t->isPlainCurve()) || (!showTransparent && t->isTransparent()))
            continue;
        const bool seeThrough = pbr && t->isTransparent();
        const TRenderState state = TRenderState::forView(seeThrough ? rtTRANSPARENT : (pbr ? rtPBR : rtPLAIN), r);
        DrawGroup* group = seeThrough ? &TransparentGroup : &OpaqueGroup;
        for (const ElementInstance& instance : entry.element->instances(true)) {
            // An element without a program for the pass is not drawn in it.
            Shader* shader = t->renderShader(instance.element, state);
            if (shader)
                found.push_back({shader, group, DrawItem{t, instance.element, instance.transform, i}});
        }
    }
    std::vector<const Classified*> opaque, transparent;
    for (const Classified& c : found)
        (c.group == &OpaqueGroup ? opaque : transparent).push_back(&c);
    insertInOrder(OpaqueGroup, opaque);
    insertInOrder(TransparentGroup, transparent);
}

void InstanceList::draw(const TRenderState& state, bool groups, int* counter)
{
    if (state.type == rtPBR || state.type == rtPLAIN)
        drawGroup(OpaqueGroup, state, groups, counter);
    if (state.type == rtTRANSPARENT)
        drawGroup(TransparentGroup, state, groups, counter);
}

void InstanceList::drawGroup(DrawGroup& group, const TRenderState& state, bool groups, int* counter)
{
    const ShaderManager& programs = ShaderManager::instance();
    const Matrix3<double> camera = CameraTransform.linear();
    const Matrix3<double> view = WorldToView.linear();
    bool first = true, previousCurve = false;
    for (auto& [shader, item] : group) {
        TAM_ASSERT(shader->enable());
        // Curves write no normal: their pixels keep the normal beneath.
        const bool curve = shader == programs.ShaderCurveRenderPBR || shader == programs.ShaderCurveRender;
        if (curve && (first || !previousCurve))
            gl->glColorMaski(2, GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        else if (!curve && !first && previousCurve)
            gl->glColorMaski(2, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        first = false;
        previousCurve = curve;

        const int l = item.entry;
        const int f = Parents[std::size_t(chainEntry(l))];
        Tool* tool = item.tool;
        const int items = Items[std::size_t(l)];
        const mat34 m = tool->renderMatrix(transform(l), camera, view);

        // Children of a group draw, and are picked, as their group; copies
        // made by an item tool carry the item tool's id and element.
        uint32_t objectId = uint32_t(l + 1) | highlightBit(tool);
        int itemNumber = items, elementId = -1;
        Tool* parent = tool->Parent;
        if (groups && parent && parent->isItemTool() && !tool->isItemTool()) {
            if (items < 0) {
                itemNumber = -1;
            } else {
                objectId = uint32_t(f + 1) | highlightBit(parent);
                elementId = parent->ElementRef ? parent->ElementRef->Id : -1;
            }
        } else if (groups && parent && !parent->isRoot() && (parent->isEmpty() || parent->isItem(tool))) {
            objectId = uint32_t(f + 1) | highlightBit(parent);
        }
        objectId |= IdFlags;
        tool->render(item.element, state, item.placement, m, int(objectId), *counter, itemNumber, elementId);
        ++*counter;
    }
    Shader::unbind();
}

} // namespace tam
