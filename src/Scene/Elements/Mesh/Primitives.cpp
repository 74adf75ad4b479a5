// The flat shapes and the Platonic solids, built from fixed lists.
#include "Scene/Elements/Mesh/Primitives.h"

#include "Scene/Elements/Mesh/Mesh.h"

#include <cmath>
#include <vector>

namespace tam {

namespace {

// The vertices and faces in order, every edge sharp or none, then the
// rebuild with the shape's bounds mode.
Mesh* solidFromLists(const std::vector<vec3>& vertices, const std::vector<std::vector<int>>& faces,
                     BoundsMode boundsMode)
{
    // No per-corner attributes are stored in this layout; createXYZCubeMesh needs them and so
    // builds its mesh itself.
    auto* mesh = new Mesh(AttributeLayout::None);
    for (const vec3& v : vertices)
        mesh->addVertex(v);
    // The indices count vertices in the order added above, starting from an empty mesh. Each face
    // gets one sharp flag per index, so triangles, quads and pentagons all pass through the same
    // loop.
    for (const std::vector<int>& f : faces)
        mesh->addFace(f, std::vector<bool>(f.size(), true));
    mesh->rebuild(boundsMode);
    return mesh;
}

// Corner i + 4 lies straight above corner i. Both cubes index this list through kCubeFaces, so
// reordering it means rewriting the faces too.
const std::vector<vec3> kCubeCorners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                        {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Wound to face outward: 3, 2, 1 runs along +x and then -y, whose cross product is -z, the outside
// of the bottom. The order of the faces also selects the colours in createXYZCubeMesh.
const std::vector<std::vector<int>> kCubeFaces = {{3, 2, 1, 0}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                  {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};

} // namespace

Mesh* createQuad()
{
    auto* mesh = new Mesh(AttributeLayout::None);
    for (const vec3& p : {vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0), vec3(0, 1, 0)}) {
        const int v = mesh->addVertex(p);
        mesh->verts[v].set(Mesh::vfSharp | Mesh::vfAnchor, true);
    }
    // The corners were added counter-clockwise seen from +z, so listing them backwards turns the
    // face to -z.
    mesh->addFace({3, 2, 1, 0});
    mesh->rebuild(BoundsMode::BoxCentre);
    return mesh;
}

Mesh* createPolygon(int n, bool sharp)
{
    auto* mesh = new Mesh(AttributeLayout::None);
    // Leaves before any corner is made and without a rebuild. A negative n must not get further,
    // since the cast to std::size_t below would ask for an enormous flag list.
    if (n < 3)
        return mesh;
    const float step = float(2.0 * kPi / double(n));
    std::vector<int> corners;
    for (int i = 0; i < n; ++i) {
        // Multiplying the step by i keeps rounding errors from adding up around the ring.
        const float a = float(i) * step;
        // Sine goes in x and cosine in y, so n = 4 gives about (0, 1), (1, 0), (0, -1), (-1, 0).
        // That is already clockwise from +z, and the face can take the corners in the order added,
        // unlike the quad.
        const int v = mesh->addVertex(vec3(std::sin(a), std::cos(a), 0.0f));
        if (sharp)
            mesh->verts[v].set(Mesh::vfSharp | Mesh::vfAnchor, true);
        corners.push_back(v);
    }
    mesh->addFace(corners, std::vector<bool>(std::size_t(n), sharp));
    mesh->rebuild(BoundsMode::Centroid);
    return mesh;
}

Mesh* createTetrahedron()
{
    // h is the height of a face, about 0.866, and t the distance from a base edge to the base's
    // centre, about 0.289. The apex stands over that centre, so h is the slant and t the flat leg
    // of a right triangle whose other leg is z, about 0.816.
    const float h = std::sqrt(3.0f) * 0.5f;
    const float t = h / 3.0f;
    const float z = std::sqrt(h * h - t * t);
    return solidFromLists({{0, 0, 0}, {1, 0, 0}, {0.5f, h, 0}, {0.5f, t, z}},
                          {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}, BoundsMode::Centroid);
}

Mesh* createCube()
{
    return solidFromLists(kCubeCorners, kCubeFaces, BoundsMode::BoxCentre);
}

Mesh* createXYZCubeMesh()
{
    auto* mesh = new Mesh(AttributeLayout::Materials);
    for (const vec3& v : kCubeCorners)
        mesh->addVertex(v);
    // Faces in the order of createCube: z = 0, z = 1, y = 0, y = 1, x = 0, x = 1.
    const wvec4 colours[6] = {{0, 0, 0x8000, 0}, {0, 0, 0xFFFF, 0}, {0, 0x8000, 0, 0},
                              {0, 0xFFFF, 0, 0}, {0x8000, 0, 0, 0}, {0xFFFF, 0, 0, 0}};
    for (int f = 0; f < 6; ++f) {
        // One corner value is copied to all four corners, so each face has a single flat colour.
        Mesh::CornerMaterial corner;
        corner.Color = colours[f];
        mesh->addFace(kCubeFaces[std::size_t(f)], std::vector<bool>(4, true),
                      std::vector<Mesh::CornerMaterial>(4, corner));
    }
    mesh->rebuild(BoundsMode::BoxCentre);
    return mesh;
}

Mesh* createOctahedron()
{
    // Opposite vertices sit in pairs (0 and 1, 2 and 3, 4 and 5). Each face takes one vertex from
    // each pair, which gives 2 x 2 x 2 = 8 faces.
    return solidFromLists({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
                          {{0, 4, 3}, {0, 5, 2}, {1, 4, 2}, {1, 5, 3}, {2, 4, 0}, {2, 5, 1}, {3, 4, 1}, {3, 5, 0}},
                          BoundsMode::Centroid);
}

Mesh* createDodecahedron()
{
    // The golden ratio b and its inverse a: a * a + b * b is 3, so these vertices lie as far out
    // as the (±1, ±1, ±1) ones. The edge length is 2a, as between vertices 0 and 1.
    const float a = 0.618034f, b = 1.618034f;
    return solidFromLists({{-a, 0, b},  {a, 0, b},  {-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1}, {1, -1, -1},
                           {1, -1, 1},  {1, 1, -1}, {1, 1, 1},    {b, a, 0},   {b, -a, 0},  {-b, a, 0}, {-b, -a, 0},
                           {-a, 0, -b}, {a, 0, -b}, {0, b, a},    {0, b, -a},  {0, -b, a},  {0, -b, -a}},
                          {{0, 3, 18, 7, 1},
                           {0, 5, 12, 13, 3},
                           {1, 9, 16, 5, 0},
                           {2, 19, 18, 3, 13},
                           {4, 17, 8, 15, 14},
                           {6, 15, 8, 10, 11},
                           {7, 11, 10, 9, 1},
                           {8, 17, 16, 9, 10},
                           {11, 7, 18, 19, 6},
                           {12, 5, 16, 17, 4},
                           {13, 12, 4, 14, 2},
                           {14, 15, 6, 19, 2}},
                          BoundsMode::Centroid);
}

Mesh* createIcosahedron()
{
    // q / p is the golden ratio, which makes all edges 2p long, and p * p + q * q is about 4,
    // which gives the radius of 2. Changing one constant alone breaks the regular shape.
    const float p = 1.05146f, q = 1.7013f;
    return solidFromLists({{-p, 0, q},
                           {p, 0, q},
                           {-p, 0, -q},
                           {p, 0, -q},
                           {0, q, p},
                           {0, q, -p},
                           {0, -q, p},
                           {0, -q, -p},
                           {q, p, 0},
                           {-q, p, 0},
                           {q, -p, 0},
                           {-q, -p, 0}},
                          {{0, 6, 1},  {0, 11, 6}, {1, 4, 0},  {1, 8, 4},  {1, 10, 8}, {2, 5, 3}, {2, 9, 5},
                           {2, 11, 9}, {3, 7, 2},  {3, 10, 7}, {4, 8, 5},  {4, 9, 0},  {5, 8, 3}, {5, 9, 4},
                           {6, 10, 1}, {6, 11, 7}, {7, 10, 6}, {7, 11, 2}, {8, 10, 3}, {9, 11, 0}},
                          BoundsMode::Centroid);
}

} // namespace tam
