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
        // This state's normals over the region: each face's normal and
        // centre, in the order of faceRuns, and the corner normals of the
        // half-edges of their loops, listed as runs in edgeRuns. A swap to
        // this state copies them into the mesh instead of working them out.
        bool normals = false;
        std::vector<uint16_t> faceHalves;
        std::vector<uint16_t> cornerNormals;
        // The normals this state's triangles draw over the region: those of
        // the array vertices of the faces the refresh rewrites (faceRuns as
        // it joins them), run after run. A swap copies them into the normal
        // buffer instead of writing them out of the corners, which reads a
        // half-edge record for each.
        bool arrays = false;
        std::vector<uint16_t> arrayNormals;

        void dropNormals()
        {
            normals = arrays = false;
            faceHalves = std::vector<uint16_t>();
            cornerNormals = std::vector<uint16_t>();
            arrayNormals = std::vector<uint16_t>();
        }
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
    // The half-edges whose corner normals the sides keep, as runs.
    std::vector<int32_t> edgeRuns;
    // Each side keeps its own normals, so that a swap only copies in those
    // of the state it leads to, where an exchange would move both. A mesh
    // keeps them in one memo at a time, as they cost more than the
    // positions the command holds.
    Side here;  // the state shown now
    Side there; // the state the next swap leads to

    // Neither side's drawn normals are trusted; the storage stays for reuse.
    void distrustArrays() { here.arrays = there.arrays = false; }
    void dropNormals()
    {
        here.dropNormals();
        there.dropNormals();
        edgeRuns = std::vector<int32_t>();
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
