#pragma once
// What a sculpt stroke on a mesh has touched, so that each step, its upload,
// the stroke's end and its undo and redo cost what the brush reaches rather
// than the size of the mesh (MeshSculpt.cpp, MeshVBO.cpp).
#include "Deformers/Deformers.h"
#include "Scene/Elements/Mesh/MeshSwapMemo.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tam {

struct MeshStrokeTrack {
    PointChunks chunks;                        // of the stroke copy; the kernels mark what they move
    std::vector<uint8_t> unshown;              // per chunk: moved since the positions were last uploaded
    std::vector<uint8_t> touched;              // per chunk: moved since the stroke began
    std::vector<uint64_t> faceBits;            // per face: working marks of an upload, clear between uses
    std::vector<std::pair<int, int>> faceRuns; // working list of an upload
    // Vertices an undo or redo moved since the buffers were last made (a
    // track of that kind has no chunks); a vertex may be listed twice.
    std::vector<int> moved;
    // The box already follows what the undo and redo moved: no vertex left
    // a face of it (only then can it be kept without a pass over the mesh).
    bool boxKept = false;
    // The stroke has ended and written back, or an undo or redo moved
    // vertices: the next compile refreshes the normals and the arrays
    // around the touched chunks and the moved vertices only.
    bool ended = false;
    // The state the stroke started from, as shown (a stroke's own track),
    // and the shown generation of the array layout then.
    MeshSwapMemo::Side start;
    uint64_t startGeneration = 0;
    // The memo of the one undo or redo this track refreshes after, when the
    // swap alone moved what it lists (its region is then kept there).
    std::shared_ptr<MeshSwapMemo> memo;
    // The swap led to a state the memo knows: its box is set already and
    // every face is drawn as its fan.
    bool stateKnown = false;

    void reset(const vec3* copy, int n)
    {
        chunks.reset(copy, n);
        unshown.assign(chunks.Moved.size(), 0);
        touched.assign(chunks.Moved.size(), 0);
    }
    // Takes the chunks the kernels marked into both lists.
    void collect()
    {
        for (std::size_t c = 0; c < chunks.Moved.size(); ++c)
            if (chunks.Moved[c]) {
                chunks.Moved[c] = 0;
                unshown[c] = touched[c] = 1;
            }
    }
};

} // namespace tam
