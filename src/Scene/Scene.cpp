/*
 * Keeps one object tree and resolves ids against Main, the flat list that update() collects from
 * it. An id is an entry's index plus one, so ids and picked indices belong to the list they were
 * taken from. Adding objects turns an id into a parent, widens that to its linked parents and
 * places copies under each. Refreshing Main and ById afterwards is left to update() and
 * rebuildIdMap().
 */
#include "Scene/Scene.h"

#include "util/Assert.h"
#include "Scene/Commands/ToolDeletion.h"
#include "Scene/Tool.h"

namespace tam {

int Scene::FileVersion = 0;

namespace {

// Object ids read back from the id buffers carry two flag bits on top.
constexpr int kObjectIdMask = 0x3FFFFFFF;

void resetIdMap(std::unordered_map<int, Tool*>& map)
{
    // A new map instead of clear(), so that buckets grown for a large scene are given back too.
    map = std::unordered_map<int, Tool*>(8);
    map.max_load_factor(1.0f);
}

} // namespace

Scene::Scene()
{
    Preview.IdFlags = InstanceList::PreviewIdFlag;
    resetIdMap(ById);
}

// Deletes this scene's own tree only. The drawing in progress belongs to the
// scene on screen, which the view clears itself; a loaded scene deleted after
// being appended must not take it along.
Scene::~Scene()
{
    deleteTree();
}

void Scene::deleteTree()
{
    // The picked pair, the lists and the map hold plain pointers into the tree, so they are
    // emptied before its tools are deleted.
    PickedObject = nullptr;
    PickedInstance = nullptr;
    Main.clearEntries();
    Preview.clearEntries();
    resetIdMap(ById);
    if (RootTool) {
        deleteTools({RootTool}, false, false);
        RootTool = nullptr;
    }
}

void Scene::clear(bool noRoot)
{
    if (this == &instance() && Tool::DrawTool) {
        deleteTools({Tool::DrawTool}, false, false);
        Tool::DrawTool = nullptr;
    }
    deleteTree();
    if (!noRoot)
        RootTool = new Root();
}

void Scene::update(bool withPreview, ShownKinds shown)
{
    if (withPreview)
        Preview.clearEntries();
    Main.clearEntries();
    Main.collect(RootTool);
    Main.classify(shown.curves, shown.transparent);
}

void Scene::rebuildIdMap()
{
    resetIdMap(ById);
    if (RootTool)
        RootTool->registerIds(ById);
}

bool Scene::setTime(double time)
{
    Tool::FrameTime = time;
    return RootTool && RootTool->animate();
}

bool Scene::append(Scene* other)
{
    if (!other || other == this)
        return true;
    if (other->RootTool) {
        if (!RootTool)
            RootTool = new Root();
        for (Tool* c : other->RootTool->Children)
            RootTool->addChild(c);
        // Left in this list, the moved objects would go with other's root when other is deleted
        // below.
        other->RootTool->Children.clear();
    }
    delete other;
    return true;
}

void Scene::previewObjects(Tool* object, const mat34& base, const std::vector<mat34>& placements, TreeTarget target,
                           bool allLinks)
{
    if (!object)
        return;
    Tool* parent = nullptr;
    int index = 0;
    // Without a picked instance every target falls back to the scene: no parent, index 0 and
    // allLinks forced on.
    if (target == TreeTarget::ttScene || !PickedInstance) {
        allLinks = true;
    } else if (target == TreeTarget::ttParent) {
        parent = PickedObject;
        index = PickedObjectIndex;
    } else if (target == TreeTarget::ttChild) {
        parent = PickedInstance;
        index = PickedInstanceIndex;
    } else {
        return;
    }
    Preview.collectPreview(object, base, placements, Main, parent, index, allLinks);
}

void Scene::clearPreview()
{
    Preview.clearEntries();
}

Tool* Scene::addParent(int id, TreeTarget target) const
{
    // The id may come straight from the id buffer, flag bits included.
    id &= kObjectIdMask;
    // 0x40000005 masks to 5, which is entry 4 of Main. A negative id leaves the mask large and
    // positive, so the upper bound catches it.
    if (id < 1 || id > Main.size())
        return RootTool;
    if (target == TreeTarget::ttParent)
        return Main.tool(Main.topObject(id - 1));
    if (target == TreeTarget::ttChild)
        return Main.tool(id - 1);
    return RootTool;
}

std::vector<Tool*> Scene::linkedParents(int id, TreeTarget target, bool allLinks, bool sameParent)
{
    std::vector<Tool*> parents;
    if (Tool* parent = addParent(id, target))
        parent->collectLinked(parents, allLinks, sameParent);
    return parents;
}

void Scene::addObjects(int id, Tool* object, const mat34& base, const std::vector<mat34>& placements, TreeTarget target,
                       bool allLinks, bool sameParent)
{
    if (!object)
        return;
    // The parents are gathered once, before the first copy is made, so new copies do not become
    // parents in the same run. Two parents and three placements give six calls.
    for (Tool* p : linkedParents(id, target, allLinks, sameParent))
        for (const mat34& placement : placements)
            object->addInstance(p, base, placement);
}

void Scene::addObjectsRecorded(int id, Tool* object, const mat34& base, const std::vector<mat34>& placements,
                               TreeTarget target, bool allLinks, bool sameParent, std::vector<Tool*>& added,
                               std::vector<Tool*>& copies, std::vector<Tool*>& sources)
{
    if (!object)
        return;
    for (Tool* p : linkedParents(id, target, allLinks, sameParent))
        for (const mat34& placement : placements)
            object->addInstanceRecorded(p, base, placement, added, copies, sources);
}

void Scene::addObjectsOnParent(Tool* parent, Tool* object, const mat34& base, const std::vector<mat34>& placements,
                               std::vector<Tool*>& added, std::vector<Tool*>& copies, std::vector<Tool*>& sources)
{
    if (!object || !parent)
        return;
    for (const mat34& placement : placements)
        object->addInstanceRecorded(parent, base, placement, added, copies, sources);
}

void Scene::eraseObject(Tool* object, std::vector<Tool*>& erased, std::vector<Tool*>& nodes,
                        std::vector<Tool*>& previous)
{
    if (!object)
        return;
    object->detach();
    // Only the top of the erased subtree is noted, and earlier entries stay, so several erasures
    // can share the list.
    erased.push_back(object);
    object->unlinkEachRecorded(nodes, previous);
}

// Pass out empty: it is not cleared, and entries already in it make the result true. A tool is
// added once per matching entry of Main, so it can appear repeatedly.
bool Scene::holdersOf(const Element* element, std::vector<Tool*>& out) const
{
    for (const InstanceEntry& e : Main.Entries) {
        if (e.tool->ElementRef.get() == element)
            out.push_back(e.tool);
        // A snake shows its item's element bent: the item holds it.
        else if (e.tool->isSnake() && e.tool->itemOf() && e.tool->itemOf()->ElementRef.get() == element)
            out.push_back(e.tool->itemOf());
    }
    return !out.empty();
}

bool Scene::ancestors(int id, std::vector<Tool*>& chain, std::vector<mat34>& transforms, int depth)
{
    chain.clear();
    transforms.clear();
    if (id < 1 || id > Main.size())
        return false;
    if (depth == 0)
        return true;
    // Climbs from the entry until one is its own parent; that top entry is left out. If entry 7
    // has parent 3 and 3 has parent 0, id 8 gives the objects of 3 and 7 in that order. A positive
    // depth limits the number taken, so depth 1 gives only 7; a negative one climbs all the way.
    int a = id - 1;
    for (;;) {
        const int u = Main.Parents[std::size_t(Main.chainEntry(a))];
        if (u == a)
            break;
        Tool* t = Main.tool(a);
        // Toggled, not set: a second call with the same id and depth on an unchanged list takes
        // the marks off again.
        t->Flags ^= Tool::Marked;
        chain.insert(chain.begin(), t);
        transforms.insert(transforms.begin(), Main.transform(a));
        a = u;
        if (depth == 1)
            break;
        if (depth > 0)
            --depth;
    }
    return true;
}

int Scene::indexOf(const Tool* object) const
{
    if (object && object == RootTool)
        return 0;
    // The first match wins when object has several entries.
    for (int i = 0; i < Main.size(); ++i)
        if (Main.tool(i) == object)
            return i + 1;
    const bool error_tool_not_in_scene = false;
    TAM_ASSERT(error_tool_not_in_scene);
    return 0;
}

// Id 0 means the root. Unlike in addParent(), flag bits are not masked off here, so the caller
// must pass a plain id.
void Scene::collectTargets(std::vector<Tool*>& out, int id, const TargetScope& scope)
{
    const bool error_id_not_in_scene = id >= 0 && id <= Main.size();
    TAM_ASSERT(error_id_not_in_scene);
    Tool* chosen = id == 0 ? RootTool : Main.tool(id - 1);
    if (chosen)
        collectTargetObjects(chosen, out, scope);
}

bool Scene::pick(int id)
{
    // Cleared before the id is checked, so a failed pick leaves nothing picked. The two indices
    // keep their old values and mean something only while the pointers are set.
    PickedObject = nullptr;
    PickedInstance = nullptr;
    if (id < 1 || id > Main.size())
        return false;
    PickedInstanceIndex = id - 1;
    PickedInstance = Main.tool(PickedInstanceIndex);
    PickedObjectIndex = Main.topObject(PickedInstanceIndex);
    PickedObject = Main.tool(PickedObjectIndex);
    return true;
}

bool Scene::lookup(int id, Tool*& object, Tool*& instance, mat34& objectTransform, mat34& instanceTransform,
                   bool setPicked)
{
    object = nullptr;
    instance = nullptr;
    objectTransform = mat34();
    instanceTransform = mat34();
    // Without setPicked the current pick survives the call; with it, even an id out of range
    // clears the pick.
    if (setPicked) {
        PickedObject = nullptr;
        PickedInstance = nullptr;
    }
    if (id < 1 || id > Main.size())
        return false;
    int a = id - 1;
    instance = Main.tool(a);
    instanceTransform = Main.transform(a);
    // Kept because a moves on to the top-level entry next.
    const int instanceIndex = a;
    a = Main.topObject(a);
    object = Main.tool(a);
    objectTransform = Main.transform(a);
    if (setPicked) {
        PickedInstance = instance;
        PickedInstanceIndex = instanceIndex;
        PickedObject = object;
        PickedObjectIndex = a;
    }
    return true;
}

} // namespace tam
