#include "Viewport/ToolSlot.h"

#include <unordered_map>

namespace tam {

ToolSlotRecord toolSlotRecords[4];

namespace {

std::unordered_map<ToolSlotKind, ToolSlot*>& registeredSlots()
{
    static std::unordered_map<ToolSlotKind, ToolSlot*> byKind;
    return byKind;
}

ToolSlot*& noted()
{
    static ToolSlot* current = nullptr;
    return current;
}

} // namespace

ToolSlot* currentToolSlot()
{
    return noted() ? noted() : toolSlot(ToolSlotKind::skTool);
}

void noteCurrentToolSlot(ToolSlot* slot)
{
    noted() = slot;
}

ToolSlot* toolSlot(ToolSlotKind kind)
{
    const auto it = registeredSlots().find(kind);
    return it == registeredSlots().end() ? nullptr : it->second;
}

void registerToolSlot(ToolSlotKind kind, ToolSlot* slot)
{
    if (slot) {
        registeredSlots()[kind] = slot;
        return;
    }
    // A slot that goes is no longer current either.
    const auto it = registeredSlots().find(kind);
    if (it != registeredSlots().end() && it->second == noted())
        noted() = nullptr;
    registeredSlots().erase(kind);
}

} // namespace tam
