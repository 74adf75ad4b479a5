// The triangle arrays a mesh is drawn from: fan order, faces that need more
// than a fan, per-corner normals and materials, face ids, and meshes whose
// records cannot all be drawn.
#include "MeshBuilders.h"
#include "Scene/Elements/Mesh/MeshBuffers.h"
#include "math/Half.h"

#include <gtest/gtest.h>

#include <vector>

namespace tam::test {
namespace {

struct Arrays {
    std::vector<float> positions;
    std::vector<uint16_t> normals;
    std::vector<int32_t> ids;
    std::vector<int16_t> materials;
    std::vector<uint8_t> colors, lights;
    int written = 0;

    explicit Arrays(const Mesh& m, const vec3* stroke = nullptr)
    {
        const int n = meshArrayVertexCount(m);
        positions.assign(size_t(3 * n), -1.0f);
        normals.assign(size_t(3 * n), 0xFFFF);
        ids.assign(size_t(3 * n), -7);
        materials.assign(size_t(2 * n), -7);
        colors.assign(size_t(4 * n), 7);
        lights.assign(size_t(4 * n), 7);
        MeshArrays out;
        out.positions = positions.data();
        out.normals = normals.data();
        out.ids = ids.data();
        out.materials = materials.data();
        out.colors = colors.data();
        out.lights = lights.data();
        written = writeMeshArrays(m, out, stroke);
        EXPECT_EQ(written, n);
    }

    vec3 position(int i) const { return vec3(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]); }
    vec3 normal(int i) const { return halfToVector3(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]); }
    int id(int i, int k) const { return ids[size_t(3 * i + k)]; }
};

// The quad addFace([A, B, C, D]): half-edge j runs into corner j, so the
// first half-edge runs D -> A. Half-edge j gets the normal (j, 0, 1) so that
// the source of every corner's normal shows.
Mesh quad()
{
    Mesh m;
    m.addVertex(vec3(0, 0, 0));
    m.addVertex(vec3(1, 0, 0));
    m.addVertex(vec3(1, 1, 0));
    m.addVertex(vec3(0, 1, 0));
    m.addFace({0, 1, 2, 3});
    for (int j = 0; j < 4; ++j)
        m.edges.setNormal(size_t(j), vec3(float(j), 0, 1));
    return m;
}

TEST(MeshBuffers, AQuadIsTwoFanTrianglesWithTheNormalOfTheHalfEdgeEndingAtEachCorner)
{
    const Mesh m = quad();
    const Arrays a(m);
    ASSERT_EQ(a.written, 6);
    // (c0, c1, c2), (c0, c2, c3) with c0 the start of the first half-edge:
    // (D, A, B), (D, B, C).
    const int corner[6] = {3, 0, 1, 3, 1, 2};
    for (int i = 0; i < 6; ++i)
        expectNear(a.position(i), m.verts[size_t(corner[i])].position, 0.0f);
    // Every corner takes the normal of the half-edge that ends at it; c0's
    // is the face's last half-edge (C -> D), so vertices 0 and 3 agree.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a.normal(i).x, float(corner[i])) << i;
        EXPECT_EQ(a.normal(i).z, 1.0f);
    }
}

TEST(MeshBuffers, PolygonSizesGiveTheirTriangleCounts)
{
    struct Case {
        int corners;
        int vertices;
    };
    for (const Case c : {Case{3, 3}, Case{4, 6}, Case{5, 9}, Case{8, 18}}) {
        Mesh m;
        std::vector<int> loop;
        for (int i = 0; i < c.corners; ++i) {
            const float a = 6.2831853f * float(i) / float(c.corners);
            loop.push_back(m.addVertex(vec3(std::cos(a), std::sin(a), 0)));
        }
        m.addFace(loop);
        EXPECT_EQ(meshArrayVertexCount(m), c.vertices) << c.corners;
        EXPECT_EQ(Arrays(m).written, c.vertices);
    }
}

TEST(MeshBuffers, IdsAreComponentPatchAndFaceIndexForEveryVertexOfTheFace)
{
    Mesh m;
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    ASSERT_GE(m.faces.size(), 3u);
    m.faces[2].patch = 41;
    m.faces[2].component = -5; // sign-extended from the 27-bit field
    const Arrays a(m);
    ASSERT_EQ(a.written, 36);
    for (int f = 0; f < 6; ++f)
        for (int i = 6 * f; i < 6 * f + 6; ++i) {
            EXPECT_EQ(a.id(i, 2), f);
            EXPECT_EQ(a.id(i, 1), m.faces[size_t(f)].patch);
            EXPECT_EQ(a.id(i, 0), int(m.faces[size_t(f)].component));
        }
    EXPECT_EQ(a.id(12, 0), -5);
    EXPECT_EQ(a.id(17, 1), 41);
}

TEST(MeshBuffers, CornerRecordsGiveHighBytesAndRawMaterialValues)
{
    Mesh m = quad();
    m.setAttributeKind(AttributeLayout::Materials);
    ASSERT_EQ(m.cornerMaterials.size(), 4u);
    // Defaults are white: 0xFFFF gives 255.
    Mesh::CornerMaterial& c = m.cornerMaterials[0]; // half-edge 0 ends at A, which is c1
    c.Color = {0x80FF, 0x0100, 0x00FF, 0xFFFF};
    c.Light = {0x1234, 0xFF00, 0, 0x7F80};
    c.Rough = -32766;
    c.Metal = 1234;
    const Arrays a(m);
    // Vertex 1 is c1 (half-edge 0).
    EXPECT_EQ(std::vector<uint8_t>(a.colors.begin() + 4, a.colors.begin() + 8),
              (std::vector<uint8_t>{0x80, 0x01, 0x00, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(a.lights.begin() + 4, a.lights.begin() + 8),
              (std::vector<uint8_t>{0x12, 0xFF, 0x00, 0x7F}));
    EXPECT_EQ(a.materials[2], -32766);
    EXPECT_EQ(a.materials[3], 1234);
    for (int i : {0, 2, 3, 4, 5}) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(a.colors[size_t(4 * i + k)], 255) << i;
        EXPECT_EQ(a.materials[size_t(2 * i)], 0);
    }
}

TEST(MeshBuffers, DeadFacesAndBrokenLoopsAreLeftOutAndTheCountAgrees)
{
    Mesh m;
    addGrid(m, 2); // four quads
    m.faces[1].set(Mesh::ffAlive, false);
    EXPECT_EQ(meshArrayVertexCount(m), 18);
    const Arrays a(m);
    // Face indices still count every record.
    std::vector<int> faces;
    for (int i = 0; i < a.written; i += 6)
        faces.push_back(a.id(i, 2));
    EXPECT_EQ(faces, (std::vector<int>{0, 2, 3}));

    // A loop leaving the half-edge list and one pointing at a missing vertex.
    m.edges[size_t(m.faces[2].edge)].next = 9999;
    m.edges[size_t(m.faces[3].edge)].v1 = 9999;
    EXPECT_EQ(meshArrayVertexCount(m), 6);
    EXPECT_EQ(Arrays(m).written, 6);
}

TEST(MeshBuffers, StrokePositionsReplaceTheRecordsPositions)
{
    const Mesh m = quad();
    const std::vector<vec3> stroke = {vec3(5, 0, 0), vec3(6, 0, 0), vec3(7, 0, 0), vec3(8, 0, 0)};
    const Arrays a(m, stroke.data());
    const int corner[6] = {3, 0, 1, 3, 1, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.position(i).x, stroke[size_t(corner[i])].x);
}

// The 2D cross product of (b - a) and (c - a): twice the signed area.
float signedArea2(const vec3& a, const vec3& b, const vec3& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Faces with a reflex corner, their first corner placed so that a fan from
// it would cover area outside the face: the triangles follow the outline,
// wind like the face, cover exactly its area, and every corner keeps the
// attributes of the half-edge that ends at it.
TEST(MeshBuffers, AFaceWithAReflexCornerIsFilledWithinItsOutline)
{
    struct Case {
        const char* name;
        std::vector<vec3> corners; // counter-clockwise seen from +z; the last is c0
        float area;
    };
    const Case cases[] = {
        {"an L",
         {vec3(1, 0.5f, 0), vec3(0.5f, 0.5f, 0), vec3(0.5f, 1, 0), vec3(0, 1, 0), vec3(0, 0, 0), vec3(1, 0, 0)},
         0.75f},
        {"a dart", {vec3(0.5f, 0.3f, 0), vec3(0, 1, 0), vec3(-1, 0, 0), vec3(1, 0, 0)}, 0.9f},
        {"a comb",
         {vec3(3, 1, 0), vec3(2, 1, 0), vec3(2, 0.2f, 0), vec3(1.5f, 1, 0), vec3(1, 1, 0), vec3(1, 0.2f, 0),
          vec3(0, 1, 0), vec3(0, 0, 0), vec3(3, 0, 0)},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        std::vector<int> loop;
        for (const vec3& p : c.corners)
            loop.push_back(m.addVertex(p));
        m.addFace(loop);
        const int n = int(loop.size());
        for (int j = 0; j < n; ++j)
            m.edges.setNormal(size_t(j), vec3(float(j), 0, 1)); // half-edge j ends at corner j
        const Arrays a(m);
        ASSERT_EQ(a.written, 3 * (n - 2));
        float area = 0;
        for (int t = 0; t < a.written; t += 3) {
            const float twice = signedArea2(a.position(t), a.position(t + 1), a.position(t + 2));
            EXPECT_GT(twice, 0) << "triangle " << t / 3 << " winds like the face";
            area += twice / 2;
        }
        float outline = 0;
        for (int j = 0; j < n; ++j)
            outline += signedArea2(vec3(0, 0, 0), c.corners[size_t(j)], c.corners[size_t((j + 1) % n)]) / 2;
        EXPECT_NEAR(area, outline, 1e-5f) << "no area outside the face, none left out";
        if (c.area > 0) {
            EXPECT_NEAR(outline, c.area, 1e-5f);
        }
        for (int i = 0; i < a.written; ++i) {
            const int j = int(a.normal(i).x);
            ASSERT_TRUE(j >= 0 && j < n);
            expectNear(a.position(i), c.corners[size_t(j)], 0.0f);
        }

        // The layout of partial uploads places the same corners, and says
        // its triangles depend on the positions.
        MeshArrayLayout layout;
        makeMeshArrayLayout(m, 64, layout);
        ASSERT_EQ(layout.vertexCount(), a.written);
        EXPECT_TRUE(layout.outlineFaces);
        for (int i = 0; i < a.written; ++i)
            expectNear(m.verts[size_t(layout.cornerVertex[size_t(i)])].position, a.position(i), 0.0f);
    }

    // A convex face keeps its fan, and its layout holds for any positions.
    const Mesh convex = quad();
    MeshArrayLayout layout;
    makeMeshArrayLayout(convex, 64, layout);
    EXPECT_FALSE(layout.outlineFaces);
    EXPECT_EQ(layout.cornerVertex, (std::vector<int32_t>{3, 0, 1, 3, 1, 2}));
}

} // namespace
} // namespace tam::test
