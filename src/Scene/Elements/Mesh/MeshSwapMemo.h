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
        // The normals below are this state's.
        bool normals = false;
        // The arrays below are this state's.
        bool arrays = false;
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
    // The normals of one of the two states over the region: each face's
    // normal and centre, in the order of faceRuns, and the corner normals
    // of the half-edges of their loops, listed as runs in edgeRuns. A swap
    // exchanges them with the mesh's instead of working the normals out
    // again. A mesh keeps them in one memo at a time, as they cost more
    // than the positions the command holds.
    std::vector<int32_t> edgeRuns;
    std::vector<uint16_t> faceHalves;
    std::vector<uint16_t> cornerNormals;
    // The normals the region's triangles draw in one of the two states:
    // those of the array vertices of the faces the refresh rewrites
    // (faceRuns as it joins them), run after run. A swap exchanges them with
    // the normal buffer's instead of writing them out of the corners, which
    // reads a half-edge record for each; they go with the normals above.
    std::vector<uint16_t> arrayNormals;

    void dropArrays()
    {
        here.arrays = there.arrays = false;
        arrayNormals = std::vector<uint16_t>();
    }
    void dropNormals()
    {
        here.normals = there.normals = false;
        faceHalves = std::vector<uint16_t>();
        cornerNormals = std::vector<uint16_t>();
        edgeRuns = std::vector<int32_t>();
        dropArrays();
    }
    void forget()
    {
        regionKnown = false;
        faceRuns.clear();
        cornerRuns.clear();
        here = there = Side();
        dropNormals();
    }
};

} // namespace tam
