/*
 * Keeps the tools that live outside the scene tree, in the slots and the palette, behind one
 * replaceable holder. Callers go through slotHoldings(), which gives the installed holder or else
 * a built-in one that files four kinds in the shared toolSlotRecords and the rest in its own list.
 * sceneIsEmpty() asks that holder as well as the tree, so a lone slot tool makes the scene count
 * as not empty.
 */
#include "MainWindow/SlotHoldings.h"

#include "Scene/Commands/ToolDeletion.h"
#include "Scene/Scene.h"
#include "Viewport/ToolSlot.h"

namespace tam {

namespace {

// The position is the index into toolSlotRecords, so the order must match that array.
constexpr int kSlotKinds[4] = {SlotKindTool, SlotKindItem, SlotKindAxis, SlotKindSection};

int recordOf(int kind)
{
    for (int i = 0; i < 4; ++i)
        if (kSlotKinds[i] == kind)
            return i;
    // No slot for this kind; receive() then puts the tool in the palette.
    return -1;
}

// The viewport's slot records and a plain list for the palette. Tools taken
// over here are owned here until a clear deletes them.
class RecordHoldings : public SlotHoldings {
public:
    std::vector<SlotObject> held() const override
    {
        std::vector<SlotObject> out;
        for (int i = 0; i < 4; ++i)
            if (toolSlotRecords[i].SlotTool)
                out.push_back(SlotObject{toolSlotRecords[i].Transform, kSlotKinds[i], toolSlotRecords[i].SlotTool});
        out.insert(out.end(), palette_.begin(), palette_.end());
        return out;
    }

    void receive(const SlotObject& group, bool append) override
    {
        if (!group.Object)
            return;
        const int i = recordOf(group.Kind);
        if (i < 0) {
            palette_.push_back(SlotObject{group.Transform, SlotKindCustom, group.Object});
            return;
        }
        ToolSlotRecord& record = toolSlotRecords[i];
        // With A in the slot and B arriving, append moves A to the palette as a custom tool;
        // otherwise A is deleted. B takes the slot either way.
        if (record.SlotTool) {
            if (append)
                palette_.push_back(SlotObject{record.Transform, SlotKindCustom, record.SlotTool});
            else
                deleteTools({record.SlotTool}, false, true);
        }
        record.SlotTool = group.Object;
        record.Transform = group.Transform;
    }

    void clear(bool) override
    {
        std::vector<Tool*> tools;
        for (ToolSlotRecord& record : toolSlotRecords) {
            tools.push_back(record.SlotTool);
            // Reset before the deletion below, so no record still points to a deleted tool.
            record = ToolSlotRecord();
        }
        for (const SlotObject& entry : palette_)
            tools.push_back(entry.Object);
        palette_.clear();
        deleteTools(tools, false, true);
    }

private:
    std::vector<SlotObject> palette_;
};

SlotHoldings*& installed()
{
    static SlotHoldings* holdings = nullptr;
    return holdings;
}

} // namespace

SlotHoldings& slotHoldings()
{
    static RecordHoldings records;
    SlotHoldings* holdings = installed();
    return holdings ? *holdings : records;
}

void setSlotHoldings(SlotHoldings* holdings)
{
    // Null brings the built-in holder back. Only the pointer is kept, so the caller's object must
    // outlive its use.
    installed() = holdings;
}

bool sceneIsEmpty()
{
    const Scene& scene = Scene::instance();
    if (scene.RootTool && !scene.RootTool->Children.empty())
        return false;
    return slotHoldings().held().empty();
}

} // namespace tam
