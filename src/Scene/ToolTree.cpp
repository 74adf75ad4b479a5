/*
 * Maintains the child lists that form the tool tree and gathers tools from the tree and the Next
 * rings into flat lists. A parent link has two sides, the child's Parent and the parent's
 * Children, and the functions differ in which side they update. Ring walks start at a tool and
 * follow Next until they return to it, so they rely on every ring being closed. Subtree walks put
 * a tool before its children. Marking is a two-step protocol: mark sets flags and records the
 * tools, then deleteMarkedChildren or clearMarks acts on them.
 */
#include "Scene/Tool.h"

#include "util/Assert.h"

#include <algorithm>

namespace tam {

// --- child list ---

// Each child is taken off the list before it is deleted, so that a child
// whose Parent does not point back here cannot be deleted twice.
Tool* Tool::deleteChildren()
{
    while (!Children.empty()) {
        Tool* child = Children.back();
        Children.pop_back();
        if (child && child->Parent == this)
            child->Parent = nullptr;
        delete child;
    }
    return this;
}

Tool* Tool::setChild(int index, Tool* child)
{
    // The index must already exist, and the tool that held the slot is neither deleted nor given a
    // new Parent. A null child leaves an empty slot, which must be filled before walks such as
    // collectTools run, as they dereference every entry.
    if (child)
        child->Parent = this;
    Children[std::size_t(index)] = child;
    return child;
}

Tool* Tool::addChild(Tool* child)
{
    if (!child)
        return nullptr;
    child->Parent = this;
    // The child takes over this tool's scene state, but its own descendants keep their flags.
    // insertChild leaves the flag alone.
    if (isInScene())
        child->Flags |= InScene;
    else
        child->Flags &= uint16_t(~InScene);
    Children.push_back(child);
    return child;
}

int Tool::removeChild(Tool* child)
{
    const int i = indexOfChild(child);
    if (i < 0)
        return -1;
    // The child is not deleted. The returned position can be handed to insertChild to undo the
    // removal: taking B out of A, B, C returns 1, and inserting at 1 restores the order.
    child->Parent = nullptr;
    Children.erase(Children.begin() + i);
    return i;
}

Tool* Tool::takeChild(int index)
{
    // The index is not checked; the child is handed to the caller undeleted.
    Tool* child = Children[std::size_t(index)];
    if (child)
        child->Parent = nullptr;
    Children.erase(Children.begin() + index);
    return child;
}

int Tool::indexOfChild(const Tool* child) const
{
    const auto it = std::find(Children.begin(), Children.end(), child);
    return it == Children.end() ? -1 : int(it - Children.begin());
}

Tool* Tool::insertChild(int index, Tool* child)
{
    if (!child)
        return nullptr;
    child->Parent = this;
    // An index outside the list appends, which also puts a former last child back in its place.
    if (index < 0 || std::size_t(index) >= Children.size())
        Children.push_back(child);
    else
        Children.insert(Children.begin() + index, child);
    return child;
}

void Tool::deleteMarkedChildren()
{
    std::size_t i = 0;
    while (i < Children.size()) {
        Tool* child = Children[i];
        // Marked descendants are deleted first, while the child that lists them still exists.
        child->deleteMarkedChildren();
        if (child->Flags & Marked) {
            // Off the list first: the child's destructor then finds nothing
            // to remove, and the next child moves into position i.
            Children.erase(Children.begin() + long(i));
            child->Parent = nullptr;
            delete child;
        } else {
            ++i;
        }
    }
}

void Tool::attach()
{
    TAM_ASSERT(Parent != 0);
    // Parent must be set beforehand; only the parent's list changes, and the tool goes to its end.
    Parent->Children.push_back(this);
}

void Tool::detach()
{
    TAM_ASSERT(Parent != 0);
    auto& list = Parent->Children;
    // Parent stays set, so attach can later list the tool again under the same parent, though at
    // the end rather than at its old position.
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
}

// --- walks ---

std::vector<Tool*> Tool::linkedInScene(bool sameParent) const
{
    std::vector<Tool*> out;
    const Tool* t = this;
    do {
        // For a tool without a parent, sameParent filters nothing. The result starts with this
        // tool, or lacks it when it is not in the scene.
        if (t->isInScene() && (!sameParent || !Parent || t->Parent == Parent))
            out.push_back(const_cast<Tool*>(t));
        t = t->Next;
    } while (t != this);
    return out;
}

std::vector<Tool*> Tool::chosen(bool linked, bool sameParent)
{
    // The tool itself is returned even when it is not in the scene; collectLinked does test that.
    if (!linked)
        return {this};
    return linkedInScene(sameParent);
}

std::vector<Tool*> Tool::otherLinks() const
{
    std::vector<Tool*> out;
    // Links outside the scene are included, so callers must filter them. A tool alone in its ring
    // gives an empty list.
    for (Tool* t = Next; t != this; t = t->Next)
        out.push_back(t);
    return out;
}

void Tool::collectLinked(std::vector<Tool*>& out, bool allLinks, bool sameParent)
{
    if (!allLinks) {
        if (isInScene())
            out.push_back(this);
        return;
    }
    const std::vector<Tool*> linked = linkedInScene(sameParent);
    out.insert(out.end(), linked.begin(), linked.end());
}

int Tool::collectFlagged(std::vector<Tool*>& out, bool allLinks)
{
    if (!allLinks) {
        out.push_back(this);
        return int(out.size());
    }
    Tool* t = this;
    do {
        // Over the ring even this tool needs the flag, while the single-tool case above adds it
        // unconditionally. The result counts all of out, including entries from earlier calls.
        if (t->Flags & Highlighted)
            out.push_back(t);
        t = t->Next;
    } while (t != this);
    return int(out.size());
}

void Tool::registerIds(std::unordered_map<int, Tool*>& byId)
{
    // If an Id occurs twice, the tool visited later replaces the earlier one.
    byId[Id] = this;
    for (Tool* c : Children)
        c->registerIds(byId);
}

void Tool::collectInstances(std::vector<Tool*>& tools, std::vector<mat34>& matrices, std::vector<int>& parents,
                            std::vector<int>& tags, bool recurse, mat34 m, int parent, int tag)
{
    // The four lists run in parallel, and parents holds positions in them. If a tool at 0 has
    // children A and B, and A has child C, then A, C and B land at 1, 2 and 3 with parents 0, 1
    // and 0.
    const int self = int(tools.size());
    tools.push_back(this);
    matrices.push_back(m);
    parents.push_back(parent);
    tags.push_back(tag);
    if (!recurse)
        return;
    // matrices[h] leaves out the tool's own matrix; it enters only here, for the children.
    const mat34 world = composeTransforms(matrix(), m);
    for (Tool* c : Children)
        c->collectInstances(tools, matrices, parents, tags, true, world, self, -1);
}

void Tool::collectTools(std::vector<Tool*>& list)
{
    // Index matches the tool's position in list, so it goes stale once another collection
    // renumbers the tool.
    Index = int(list.size());
    list.push_back(this);
    for (Tool* c : Children)
        c->collectTools(list);
}

void Tool::contains(const Tool* t, bool& found) const
{
    // found is only ever set to true, so the caller must start it as false. The tool counts as
    // containing itself.
    if (t == this)
        found = true;
    for (Tool* c : Children)
        c->contains(t, found);
}

void Tool::collectAffected(std::vector<Tool*>& out, LinkScope scope, bool withChildren)
{
    std::vector<Tool*> picked;
    if (scope == LinkScope::Self)
        picked.push_back(this);
    else
        collectLinked(picked, true, scope == LinkScope::SameParent);
    for (Tool* t : picked) {
        out.push_back(t);
        // Only direct children are added. A child that was also picked as a link appears twice.
        if (withChildren)
            out.insert(out.end(), t->Children.begin(), t->Children.end());
    }
}

void Tool::mark(std::vector<Tool*>& list, bool linked, bool sameParent)
{
    std::vector<Tool*> picked;
    collectLinked(picked, linked, sameParent);
    for (Tool* t : picked) {
        // The list is what clearMarks uses to find the flags again; it dereferences each entry, so
        // it must run while those tools still exist.
        t->Flags |= Marked;
        list.push_back(t);
    }
}

void clearMarks(std::vector<Tool*>& list)
{
    for (Tool* t : list)
        t->Flags &= uint16_t(~Tool::Marked);
    list.clear();
}

namespace {

void appendSubtree(Tool* t, std::vector<Tool*>& out)
{
    for (Tool* c : t->Children) {
        out.push_back(c);
        appendSubtree(c, out);
    }
}

} // namespace

void collectTargetObjects(Tool* tool, std::vector<Tool*>& out, const TargetScope& scope)
{
    std::vector<Tool*> picked;
    if (scope.AllLinks) {
        Tool* t = tool;
        do {
            // Parents are compared strictly here: a tool without a parent matches only links
            // without one, unlike in linkedInScene.
            if (t->isInScene() && (!scope.SameParent || t->Parent == tool->Parent))
                picked.push_back(t);
            t = t->Next;
        } while (t != tool);
    } else {
        picked.push_back(tool);
    }
    for (Tool* t : picked) {
        out.push_back(t);
        // The picks are complete before any descendants are added, so a link nested below another
        // picked tool is listed twice.
        if (scope.WithDescendants)
            appendSubtree(t, out);
    }
}

} // namespace tam
