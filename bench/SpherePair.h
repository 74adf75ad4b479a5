#pragma once
// Two overlapping latitude/longitude spheres, the input of the union
// benchmarks, as plain point and triangle lists and as meshes.
#include "Scene/Elements/Mesh/Mesh.h"
#include "math/Rotation.h"
#include "math/Transform.h"

#include <cmath>
#include <memory>
#include <vector>

namespace tam::bench {

// A latitude/longitude sphere of radius 1: triangles around the poles,
// two per quad elsewhere, about 2 x segments x (rings - 1) triangles.
struct Sphere {
    std::vector<vec3> points;
    std::vector<int> triangles;
};

inline Sphere makeSphere(int segments, int rings, const mat34& place)
{
    Sphere s;
    s.points.push_back(vec3(place.transformPoint(dvec3(0, 0, 1))));
    for (int r = 1; r < rings; ++r) {
        const double theta = kPi * r / rings;
        for (int k = 0; k < segments; ++k) {
            const double phi = 2 * kPi * k / segments;
            const dvec3 p(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            s.points.push_back(vec3(place.transformPoint(p)));
        }
    }
    s.points.push_back(vec3(place.transformPoint(dvec3(0, 0, -1))));
    const int south = int(s.points.size()) - 1;
    const auto at = [&](int r, int k) { return 1 + (r - 1) * segments + (k % segments); };
    const auto add = [&](int a, int b, int c) { s.triangles.insert(s.triangles.end(), {a, b, c}); };
    for (int k = 0; k < segments; ++k) {
        add(0, at(1, k), at(1, k + 1));
        add(south, at(rings - 1, k + 1), at(rings - 1, k));
        for (int r = 1; r + 1 < rings; ++r) {
            add(at(r, k), at(r + 1, k), at(r + 1, k + 1));
            add(at(r, k), at(r + 1, k + 1), at(r, k + 1));
        }
    }
    return s;
}

inline std::unique_ptr<Mesh> toMesh(const Sphere& s)
{
    std::unique_ptr<Mesh> m(new Mesh());
    for (const vec3& p : s.points)
        m->addVertex(p);
    for (std::size_t i = 0; i < s.triangles.size(); i += 3)
        m->addFace({s.triangles[i], s.triangles[i + 1], s.triangles[i + 2]});
    m->rebuild(BoundsMode::BoxOnly);
    return m;
}

// The pair of one size: B shifted along an irregular direction by 1.5 radii
// (so that the spheres overlap by half a radius) and turned a little.
struct SpherePair {
    Sphere a, b;
    SpherePair(int segments, int rings)
    {
        a = makeSphere(segments, rings, mat34());
        dvec3 axis(0.3, 0.5, 0.8), dir(1, 0.31, 0.17);
        axis /= axis.length();
        dir /= dir.length();
        const mat34 place(rotationAboutAxis(axis, std::sin(0.37), std::cos(0.37)), dir * 1.5);
        b = makeSphere(segments, rings, place);
    }
};

// The pair of about 1,000,000 triangles per sphere.
constexpr int kLargeSegments = 1000, kLargeRings = 500;

} // namespace tam::bench
