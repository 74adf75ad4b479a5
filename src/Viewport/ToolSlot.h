#pragma once
// What the view hands to the tool slots of the palette: a slot takes a tool
// and becomes the current slot. The slot views implement it and register
// themselves by kind. GUI thread only.
#include "math/Transform.h"

namespace tam {

class Tool;

// The slot kinds (the object-group tags of scene files).
enum class ToolSlotKind : int {
    skTool = 0x10000001,    // the "Tool" slot
    skItem = 0x10000003,    // what arrays, snakes and enders repeat
    skAxis = 0x10000004,    // the curve tubes sweep along and arrays repeat along
    skSection = 0x10000005, // the cross-section curve of tubes and revolutions
};

class ToolSlot {
public:
    virtual ~ToolSlot() = default;
    // The slot takes t (a copy of it when clone) with transform m; the
    // commands it pushes for that nest into an open history group.
    virtual void receiveSimpleTool(bool clone, Tool* t, const mat34& m) = 0;
    // Makes this the current tool slot.
    virtual void setCurrent() = 0;
    // The kind of slot this is; the Axis and Section slots take simple
    // curves only.
    virtual ToolSlotKind slotKind() const { return ToolSlotKind::skTool; }
    // Back to the slot's own view of what it holds.
    virtual void resetTransform() { }
};

// What a slot holds as the viewport reads it: the slot's tool (null when
// empty) and the slot view's camera transform.
struct ToolSlotRecord {
    Tool* SlotTool = nullptr;
    mat34 Transform;
};

// The records of the Tool, Item, Axis and Section slots, in this order; the
// tool-slot views write them.
extern ToolSlotRecord toolSlotRecords[4];
inline ToolSlotRecord& mainSlot()
{
    return toolSlotRecords[0];
}

// The slot made current last, or the Tool slot before any was; null when
// no slot is registered.
ToolSlot* currentToolSlot();
// Called by a slot's setCurrent.
void noteCurrentToolSlot(ToolSlot* slot);

// The slot registered for a kind; null when none is.
ToolSlot* toolSlot(ToolSlotKind kind);
// Registers slot for kind (null removes the registration).
void registerToolSlot(ToolSlotKind kind, ToolSlot* slot);

} // namespace tam
