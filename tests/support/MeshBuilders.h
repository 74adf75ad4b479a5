#pragma once
// Small meshes for tests, built raw with addFace (callers rebuild when they
// want a consistent mesh), and a fixture that captures log lines and checks
// that no element outlives its test.
#include "Scene/Communicate.h"
#include "LogCapture.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace tam::test {

// The mesh invariants, with the violations as the failure message.
#define EXPECT_MESH_VALID(mesh, ...) EXPECT_EQ(::tam::checkMesh((mesh), ##__VA_ARGS__), std::string())

// Unit cube [0,1]^3: vertex x + 2y + 4z, six quads facing outwards.
inline void addCube(Mesh& m, const std::vector<bool>& sharp = {})
{
    const int base = int(m.verts.size());
    for (int i = 0; i < 8; ++i)
        m.addVertex(vec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads)
        m.addFace({base + q[0], base + q[1], base + q[2], base + q[3]}, sharp);
}

// Flat n x n grid of quads in the plane z = 0, vertex x + (n + 1) y, facing +z.
inline void addGrid(Mesh& m, int n)
{
    const int base = int(m.verts.size());
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            m.addVertex(vec3(float(x), float(y), 0.0f));
    auto at = [&](int x, int y) { return base + x + (n + 1) * y; };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            m.addFace({at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)});
}

// The points as new vertices and the faces over them (indices counted from
// the first of the points).
inline void addPolygons(Mesh& m, const std::vector<vec3>& points, const std::vector<std::vector<int>>& faces)
{
    const int base = int(m.verts.size());
    for (const vec3& p : points)
        m.addVertex(p);
    for (std::vector<int> f : faces) {
        for (int& i : f)
            i += base;
        m.addFace(f);
    }
}

// A cube of the given edge about its own origin, rebuilt with box bounds;
// sharp marks the edges of each face as in addCube.
inline Mesh* centredCube(double size, const std::vector<bool>& sharp = {})
{
    auto* mesh = new Mesh;
    addCube(*mesh, sharp);
    for (auto& v : mesh->verts)
        v.position = (v.position - vec3(0.5f, 0.5f, 0.5f)) * float(size);
    mesh->rebuild(BoundsMode::BoxOnly);
    return mesh;
}

// Rebuilt small meshes: the 3-4-5 right triangle in z = 0, the unit cube
// (centroid bounds) and an n x n grid.
inline Mesh builtTriangle345()
{
    Mesh m(tam::AttributeLayout::None);
    m.addVertex(vec3(0, 0, 0));
    m.addVertex(vec3(3, 0, 0));
    m.addVertex(vec3(0, 4, 0));
    m.addFace({0, 1, 2});
    m.rebuild(BoundsMode::BoxOnly);
    return m;
}

inline Mesh builtCube()
{
    Mesh m(tam::AttributeLayout::None);
    addCube(m);
    m.rebuild(BoundsMode::Centroid);
    return m;
}

inline Mesh builtGrid(int n)
{
    Mesh m(tam::AttributeLayout::None);
    addGrid(m, n);
    m.rebuild(BoundsMode::BoxOnly);
    return m;
}

// Closed tetrahedron on four existing vertices, facing outwards when
// a, b, c turn counter-clockwise seen from d's far side.
inline void addTetrahedron(Mesh& m, int a, int b, int c, int d)
{
    m.addFace({a, c, b});
    m.addFace({a, b, d});
    m.addFace({b, c, d});
    m.addFace({c, a, d});
}

// Two tetrahedra touching at one vertex (the last one added): its corners
// form two fans, and its stored half-edge opens only one of them.
inline int addTetrahedraTouchingAtAVertex(Mesh& m)
{
    const vec3 corners[6] = {{-2, -1, -1}, {-2, 1, -1}, {-2, 0, 1}, {2, -1, -1}, {2, 1, -1}, {2, 0, 1}};
    for (const vec3& p : corners)
        m.addVertex(p);
    const int apex = m.addVertex(vec3(0, 0, 0));
    addTetrahedron(m, 0, 1, 2, apex);
    addTetrahedron(m, 3, 5, 4, apex);
    return apex;
}

inline bool finite(const vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline void expectNear(const vec3& a, const vec3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The vertex positions in vertex order.
inline std::vector<vec3> positionsOf(const Mesh& m)
{
    std::vector<vec3> out;
    for (const Mesh::Vertex& v : m.verts)
        out.push_back(v.position);
    return out;
}

// Whether two lists of points are the same bit for bit.
inline bool sameBits(const std::vector<vec3>& a, const std::vector<vec3>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(vec3)) == 0;
}

// Six times the enclosed volume, about the origin (positive for outward faces).
inline double signedVolume6(const Mesh& m)
{
    double v = 0;
    for (const Mesh::Face& f : m.faces) {
        const std::vector<int> c = m.faceVertices(f);
        const dvec3 a(m.verts[c[0]].position);
        for (std::size_t i = 1; i + 1 < c.size(); ++i)
            v += dot(a, cross(dvec3(m.verts[c[i]].position), dvec3(m.verts[c[i + 1]].position)));
    }
    return v;
}

// The positions of a face's corners in loop order, for comparing geometry
// across renumbering.
inline std::vector<vec3> faceCornerPositions(const Mesh& m, int f)
{
    std::vector<vec3> out;
    for (int v : m.faceVertices(m.faces[f]))
        out.push_back(m.verts[v].position);
    return out;
}

// The first record in which two meshes differ in any field (positions bit
// for bit), or an empty string.
inline std::string firstDifference(const Mesh& a, const Mesh& b)
{
    if (a.verts.size() != b.verts.size() || a.edges.size() != b.edges.size() || a.faces.size() != b.faces.size() ||
        a.cornerMaterials.size() != b.cornerMaterials.size() || a.TriangleTotal != b.TriangleTotal)
        return "record counts or triangle totals";
    for (std::size_t i = 0; i < a.verts.size(); ++i) {
        const Mesh::Vertex &x = a.verts[i], &y = b.verts[i];
        if (std::memcmp(&x.position, &y.position, sizeof(vec3)) != 0 || x.e != y.e || x.flags != y.flags)
            return "vertex " + std::to_string(i);
    }
    for (std::size_t i = 0; i < a.edges.size(); ++i) {
        const Mesh::Edge &x = a.edges[i], &y = b.edges[i];
        if (x.v0 != y.v0 || x.v1 != y.v1 || x.prev != y.prev || x.next != y.next || x.twin != y.twin ||
            x.face != y.face || x.flags != y.flags ||
            std::memcmp(a.edges.normal(i), b.edges.normal(i), sizeof(Mesh::CornerNormal)) != 0)
            return "half-edge " + std::to_string(i);
    }
    for (std::size_t i = 0; i < a.faces.size(); ++i) {
        const Mesh::Face &x = a.faces[i], &y = b.faces[i];
        if (x.edge != y.edge || x.patch != y.patch || x.component != y.component || x.flags != y.flags ||
            std::memcmp(&a.faces.normals[i], &b.faces.normals[i], sizeof(Mesh::FaceShading)) != 0)
            return "face " + std::to_string(i);
    }
    for (std::size_t i = 0; i < a.cornerMaterials.size(); ++i)
        if (a.cornerMaterials[i] != b.cornerMaterials[i])
            return "corner " + std::to_string(i);
    return {};
}

// Captures log lines and checks that every element made in a test is gone
// at its end.
class MeshFixture : public ::testing::Test, protected LogCapture {
protected:
    void SetUp() override
    {
        elements = Element::COUNT;
        Communicate::instance().MuteNextLog = false;
    }
    void TearDown() override
    {
        Communicate::instance().MuteNextLog = false;
        EXPECT_EQ(Element::COUNT, elements);
    }

    int elements = 0;
};

} // namespace tam::test
