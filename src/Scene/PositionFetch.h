#pragma once
#include "Scene/VertexBuffer.h"

namespace tam {

// The positions of a mesh's vertex records, which the mesh programs read
// through the record each array vertex shows from a stroke on: a step, an
// undo or a redo then uploads the records it moved, where the triangle
// arrays would take each of them once for every triangle around it. Lives
// until the mesh's position array is written whole again.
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

// Every mesh program is told, at each draw, whether its positions come from
// the records (fetch) or from the position array (null); a program keeps
// its uniforms from one element to the next. For the enabled program.
class FetchScope {
public:
    explicit FetchScope(const PositionFetch* fetch);
    ~FetchScope();
    FetchScope(const FetchScope&) = delete;
    FetchScope& operator=(const FetchScope&) = delete;

private:
    const PositionFetch* fetch_;
};

} // namespace tam
