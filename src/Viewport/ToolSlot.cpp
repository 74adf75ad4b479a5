/*
 * Holds the shared state of the tool slots: a map from kind to registered slot, the slot noted as
 * current, and the four records. Pointers are stored without ownership, so a slot has to register
 * null for its kind before it is destroyed; that also forgets it as current.
 */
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

ToolSlotRecord* slotRecord(ToolSlotKind kind)
{
    // The indices must stay in step with mainSlot(), itemSlot(), axisSlot() and sectionSlot().
    // skCustom and skAlpha reach the default, so callers have to expect null.
    switch (kind) {
    case ToolSlotKind::skTool:
        return &toolSlotRecords[0];
    case ToolSlotKind::skItem:
        return &toolSlotRecords[1];
    case ToolSlotKind::skAxis:
        return &toolSlotRecords[2];
    case ToolSlotKind::skSection:
        return &toolSlotRecords[3];
    default:
        return nullptr;
    }
}

mat34 itemSlotMatrix()
{
    const Matrix3<double> r(dvec3(0, 0, 1), dvec3(0, 1, 0), dvec3(-1, 0, 0));
    return rotateTransform(itemSlot().Transform, r);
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
    // Compared before the erase below, which invalidates the iterator.
    if (it != registeredSlots().end() && it->second == noted())
        noted() = nullptr;
    registeredSlots().erase(kind);
}

} // namespace tam
