#pragma once
#include "Scene/RenderState.h"
#include "math/Transform.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace tam {

class Element;
class Shader;
class Tool;

// One instance of an object: the object, the element it shows (null for a
// group) and the entry whose transform and parent chain it uses (-1: its own).
struct InstanceEntry {
    Tool* tool = nullptr;
    Element* element = nullptr;
    int link = -1;
};

// One drawable part of an entry, keyed in a draw group by its program.
struct DrawItem {
    Tool* tool = nullptr;
    Element* element = nullptr;
    mat34 placement;
    int entry = 0;
};

using DrawGroup = std::unordered_multimap<Shader*, DrawItem>;

// The view's display switches a list is sorted by.
struct ShownKinds {
    bool curves = true;
    bool transparent = true;
};

// The scene flattened for drawing and picking: one entry per place at which
// an object is drawn, in pre-order. An entry's index plus one is the object
// id drawn into the id buffers and read back by picking. The list owns none
// of the objects and elements it names.
class InstanceList {
public:
    // Bit 30 of a drawn object id: the pixel shows an entry of a preview
    // list. Its number counts that list, not the scene's, so a pick must not
    // look it up as an object.
    static constexpr uint32_t PreviewIdFlag = 0x40000000u;

    DrawGroup OpaqueGroup;
    DrawGroup TransparentGroup;
    std::deque<InstanceEntry> Entries;
    // Per entry: the world transform of the parent chain; the object's own
    // matrix is applied when it is drawn.
    std::deque<mat34> Transforms;
    // Per entry: the entry of the parent; a top-level entry holds its own index.
    std::deque<int> Parents;
    // Per entry: the item number an array-family object gives it, else -1.
    std::deque<int> Items;
    // Or-ed into every object id the list draws (PreviewIdFlag for a preview).
    uint32_t IdFlags = 0;

    InstanceList();
    InstanceList(const InstanceList& other) = default;
    InstanceList& operator=(const InstanceList& other) = default;

    int size() const { return int(Entries.size()); }
    bool empty() const { return Entries.empty(); }
    // Empties the four per-entry lists; the draw groups are left to the next
    // classification.
    void clearEntries();

    Tool* tool(int i) const { return Entries[std::size_t(i)].tool; }
    // The entry whose transform and parent chain entry i uses: its linked
    // entry when it has one, else i.
    int chainEntry(int i) const
    {
        const int link = Entries[std::size_t(i)].link;
        return link >= 0 ? link : i;
    }
    // The parent-chain transform of entry i (of its linked entry when it has one).
    const mat34& transform(int i) const;
    // The entry of the top-level object of entry i.
    int topObject(int i) const;

    // Appends the subtree of root, one entry per instance, and sets each
    // listed object's Index to its entry. A root (kind 7) is not listed
    // itself. Null adds nothing.
    void collect(Tool* root);
    // Appends copies of tool's subtree, one per placement, placed at offset
    // then the placement then the target's world placement; with allLinks
    // the copies repeat under every in-scene linked copy of target. Object
    // Index values are not touched.
    void collectPreview(Tool* tool, const mat34& offset, const std::vector<mat34>& placements,
                        const InstanceList& scene, Tool* target, int targetEntry, bool allLinks);

    // Sorts the drawable entries into the draw groups, keyed by the program
    // that draws them: in the physically based style see-through objects go
    // to TransparentGroup, everything else to OpaqueGroup. Hidden objects,
    // groups, and (by the options) plain curves and see-through objects are
    // left out. Items of one program keep their order (InstanceListDraw.cpp).
    void classify(bool showCurves, bool showTransparent);
    // Draws the group of the pass (OpaqueGroup for rtPBR and rtPLAIN,
    // TransparentGroup for rtTRANSPARENT, nothing for other types) with
    // each item's object id; *counter is the draw number of the next item
    // and advances once per item. Needs the layer bound for drawing.
    void draw(const TRenderState& state, bool groups, int* counter);

private:
    void drawGroup(DrawGroup& group, const TRenderState& state, bool groups, int* counter);
    void append(const std::vector<Tool*>& tools, const std::vector<mat34>& matrices, const std::vector<int>& parents,
                const std::vector<int>& tags, const mat34* placement, bool setIndex);
};

} // namespace tam
