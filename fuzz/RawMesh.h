#pragma once
// The raw meshes of the mesh harnesses: a few vertices on a coordinate grid
// and faces over them, read from the input. Repeated corners of a face are
// dropped and faces of fewer than three distinct corners skipped, as every
// importer and builder does; the result is rebuilt.
#include "Scene/Elements/Mesh/Mesh.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tam::fuzz {

// At most maxVertices vertices (at least 3), 1 to maxFaces faces and 3 to
// 2 + cornerChoices corners a face.
struct RawMeshLimits {
    int maxVertices;
    int maxFaces;
    int cornerChoices;
};

// Bytes gives next() (a byte, 0 past the end) and coordinate().
template <class Bytes>
std::unique_ptr<Mesh> rawMesh(Bytes& in, const RawMeshLimits& limits, AttributeLayout kind = AttributeLayout::None)
{
    auto mesh = std::make_unique<Mesh>(kind);
    const int vertices = 3 + in.next() % (limits.maxVertices - 2);
    for (int i = 0; i < vertices; ++i) {
        const float x = float(in.coordinate()), y = float(in.coordinate()), z = float(in.coordinate());
        mesh->addVertex(vec3(x, y, z));
    }
    const int faces = 1 + in.next() % limits.maxFaces;
    for (int f = 0; f < faces; ++f) {
        std::vector<int> loop;
        const int corners = 3 + in.next() % limits.cornerChoices;
        for (int c = 0; c < corners; ++c) {
            const int v = in.next() % vertices;
            if (std::find(loop.begin(), loop.end(), v) == loop.end())
                loop.push_back(v);
        }
        if (loop.size() >= 3)
            mesh->addFace(loop);
    }
    mesh->rebuild(BoundsMode::BoxOnly);
    return mesh;
}

} // namespace tam::fuzz
