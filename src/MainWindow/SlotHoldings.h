#pragma once
// What the tool slots and the palette hold, as the file roads see it: the
// tools a scene file keeps besides the object tree, where the object groups
// of a loaded file go, and what throwing a scene away empties.
//
// The slot views and the palette answer through setSlotHoldings once they
// exist. Until then the viewport's slot records stand for the four slots
// (Tool, Item, Axis, Section) and groups of any other kind are kept here as
// the palette's entries. GUI thread only.
#include "Scene/Tool.h"

#include <vector>

namespace tam {

// The object-group tags of the slots and of the palette's custom entries.
constexpr int SlotKindTool = 0x10000001;
constexpr int SlotKindCustom = 0x10000002;
constexpr int SlotKindItem = 0x10000003;
constexpr int SlotKindAxis = 0x10000004;
constexpr int SlotKindSection = 0x10000005;

class SlotHoldings {
public:
    virtual ~SlotHoldings() = default;
    // One entry per slot or palette entry that holds a tool, in the views'
    // order: the view's transform, its kind and its tool (still owned by
    // the view).
    virtual std::vector<SlotObject> held() const = 0;
    // Takes a loaded object group over. A slot kind goes into the slot of
    // that kind; with append, a tool the slot held first becomes a palette
    // entry. Any other kind becomes a palette entry.
    virtual void receive(const SlotObject& group, bool append) = 0;
    // Every slot lets go of its tool, which is deleted, and the palette's
    // entries go; with close the views themselves go too. The main context
    // is current and the history is off.
    virtual void clear(bool close) = 0;
};

SlotHoldings& slotHoldings();
// Makes holdings answer from now on (null: the slot records again). The
// holdings are not owned.
void setSlotHoldings(SlotHoldings* holdings);

// The scene holds nothing worth keeping: the root has no children and no
// slot or palette entry holds a tool.
bool sceneIsEmpty();

} // namespace tam
