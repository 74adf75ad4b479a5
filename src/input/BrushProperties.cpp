/*
 * Holds brush values in a table of shared handles, so an edit through one id of a group shows
 * under its partners.
 */
#include "input/BrushProperties.h"

namespace tam {

std::unordered_map<int, Shared<BrushProperties>> BrushTable;
int CurrentBrushId = 24;

void setBrushGroup(const std::vector<int>& ids, float strength, float falloff, float elevation)
{
    Shared<BrushProperties> group;
    for (int id : ids) {
        auto found = BrushTable.find(id);
        if (found != BrushTable.end()) {
            group = found->second;
            break;
        }
    }
    // The given values serve only a group without any record; otherwise the existing record keeps
    // its current values.
    if (!group)
        group = Shared<BrushProperties>(new BrushProperties(strength, falloff, elevation));
    for (int id : ids)
        BrushTable[id] = group;
}

BrushProperties& brushProperties(int id)
{
    // Indexing inserts an empty handle for a missing id, which is filled before it is
    // dereferenced.
    Shared<BrushProperties>& entry = BrushTable[id];
    if (!entry)
        entry = Shared<BrushProperties>(new BrushProperties(1.0f, 0.0f, 0.0f));
    return *entry;
}

} // namespace tam
