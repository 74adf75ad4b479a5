// Baking a tool (and on request its subtree) into one new tool holding a
// single mesh.
#include "Scene/ElementConversions.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshMerge.h"
#include "Scene/Tool.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace tam {

namespace {

// The mesh form of every distinct non-mesh element of the collected tools,
// made once however many tools show it; the table owns them.
class ConvertedElements {
public:
    explicit ConvertedElements(const std::vector<Tool*>& tools)
    {
        for (Tool* k : tools) {
            Element* e = k->element();
            if (k->isSnake() || k->isGroup() || !e || e->isMesh() || !e->hasMesh() || meshes_.count(e))
                continue;
            meshes_[e] = e->toMesh();
        }
    }
    ~ConvertedElements()
    {
        for (auto& entry : meshes_)
            delete entry.second;
    }
    ConvertedElements(const ConvertedElements&) = delete;
    ConvertedElements& operator=(const ConvertedElements&) = delete;

    // The mesh to bake for e: e itself when it is a mesh, its converted
    // form, or null when it has none.
    const Mesh* source(Element* e) const
    {
        if (!e)
            return nullptr;
        if (e->isMesh())
            return e->toMesh();
        const auto it = meshes_.find(e);
        return it == meshes_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<Element*, Mesh*> meshes_;
};

mat34 placementOf(const Tool* t)
{
    return t->ElementRef ? t->ElementRef->fromElementMatrix(1.0f) : mat34();
}

// A snake's bent copy, placed by its own tool and then by m.
void appendSnake(Mesh& out, Tool* snake, const mat34& m)
{
    Mesh* bent = nullptr;
    Tool* t = snake->toMesh(false, false, bent);
    if (t == snake)
        return;
    // The snake's conversion made the tool for this bake alone, also when
    // its item had no mesh form to bend.
    const std::unique_ptr<Tool> temporary(t);
    if (bent)
        appendMesh(out, *bent, composeTransforms(composeTransforms(placementOf(t), t->matrix()), m));
}

} // namespace

Tool* Tool::toMesh(bool groups, bool withChildren, Mesh*& out)
{
    if (!((groups && isGroup()) || (withChildren && !Children.empty()))) {
        Element* e = element();
        if (e && !e->isMesh() && e->hasMesh())
            out = asMesh(e);
        return this;
    }
    std::vector<Tool*> tools;
    std::vector<mat34> matrices;
    std::vector<int> parents, tags;
    collectInstances(tools, matrices, parents, tags, withChildren, inverseTransform(elementWorldTransform()), 0, -1);
    const ConvertedElements converted(tools);

    auto* baked = new Mesh(AttributeLayout::None);
    for (std::size_t h = 0; h < tools.size(); ++h) {
        Tool* k = tools[h];
        if (k->isSnake()) {
            appendSnake(*baked, k, matrices[h]);
            continue;
        }
        const Mesh* source = k->isGroup() ? nullptr : converted.source(k->element());
        if (source)
            appendMesh(*baked, *source, composeTransforms(composeTransforms(placementOf(k), k->matrix()), matrices[h]));
    }
    baked->rebuild(BoundsMode::BoxOnly);
    // The geometry is in this tool's element coordinates: its placement
    // shows it where the tool showed it.
    if (ElementRef) {
        baked->Offset = ElementRef->Offset;
        baked->Scale = ElementRef->Scale;
    }
    Tool* result = new Tool(Shared<Element>(baked), Frame, Offset, Material);
    copySettingsTo(isInScene(), result, false);
    out = baked;
    return result;
}

} // namespace tam
