#pragma once
#include <string>

namespace tam {

class Mesh;

// What checkMesh asks beyond the structural invariants, which always hold
// after an operation (between a raw build and its rebuild some do not).
struct MeshCheckOptions {
    // Every alive vertex has a stored half-edge ending at it, the border
    // one when it has one, and its border bit says so.
    bool storedEdges = true;
    // Alive faces carry component and patch ids below the counts.
    bool ids = true;
    // TriangleTotal is the sum over the alive faces of (corners - 2).
    bool triangleTotal = true;
    // No dead records are left.
    bool compact = true;
};

// Checks the half-edge invariants of a mesh: indices in range and pointing
// at alive records, loops that close (next/prev inverse, v0 = v1 of prev,
// one face per loop, every alive half-edge in exactly one face loop), twins
// mutual and reversed, the 27-bit fields within the record limit, and the
// corner lists as long as the half-edge list. Returns an empty string when
// all hold, otherwise a description of the first few violations.
std::string checkMesh(const Mesh& mesh, const MeshCheckOptions& options = MeshCheckOptions());

} // namespace tam
