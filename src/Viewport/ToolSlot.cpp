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

} // namespace

ToolSlot* toolSlot(ToolSlotKind kind)
{
    const auto it = registeredSlots().find(kind);
    return it == registeredSlots().end() ? nullptr : it->second;
}

void registerToolSlot(ToolSlotKind kind, ToolSlot* slot)
{
    if (slot)
        registeredSlots()[kind] = slot;
    else
        registeredSlots().erase(kind);
}

} // namespace tam
