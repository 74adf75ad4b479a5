// Shapes made of rings around the z axis, and spheres made by subdivision.
#include "Scene/Elements/Mesh/Primitives.h"

#include "Scene/Elements/Mesh/Mesh.h"

#include <cmath>
#include <vector>

namespace tam {

Mesh* createCylinder(int segments, bool caps, bool sharpSides)
{
    auto* mesh = new Mesh(AttributeLayout::None);
    const int s = segments;
    if (s < 3)
        return mesh;
    // The ring angle is a running float sum, not i times the step.
    const float step = float(2.0 * kPi / double(s));
    std::vector<vec3> ring;
    float a = 0.0f;
    for (int i = 0; i < s; ++i) {
        ring.push_back(vec3(std::cos(a), std::sin(a), 0.0f));
        a += step;
    }
    for (float z : {-1.0f, 1.0f})
        for (const vec3& p : ring)
            mesh->addVertex(vec3(p.x, p.y, z));
    // The centres are added even without caps; the rebuild drops them then.
    mesh->addVertex(vec3(0, 0, -1));
    mesh->addVertex(vec3(0, 0, 1));

    for (int n = 0; n < s; ++n) {
        const int f = (n + 1) % s;
        mesh->addFace({f, s + f, s + n, n}, {sharpSides, true, sharpSides, true});
    }
    if (caps) {
        for (int n = 0; n < s; ++n)
            mesh->addFace({(n + 1) % s, n, 2 * s}, {true, false, false});
        for (int k = 1; k <= s; ++k)
            mesh->addFace({s + k - 1, s + (k % s), 2 * s + 1}, {true, false, false});
    }
    mesh->rebuild(BoundsMode::BoxCentre);
    return mesh;
}

Mesh* createCapsuleHull(float r1, float r2, float length, int segments, bool sharpRims)
{
    auto* mesh = new Mesh(AttributeLayout::None);
    const int n = segments;
    if (n < 3)
        return mesh;
    const float L = length;
    const float t = float(2.0 * kPi / double(n));
    const float e = float(kPi / double(n));
    std::vector<vec3> dir;
    for (int j = 0; j < n; ++j) {
        const float a = float(j) * t;
        dir.push_back(vec3(std::cos(a), std::sin(a), 0.0f));
    }
    auto addRing = [&](float z, float rho) {
        const int start = int(mesh->verts.size());
        for (const vec3& d : dir)
            mesh->addVertex(vec3(rho * d.x, rho * d.y, z));
        return start;
    };
    auto joinRings = [&](int A, int B, const std::vector<bool>& sharp) {
        for (int j = 0; j < n; ++j) {
            const int k = (j + 1) % n;
            mesh->addFace({A + k, A + j, B + j, B + k}, sharp);
        }
    };
    auto capTop = [&](int ring) {
        for (int j = 0; j < n; ++j)
            mesh->addFace({0, ring + j, ring + (j + 1) % n});
    };
    auto capBottom = [&](int ring) {
        for (int j = 0; j < n; ++j)
            mesh->addFace({ring + (j + 1) % n, ring + j, 1});
    };

    // Sine of the angle between the axis and the tangent cone's side. Where
    // it is not below 1 in magnitude, or cannot be formed (no length between
    // equal spheres), one sphere holds the other and the hull is that sphere.
    const float slope = (r2 - r1) / L;
    const bool nested = r2 > r1 + L || r1 > r2 + L || !(std::abs(slope) < 1.0f);
    if (nested) {
        const float R = r1 > r2 ? r1 : r2;
        const float zc = r1 > r2 ? -L / 2 : L / 2;
        mesh->addVertex(vec3(0, 0, zc + R));
        mesh->addVertex(vec3(0, 0, zc - R));
        int previous = -1;
        for (int i = 1; i <= n - 1; ++i) {
            const float polar = float(i) * e;
            const int ring = addRing(std::cos(polar) * R + zc, std::sin(polar) * R);
            if (previous < 0)
                capTop(ring);
            else
                joinRings(previous, ring, {});
            previous = ring;
        }
        capBottom(previous);
        mesh->rebuild(BoundsMode::BoxCentre);
        return mesh;
    }

    // Polar angle (from +z) of the circles where the cone touches the spheres.
    const float f = float(double(float(std::asin(double(slope)))) + kPi / 2);
    const int g = int(std::trunc(f / e)) + 1; // top rings
    const float D = f / float(g);
    const int F = 1 - int(std::trunc((double(f) - kPi) / double(e))); // bottom rings
    const float G = float((kPi - double(f)) / double(F));

    mesh->addVertex(vec3(0, 0, r2 + L / 2));
    mesh->addVertex(vec3(0, 0, -r1 - L / 2));
    const std::vector<bool> none;
    const std::vector<bool> alongB = {false, false, sharpRims, false};
    const std::vector<bool> alongBoth = {sharpRims, false, sharpRims, false};
    const std::vector<bool> alongA = {sharpRims, false, false, false};
    int previous = -1;
    for (int i = 1; i <= g; ++i) {
        const float polar = float(i) * D;
        const int ring = addRing(std::cos(polar) * r2 + L / 2, std::sin(polar) * r2);
        if (previous < 0)
            capTop(ring);
        else
            joinRings(previous, ring, i == g ? alongB : none);
        previous = ring;
    }
    for (int i = 0; i < F; ++i) {
        const float polar = float(i) * G + f;
        const int ring = addRing(std::cos(polar) * r1 - L / 2, std::sin(polar) * r1);
        joinRings(previous, ring, i == 0 ? alongBoth : (i == 1 ? alongA : none));
        previous = ring;
    }
    capBottom(previous);
    mesh->rebuild(BoundsMode::BoxCentre);
    return mesh;
}

Mesh* createCapsule(float radius, float length, int segments, bool sharpRims)
{
    return createCapsuleHull(radius, radius, length, segments, sharpRims);
}

Mesh* Mesh::subdividedSphere(int levels, SharpMarks sharp, Subdivision subdivision, SourceMesh source)
{
    Mesh* result = clone();
    if (source == SourceMesh::Delete)
        delete this;
    // Every level projects onto the sphere of the placement the mesh had at
    // the start: subdivision leaves Offset and Scale alone.
    for (int level = 0; level < levels; ++level) {
        result->subdivide(subdivision == Subdivision::Smooth);
        result->projectToSphere();
    }
    if (sharp == SharpMarks::Clear)
        result->clearSharpMarks();
    return result;
}

} // namespace tam
