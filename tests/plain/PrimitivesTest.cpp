/*
 * Builds the mesh primitives and heightfields and checks them by measurement instead of against
 * stored meshes. A table of shapes goes through one loop that compares counts, orientation and
 * sharp half-edges, then rebuilds each mesh to show that it was already complete. The later tests
 * take single shapes apart by position, and the last ones cover degenerate input and refilling an
 * existing mesh. The factories return raw pointers, which the tests take into `MeshPtr` at once,
 * so a failed assertion leaks nothing. Warnings gather in the fixture's `logs`, which the table
 * loop empties after each shape.
 */
#include "MeshBuilders.h"

#include "Scene/Elements/Mesh/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tam;
using tam::test::MeshFixture;

namespace {

using tam::test::signedVolume6;

using MeshPtr = std::unique_ptr<Mesh>;

// Newell normal of a face (unnormalised).
dvec3 faceNormal(const Mesh& m, const Mesh::Face& f)
{
    // The corners must come in loop order, because their winding decides the sign. The unit square
    // (0,0), (1,0), (1,1), (0,1) sums to z = 2: twice its area, and positive because it runs
    // anticlockwise seen from +z.
    const std::vector<int> c = m.faceVertices(f);
    dvec3 n;
    for (std::size_t i = 0; i < c.size(); ++i) {
        // The index wraps so that the edge from the last corner back to the first is counted.
        // Positions are widened to double before any subtraction.
        const dvec3 p(m.verts[c[i]].position), q(m.verts[c[(i + 1) % c.size()]].position);
        n += dvec3((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
    }
    return n;
}

// A half-edge without a twin lies on a border. A mesh without edges passes too, so this alone does
// not show that there is a surface.
bool closed(const Mesh& m)
{
    for (const Mesh::Edge& e : m.edges)
        if (e.twin < 0)
            return false;
    return true;
}

// Half-edges are counted, not edges: an inner sharp edge adds two and a border edge one. The
// cube's 12 edges therefore give 24, while the lone triangle gives 3.
int sharpHalfEdges(const Mesh& m)
{
    int n = 0;
    for (const Mesh::Edge& e : m.edges)
        n += e.isSharp();
    return n;
}

int count(const Mesh& m, uint32_t vertexFlag)
{
    int n = 0;
    for (const Mesh::Vertex& v : m.verts)
        n += v.has(vertexFlag);
    return n;
}

// One row of the shape table. `make` hands over a new mesh that its caller must delete.
struct PrimitiveCase {
    std::string name;
    std::function<Mesh*()> make;
    // A negative value switches off the comparison of all three counts, for shapes whose ring
    // count is not written out here.
    int vertices;
    int faces;
    int triangles;   // TriangleTotal
    bool solid;      // closed, facing away from its centre (convex)
    int sharpHalves; // -1: not checked
};

} // namespace

// Adds nothing to the base fixture; the name only groups the tests, which read the inherited
// `logs`.
class PrimitivesTest : public MeshFixture { };

// Every listed shape: its counts, the mesh invariants, a closed outward
// solid where it is one, and a second rebuild that finds nothing to repair.
TEST_F(PrimitivesTest, EveryShapeHasItsCountsAndRebuildsWithoutAWarning)
{
    // The counts follow from the construction. A capped cylinder of 24 has two rings and two cap
    // centres, 2 * 24 + 2 = 50 vertices, and 24 side quads plus 48 cap triangles, 72 faces or 96
    // triangles. Its two rims are 48 edges, so 96 sharp halves; sharp sides add 24 edges and make
    // it 144. The capsule of 24 has two poles and 25 rings: 602 vertices.
    const std::vector<PrimitiveCase> cases = {
        {"quad", createQuad, 4, 1, 2, false, 0},
        {"triangle", [] { return createPolygon(3, true); }, 3, 1, 1, false, 3},
        {"circle", [] { return createPolygon(24, false); }, 24, 1, 22, false, 0},
        {"tetrahedron", createTetrahedron, 4, 4, 4, true, 12},
        {"cube", createCube, 8, 6, 12, true, 24},
        {"xyz cube", createXYZCubeMesh, 8, 6, 12, true, 24},
        {"octahedron", createOctahedron, 6, 8, 8, true, 24},
        {"dodecahedron", createDodecahedron, 20, 12, 36, true, 60},
        {"icosahedron", createIcosahedron, 12, 20, 20, true, 60},
        {"cylinder(24, caps)", [] { return createCylinder(24, true, false); }, 50, 72, 96, true, 96},
        {"cylinder(24, caps, sharp sides)", [] { return createCylinder(24, true, true); }, 50, 72, 96, true, 144},
        {"cylinder(24) without caps", [] { return createCylinder(24, false, false); }, 48, 24, 48, false, 48},
        {"cylinder(3, caps)", [] { return createCylinder(3, true, false); }, 8, 9, 12, true, 12},
        {"capsule(0.5, 1, 24)", [] { return createCapsule(0.5f, 1, 24, true); }, 602, 624, 1200, true, 96},
        {"capsule(0.5, 1, 24) smooth", [] { return createCapsule(0.5f, 1, 24, false); }, 602, 624, 1200, true, 0},
        {"capsule hull(1, 0.2, 0.5, 12): nested", [] { return createCapsuleHull(1, 0.2f, 0.5f, 12, false); }, 134, 144,
         264, true, 0},
        {"capsule hull(0.3, 0.6, 2, 16): cone", [] { return createCapsuleHull(0.3f, 0.6f, 2, 16, true); }, -1, -1, -1,
         true, 64},
        {"capsule hull(1, 0.5, 1, 3)", [] { return createCapsuleHull(1, 0.5f, 1, 3, true); }, -1, -1, -1, true, -1},
        {"sphere",
         [] {
             // The source has no other owner, so it is given up with `SourceMesh::Delete` and only
             // the result is returned. Each level splits a triangle in four: 20 * 4^3 = 1280
             // faces, and a closed triangle mesh of that size has 1280 / 2 + 2 = 642 vertices.
             return createIcosahedron()->subdividedSphere(3, SharpMarks::Clear, Subdivision::Smooth,
                                                          SourceMesh::Delete);
         },
         642, 1280, 1280, true, 0},
        {"xyz sphere",
         [] {
             // The same four-way split on quads gives 6 * 4^3 = 384 faces of two triangles each.
             return createXYZCubeMesh()->subdividedSphere(3, SharpMarks::Clear, Subdivision::Smooth,
                                                          SourceMesh::Delete);
         },
         -1, 384, 768, true, 0},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshPtr mesh(c.make());
        ASSERT_NE(mesh, nullptr);
        if (c.vertices >= 0) {
            EXPECT_EQ(int(mesh->verts.size()), c.vertices);
            EXPECT_EQ(int(mesh->faces.size()), c.faces);
            EXPECT_EQ(mesh->TriangleTotal, c.triangles);
        }
        EXPECT_MESH_VALID(*mesh);
        if (c.sharpHalves >= 0) {
            EXPECT_EQ(sharpHalfEdges(*mesh), c.sharpHalves);
        }
        if (c.solid) {
            EXPECT_TRUE(closed(*mesh));
            // Being closed says nothing about which way the faces look. The sign of the volume
            // does: it would turn negative if the whole shape were inside out.
            EXPECT_GT(signedVolume6(*mesh), 0.0);
            // Convex: every face turns away from the centre of the shape.
            const dvec3 centre(mesh->Offset);
            // Only the sign matters, so the normal needs no unit length. For the cube's top face
            // the vector from the centre is (0, 0, 0.5) and the normal has length 2, giving 1.
            // This finds a single flipped face that the total volume could hide.
            for (const Mesh::Face& f : mesh->faces)
                EXPECT_GT(dot(faceNormal(*mesh, f), dvec3(mesh->faceCentre(f)) - centre), 0.0);
        }
        // Sizes are taken before the second rebuild, since a merged vertex or a dropped face would
        // show only as a difference from them.
        const std::size_t vertices = mesh->verts.size(), faces = mesh->faces.size();
        mesh->rebuild(BoundsMode::BoxOnly);
        EXPECT_EQ(mesh->verts.size(), vertices);
        EXPECT_EQ(mesh->faces.size(), faces);
        EXPECT_MESH_VALID(*mesh);
        EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
        // Without this, a warning from one shape would be reported again under the name of every
        // later one.
        logs.clear();
    }
}

TEST_F(PrimitivesTest, FlatShapesFaceDownWithTheirCornersAndBounds)
{
    // The corners start at +y and advance by t, which is 120 degrees, with x = sin and y = cos.
    // That runs clockwise seen from +z, so the normal points to -z. The zero tolerance demands the
    // same floats as this formula; the rounded literals of the fourth check use the default one.
    const MeshPtr triangle(createPolygon(3, true));
    const float t = float(2.0 * 3.14159265358979323846 / 3.0);
    tam::test::expectNear(triangle->verts[0].position, vec3(0, 1, 0), 0);
    tam::test::expectNear(triangle->verts[1].position, vec3(std::sin(t), std::cos(t), 0), 0);
    tam::test::expectNear(triangle->verts[2].position, vec3(std::sin(2 * t), std::cos(2 * t), 0), 0);
    tam::test::expectNear(triangle->verts[1].position, vec3(0.866025f, -0.5f, 0));
    // The second argument of `createPolygon` decides the marks: with true every corner is an
    // anchor, with false none is, as the circle shows.
    EXPECT_EQ(count(*triangle, Mesh::vfAnchor), 3);
    EXPECT_LT(faceNormal(*triangle, triangle->faces[0]).z, 0.0);

    const MeshPtr circle(createPolygon(24, false));
    EXPECT_EQ(count(*circle, Mesh::vfAnchor), 0);
    EXPECT_LT(faceNormal(*circle, circle->faces[0]).z, 0.0);

    const MeshPtr quad(createQuad());
    EXPECT_EQ(quad->faceVertices(quad->faces[0]), (std::vector<int>{0, 3, 2, 1})); // (3, 2, 1, 0) from corner 0's edge
    EXPECT_EQ(count(*quad, Mesh::vfAnchor), 4);
    // The placement is the middle of the shape, and the scale is 1 for the flat quad and the cube
    // alike, so it does not grow with the diagonal.
    EXPECT_EQ(quad->Offset, vec3(0.5f, 0.5f, 0));
    EXPECT_EQ(quad->Scale, 1.0f);
    EXPECT_LT(faceNormal(*quad, quad->faces[0]).z, 0.0);

    const MeshPtr cube(createCube());
    EXPECT_EQ(cube->Offset, vec3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(cube->Scale, 1.0f);
    EXPECT_EQ(count(*cube, Mesh::vfAnchor), 8);
}

TEST_F(PrimitivesTest, TheXYZCubeShowsEachAxisOnItsSides)
{
    const MeshPtr cube(createXYZCubeMesh());
    EXPECT_EQ(cube->AttributeKind, AttributeLayout::Materials);
    ASSERT_EQ(cube->cornerMaterials.size(), 24u);
    for (const Mesh::Face& f : cube->faces) {
        const vec3 c = cube->faceCentre(f);
        // A side's centre is 0.5 away from the cube's centre along one axis and level with it on
        // the other two, so 0.25 separates them. The side at x = 1 has its centre at (1, 0.5,
        // 0.5): axis 0 and the full level 0xFFFF. The opposite side at x = 0 gets 0x8000.
        const int axis = std::abs(c.x - 0.5f) > 0.25f ? 0 : (std::abs(c.y - 0.5f) > 0.25f ? 1 : 2);
        const uint16_t level = c[axis] > 0.5f ? 0xFFFF : 0x8000;
        wvec4 expected;
        (axis == 0 ? expected.x : axis == 1 ? expected.y : expected.z) = level;
        // Corner materials are indexed by half-edge, not by vertex, so three sides meeting at one
        // vertex can each keep their own colour. Six sides of four half-edges make the 24 entries
        // asserted above.
        for (int h : cube->loopEdges(f.edge)) {
            EXPECT_EQ(cube->cornerMaterials[std::size_t(h)].Color, expected);
            EXPECT_EQ(cube->cornerMaterials[std::size_t(h)].Light, wvec4());
        }
    }
}

TEST_F(PrimitivesTest, CylinderAndCapsuleRimsAreTheirOnlySharpEdges)
{
    // Rims of the capped cylinder: 48 sharp edges, the vertical ones smooth.
    const MeshPtr cylinder(createCylinder(24, true, false));
    for (const Mesh::Edge& e : cylinder->edges) {
        const vec3 a = cylinder->verts[e.v0].position, b = cylinder->verts[e.v1].position;
        // Both ends must have the same z and lie on the unit circle. An upright edge fails the
        // first condition, and a cap's spoke fails the second because one end is the cap's centre.
        const bool rim =
            a.z == b.z && std::abs(a.x * a.x + a.y * a.y - 1) < 1e-5f && std::abs(b.x * b.x + b.y * b.y - 1) < 1e-5f;
        EXPECT_EQ(e.isSharp(), rim);
    }
    EXPECT_EQ(cylinder->Offset, vec3(0, 0, 0));
    // The rims have radius 1, so the scale matches their diameter and not their radius.
    EXPECT_FLOAT_EQ(cylinder->Scale, 2.0f);

    // The palette capsule: poles at z = +-1, rims at z = +-0.5.
    const MeshPtr capsule(createCapsule(0.5f, 1, 24, true));
    EXPECT_EQ(capsule->verts[0].position, vec3(0, 0, 1));
    EXPECT_EQ(capsule->verts[1].position, vec3(0, 0, -1));
    for (const Mesh::Edge& e : capsule->edges) {
        const vec3 a = capsule->verts[e.v0].position, b = capsule->verts[e.v1].position;
        // The absolute value folds the upper and the lower rim into one test. Rings elsewhere on
        // the round ends also have equal z, but not 0.5, and must stay smooth.
        const bool rim = a.z == b.z && std::abs(std::abs(a.z) - 0.5f) < 1e-6f;
        EXPECT_EQ(e.isSharp(), rim) << a.z << " " << b.z;
    }

    // One sphere inside the other: the larger sphere alone.
    const MeshPtr nested(createCapsuleHull(1, 0.2f, 0.5f, 12, false));
    for (const Mesh::Vertex& v : nested->verts)
        EXPECT_NEAR((v.position - vec3(0, 0, -0.25f)).length(), 1.0f, 1e-5f);
}

TEST_F(PrimitivesTest, SubdividedSpheresLieOnTheSphereOfThePlacement)
{
    const MeshPtr sphere(
        createIcosahedron()->subdividedSphere(3, SharpMarks::Clear, Subdivision::Smooth, SourceMesh::Delete));
    EXPECT_EQ(sphere->TriangleTotal, 1280);
    // The midpoint of a straight edge lies inside the sphere, so this fails unless new vertices
    // are pushed out to the radius.
    for (const Mesh::Vertex& v : sphere->verts)
        EXPECT_NEAR(v.position.length(), 2.0f, 1e-5f);
    EXPECT_EQ(sharpHalfEdges(*sphere), 0);
    EXPECT_EQ(count(*sphere, Mesh::vfSharp), 0);

    // The XYZ cube is pushed onto the sphere round (0.5, 0.5, 0.5) of radius 0.5.
    const MeshPtr ball(
        createXYZCubeMesh()->subdividedSphere(2, SharpMarks::Clear, Subdivision::Smooth, SourceMesh::Delete));
    EXPECT_EQ(ball->AttributeKind, AttributeLayout::Materials);
    // Vertices move inwards here: a cube corner starts 0.866 from the centre and must end at 0.5.
    for (const Mesh::Vertex& v : ball->verts)
        EXPECT_NEAR((v.position - vec3(0.5f, 0.5f, 0.5f)).length(), 0.5f, 1e-5f);

    // No level: a copy with the sharp marks cleared; the source is kept,
    // and keepSharp keeps them.
    const MeshPtr icosahedron(createIcosahedron());
    // The source has to be kept, because `icosahedron` still owns it and it is read again below.
    // Its 60 sharp halves show that the marks were cleared on the copy alone.
    const MeshPtr copy(icosahedron->subdividedSphere(0, SharpMarks::Clear, Subdivision::Smooth, SourceMesh::Keep));
    EXPECT_EQ(copy->faces.size(), 20u);
    EXPECT_EQ(sharpHalfEdges(*copy), 0);
    EXPECT_EQ(sharpHalfEdges(*icosahedron), 60);
    const MeshPtr sharpCopy(icosahedron->subdividedSphere(1, SharpMarks::Keep, Subdivision::Flat, SourceMesh::Keep));
    // One level turns 20 triangles into 80.
    EXPECT_EQ(sharpCopy->TriangleTotal, 80);
    EXPECT_GT(sharpHalfEdges(*sharpCopy), 0);
    EXPECT_MESH_VALID(*sharpCopy);
}

// Counts below a shape's minimum used to divide by zero or loop without
// end; they give an empty mesh.
TEST_F(PrimitivesTest, CountsBelowTheMinimumGiveAnEmptyMesh)
{
    // The count of 2 lies just under the smallest one that works, 3, which the shape table builds.
    // Zero and negative counts are listed as well.
    const std::vector<std::pair<std::string, std::function<Mesh*()>>> cases = {
        {"polygon(2)", [] { return createPolygon(2, true); }},
        {"polygon(0)", [] { return createPolygon(0, false); }},
        {"polygon(-3)", [] { return createPolygon(-3, true); }},
        {"cylinder(2)", [] { return createCylinder(2, true, true); }},
        {"cylinder(0)", [] { return createCylinder(0, false, false); }},
        {"capsule(2 segments)", [] { return createCapsule(0.5f, 1, 2, true); }},
        {"capsule hull(0 segments)", [] { return createCapsuleHull(1, 0.5f, 1, 0, false); }},
        {"capsule hull(-1 segments)", [] { return createCapsuleHull(0.2f, 1, 0.5f, -1, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const MeshPtr mesh(c.second());
        // The result is an empty mesh and not null, so a caller may use it without a check.
        // Heightfields differ: they return null when the grid or a dimension is missing.
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->verts.empty());
        EXPECT_TRUE(mesh->faces.empty());
        EXPECT_MESH_VALID(*mesh);
    }
}

// Without length, equal radii made the cone's slope 0 / 0 and the ring
// counts came from a NaN; the hull of two equal spheres in one place is
// that sphere.
TEST_F(PrimitivesTest, ACapsuleWithoutLengthIsASphere)
{
    const MeshPtr mesh(createCapsule(0.5f, 0, 8, true));
    // Two poles and seven rings of eight make 58 vertices. A doubled ring where the two halves
    // meet would raise the count.
    EXPECT_EQ(mesh->verts.size(), std::size_t(2 + 8 * 7));
    EXPECT_MESH_VALID(*mesh);
    EXPECT_TRUE(closed(*mesh));
    for (const Mesh::Vertex& v : mesh->verts)
        EXPECT_NEAR(v.position.length(), 0.5f, 1e-6f);
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(PrimitivesTest, HeightfieldOfFourPixelsIsAClosedBlock)
{
    float grid[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    // Four pixels form a single cell: one relief quad, one back quad and four sides, hence 8
    // vertices and 6 faces.
    const MeshPtr mesh(createHeightfieldMesh(grid, 2, 2, 1, false));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->verts.size(), 8u);
    EXPECT_EQ(mesh->faces.size(), 6u);
    EXPECT_MESH_VALID(*mesh);
    EXPECT_TRUE(closed(*mesh));
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
    // The relief quad (0, 1, 3, 2) over the pixels, the back at z = 0.86.
    EXPECT_EQ(mesh->faceVertices(mesh->faces[0]), (std::vector<int>{2, 0, 1, 3}));
    // Relief vertices 0 to 3 follow the pixel order with the height as z, and back vertex v stands
    // behind relief vertex v - 4.
    for (int v = 0; v < 4; ++v)
        EXPECT_FLOAT_EQ(mesh->verts[v].position.z, grid[v]);
    for (int v = 4; v < 8; ++v) {
        EXPECT_FLOAT_EQ(mesh->verts[v].position.z, 0.86f);
        EXPECT_EQ(mesh->verts[v].position.x, mesh->verts[v - 4].position.x);
    }
    // Faces point into the solid in the grid frame (the relief towards +z);
    // the back rim is sharp, the relief rim smooth.
    EXPECT_GT(faceNormal(*mesh, mesh->faces[0]).z, 0.0);
    // A negative volume is right in this frame, since every face looks inwards; the other solids
    // in these tests give a positive one.
    EXPECT_LT(signedVolume6(*mesh), 0.0);
    for (const Mesh::Edge& e : mesh->edges) {
        const float z0 = mesh->verts[e.v0].position.z, z1 = mesh->verts[e.v1].position.z;
        // Upright edges have one end on the relief and so count as smooth. The comparison with
        // 0.86f is exact, stricter than the float check above.
        EXPECT_EQ(e.isSharp(), z0 == 0.86f && z1 == 0.86f);
    }
}

TEST_F(PrimitivesTest, MaskedHeightfieldsKeepTheForegroundAsAClosedSolid)
{
    // A disc of relief in a depth buffer's far plane: masking turns on by
    // itself at the first 1.0.
    const int w = 24, h = 20;
    // The disc has radius 8 about (11.5, 9.5) and covers columns 4 to 19 and rows 2 to 17, so
    // background surrounds it on all sides. Its depths run from 0.34 to 0.49.
    std::vector<float> grid(std::size_t(w * h), 1.0f);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if ((c - 11.5f) * (c - 11.5f) + (r - 9.5f) * (r - 9.5f) < 64)
                grid[std::size_t(r * w + c)] = 0.3f + 0.01f * float(c);
    const MeshPtr mesh(createHeightfieldMesh(grid.data(), w, h, 2, false));
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->faces.empty());
    EXPECT_MESH_VALID(*mesh);
    EXPECT_TRUE(closed(*mesh));
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
    for (const Mesh::Vertex& v : mesh->verts)
        EXPECT_LT(v.position.z, 2.0f); // no background pixel took part

    // A lone pixel goes: nothing is left.
    float lone[25];
    std::fill(std::begin(lone), std::end(lone), 1.0f);
    // Index 12 is the middle of the 5 x 5 grid, with background all round.
    lone[12] = 0.5f;
    const MeshPtr none(createHeightfieldMesh(lone, 5, 5, 1, false));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->verts.empty());
    EXPECT_TRUE(none->faces.empty());
    // The grid is changed in place: the dropped pixel now holds the background value. A caller who
    // needs the original depths must pass a copy.
    EXPECT_EQ(lone[12], 1.0f);

    // A hole of one pixel inside the foreground takes its neighbours' mean.
    std::vector<float> holed(49, 1.0f);
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 5; ++c)
            holed[std::size_t(r * 7 + c)] = 0.25f + 0.05f * float(c);
    // Depth depends on the column alone, so the neighbours average to the column's own value, 0.25
    // + 0.05 * 3 = 0.4. The filled value is read back from the caller's grid.
    holed[3 * 7 + 3] = 1.0f;
    const MeshPtr filled(createHeightfieldMesh(holed.data(), 7, 7, 1, true));
    EXPECT_FLOAT_EQ(holed[3 * 7 + 3], 0.4f);
    EXPECT_MESH_VALID(*filled);
    EXPECT_TRUE(closed(*filled));
}

TEST_F(PrimitivesTest, HeightfieldsWithoutCellsAreEmptyAndMissingGridsNull)
{
    float row[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    EXPECT_EQ(createHeightfieldMesh(nullptr, 2, 2, 1, false), nullptr);
    EXPECT_EQ(createHeightfieldMesh(row, 0, 5, 1, false), nullptr);
    EXPECT_EQ(createHeightfieldMesh(row, 5, -1, 1, false), nullptr);
    // These sizes have pixels but no 2 x 2 cell to span, which gives an empty mesh, unlike the
    // null for a missing dimension. All of them fit in five values.
    for (auto size :
         {std::pair<int, int>(5, 1), std::pair<int, int>(1, 5), std::pair<int, int>(1, 1), std::pair<int, int>(2, 1)}) {
        for (bool mask : {false, true}) {
            SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second) + (mask ? " masked" : ""));
            // The grid is set up anew for each call, because a call may write into it.
            float grid[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
            const MeshPtr mesh(createHeightfieldMesh(grid, size.first, size.second, 1, mask));
            ASSERT_NE(mesh, nullptr);
            EXPECT_TRUE(mesh->verts.empty());
            EXPECT_TRUE(mesh->faces.empty());
            EXPECT_MESH_VALID(*mesh);
            // A lone pixel has no neighbours to take a mean of.
            for (float v : grid)
                EXPECT_TRUE(std::isfinite(v));
        }
    }
}

TEST_F(PrimitivesTest, FillPolygonReplacesTheMeshOrLeavesItAsItWas)
{
    Mesh mesh(tam::AttributeLayout::Materials);
    tam::test::addCube(mesh);
    mesh.rebuild(BoundsMode::BoxOnly);
    ASSERT_EQ(mesh.faces.size(), 6u);

    // Two points, or points on one line, cannot be filled.
    EXPECT_FALSE(mesh.fillPolygon({{0, 0, 0}, {1, 0, 0}}, Refinement::None, TriangulationDomain::Enclosed));
    EXPECT_FALSE(mesh.fillPolygon({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, Refinement::None,
                                  TriangulationDomain::Enclosed));
    EXPECT_EQ(mesh.faces.size(), 6u);
    EXPECT_EQ(mesh.verts.size(), 8u);

    // The stamp is put one behind the clock so that the update by a successful fill can be seen.
    mesh.Stamp = Element::CLOCK - 1;
    // The point (0.5, 1, 0) lies on the straight edge from (1, 1) to (0, 1). Without it four
    // corners remain, which make two triangles and so six corner materials.
    EXPECT_TRUE(mesh.fillPolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5, 1, 0}, {0, 1, 0}}, Refinement::None,
                                 TriangulationDomain::Enclosed));
    EXPECT_EQ(mesh.verts.size(), 4u); // the straight corner was cleaned away
    EXPECT_EQ(mesh.faces.size(), 2u);
    EXPECT_EQ(mesh.TriangleTotal, 2);
    EXPECT_EQ(mesh.AttributeKind, AttributeLayout::Materials);
    ASSERT_EQ(mesh.cornerMaterials.size(), 6u);
    // The layout survives the fill but the cube's materials do not: each new corner starts from
    // the default.
    for (const Mesh::CornerMaterial& c : mesh.cornerMaterials)
        EXPECT_EQ(c, Mesh::CornerMaterial());
    EXPECT_EQ(mesh.Stamp, Element::CLOCK); // touched
    EXPECT_MESH_VALID(mesh);
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}
