/*
 * Edits the tree and the link rings in ways that can be reversed. Three commands do this with one
 * exchange that swaps held state with live state, so running it again restores what was there. The
 * unlink command instead rewrites stored ring neighbours, and the array command flips a mode.
 * Stored positions and neighbours fit only the state a command left behind, so undo and redo must
 * follow history order.
 */
#include "Scene/Commands/TreeCommands.h"

#include "Scene/Commands/ToolDeletion.h"
#include "Scene/Tool.h"

#include <utility>

namespace tam {

// --- CommandSetParent ---

CommandSetParent::CommandSetParent(Tool* tool, Tool* newParent, const mat34& newOffset)
    : Target(tool), OtherParent(newParent), OtherOffset(newOffset)
{
    Type = ctSetParent;
    CommandSetParent::exchange(); // its own, as construction runs
}

void CommandSetParent::exchange()
{
    if (!Target)
        return;
    std::swap(Target->Offset, OtherOffset);
    // On the first run both are -1, so the tool is appended. If it left index 2, undo swaps that 2
    // into InsertIndex and records the index it leaves under the new parent, which redo then uses.
    std::swap(TakenIndex, InsertIndex);
    Tool* old = Target->Parent;
    TakenIndex = old ? old->removeChild(Target) : -1;
    if (OtherParent)
        OtherParent->insertChild(InsertIndex, Target);
    OtherParent = old;
}

std::string CommandSetParent::name() const
{
    return "Set Parent";
}

// --- CommandLinkObjects ---

CommandLinkObjects::CommandLinkObjects(Tool* first, Tool* second) : First(first), Second(second)
{
    Type = ctLinkObjects;
    CommandLinkObjects::exchange(); // its own, as construction runs
}

void CommandLinkObjects::exchange()
{
    if (First && Second)
        exchangeLinks(First, Second);
}

std::string CommandLinkObjects::name() const
{
    return "Link Objects";
}

// --- CommandReplaceTool ---

CommandReplaceTool::CommandReplaceTool(Tool* newTool, Tool* oldTool, bool swapChildren)
    : Outside(newTool), Inside(oldTool), SwapChildren(swapChildren)
{
    Type = ctReplaceTool;
    CommandReplaceTool::exchange(); // its own, as construction runs
}

CommandReplaceTool::~CommandReplaceTool()
{
    if (!Outside)
        return;
    // The command gives up its own hold: a count of 1 drops to 0 and the tool is deleted, while 2
    // drops to 1 and it survives.
    --Outside->HolderCount;
    if (Outside->HolderCount < 1)
        deleteTools({Outside}, false, false);
}

void CommandReplaceTool::exchange()
{
    if (!Outside || !Inside)
        return;
    Tool* x = Outside;
    Tool* y = Inside;
    Outside = y;
    Inside = x;

    // Each takes the other's place among its parent's children.
    Tool* p = x->Parent;
    Tool* q = y->Parent;
    const int a = q ? q->removeChild(y) : 0;
    const int b = p ? p->removeChild(x) : 0;
    if (q)
        q->insertChild(a, x);
    if (p)
        p->insertChild(b, y);

    if (SwapChildren) {
        // Both lists are copied before either is cleared, otherwise the children would be lost.
        const std::deque<Tool*> fromY = y->Children;
        const std::deque<Tool*> fromX = x->Children;
        y->Children.clear();
        x->Children.clear();
        for (Tool* c : fromY)
            x->addChild(c);
        for (Tool* c : fromX)
            y->addChild(c);
    }

    // And the other's place in its link ring.
    Tool* r = y->previousLink();
    // Both predecessors are read before any link changes. With ring A, y, B and x alone, r is A
    // and s is x; the first exchange gives A to x to y, the second x to B and y to itself.
    Tool* s = x->previousLink();
    exchangeLinks(r, s);
    exchangeLinks(y, x);
}

std::string CommandReplaceTool::name() const
{
    return "Replace Tool";
}

// --- CommandUnlinkObject ---

CommandUnlinkObject::CommandUnlinkObject(Tool* object) : Object(object)
{
    Type = ctUnlinkObject;
    if (!Object)
        return;
    // Read before unlink, which changes Next.
    OldNext = Object->Next;
    Previous = Object->unlink();
}

bool CommandUnlinkObject::undo()
{
    if (Object) {
        Previous->Next = Object;
        Object->Next = OldNext;
    }
    Done = !Done;
    return Done;
}

bool CommandUnlinkObject::redo()
{
    if (Object) {
        Object->Next = Object;
        Previous->Next = OldNext;
    }
    Done = !Done;
    return Done;
}

std::string CommandUnlinkObject::name() const
{
    return "Unlink Object";
}

CommandArrayEdgeVert::CommandArrayEdgeVert(Tool* target) : Target(target)
{
    Type = ctGeneral;
}

bool CommandArrayEdgeVert::undo()
{
    if (Target)
        Target->flipPlacementMode();
    Done = !Done;
    return Done;
}

bool CommandArrayEdgeVert::redo()
{
    // Flipping twice restores the mode, so both directions share one body, including the Done
    // toggle.
    return undo();
}

std::string CommandArrayEdgeVert::name() const
{
    return "Array Edge/Vert";
}

} // namespace tam
