#pragma once
// What the undo and redo of one sculpt stroke learn about the two states
// they swap between, so that each later swap refreshes the stroke's region
// without working it out again (MeshSculpt.cpp, MeshNormals.cpp, MeshVBO.cpp).
#include <cstdint>
#include <memory>
#include <vector>

namespace tam {

struct MeshSwapMemo {
    // A state of the mesh as it was shown: its box, and every face drawn as
    // its fan (no face followed its outline).
    struct Side {
        bool known = false;
        double box[6] = {0, 0, 0, 0, 0, 0};
    };
    // The shown generation of the mesh's array layout when this was learnt
    // (MeshBuffers.h): anything shown since by other means than the region
    // refreshes makes it stale.
    uint64_t generation = 0;
    // Around the vertices the swap moves, as runs first, end, first, end:
    // the faces whose normals and arrays change, and the vertices whose
    // corner normals change. Both states share them.
    bool regionKnown = false;
    std::vector<int32_t> faceRuns;
    std::vector<int32_t> cornerRuns;
    Side here;  // the state shown now
    Side there; // the state the next swap leads to

    void forget()
    {
        regionKnown = false;
        faceRuns.clear();
        cornerRuns.clear();
        here = there = Side();
    }
};

// The memo of the command whose undo or redo runs, for the mesh's swap of
// positions: the command sets it around the call, so that the swap keeps
// the interface every sculpted element has. The history runs on one thread.
// The memo is shared: the mesh keeps it until the swap is shown, even when
// the history drops the command before that.
class SwapMemoScope {
public:
    explicit SwapMemoScope(const std::shared_ptr<MeshSwapMemo>& memo);
    ~SwapMemoScope();
    SwapMemoScope(const SwapMemoScope&) = delete;
    SwapMemoScope& operator=(const SwapMemoScope&) = delete;
    static const std::shared_ptr<MeshSwapMemo>& current();

private:
    std::shared_ptr<MeshSwapMemo> outer_;
};

} // namespace tam
