#include "Scene/Commands/ToolListCommands.h"

#include "Scene/Commands/ToolDeletion.h"
#include "Scene/Element.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"

#include <algorithm>

namespace tam {

namespace {

bool historyOn()
{
    return History::instance().Enabled;
}

void recordChildLinks(Tool* copy, Tool* source, std::vector<Tool*>& copies, std::vector<Tool*>& sources)
{
    const std::size_t n = std::min(copy->Children.size(), source->Children.size());
    for (std::size_t i = 0; i < n; ++i) {
        Tool* c = copy->Children[i];
        Tool* s = source->Children[i];
        if (!c || !s)
            continue;
        if (c != s && s->isLinkedWith(c)) {
            copies.push_back(c);
            sources.push_back(s);
        }
        recordChildLinks(c, s, copies, sources);
    }
}

// The recorded copy operations note only the top copy of each subtree, but
// the copies of the descendants joined their sources' rings too and must
// leave them on undo. Each copy went in directly after its source, and the
// pairs of one source stay in the order the copies were made, so the pairs
// appended here undo and redo like the others.
void recordDescendantLinks(std::vector<Tool*>& copies, std::vector<Tool*>& sources, std::size_t from)
{
    const std::size_t end = copies.size();
    for (std::size_t k = from; k < end; ++k)
        recordChildLinks(copies[k], sources[k], copies, sources);
}

} // namespace

// --- CommandAddObjects ---

CommandAddObjects::CommandAddObjects(int id, Tool* tool, const mat34& base, const std::vector<mat34>& placements,
                                     TreeTarget target, bool allLinks, bool sameParent)
{
    Type = ctAddObjects;
    if (historyOn()) {
        Scene::instance().addObjectsRecorded(id, tool, base, placements, target, allLinks, sameParent, Tools, LinkA,
                                             LinkB);
        recordDescendantLinks(LinkA, LinkB, 0);
    } else {
        // The command is dropped at once, but its maker may still act on the
        // copies (a boolean that follows an insertion): they are listed.
        std::vector<Tool*> copies, sources;
        Scene::instance().addObjectsRecorded(id, tool, base, placements, target, allLinks, sameParent, Tools, copies,
                                             sources);
    }
}

CommandAddObjects::~CommandAddObjects()
{
    // Undone: the copies are out of the tree and belong to the command.
    if (!Done)
        deleteTools(Tools, false, true);
}

bool CommandAddObjects::undo()
{
    for (auto it = Tools.rbegin(); it != Tools.rend(); ++it)
        (*it)->detach();
    undoLinkPairs(LinkA, LinkB);
    Done = !Done;
    return Done;
}

bool CommandAddObjects::redo()
{
    for (Tool* t : Tools)
        t->attach();
    redoLinkPairs(LinkA, LinkB);
    Done = !Done;
    return Done;
}

std::string CommandAddObjects::name() const
{
    return "Add Objects";
}

CommandAddObjectsOnParent::CommandAddObjectsOnParent(Tool* parent, Tool* tool, const mat34& base,
                                                     const std::vector<mat34>& placements)
{
    Type = ctAddObjectsOnParent;
    if (historyOn()) {
        Scene::instance().addObjectsOnParent(parent, tool, base, placements, Tools, LinkA, LinkB);
        recordDescendantLinks(LinkA, LinkB, 0);
        return;
    }
    // The command is dropped at once, but the copies must still be made:
    // the caller goes on as if they were there (Explode deletes the
    // original next).
    if (!tool || !parent)
        return;
    for (const mat34& placement : placements)
        placeCopy(tool, parent, base, placement);
}

// --- CommandEraseObjects ---

CommandEraseObjects::CommandEraseObjects(Tool* tool)
{
    Type = ctEraseObjects;
    if (!tool)
        return;
    if (!historyOn()) {
        deleteTools({tool}, false, false);
        return;
    }
    Positions.push_back(tool->Parent ? tool->Parent->indexOfChild(tool) : -1);
    Scene::instance().eraseObject(tool, Tools, LinkA, LinkB);
}

CommandEraseObjects::~CommandEraseObjects()
{
    // Done: the erased objects are out of the tree and belong to the command.
    if (Done)
        deleteTools(Tools, true, true);
}

bool CommandEraseObjects::undo()
{
    // Back at their former positions, so that the order of the siblings
    // (and with it object ids, drawing and file order) is as before.
    for (std::size_t k = Tools.size(); k-- > 0;) {
        Tool* t = Tools[k];
        t->Parent->insertChild(k < Positions.size() ? Positions[k] : -1, t);
    }
    undoLinkPairs(LinkA, LinkB);
    Done = !Done;
    return Done;
}

bool CommandEraseObjects::redo()
{
    Positions.resize(Tools.size(), -1);
    for (std::size_t k = 0; k < Tools.size(); ++k) {
        Positions[k] = Tools[k]->Parent->indexOfChild(Tools[k]);
        Tools[k]->detach();
    }
    redoLinkPairs(LinkA, LinkB);
    Done = !Done;
    return Done;
}

std::string CommandEraseObjects::name() const
{
    return "Erase Objects";
}

// --- CommandRingPairs ---

bool CommandRingPairs::undo()
{
    undoLinkPairs(LinkA, LinkB);
    Done = !Done;
    return Done;
}

bool CommandRingPairs::redo()
{
    redoLinkPairs(LinkA, LinkB);
    Done = !Done;
    return Done;
}

// --- CommandEraseTools ---

CommandEraseTools::CommandEraseTools(const std::vector<Tool*>& tools, bool owns) : OwnsTools(owns)
{
    Tools = tools;
    Type = ctEraseTools;
    if (!historyOn()) {
        deleteTools(Tools, false, false);
        for (Tool*& t : Tools)
            t = nullptr;
        return;
    }
    for (Tool* t : Tools)
        if (t)
            t->unlinkEachRecorded(LinkA, LinkB);
}

CommandEraseTools::~CommandEraseTools()
{
    if (Done || OwnsTools)
        deleteTools(Tools, true, false);
}

std::string CommandEraseTools::name() const
{
    return "Erase Tools";
}

// --- CommandCloneTools ---

CommandCloneTools::CommandCloneTools(const std::vector<Tool*>& tools, bool uniqueElements, bool owns) : Owns(owns)
{
    Type = ctCloneTools;
    const bool record = historyOn();
    for (Tool* source : tools) {
        if (!source)
            continue;
        if (!record) {
            Tools.push_back(source->clone(false));
            continue;
        }
        // Right after each clone: a later source may lie in this one's
        // subtree and add copies behind the same ring members.
        const std::size_t from = LinkA.size();
        Tools.push_back(recordClone(source, false, LinkA, LinkB));
        recordDescendantLinks(LinkA, LinkB, from);
    }
    if (!uniqueElements)
        return;
    for (Tool* copy : Tools) {
        // A group has no element to copy. An element that is always shared
        // (a sprite) clones as itself and stays shared.
        Element* shown = copy->ElementRef.get();
        if (!shown)
            continue;
        Element* own = shown->clone();
        if (own && own != shown)
            copy->setElement(Shared<Element>(own));
    }
}

CommandCloneTools::~CommandCloneTools()
{
    if (!Done && Owns)
        deleteTools(Tools, true, false);
}

std::string CommandCloneTools::name() const
{
    return "Clone Tools";
}

// --- draw tool ---

namespace {

std::vector<Tool*> one(Tool* t)
{
    if (!t)
        return {};
    return {t};
}

} // namespace

CommandSetDrawTool::CommandSetDrawTool(Tool* tool) : CommandCloneTools(one(tool), true, true)
{
    Type = ctSetDrawTool;
    Tool::DrawTool = Tools.empty() ? nullptr : Tools.front();
}

bool CommandSetDrawTool::undo()
{
    Tool::DrawTool = nullptr;
    return CommandCloneTools::undo();
}

bool CommandSetDrawTool::redo()
{
    Tool::DrawTool = Tools.empty() ? nullptr : Tools.front();
    return CommandCloneTools::redo();
}

std::string CommandSetDrawTool::name() const
{
    return "Set Draw Tool";
}

CommandResetDrawTool::CommandResetDrawTool() : CommandEraseTools(one(Tool::DrawTool), false)
{
    Type = ctResetDrawTool;
    Tool::DrawTool = nullptr;
}

bool CommandResetDrawTool::undo()
{
    Tool::DrawTool = Tools.empty() ? nullptr : Tools.front();
    return CommandEraseTools::undo();
}

bool CommandResetDrawTool::redo()
{
    Tool::DrawTool = nullptr;
    return CommandEraseTools::redo();
}

std::string CommandResetDrawTool::name() const
{
    return "Reset Draw Tool";
}

// --- CommandCreateTool ---

CommandCreateTool::CommandCreateTool(Tool* created) : Created(created)
{
    Type = ctCreateTool;
    if (created && historyOn())
        created->recordLinks(Nodes, Previous);
}

CommandCreateTool::~CommandCreateTool()
{
    if (!Done)
        deleteTools(one(Created), false, false);
}

bool CommandCreateTool::undo()
{
    undoLinkPairs(Nodes, Previous);
    Done = !Done;
    return Done;
}

bool CommandCreateTool::redo()
{
    redoLinkPairs(Nodes, Previous);
    Done = !Done;
    return Done;
}

std::string CommandCreateTool::name() const
{
    return "Create Tool";
}

} // namespace tam
