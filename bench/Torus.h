#pragma once
// The closed mesh the mesh benchmarks work on: a torus of n x n quads around
// the z axis, every edge shared by two faces.
#include "Scene/Elements/Mesh/Mesh.h"
#include "math/Vector3.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace tam::bench {

struct Torus {
    int corners;              // of each face: 4 for quads, 3 when each quad is split in two
    std::vector<vec3> points; // vertex i n + j
    std::vector<int> faces;   // `corners` vertex indices each

    Torus(int n, int corners_) : corners(corners_)
    {
        const float step = float(2.0 * kPi) / float(n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const float u = float(i) * step, v = float(j) * step;
                const float r = 2.0f + 0.7f * std::cos(v);
                points.emplace_back(r * std::cos(u), r * std::sin(u), 0.7f * std::sin(v));
            }
        auto at = [n](int i, int j) { return (i % n) * n + (j % n); };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                if (corners == 4)
                    faces.insert(faces.end(), {a, b, c, d});
                else
                    faces.insert(faces.end(), {a, b, c, a, c, d});
            }
    }
};

// Every point, then every face, as raw records (callers rebuild), through
// the bulk builder with the lists sized once, as an importer knowing its
// counts builds.
inline void addTorus(Mesh& mesh, const Torus& t)
{
    mesh.reserve(t.points.size(), t.faces.size(), t.faces.size() / std::size_t(t.corners));
    for (const vec3& p : t.points)
        mesh.addVertex(p);
    mesh.addFaces(t.faces.data(), int(t.faces.size()) / t.corners, t.corners);
}

} // namespace tam::bench
