/*
 * Builds convex hulls of point clouds and checks that the meshes are valid, closed and face
 * outward. Solid clouds, flat ones and ones too degenerate to hull are each covered, both while
 * drawing and for the finished shape, which the last argument of buildConvexHull tells apart. The
 * vertices already in a mesh take part in its next build, so a hull can grow step by step. The
 * checks rest on helpers for face normals and the signed volume, and on the messages the fixture
 * collects in logs, which stay empty when a build has nothing to report.
 */
#include "MeshBuilders.h"

#include "Scene/Elements/Mesh/ConvexHullBuilder.h"
#include "Scene/Elements/Mesh/MeshFromPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tam;
using tam::test::MeshFixture;

namespace {

using tam::test::signedVolume6;

// The bits of i are the coordinates: i = 5 is binary 101 and gives (1, 0, 1).
std::deque<vec3> cubeCorners()
{
    std::deque<vec3> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(vec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    return points;
}

// Adds up the cross products of a triangle fan around corner 0. The sum is not normalised: for a
// flat face its length is twice the area, which the area check further down relies on, and a
// sliver gives almost zero.
dvec3 faceNormal(const Mesh& m, const Mesh::Face& f)
{
    const std::vector<int> c = m.faceVertices(f);
    dvec3 n;
    for (std::size_t i = 1; i + 1 < c.size(); ++i)
        n += cross(dvec3(m.verts[c[i]].position - m.verts[c[0]].position),
                   dvec3(m.verts[c[i + 1]].position - m.verts[c[0]].position));
    return n;
}

// A closed hull facing outward: every half-edge paired, each face's plane
// holding every vertex on its inner side, and every given point inside.
void expectOutwardClosedHull(const Mesh& m, const std::deque<vec3>& points)
{
    EXPECT_MESH_VALID(m);
    // A negative twin marks an edge without a neighbouring face. The ASSERT leaves just this
    // helper, and the calling test goes on.
    for (const Mesh::Edge& e : m.edges)
        ASSERT_GE(e.twin, 0) << "the hull is not closed";
    // Six times the enclosed volume, positive when the faces turn outward. One face turned the
    // wrong way can still leave the sum positive, so each face is checked below as well.
    EXPECT_GT(signedVolume6(m), 0.0);
    for (const Mesh::Face& f : m.faces) {
        const dvec3 n = faceNormal(m, f);
        if (n.length() < 1e-9)
            continue; // a sliver has no direction to check
        // With a unit normal the dot product below is a distance, so the tolerance means the same
        // for large and small faces.
        const dvec3 unit = n / n.length();
        const dvec3 a(m.verts[m.faceVertices(f)[0]].position);
        for (const vec3& p : points)
            EXPECT_LE(dot(unit, dvec3(p) - a), 1e-4) << "a point lies outside a face";
    }
}

} // namespace

class HullTest : public MeshFixture { };

TEST_F(HullTest, CubeCornersGiveTwelveOutwardTrianglesSharpOnlyOnTheCubeEdges)
{
    MeshFromPoints hull;
    buildConvexHull(hull, cubeCorners(), true);
    EXPECT_EQ(hull.verts.size(), 8u);
    // Six square sides, each split into two triangles.
    EXPECT_EQ(hull.faces.size(), 12u);
    EXPECT_EQ(hull.TriangleTotal, 12);
    expectOutwardClosedHull(hull, cubeCorners());
    EXPECT_NEAR(signedVolume6(hull), 6.0, 1e-5);
    // Each face normal points away from the cube's centre.
    for (const Mesh::Face& f : hull.faces)
        EXPECT_GT(dot(faceNormal(hull, f), dvec3(hull.faceCentre(f)) - dvec3(0.5, 0.5, 0.5)), 0.0);
    // Only the 12 cube edges (both halves) are sharp; the diagonals of the
    // square sides are not.
    int sharp = 0;
    for (const Mesh::Edge& e : hull.edges) {
        const vec3 d = hull.verts[e.v1].position - hull.verts[e.v0].position;
        // Counts the axes along which the ends differ: one for a cube edge such as (0, 0, 0) to
        // (1, 0, 0), two for the diagonal of a side.
        const int axes = (d.x != 0) + (d.y != 0) + (d.z != 0);
        EXPECT_EQ(e.isSharp(), axes == 1);
        sharp += e.isSharp();
    }
    // Twelve cube edges with two halves each.
    EXPECT_EQ(sharp, 24);
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

TEST_F(HullTest, WhileDrawingEveryEdgeIsSharp)
{
    MeshFromPoints hull;
    buildConvexHull(hull, cubeCorners(), false);
    ASSERT_EQ(hull.faces.size(), 12u);
    EXPECT_MESH_VALID(hull);
    for (const Mesh::Edge& e : hull.edges)
        EXPECT_TRUE(e.isSharp());
    for (const Mesh::Vertex& v : hull.verts)
        EXPECT_TRUE(v.isSharp());
}

// Qhull's facets list their corners in no fixed turning order; built as
// listed, half of them face inward and the rebuild turns whole hulls round.
// Every cloud here must come out closed, outward and without a repair.
TEST_F(HullTest, SolidHullsOfManyCloudsFaceOutwardWithoutRepair)
{
    // The fixed seed makes each run use the same points. The lambdas share the generator by
    // reference, so their order in the list affects the points they draw.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const std::vector<std::pair<std::string, std::function<std::deque<vec3>()>>> clouds = {
        {"random cloud",
         [&] {
             std::deque<vec3> p;
             for (int i = 0; i < 300; ++i)
                 p.push_back(vec3(u(rng), u(rng), u(rng)));
             return p;
         }},
        {"grid on the surface of a box (many coplanar points)",
         [&] {
             std::deque<vec3> p;
             for (int i = 0; i <= 4; ++i)
                 for (int j = 0; j <= 4; ++j)
                     for (float s : {-1.0f, 1.0f}) {
                         p.push_back(vec3(s * 2, float(i), float(j)));
                         p.push_back(vec3(float(i), s, float(j)));
                         p.push_back(vec3(float(i), float(j), s * 3));
                     }
             return p;
         }},
        {"far from the origin",
         [&] {
             std::deque<vec3> p;
             // Near 2000 neighbouring floats are about 0.00012 apart, so these points are already
             // rounded noticeably compared with their spread of two units.
             for (int i = 0; i < 100; ++i)
                 p.push_back(vec3(1000 + u(rng), -2000 + u(rng), 500 + u(rng)));
             return p;
         }},
        {"thin slab, just over the flatness tolerance",
         [&] {
             std::deque<vec3> p;
             for (int i = 0; i < 60; ++i)
                 p.push_back(vec3(u(rng), u(rng), i % 2 ? 0.002f : 0.0f));
             return p;
         }},
        {"cube corners, each twice, reversed",
         [&] {
             std::deque<vec3> p;
             // Pushing each corner to the front twice reverses the order and gives 16 points with
             // 8 distinct positions.
             for (const vec3& c : cubeCorners()) {
                 p.push_front(c);
                 p.push_front(c);
             }
             return p;
         }},
    };
    for (const auto& cloud : clouds) {
        SCOPED_TRACE(cloud.first);
        // Drawn once per cloud, so both passes below build from the same points; calling the
        // lambda again would advance the generator.
        const std::deque<vec3> points = cloud.second();
        for (bool final : {false, true}) {
            MeshFromPoints hull;
            buildConvexHull(hull, points, final);
            ASSERT_FALSE(hull.faces.empty());
            expectOutwardClosedHull(hull, points);
        }
    }
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

TEST_F(HullTest, CoplanarPointsTakeTheFlatPath)
{
    const std::deque<vec3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    MeshFromPoints drawing;
    buildConvexHull(drawing, square, false);
    EXPECT_EQ(drawing.verts.size(), 4u);
    // While drawing, the flat square is simply its four corners and two triangles.
    EXPECT_EQ(drawing.faces.size(), 2u);
    EXPECT_MESH_VALID(drawing);

    MeshFromPoints finished;
    buildConvexHull(finished, square, true);
    // The finished flat shape may have more vertices than the corners given, so its area and plane
    // are checked instead of exact counts.
    EXPECT_GE(finished.verts.size(), 4u);
    EXPECT_MESH_VALID(finished);
    double area = 0;
    for (const Mesh::Face& f : finished.faces)
        area += faceNormal(finished, f).length() / 2;
    // The faces together must cover the unit square once; overlaps would add to the sum and holes
    // would reduce it.
    EXPECT_NEAR(area, 1.0, 1e-5);
    for (const Mesh::Vertex& v : finished.verts)
        EXPECT_NEAR(v.position.z, 0.0f, 1e-6f);

    // A tilted plane, with points inside and a wobble below the tolerance.
    const dvec3 o(1, 2, 3), a(0.6, 0.8, 0), b(0, 0, 1);
    std::deque<vec3> tilted;
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j)
            tilted.push_back(vec3(o + a * double(i) + b * double(j) + cross(a, b) * (((i + j) % 2) * 5e-5)));
    MeshFromPoints flat;
    buildConvexHull(flat, tilted, true);
    ASSERT_FALSE(flat.faces.empty());
    EXPECT_MESH_VALID(flat);
    // The bound of 1e-4 leaves room for the wobble of 5e-5 and for rounding to float.
    for (const Mesh::Vertex& v : flat.verts)
        EXPECT_NEAR(dot(dvec3(v.position) - o, cross(a, b)), 0.0, 1e-4);
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

// Qhull cannot hull these; its error is caught and the mesh stays empty.
TEST_F(HullTest, DegeneratePointSetsLeaveTheMeshEmpty)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<std::string, std::deque<vec3>>> cases = {
        {"one point", {{1, 2, 3}}},
        {"two points", {{0, 0, 0}, {1, 1, 1}}},
        {"collinear on an axis", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"collinear on a diagonal", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}},
        {"all equal", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
        {"not finite", {{nan, 0, 0}, {0, nan, 0}, {0, 0, nan}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        for (bool final : {false, true}) {
            MeshFromPoints hull;
            // The mesh starts with a vertex, so finding it empty proves that a failed build clears
            // what was there. It repeats a point of the set and thus does not change the case.
            hull.addVertex(c.second.front());
            buildConvexHull(hull, c.second, final);
            EXPECT_TRUE(hull.verts.empty());
            EXPECT_TRUE(hull.edges.empty());
            EXPECT_TRUE(hull.faces.empty());
            EXPECT_EQ(hull.TriangleTotal, 0);
        }
    }
    // Only the finished shape reports that nothing could be built.
    EXPECT_EQ(logs.size(), int(cases.size()));
}

TEST_F(HullTest, PointsThatAreNotFiniteAreLeftOut)
{
    std::deque<vec3> points = cubeCorners();
    // One bad point goes into the middle and one to the end, so filtering has to work at both
    // places.
    points.insert(points.begin() + 3, vec3(std::numeric_limits<float>::infinity(), 0, 0));
    points.push_back(vec3(0, std::numeric_limits<float>::quiet_NaN(), 0));
    MeshFromPoints hull;
    buildConvexHull(hull, points, true);
    EXPECT_EQ(hull.verts.size(), 8u);
    EXPECT_EQ(hull.faces.size(), 12u);
    // Compared with the clean corners, since a distance to an infinite or NaN point has no
    // meaning.
    expectOutwardClosedHull(hull, cubeCorners());
}

TEST_F(HullTest, AHullTakesItsOwnVerticesIntoTheNextBuild)
{
    MeshFromPoints hull;
    buildConvexHull(hull, cubeCorners(), false);
    // Points inside: the same shape.
    buildConvexHull(hull, {{0.5f, 0.5f, 0.5f}, {0.2f, 0.7f, 0.1f}}, true);
    // The second call passes inner points alone, so the eight corners can come just from the mesh
    // itself.
    EXPECT_EQ(hull.verts.size(), 8u);
    EXPECT_EQ(hull.faces.size(), 12u);
    EXPECT_NEAR(signedVolume6(hull), 6.0, 1e-5);
    // A point outside grows it; a planar hull grows into a solid.
    buildConvexHull(hull, {{0.5f, 0.5f, 2.0f}}, true);
    // The new point lies above the top side and hides none of the corners, so the eight corners
    // and the tip remain.
    EXPECT_EQ(hull.verts.size(), 9u);
    expectOutwardClosedHull(hull, cubeCorners());

    MeshFromPoints flat;
    buildConvexHull(flat, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false);
    // Three points make a single triangle, an open flat mesh; the fourth point, off its plane,
    // turns it into a tetrahedron with four faces.
    ASSERT_EQ(flat.faces.size(), 1u);
    buildConvexHull(flat, {{0.2f, 0.2f, 1}}, false);
    EXPECT_EQ(flat.verts.size(), 4u);
    EXPECT_EQ(flat.faces.size(), 4u);
    expectOutwardClosedHull(flat, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2f, 0.2f, 1}});

    // No vertices and no points: nothing happens.
    MeshFromPoints empty;
    empty.Offset = vec3(1, 2, 3);
    buildConvexHull(empty, {}, true);
    EXPECT_TRUE(empty.verts.empty());
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

TEST_F(HullTest, PointSetMeshesCopyTheirPointsAndTheDrawnKindsCloneWhole)
{
    ConvexHull hull;
    hull.setPoints(cubeCorners());
    buildConvexHull(hull, hull.Points, true);
    hull.Offset = vec3(1, 2, 3);
    hull.Scale = 4;

    // Copying a ConvexHull as its base type keeps the points and the faces, while the copy gets an
    // Id of its own.
    const MeshFromPoints copy(hull);
    EXPECT_EQ(copy.Points, hull.Points);
    EXPECT_EQ(copy.faces.size(), 12u);
    EXPECT_NE(copy.Id, hull.Id);

    // clone() hands a new object to the caller, who owns it.
    std::unique_ptr<ConvexHull> hullClone(hull.clone());
    EXPECT_EQ(hullClone->Points, hull.Points);
    EXPECT_EQ(hullClone->faces.size(), 12u);
    EXPECT_EQ(hullClone->Offset, hull.Offset);
    EXPECT_EQ(hullClone->Scale, hull.Scale);
    EXPECT_NE(hullClone->positionBuffer(), hull.positionBuffer()); // buffers of its own

    SolidDraw solid;
    // The settings start at zero, so the 7 found in the clone must have been copied.
    for (int s : solid.Settings)
        EXPECT_EQ(s, 0);
    solid.Settings[2] = 7;
    solid.setPoints({{1, 2, 3}});
    std::unique_ptr<SolidDraw> solidClone(solid.clone());
    EXPECT_EQ(solidClone->Settings[2], 7);
    EXPECT_EQ(solidClone->Points, solid.Points);

    // A plain point-set mesh clones as a mesh without points.
    MeshFromPoints plain;
    plain.setPoints({{1, 2, 3}});
    std::unique_ptr<Mesh> plainClone(plain.clone());
    // The cast fails because the clone is not a MeshFromPoints, so its points are gone, unlike
    // with the two drawn kinds above.
    EXPECT_EQ(dynamic_cast<MeshFromPoints*>(plainClone.get()), nullptr);
    EXPECT_EQ(plainClone->type(), ElementType::etMESH);
}
