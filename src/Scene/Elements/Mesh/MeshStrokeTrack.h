#pragma once
// What a sculpt stroke on a mesh has touched, so that each step, its upload
// and the stroke's end cost what the brush reaches rather than the size of
// the mesh (MeshSculpt.cpp, MeshVBO.cpp).
#include "Deformers/Deformers.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tam {

struct MeshStrokeTrack {
    PointChunks chunks;                        // of the stroke copy; the kernels mark what they move
    std::vector<uint8_t> unshown;              // per chunk: moved since the positions were last uploaded
    std::vector<uint8_t> touched;              // per chunk: moved since the stroke began
    std::vector<uint64_t> faceBits;            // per face: working marks of an upload, clear between uses
    std::vector<std::pair<int, int>> faceRuns; // working list of an upload
    // The stroke has ended and written back: the next compile refreshes
    // the normals and the arrays around the touched chunks only.
    bool ended = false;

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
