#pragma once
#include "Scene/VertexBuffer.h"

namespace tam {

// The positions of a mesh's vertex records, which the mesh programs read
// through the record each array vertex shows while a stroke runs: a step
// then uploads the records it moved, where the triangle arrays would take
// each of them once for every triangle around it. Lives for one stroke.
class PositionFetch {
public:
    VertexBuffer points;  // per vertex record: x, y and z
    VertexBuffer corners; // per array vertex: the record it shows (int)

    PositionFetch() = default;
    PositionFetch(const PositionFetch&) = delete;
    PositionFetch& operator=(const PositionFetch&) = delete;
    ~PositionFetch();

    // The context's buffer textures hold the positions of this many records.
    static bool fits(int records);
    // Makes the texture over points, once points holds its storage.
    bool makeTexture();
    // Binds the texture on kPositionFetchUnit, and takes it off again.
    void bind() const;
    static void unbind();

private:
    unsigned int texture_ = 0;
};

} // namespace tam
