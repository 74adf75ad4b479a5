/*
 * Flattens object trees into parallel lists of object, transform, parent entry and item number.
 * Both collectors let Tool::collectInstances fill local vectors whose parent numbers count from
 * the start of that batch; append then adds the batch to the lists and shifts those numbers. The
 * four lists must stay equally long and in step, because one index reads them all. Lookups of
 * transform and parent start at chainEntry, so a linked entry answers with the chain of its link.
 */
#include "Scene/InstanceList.h"

#include "Scene/Tool.h"

namespace tam {

InstanceList::InstanceList() : OpaqueGroup(8), TransparentGroup(8)
{
    OpaqueGroup.max_load_factor(1.0f);
    TransparentGroup.max_load_factor(1.0f);
}

void InstanceList::clearEntries()
{
    Entries.clear();
    Transforms.clear();
    Parents.clear();
    Items.clear();
}

const mat34& InstanceList::transform(int i) const
{
    return Transforms[std::size_t(chainEntry(i))];
}

int InstanceList::topObject(int i) const
{
    int j = chainEntry(i);
    // Parents point to earlier entries, so the walk ends within size() steps.
    for (int steps = 0; Parents[std::size_t(j)] != j && steps < size(); ++steps)
        j = Parents[std::size_t(j)];
    return j;
}

void InstanceList::append(const std::vector<Tool*>& tools, const std::vector<mat34>& matrices,
                          const std::vector<int>& parents, const std::vector<int>& tags, const mat34* placement,
                          bool setIndex)
{
    const int start = size();
    for (std::size_t i = 0; i < tools.size(); ++i) {
        Tool* t = tools[i];
        Entries.push_back(InstanceEntry{t, t->element(), -1});
        Transforms.push_back(placement ? composeTransforms(matrices[i], *placement) : matrices[i]);
        // With 10 entries already listed, a batch parent of 0 becomes 10 and a parent of 2 becomes
        // 12, so an entry that is its own parent in the batch stays so here.
        Parents.push_back(start + parents[i]);
        Items.push_back(tags[i]);
        if (setIndex)
            t->Index = start + int(i);
    }
}

void InstanceList::collect(Tool* root)
{
    if (!root)
        return;
    std::vector<Tool*> tools;
    std::vector<mat34> matrices;
    std::vector<int> parents, tags;
    root->collectInstances(tools, matrices, parents, tags, true, mat34(), 0, -1);
    append(tools, matrices, parents, tags, nullptr, true);
}

void InstanceList::collectPreview(Tool* tool, const mat34& offset, const std::vector<mat34>& placements,
                                  const InstanceList& scene, Tool* target, int targetEntry, bool allLinks)
{
    if (!tool)
        return;
    std::vector<Tool*> tools;
    std::vector<mat34> matrices;
    std::vector<int> parents, tags;
    tool->collectInstances(tools, matrices, parents, tags, true, mat34(), 0, -1);

    // A linked copy is only used as a target when its Index names its own
    // entry of the scene list: a tool collected elsewhere since, or never,
    // has no placement there.
    const auto listed = [&](const Tool* t, int entry) {
        return entry >= 0 && entry < scene.size() && scene.tool(entry) == t;
    };
    const bool haveTarget = !scene.empty() && target && listed(target, targetEntry);

    Tool* current = target;
    int entry = targetEntry;
    for (;;) {
        // Without a listed target the base is the identity and the placements are appended just
        // once.
        const mat34 base = haveTarget ? composeTransforms(current->matrix(), scene.transform(entry)) : mat34();
        for (const mat34& p : placements) {
            const mat34 x = composeTransforms(composeTransforms(offset, p), base);
            append(tools, matrices, parents, tags, &x, false);
        }
        if (!allLinks || !haveTarget)
            return;
        // Relies on Next forming a ring that leads back to target. Copies outside the scene or
        // without a matching entry are stepped over.
        do
            current = current->Next;
        while (current != target && !(current->isInScene() && listed(current, current->Index)));
        if (current == target)
            return;
        entry = current->Index;
    }
}

} // namespace tam
