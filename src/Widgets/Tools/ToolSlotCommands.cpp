/*
 * Exchanges the state of a tool slot or palette entry with the state a command keeps, so that undo
 * and redo are largely the same swap run again. Setting a tool or creation kind and adding or
 * erasing an entry take effect in the constructor, whereas the material and camera commands just
 * record there. A slot's tool lives both in its view and in its slot record, and the two are
 * written together. Slots, entries and commands each count as a holder of their tool, and the
 * commands' destructors give their holds back. Tool links are recorded apart and replayed in the
 * matching direction.
 */
#include "Widgets/Tools/ToolSlotCommands.h"

#include "Scene/Commands/ToolDeletion.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/ToolSlot.h"
#include "Widgets/Collapsible.h"
#include "Widgets/FlowLayouts.h"
#include "Widgets/Tools/ToolBox.h"
#include "Widgets/Tools/ToolView.h"
#include "Widgets/Tools/ToolsPanel.h"
#include "util/Assert.h"
#include "util/Log.h"

#include <QLayout>

namespace tam {

namespace {

// With the history off a command still makes its change but keeps nothing to go back to, so tools
// it displaces must be released at once.
bool historyOn()
{
    return History::instance().Enabled;
}

// The record of a slot that holds tools; a custom entry or the alpha slot
// reaching here is a fault of the caller.
ToolSlotRecord& recordOf(const ToolView* view)
{
    ToolSlotRecord* record = slotRecord(view->Kind);
    if (!record) {
        logLine(QStringLiteral("T (Widgets/Tools/ToolSlotCommands)"), LogLevel::Error);
        TAM_ASSERT(record);
    }
    return *record;
}

void highlight(ToolSlotKind kind, bool on)
{
    ToolView* view = ToolView::forKind(kind);
    if (view && view->Owner)
        view->Owner->setHighlighted(on);
}

} // namespace

void holdTool(Tool* tool)
{
    if (tool)
        ++tool->HolderCount;
}

// Takes the pointer by reference and clears it, so a second release through the same variable does
// nothing. A count of 2 drops to 1 and the tool stays; from 1 it drops to 0 and the tool is
// deleted.
void releaseTool(Tool*& tool)
{
    if (!tool)
        return;
    if (--tool->HolderCount < 1)
        deleteTools({tool}, false, false);
    tool = nullptr;
}

// --- CommandSetToolCreation ---

CommandSetToolCreation::CommandSetToolCreation(CreationKind kind) : Kind(kind)
{
    swap();
}

// Run from the constructor, this puts the new kind in force and leaves the old one in Kind. The
// highlights are set after the exchange because they follow the kind now in force.
void CommandSetToolCreation::swap()
{
    std::swap(Kind, creationKind);
    highlight(ToolSlotKind::skItem, isItemKind(creationKind));
    highlight(ToolSlotKind::skAxis, isAxisKind(creationKind));
    highlight(ToolSlotKind::skSection, isSectionKind(creationKind));
}

bool CommandSetToolCreation::undo()
{
    swap();
    Done = !Done;
    return Done;
}

// The exchange is its own inverse, so running it again brings the change back.
bool CommandSetToolCreation::redo()
{
    return undo();
}

std::string CommandSetToolCreation::name() const
{
    return "Set Tool Creation";
}

// --- CommandSetActiveTool ---

CommandSetActiveTool::CommandSetActiveTool(bool clone, ToolView* view, Tool* tool, const mat34& m)
    : View(view), Transform(m)
{
    Type = ctSetActiveTool;
    ToolSlotRecord& record = recordOf(view);
    Tool* previous = view->SlotTool;
    if (historyOn()) {
        // The command takes over the slot's hold of the previous tool.
        OtherTool = previous;
        // The links of the outgoing tool and those of a clone go into the same two lists, so undo
        // and redo treat them as one set.
        if (OtherTool)
            OtherTool->unlinkSubtreeRecorded(LinkNodes, LinkPrevs);
        if (clone && tool)
            tool = recordClone(tool, false, LinkNodes, LinkPrevs);
        // Replaces the m from the initializer with the camera before the change. It has to be read
        // before setTransform below overwrites it.
        Transform = view->View.transform();
    } else if (clone && tool) {
        tool = tool->clone(false);
    }
    record.SlotTool = tool;
    record.Transform = m;
    view->View.setTransform(m);
    // The new hold first: a tool handed to its own slot again stays alive.
    holdTool(tool);
    // Without history the command has not taken over the old tool, so the slot's hold on it ends
    // here.
    if (!historyOn())
        releaseTool(previous);
    view->SlotTool = tool;
    view->markChanged();
}

CommandSetActiveTool::~CommandSetActiveTool()
{
    // Releases whichever tool is out of the slot at the time: the earlier one after the change,
    // the newer one after an undo. It is null if the history was off.
    releaseTool(OtherTool);
}

// Slot and command trade tools together with their holds, so no holder count changes.
void CommandSetActiveTool::swapSlot()
{
    ToolSlotRecord& record = recordOf(View);
    // The record is written before the swap, while OtherTool still names the tool about to enter
    // the slot.
    record.SlotTool = OtherTool;
    record.Transform = Transform;
    std::swap(View->SlotTool, OtherTool);
    const mat34 t = Transform;
    Transform = View->View.transform();
    View->View.setTransform(t);
    View->applyToMainTool();
    View->publishTransform();
}

bool CommandSetActiveTool::undo()
{
    swapSlot();
    undoLinkPairs(LinkNodes, LinkPrevs);
    View->markChanged();
    Done = !Done;
    return Done;
}

// Unlike the plain swaps, this cannot just call undo: the link records have to be replayed
// forwards here and backwards there.
bool CommandSetActiveTool::redo()
{
    swapSlot();
    redoLinkPairs(LinkNodes, LinkPrevs);
    View->markChanged();
    Done = !Done;
    return Done;
}

// Answers whether both commands concern the same view and changes neither of them. A null or a
// command of another type gives false.
bool CommandSetActiveTool::merge(Command* previous)
{
    auto* other = dynamic_cast<CommandSetActiveTool*>(previous);
    return other && other->View == View;
}

std::string CommandSetActiveTool::name() const
{
    return "Set Active Tool";
}

// --- CommandSetActiveToolMaterial ---

CommandSetActiveToolMaterial::CommandSetActiveToolMaterial(ToolView* view) : View(view)
{
    Type = ctSetActiveToolMaterial;
    if (view->SlotTool)
        SavedMaterial = view->SlotTool->Material;
}

void CommandSetActiveToolMaterial::swap()
{
    // With the slot empty there is no material to exchange, though undo still flips Done.
    Tool* tool = View->SlotTool;
    if (!tool)
        return;
    std::swap(SavedMaterial, tool->Material);
    // The main tool's item is a copy of the Item slot's tool; it follows the
    // slot's material both ways.
    ToolView* main = ToolView::forKind(ToolSlotKind::skTool);
    if (View->Kind == ToolSlotKind::skItem && main && main->SlotTool && main->SlotTool->itemOf()) {
        main->SlotTool->itemOf()->Material = tool->Material;
        main->markChanged();
    }
    View->markChanged();
}

bool CommandSetActiveToolMaterial::undo()
{
    swap();
    Done = !Done;
    return Done;
}

bool CommandSetActiveToolMaterial::redo()
{
    return undo();
}

std::string CommandSetActiveToolMaterial::name() const
{
    return "Set Tool Material";
}

// --- CommandSetActiveToolTransform ---

CommandSetActiveToolTransform::CommandSetActiveToolTransform(ToolView* view, bool mergeable)
    : View(view), Transform(view->View.transform())
{
    // Nothing moves yet: the kept transform equals the camera's until the caller moves it, and the
    // first undo brings it back.
    Type = ctSetActiveToolTransform;
    Mergeable = mergeable;
}

void CommandSetActiveToolTransform::swap()
{
    const mat34 t = Transform;
    Transform = View->View.transform();
    View->View.setTransform(t);
    View->publishTransform();
    View->markChanged();
    // The main template is built with transforms from other slots, so it is marked changed as
    // well. When View is the main slot, the line above has done so already.
    ToolView* main = ToolView::forKind(ToolSlotKind::skTool);
    if (main && main != View)
        main->markChanged();
}

bool CommandSetActiveToolTransform::undo()
{
    swap();
    Done = !Done;
    return Done;
}

bool CommandSetActiveToolTransform::redo()
{
    return undo();
}

bool CommandSetActiveToolTransform::merge(Command* previous)
{
    auto* other = dynamic_cast<CommandSetActiveToolTransform*>(previous);
    return other && other->View == View;
}

std::string CommandSetActiveToolTransform::name() const
{
    return "Set Tool Transform";
}

// --- the palette entries ---

CommandUIToolEntry::~CommandUIToolEntry()
{
    // Ends the command's own hold; an entry still in the palette has a separate one.
    releaseTool(EntryTool);
}

// The links are replayed even when there is no panel. Index is trusted to point at the entry,
// which holds as long as undo and redo run in strict order.
void CommandUIToolEntry::removeEntry()
{
    redoLinkPairs(LinkNodes, LinkPrevs);
    ToolsPanel* panel = ToolsPanel::existing();
    if (panel)
        panel->Tools->removeAt(Index);
}

void CommandUIToolEntry::restoreEntry()
{
    undoLinkPairs(LinkNodes, LinkPrevs);
    ToolsPanel* panel = ToolsPanel::existing();
    if (!panel)
        return;
    // Each restore builds a new widget, so a pointer to the entry's earlier ToolView must not be
    // kept across undo and redo.
    auto* entry = new ToolView(false, ToolSlotKind::skCustom);
    // This hold is the new entry's and comes on top of the one the command keeps.
    holdTool(EntryTool);
    entry->SlotTool = EntryTool;
    entry->View.setTransform(Transform);
    entry->markChanged();
    panel->Tools->insertWidget(entry, Index);
}

CommandEraseUITool::CommandEraseUITool(ToolView* entry)
{
    Type = ctEraseUITool;
    if (historyOn()) {
        EntryTool = entry->SlotTool;
        // Taken before the entry leaves the palette, so the tool outlives it and can be restored.
        holdTool(EntryTool);
        if (EntryTool)
            EntryTool->unlinkSubtreeRecorded(LinkNodes, LinkPrevs);
        Transform = entry->View.transform();
    }
    ToolsPanel* panel = ToolsPanel::existing();
    if (!panel)
        return;
    // The place is noted before the removal: an entry taken from index 2 goes back in at index 2.
    Index = panel->Tools->indexOf(entry);
    panel->Tools->removeAt(Index);
}

bool CommandEraseUITool::undo()
{
    restoreEntry();
    Done = !Done;
    return Done;
}

bool CommandEraseUITool::redo()
{
    removeEntry();
    Done = !Done;
    return Done;
}

std::string CommandEraseUITool::name() const
{
    return "Delete UI Tool";
}

CommandRegisterUITool::CommandRegisterUITool(bool clone, Tool* tool, const mat34& m, bool cloneElement)
{
    Type = ctRegisterUITool;
    if (clone && tool) {
        tool = historyOn() ? recordClone(tool, false, LinkNodes, LinkPrevs) : tool->clone(false);
        // Gives the clone an element of its own, so that it no longer shares one with the
        // original.
        if (cloneElement && tool->ElementRef)
            tool->setElement(Shared<Element>(tool->ElementRef->clone()));
    }
    auto* entry = new ToolView(false, ToolSlotKind::skCustom);
    holdTool(tool);
    entry->SlotTool = tool;
    entry->View.setTransform(m);
    entry->markChanged();
    ToolsPanel* panel = ToolsPanel::existing();
    if (panel)
        panel->Tools->addWidget(entry);
    if (!historyOn())
        return;
    // The second hold, for the command: with the entry's above, the tool now has two more holders
    // than before.
    holdTool(tool);
    EntryTool = tool;
    Transform = m;
    Index = panel ? panel->Tools->indexOf(entry) : -1;
    if (!clone && tool) {
        // The tool keeps its links; the command only keeps their records.
        tool->unlinkSubtreeRecorded(LinkNodes, LinkPrevs);
        undoLinkPairs(LinkNodes, LinkPrevs);
    }
}

// The mirror image of CommandEraseUITool: here undo takes the entry out and redo puts it back.
bool CommandRegisterUITool::undo()
{
    removeEntry();
    Done = !Done;
    return Done;
}

bool CommandRegisterUITool::redo()
{
    restoreEntry();
    Done = !Done;
    return Done;
}

std::string CommandRegisterUITool::name() const
{
    return "Register UI Tool";
}

} // namespace tam
