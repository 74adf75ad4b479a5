// Mesh booleans: the intersection search on hand cases, the operations on
// cubes with volumes by the divergence theorem, refused operands, and a
// seeded suite of random solid pairs.
#include "Booleans/BooleanSlivers.h"
#include "Booleans/BooleanStages.h"
#include "MeshBuilders.h"
#include "MeshRecords.h"
#include "Scene/Elements/Mesh/MeshMerge.h"
#include "Scene/Elements/Mesh/Primitives.h"
#include "math/Random.h"
#include "math/Rotation.h"
#include "util/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tam;
using namespace tam::test;

class MeshBooleanTest : public MeshFixture { };

std::unique_ptr<Mesh> cube()
{
    std::unique_ptr<Mesh> m(new Mesh());
    addCube(*m);
    m->rebuild(BoundsMode::BoxOnly);
    return m;
}

mat34 shift(double x, double y, double z)
{
    return mat34::translation(dvec3(x, y, z));
}

int aliveFaces(const Mesh& m)
{
    int n = 0;
    for (const Mesh::Face& f : m.faces)
        n += f.alive() ? 1 : 0;
    return n;
}

int eulerCharacteristic(const Mesh& m)
{
    return int(m.verts.size()) - int(m.edges.size()) / 2 + int(m.faces.size());
}

TEST_F(MeshBooleanTest, StoredOpNumbersAndHistoryNames)
{
    const char* names[] = {"CSG Union", "CSG Intersection", "CSG Subtraction", "CSG Contour",
                           "CSG Cut",   "CSG Clip",         "CSG Split"};
    for (int value = 0; value < 7; ++value) {
        BooleanOp op;
        ASSERT_TRUE(booleanOpFromInt(value, op));
        EXPECT_EQ(int(op), value);
        EXPECT_STREQ(booleanHistoryName(op), names[value]);
    }
    BooleanOp op = BooleanOp::Union;
    EXPECT_FALSE(booleanOpFromInt(7, op));
    EXPECT_FALSE(booleanOpFromInt(-1, op));
}

TEST_F(MeshBooleanTest, GridOfTwoCubesHalfApartHasHalfCellsAndKeysTheBottomEdge)
{
    auto a = cube(), b = cube();
    BooleanOperand ca, cb;
    prepareBooleanOperand(*a, ca, mat34());
    prepareBooleanOperand(*b, cb, shift(0.5, 0.5, 0.5));
    const BooleanGrid grid = booleanGrid(ca, cb);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(grid.origin[k], 0.75);
        EXPECT_DOUBLE_EQ(grid.cell[k], 0.5);
    }
    // The key half-edge of A's edge (0,0,0)-(1,0,0) covers three cells.
    int key = -1;
    for (int h = 0; h < int(ca.copy->edges.size()); ++h) {
        const Mesh::Edge& e = ca.copy->edges[h];
        const dvec3 p = ca.positions[std::size_t(e.v0)], q = ca.positions[std::size_t(e.v1)];
        if (e.twin < h && p.y == 0 && p.z == 0 && q.y == 0 && q.z == 0 && p.x != q.x)
            key = h;
    }
    ASSERT_GE(key, 0);
    int low[3], high[3];
    cellRange(grid, dvec3(0, 0, 0), dvec3(1, 0, 0), low, high);
    EXPECT_EQ(low[0], -2);
    EXPECT_EQ(high[0], 0);
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(low[k], -2);
        EXPECT_EQ(high[k], -2);
    }
    CellMap edges, triangles;
    const double everywhere[6] = {-1e30, -1e30, -1e30, 1e30, 1e30, 1e30};
    bucketBooleanOperand(ca, grid, everywhere, edges, triangles);
    const uint64_t yz = (uint64_t(0x100000 - 2) << 21) | (uint64_t(0x100000 - 2) << 42);
    for (int x = -2; x <= 0; ++x) {
        const uint64_t cell = uint64_t(x + 0x100000) | yz;
        EXPECT_EQ(cellKey(x, -2, -2), cell);
        const std::vector<int> items = cellItems(edges, cell);
        EXPECT_EQ(std::count(items.begin(), items.end(), key), 1);
    }
}

TEST_F(MeshBooleanTest, FarCornerOfAHugeExtentIsClampedIntoTheKeyRange)
{
    // A tiny edge in a huge extent: the half-extent term decides the cell and
    // the far corner falls on coordinate 65536.
    BooleanGrid grid;
    grid.origin = dvec3(0, 0, 0);
    grid.cell = dvec3(1.0 / 65536, 1.0 / 65536, 1.0 / 65536);
    int low[3], high[3];
    cellRange(grid, dvec3(-1, -1, -1), dvec3(1, 1, 1), low, high);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(low[k], -kCellLimit);
        EXPECT_EQ(high[k], kCellLimit);
    }
}

TEST_F(MeshBooleanTest, SegmentTriangleCodesOnHandCases)
{
    const dvec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case {
        const char* name;
        dvec3 p0, p1, ta, tb, tc;
        bool ray;
        int code;
    };
    const Case cases[] = {
        {"degenerate triangle", {0.2, 0.2, -1}, {0.2, 0.2, 1}, a, b, dvec3(2, 0, 0), false, stDegenerate},
        {"segment in the plane", {-1, 0.2, 0}, {2, 0.2, 0}, a, b, c, false, stInPlane},
        {"parallel, apart", {-1, 0.2, 1}, {2, 0.2, 1}, a, b, c, false, stParallel},
        {"plane beyond the end", {0.2, 0.2, 1}, {0.2, 0.2, 0.5}, a, b, c, false, stBeyond},
        {"plane behind the start", {0.2, 0.2, 1}, {0.2, 0.2, 2}, a, b, c, false, stBeyond},
        {"ray reaches the plane", {0.2, 0.2, -2}, {0.2, 0.2, -1}, a, b, c, true, stHit},
        {"outside the triangle", {0.8, 0.8, -1}, {0.8, 0.8, 1}, a, b, c, false, stOutside},
        {"through the inside", {0.2, 0.3, -1}, {0.2, 0.3, 1}, a, b, c, false, stHit},
        {"through a side", {0.5, 0, -1}, {0.5, 0, 1}, a, b, c, false, stHit},
        {"through the hypotenuse", {0.5, 0.5, -1}, {0.5, 0.5, 1}, a, b, c, false, stHit},
        {"through a corner", {1, 0, -1}, {1, 0, 1}, a, b, c, false, stHit},
        {"end on the triangle", {0.2, 0.2, -1}, {0.2, 0.2, 0}, a, b, c, false, stHit},
    };
    for (const Case& k : cases) {
        dvec3 point;
        double t = -1, s = -1, r = -1;
        EXPECT_EQ(intersectSegmentTriangle(k.p0, k.p1, k.ta, k.tb, k.tc, point, t, s, r, k.ray), k.code) << k.name;
        EXPECT_EQ(segmentTriangleCode(k.p0, k.p1, k.ta, k.tb, k.tc, k.ray), k.code) << k.name;
    }
    dvec3 point;
    double t, s, r;
    ASSERT_EQ(intersectSegmentTriangle({0.2, 0.3, -1}, {0.2, 0.3, 3}, a, b, c, point, t, s, r, false), stHit);
    EXPECT_DOUBLE_EQ(t, 0.25);
    EXPECT_NEAR(s, 0.2, 1e-15);
    EXPECT_NEAR(r, 0.3, 1e-15);
    EXPECT_NEAR(point.z, 0, 1e-15);
}

// Two spheres of 1280 triangles placed to cross, and to nearly touch.
TEST_F(MeshBooleanTest, CoarseCellsKeepEveryHit)
{
    std::unique_ptr<Mesh> sphere(createIcosahedron());
    for (int i = 0; i < 3; ++i)
        sphere->subdivide(true);
    const mat34 placements[] = {shift(0.9, 0.3, 0.1), shift(0.3, 1.1, -0.6),
                                mat34(rotationAboutAxis(dvec3(0, 0, 1), 0.6, 0.8), dvec3(1.9, 0.1, 0))};
    for (const mat34& mb : placements) {
        BooleanOperand ca, cb;
        prepareBooleanOperand(*sphere, ca, mat34());
        prepareBooleanOperand(*sphere, cb, mb);
        const BooleanGrid grid = booleanGrid(ca, cb);
        const auto hits = [&](const BooleanMeeting* meeting, std::size_t& entries) {
            CellMap aEdges, aTriangles, bEdges, bTriangles;
            bucketBooleanOperand(ca, grid, cb.box, aEdges, aTriangles, meeting);
            bucketBooleanOperand(cb, grid, ca.box, bEdges, bTriangles, meeting);
            entries = aEdges.size() + aTriangles.size() + bEdges.size() + bTriangles.size();
            HitMap ab, ba;
            collectBooleanHits(ca, cb, aEdges, aTriangles, bEdges, bTriangles, ab, ba);
            std::vector<std::pair<uint64_t, double>> out;
            for (const HitMap* m : {&ab, &ba})
                for (const auto& entry : *m)
                    out.emplace_back(entry.first, entry.second.t);
            std::sort(out.begin(), out.end());
            return out;
        };
        std::size_t allEntries = 0;
        const auto all = hits(nullptr, allEntries);
        for (int limit : {1, 3, 8, kCoarseCells}) {
            const BooleanMeeting meeting = booleanMeeting(ca, cb, grid, limit);
            std::size_t entries = 0;
            EXPECT_EQ(hits(&meeting, entries), all) << "limit " << limit;
            EXPECT_LE(entries, allEntries);
            if (limit == 8) {
                EXPECT_LT(entries, allEntries);
            }
        }
    }
}

// Runs op on copies of a and b (b placed by mb); null on failure, checking
// that a failure leaves the target as it was.
std::unique_ptr<Mesh> combine(const Mesh& a, const Mesh& b, const mat34& mb, BooleanOp op)
{
    std::unique_ptr<Mesh> target(new Mesh(a));
    const bool done = bool(meshBoolean(*target, b, mat34(), mb, op));
    if (!done) {
        EXPECT_TRUE(sameRecords(*target, a));
        return nullptr;
    }
    EXPECT_MESH_VALID(*target);
    EXPECT_TRUE(isClosedMesh(*target));
    // The result is finished without pairing its twins again: a full
    // rebuild must find nothing to change but which incoming half-edge a
    // vertex stores, a choice that follows the order of the records.
    Mesh rebuilt(*target), finished(*target);
    rebuilt.rebuild(BoundsMode::BoxOnly);
    for (Mesh* m : {&rebuilt, &finished})
        for (Mesh::Vertex& v : m->verts)
            v.e = 0;
    EXPECT_TRUE(sameRecords(rebuilt, finished));
    return target;
}

TEST_F(MeshBooleanTest, DisjointCubesAreNeitherCutNorSewn)
{
    auto a = cube(), b = cube();
    const mat34 far = shift(3, 0.2, 0.1);
    struct Case {
        BooleanOp op;
        int vertices, faces;
    };
    const Case cases[] = {{BooleanOp::Union, 16, 12}, {BooleanOp::Intersection, 0, 0}, {BooleanOp::Subtraction, 8, 6},
                          {BooleanOp::Contour, 8, 6}, {BooleanOp::Cut, 8, 6},          {BooleanOp::Clip, 16, 12},
                          {BooleanOp::Split, 16, 12}};
    for (const Case& k : cases) {
        auto r = combine(*a, *b, far, k.op);
        ASSERT_TRUE(r) << int(k.op);
        EXPECT_EQ(int(r->verts.size()), k.vertices) << int(k.op);
        EXPECT_EQ(aliveFaces(*r), k.faces) << int(k.op);
        for (const Mesh::Face& f : r->faces)
            EXPECT_EQ(r->faceSize(f), 4);
    }
    auto contour = combine(*a, *b, far, BooleanOp::Contour);
    EXPECT_TRUE(sameRecords(*contour, *a));
}

TEST_F(MeshBooleanTest, ToolInsideTargetKeepsOneOfThemOrMakesACavity)
{
    auto a = cube(), b = cube();
    // B is a 0.5 cube in A's middle.
    mat34 mb = shift(0.25, 0.25, 0.25);
    mb.setLinear(Matrix3<double>(dvec3(0.5, 0, 0), dvec3(0, 0.5, 0), dvec3(0, 0, 0.5)));
    auto u = combine(*a, *b, mb, BooleanOp::Union);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->verts.size(), 8u);
    EXPECT_NEAR(meshVolume(*u), 1.0, 1e-12);
    auto i = combine(*a, *b, mb, BooleanOp::Intersection);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->verts.size(), 8u);
    EXPECT_NEAR(meshVolume(*i), 0.125, 1e-12);
    // A with a cavity: B's faces turned to face into it.
    auto s = combine(*a, *b, mb, BooleanOp::Subtraction);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->verts.size(), 16u);
    EXPECT_NEAR(meshVolume(*s), 0.875, 1e-12);
}

// Volumes of A = [0,1]^3 and B = A + d with B's corners as float positions
// hold them.
struct ShiftedCubes {
    double inter, vb;
};
ShiftedCubes shiftedCubeVolumes(const dvec3& d)
{
    ShiftedCubes v{1, 1};
    for (int k = 0; k < 3; ++k) {
        const double lo = double(float(d[k])), hi = double(float(1 + d[k]));
        v.inter *= 1 - lo;
        v.vb *= hi - lo;
    }
    return v;
}

TEST_F(MeshBooleanTest, OverlappingCubesGiveClosedResultsWithExactVolumes)
{
    auto a = cube(), b = cube();
    const dvec3 d(0.31, 0.27, 0.23);
    const mat34 mb = shift(d.x, d.y, d.z);
    const ShiftedCubes v = shiftedCubeVolumes(d);

    auto u = combine(*a, *b, mb, BooleanOp::Union);
    ASSERT_TRUE(u);
    EXPECT_EQ(eulerCharacteristic(*u), 2);
    EXPECT_NEAR(meshVolume(*u), 1 + v.vb - v.inter, 1e-9);
    EXPECT_NEAR(meshVolume(*u), 1.612151, 1e-7);
    int sharpCurveEdges = 0;
    for (const Mesh::Edge& e : u->edges)
        sharpCurveEdges += e.isSharp() ? 1 : 0;
    EXPECT_GT(sharpCurveEdges, 0);

    auto i = combine(*a, *b, mb, BooleanOp::Intersection);
    ASSERT_TRUE(i);
    EXPECT_EQ(eulerCharacteristic(*i), 2);
    EXPECT_NEAR(meshVolume(*i), v.inter, 1e-9);
    EXPECT_NEAR(meshVolume(*i), 0.387849, 1e-7);

    auto s = combine(*a, *b, mb, BooleanOp::Subtraction);
    ASSERT_TRUE(s);
    EXPECT_EQ(eulerCharacteristic(*s), 2);
    EXPECT_NEAR(meshVolume(*s), 1 - v.inter, 1e-9);
    EXPECT_NEAR(meshVolume(*s), 0.612151, 1e-7);
    // The notch walls are B's faces reversed: the wall in B's plane x = 0.31
    // now faces +x, into the notch.
    int walls = 0;
    for (const Mesh::Face& f : s->faces) {
        bool onWall = true;
        for (int c : s->faceVertices(f))
            onWall = onWall && s->verts[c].position.x == float(d.x);
        if (onWall) {
            ++walls;
            EXPECT_GT(s->faceNormalDouble(f).x, 0.99);
        }
    }
    EXPECT_GT(walls, 0);
}

// Records a deletion left behind are not part of the solid: a second cube
// whose records all died changes nothing, on either side.
TEST_F(MeshBooleanTest, DeadRecordsOfAnOperandAreLeftOut)
{
    Mesh twoCubes;
    addCube(twoCubes);
    addCube(twoCubes);
    twoCubes.rebuild(BoundsMode::BoxOnly);
    const int firstFace = int(twoCubes.faces.size()) / 2;
    for (int f = firstFace; f < int(twoCubes.faces.size()); ++f) {
        for (int h : twoCubes.loopEdges(twoCubes.faces[f].edge)) {
            twoCubes.edges[h].set(Mesh::efAlive, false);
            twoCubes.verts[twoCubes.edges[h].v1].set(Mesh::vfAlive, false);
        }
        twoCubes.faces[f].set(Mesh::ffAlive, false);
    }
    twoCubes.NeedsCompaction = true;
    ASSERT_TRUE(isClosedMesh(twoCubes));
    auto a = cube();
    const mat34 mb = shift(0.31, 0.27, 0.23);
    for (const auto& [target, tool] : {std::make_pair<const Mesh*, const Mesh*>(&twoCubes, a.get()),
                                       std::make_pair<const Mesh*, const Mesh*>(a.get(), &twoCubes)}) {
        auto u = combine(*target, *tool, mb, BooleanOp::Union);
        ASSERT_TRUE(u);
        EXPECT_NEAR(meshVolume(*u), 1.612151, 1e-7);
        EXPECT_EQ(u->faces.size(), combine(*a, *a, mb, BooleanOp::Union)->faces.size());
    }
}

TEST_F(MeshBooleanTest, ToolPiercingOneFaceIsTracedFromItsOwnEdges)
{
    // A is a cube of side 4; B pokes through A's top face between its
    // diagonals, so only B's edges meet the other mesh.
    auto a = cube(), b = cube();
    for (auto& v : a->verts)
        v.position = v.position * 4.0f;
    mat34 mb = shift(0.5, 2.5, 3.8);
    mb.setLinear(Matrix3<double>(dvec3(0.4, 0, 0), dvec3(0, 0.4, 0), dvec3(0, 0, 0.5)));
    auto u = combine(*a, *b, mb, BooleanOp::Union);
    ASSERT_TRUE(u);
    EXPECT_NEAR(meshVolume(*u), 64 + 0.16 * 0.3, 1e-5);
    auto i = combine(*a, *b, mb, BooleanOp::Intersection);
    ASSERT_TRUE(i);
    EXPECT_NEAR(meshVolume(*i), 0.16 * 0.2, 1e-6);
    // Contour walks from A's hits alone: there are none, and A stays whole.
    auto contour = combine(*a, *b, mb, BooleanOp::Contour);
    ASSERT_TRUE(contour);
    EXPECT_EQ(contour->verts.size(), 8u);
}

TEST_F(MeshBooleanTest, TwinOpsGiveTheSameMeshAndClipKeepsBothShells)
{
    auto a = cube(), b = cube();
    const mat34 mb = shift(0.31, 0.27, 0.23);
    auto contour = combine(*a, *b, mb, BooleanOp::Contour), cut = combine(*a, *b, mb, BooleanOp::Cut);
    ASSERT_TRUE(contour && cut);
    EXPECT_TRUE(sameRecords(*contour, *cut));
    EXPECT_NEAR(meshVolume(*contour), 1.0, 1e-12);
    EXPECT_GT(contour->verts.size(), 8u);

    auto clip = combine(*a, *b, mb, BooleanOp::Clip), split = combine(*a, *b, mb, BooleanOp::Split);
    ASSERT_TRUE(clip && split);
    EXPECT_TRUE(sameRecords(*clip, *split));
    EXPECT_EQ(clip->ComponentCount, 2);
    const ShiftedCubes v = shiftedCubeVolumes(dvec3(0.31, 0.27, 0.23));
    EXPECT_NEAR(meshVolume(*clip), 1 + v.vb, 1e-9);
}

TEST_F(MeshBooleanTest, RefusedOperandsLeaveBothMeshesAsTheyWere)
{
    auto closed = cube();
    Mesh open;
    addGrid(open, 2);
    open.rebuild(BoundsMode::BoxOnly);
    Mesh loose(*closed);
    loose.addVertex(vec3(0.5f, 0.5f, 0.5f)); // a vertex without a half-edge
    Mesh notFinite(*closed);
    notFinite.verts[0].position.x = NAN;
    const Mesh* refused[] = {&open, &loose, &notFinite};
    for (const Mesh* m : refused) {
        const Mesh before(*m);
        EXPECT_FALSE(combine(*m, *closed, shift(0.3, 0.2, 0.1), BooleanOp::Union));
        Mesh target(*closed);
        EXPECT_FALSE(meshBoolean(target, *m, mat34(), shift(0.3, 0.2, 0.1), BooleanOp::Union));
        EXPECT_TRUE(sameRecords(target, *closed));
        EXPECT_TRUE(sameRecords(*m, before));
    }
    // A placement that flattens the tool cannot be inverted.
    mat34 flat = shift(0.3, 0.2, 0.1);
    flat.setAxis(2, dvec3(0, 0, 0));
    EXPECT_FALSE(combine(*closed, *closed, flat, BooleanOp::Union));
}

// The box with float corners lo and hi.
std::unique_ptr<Mesh> box(const vec3& lo, const vec3& hi)
{
    auto m = cube();
    for (int i = 0; i < 8; ++i)
        m->verts[std::size_t(i)].position =
            vec3((i & 1) ? hi.x : lo.x, ((i >> 1) & 1) ? hi.y : lo.y, ((i >> 2) & 1) ? hi.z : lo.z);
    return m;
}

double boxVolume(const vec3& lo, const vec3& hi)
{
    double v = 1;
    for (int k = 0; k < 3; ++k)
        v *= std::max(0.0, double(hi[k]) - double(lo[k]));
    return v;
}

// Union, intersection and subtraction volumes of two boxes, from the
// floats their corners hold.
struct Volumes {
    double u, i, s;
};
Volumes boxVolumes(const vec3& loA, const vec3& hiA, const vec3& loB, const vec3& hiB)
{
    vec3 lo, hi;
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::max(loA[k], loB[k]);
        hi[k] = std::min(hiA[k], hiB[k]);
    }
    const double a = boxVolume(loA, hiA), b = boxVolume(loB, hiB), i = boxVolume(lo, hi);
    return {a + b - i, i, a - i};
}

std::unique_ptr<Mesh> sphere(int subdivisions)
{
    std::unique_ptr<Mesh> m(createIcosahedron());
    for (int i = 0; i < subdivisions; ++i)
        m->subdivide(true);
    return m;
}

// A named placement of two solids and the three volumes it must give.
struct CatalogueCase {
    const char* name;
    std::unique_ptr<Mesh> a, b;
    mat34 mb;
    Volumes expected;
};

CatalogueCase boxCase(const char* name, const vec3& loA, const vec3& hiA, const vec3& loB, const vec3& hiB)
{
    return {name, box(loA, hiA), box(loB, hiB), mat34(), boxVolumes(loA, hiA, loB, hiB)};
}

std::vector<CatalogueCase> catalogue()
{
    std::vector<CatalogueCase> cases;
    const vec3 o(0, 0, 0), one(1, 1, 1);
    cases.push_back(boxCase("nested cube", o, one, vec3(0.5f, 0.5f, 0.5f), vec3(0.7f, 0.7f, 0.7f)));
    cases.push_back(boxCase("nested cube touching a face", o, one, vec3(0, 0.25f, 0.25f), vec3(0.5f, 0.75f, 0.75f)));
    cases.push_back(boxCase("identical operands", o, one, o, one));
    cases.push_back(boxCase("face-to-face boxes", o, one, vec3(1, 0, 0), vec3(2, 1, 1)));
    cases.push_back(boxCase("face-to-face, offset", o, one, vec3(1, 0.5f, 0.25f), vec3(2, 1.5f, 1.25f)));
    cases.push_back(boxCase("shared edge", o, one, vec3(1, 1, 0), vec3(2, 2, 1)));
    cases.push_back(boxCase("shared vertex", o, one, one, vec3(2, 2, 2)));
    cases.push_back(boxCase("coplanar overlapping faces", o, one, vec3(0.5f, 0.25f, 0), vec3(1.5f, 0.75f, 1)));
    cases.push_back(boxCase("edges crossing edges", o, one, vec3(0.5f, 0.5f, -0.5f), vec3(1.5f, 1.5f, 0.5f)));
    cases.push_back(boxCase("a 1e-7 shift", o, one, vec3(1e-7f, 0, 0), vec3(1 + 1e-7f, 1, 1)));
    cases.push_back(boxCase("1e-7 apart", o, one, vec3(1 + 1e-7f, 0, 0), vec3(2, 1, 1)));
    cases.push_back(boxCase("thin slab", o, one, vec3(-0.5f, -0.5f, 0.4f), vec3(1.5f, 1.5f, 0.4001f)));
    for (float size : {1e-3f, 1e-6f}) {
        cases.push_back(boxCase(size > 1e-4f ? "cubes of 1e-3" : "cubes of 1e-6", o, one * size,
                                vec3(0.31f, 0.27f, 0.23f) * size, vec3(1.31f, 1.27f, 1.23f) * size));
        cases.push_back(boxCase(size > 1e-4f ? "cubes of 1e-3, one corner shared" : "cubes of 1e-6, one corner shared",
                                o, one * size, one * (size * 0.5f), one * (size * 1.5f)));
    }
    for (float far : {1000.0f, 1e5f}) {
        const vec3 at(far, -far, far);
        cases.push_back(boxCase(far < 1e4f ? "far from the origin (1e3)" : "far from the origin (1e5)", at, at + one,
                                at + vec3(0.3125f, 0.25f, 0.1875f), at + vec3(1.3125f, 1.25f, 1.1875f)));
    }
    {
        // x -> 1.5 - x: the tool's faces come out inside-out unless turned.
        mat34 mirror = shift(1.5, 0.25, 0.25);
        mirror.setAxis(0, dvec3(-1, 0, 0));
        CatalogueCase c{"mirrored placement", box(o, one), box(o, one), mirror,
                        boxVolumes(o, one, vec3(0.5f, 0.25f, 0.25f), vec3(1.5f, 1.25f, 1.25f))};
        cases.push_back(std::move(c));
    }
    {
        auto a = sphere(2), b = sphere(2);
        mat34 half = shift(0.1, 0.05, -0.05);
        half.setLinear(Matrix3<double>(dvec3(0.5, 0, 0), dvec3(0, 0.5, 0), dvec3(0, 0, 0.5)));
        const double va = meshVolume(*a), vb = meshVolume(*b) * 0.125;
        cases.push_back({"nested sphere", std::move(a), std::move(b), half, {va, vb, va - vb}});
    }
    {
        auto a = sphere(2), b = sphere(2);
        const double v = meshVolume(*a);
        cases.push_back({"identical spheres", std::move(a), std::move(b), mat34(), {v, v, 0}});
    }
    return cases;
}

// Every case, for union, intersection and subtraction: a closed solid of
// the volume the floats of the operands hold. A subtraction that leaves
// nothing is an empty mesh.
TEST_F(MeshBooleanTest, CatalogueOfContactCasesGivesClosedSolidsOfTheRightVolume)
{
    for (const CatalogueCase& c : catalogue()) {
        const double scale = std::max(std::abs(meshVolume(*c.a)), std::abs(meshVolume(*c.b) * determinant3x3(c.mb)));
        const struct {
            BooleanOp op;
            double volume;
        } ops[] = {{BooleanOp::Union, c.expected.u},
                   {BooleanOp::Intersection, c.expected.i},
                   {BooleanOp::Subtraction, c.expected.s}};
        for (const auto& op : ops) {
            auto r = combine(*c.a, *c.b, c.mb, op.op);
            ASSERT_TRUE(r) << c.name << ", op " << int(op.op);
            EXPECT_NEAR(meshVolume(*r), op.volume, 1e-6 * scale) << c.name << ", op " << int(op.op);
            if (op.volume == 0) {
                EXPECT_EQ(aliveFaces(*r), 0) << c.name << ", op " << int(op.op);
            }
        }
    }
}

// Touching operands are decided as if the tool were a hair larger:
// identical operands give the operand itself, with no sliver, and boxes
// face to face join into one shell in a union.
TEST_F(MeshBooleanTest, TouchingOperandsAreDecidedAsIfTheToolWereAHairLarger)
{
    for (const auto& operand : {cube(), sphere(2)}) {
        for (BooleanOp op : {BooleanOp::Union, BooleanOp::Intersection}) {
            auto r = combine(*operand, *operand, mat34(), op);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->verts.size(), operand->verts.size());
            EXPECT_EQ(r->faces.size(), operand->faces.size());
        }
    }
    auto a = cube();
    auto joined = combine(*a, *a, shift(1, 0.5, 0.25), BooleanOp::Union);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->ComponentCount, 1);
    EXPECT_NEAR(meshVolume(*joined), 2, 1e-9);
}

// A cube with one face missing is no solid: refused, whatever it touches.
TEST_F(MeshBooleanTest, OpenBoxIsRefusedWithBothOperandsUnchanged)
{
    auto closed = cube();
    Mesh open;
    for (int i = 0; i < 8; ++i)
        open.addVertex(vec3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    const int quads[5][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}};
    for (const auto& q : quads)
        open.addFace({q[0], q[1], q[2], q[3]});
    open.rebuild(BoundsMode::BoxOnly);
    ASSERT_FALSE(isClosedMesh(open));
    const Mesh before(open);
    for (BooleanOp op : {BooleanOp::Union, BooleanOp::Intersection, BooleanOp::Subtraction}) {
        EXPECT_FALSE(combine(open, *closed, mat34(), op));
        EXPECT_FALSE(combine(*closed, open, shift(1, 0, 0), op));
    }
    EXPECT_TRUE(sameRecords(open, before));
}

// Single broken links of closed meshes, each of which some record's own
// check refuses: the closedness test refuses every one too, including those
// it finds by counting (a face or vertex whose stored half-edge is not its
// own, a twin that does not point back).
TEST_F(MeshBooleanTest, EveryBrokenLinkOfAClosedMeshIsRefused)
{
    const auto twinOfLater = [](const Mesh& m, bool later) {
        for (int h = 0; h < int(m.edges.size()); ++h)
            if ((m.edges[h].twin < h) == later)
                return h;
        return -1;
    };
    using Break = void (*)(Mesh&, int, int);
    const std::pair<const char*, Break> breaks[] = {
        {"face names another face's half-edge", [](Mesh& m, int, int) { m.faces[0].edge = m.faces[1].edge; }},
        {"vertex stores a half-edge starting at it",
         [](Mesh& m, int, int) { m.verts[std::size_t(m.edges[0].v0)].e = 0; }},
        {"earlier twin not pointing back", [](Mesh& m, int early, int) { m.edges[early].twin = m.faces[2].edge; }},
        {"later twin not pointing back", [](Mesh& m, int, int late) { m.edges[late].twin = m.faces[2].edge; }},
        {"half-edge its own twin", [](Mesh& m, int early, int) { m.edges[early].twin = early; }},
        {"end vertex dead", [](Mesh& m, int, int) { m.verts[std::size_t(m.edges[5].v1)].set(Mesh::vfAlive, false); }},
        {"face dead under its half-edges", [](Mesh& m, int, int) { m.faces[1].set(Mesh::ffAlive, false); }},
        {"half-edge dead inside a loop", [](Mesh& m, int, int) { m.edges[4].set(Mesh::efAlive, false); }},
        {"vertex stored half-edge out of range", [](Mesh& m, int, int) { m.verts[3].e = int(m.edges.size()); }},
    };
    std::unique_ptr<Mesh> sphere(createIcosahedron());
    sphere->subdivide(true);
    for (const Mesh* closed : {cube().release(), sphere.release()}) {
        const std::unique_ptr<const Mesh> owned(closed);
        ASSERT_TRUE(isClosedMesh(*closed));
        for (const auto& b : breaks) {
            Mesh m(*closed);
            b.second(m, twinOfLater(m, false), twinOfLater(m, true));
            bool recordRefuses = false;
            for (int h = 0; h < int(m.edges.size()); ++h)
                recordRefuses |= m.edges[h].alive() && !closedHalfEdgeHolds(m, m.edges[h], h);
            for (int f = 0; f < int(m.faces.size()); ++f)
                recordRefuses |= m.faces[f].alive() && !closedFaceHolds(m, m.faces[f], f);
            for (int v = 0; v < int(m.verts.size()); ++v) {
                const int e = m.verts[v].e;
                recordRefuses |=
                    m.verts[v].alive() && (e < 0 || e >= int(m.edges.size()) || m.edges[std::size_t(e)].v1 != v);
            }
            EXPECT_TRUE(recordRefuses) << b.first;
            EXPECT_FALSE(isClosedMesh(m)) << b.first;
        }
    }
}

std::unique_ptr<Mesh> platonic(int kind)
{
    Mesh* m = nullptr;
    switch (kind) {
    case 0:
        m = createTetrahedron();
        break;
    case 1:
        m = createCube();
        break;
    case 2:
        m = createOctahedron();
        break;
    case 3:
        m = createDodecahedron();
        break;
    default:
        m = createIcosahedron();
        break;
    }
    return std::unique_ptr<Mesh>(m);
}

mat34 randomPlacement(std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(-1, 1);
    dvec3 axis(unit(random), unit(random), unit(random));
    const double length = axis.length();
    axis /= length;
    const double angle = unit(random) * kPi;
    return mat34(rotationAboutAxis(axis, std::sin(angle), std::cos(angle)),
                 dvec3(unit(random), unit(random), unit(random)) * 0.6);
}

std::unique_ptr<Mesh> primitive(int kind)
{
    if (kind < 5)
        return platonic(kind);
    if (kind == 5)
        return std::unique_ptr<Mesh>(createCylinder(12, true, false));
    return sphere(1);
}

// The volume identities of one pair: union at least the larger and
// intersection at most the smaller operand, union plus intersection equal
// to both, subtraction the target less the intersection. Empty when they
// hold, else what broke.
std::string volumeOracle(double va, double vb, double vu, double vi, double vs, double tolerance)
{
    if (vu < std::max(va, vb) - tolerance)
        return "union smaller than an operand";
    if (vi > std::min(va, vb) + tolerance || vi < -tolerance)
        return "intersection larger than an operand or negative";
    if (std::abs(vu + vi - va - vb) > tolerance)
        return "union plus intersection differs from the operands";
    if (std::abs(vs - (va - vi)) > tolerance)
        return "subtraction differs from the target less the intersection";
    return std::string();
}

mat34 randomTransform(std::mt19937& random)
{
    mat34 m = randomPlacement(random);
    const double scale = std::uniform_real_distribution<double>(0.5, 1.5)(random);
    m.setLinear(multiply3x3(m.linear(), Matrix3<double>(dvec3(scale, 0, 0), dvec3(0, scale, 0), dvec3(0, 0, scale))));
    return m;
}

TEST_F(MeshBooleanTest, RandomSolidPairsKeepTheVolumeIdentities)
{
    std::mt19937 random(20261214);
    int refused = 0, wrong = 0, overlapping = 0;
    const int pairs = 200;
    for (int pair = 0; pair < pairs; ++pair) {
        auto a = primitive(int(random() % 7)), b = primitive(int(random() % 7));
        const mat34 mb = randomTransform(random);
        auto u = combine(*a, *b, mb, BooleanOp::Union);
        auto i = combine(*a, *b, mb, BooleanOp::Intersection);
        auto s = combine(*a, *b, mb, BooleanOp::Subtraction);
        if (!u || !i || !s) {
            ++refused;
            ADD_FAILURE() << "pair " << pair << " refused";
            continue;
        }
        const double va = meshVolume(*a), vb = meshVolume(*b) * determinant3x3(mb);
        const double vi = meshVolume(*i);
        const std::string broken =
            volumeOracle(va, vb, meshVolume(*u), vi, meshVolume(*s), 1e-6 * (std::abs(va) + std::abs(vb)));
        if (!broken.empty()) {
            ++wrong;
            ADD_FAILURE() << "pair " << pair << ": " << broken;
        }
        overlapping += vi > 1e-6 ? 1 : 0;
    }
    std::printf("random solid pairs: %d refused, %d wrong volumes of %d, %d overlapping\n", refused, wrong, pairs,
                overlapping);
    EXPECT_GT(overlapping, pairs / 4);
}

// A sphere of radius 0.02 in 5,120 faces of about 1e-6 in area (a 20k-face
// sphere of radius 0.1, or a millimetre model in metre units) and a shifted
// copy: faces that small still have a direction to cut along.
TEST_F(MeshBooleanTest, SmallDenseSpheresKeepTheVolumeIdentities)
{
    auto a = sphere(4);
    for (Mesh::Vertex& v : a->verts)
        v.position = v.position * 0.01f;
    a->rebuild(BoundsMode::BoxOnly);
    const mat34 mb = shift(0.0062, 0.0054, 0.0046);
    auto u = combine(*a, *a, mb, BooleanOp::Union);
    auto i = combine(*a, *a, mb, BooleanOp::Intersection);
    auto s = combine(*a, *a, mb, BooleanOp::Subtraction);
    ASSERT_TRUE(u && i && s);
    const double v = meshVolume(*a);
    EXPECT_EQ(volumeOracle(v, v, meshVolume(*u), meshVolume(*i), meshVolume(*s), 1e-6 * v), std::string());
    EXPECT_GT(meshVolume(*i), 0.1 * v);
}

// Past a block of records the stages run in blocks on every core (the
// flood's unions, the ranks, the compaction window by window): the records,
// ids and counts must come out as on one thread.
TEST_F(MeshBooleanTest, LargeSpheresGiveTheSameRecordsOnEveryCoreAsOnOne)
{
    auto a = sphere(6);
    const mat34 mb = shift(0.62, 0.54, 0.46);
    for (BooleanOp op : {BooleanOp::Union, BooleanOp::Subtraction}) {
        std::unique_ptr<Mesh> one;
        withThreads(1, [&] { one = combine(*a, *a, mb, op); });
        auto all = combine(*a, *a, mb, op);
        ASSERT_TRUE(one && all);
        EXPECT_TRUE(sameRecords(*all, *one));
        EXPECT_EQ(all->ComponentCount, one->ComponentCount);
        EXPECT_EQ(all->PatchCount, one->PatchCount);
        EXPECT_EQ(all->TriangleTotal, one->TriangleTotal);
    }
}

// The inside test runs once the operands are cut, against the triangles as
// the search saw them: a tool of triangles placed mirrored (turned round in
// its copy) and a target whose dead records its copy leaves out give the
// volumes of the same solids placed plainly.
TEST_F(MeshBooleanTest, MirroredToolAndTargetWithDeadRecordsGiveThePlainVolumes)
{
    auto plain = sphere(2), tool = sphere(2);
    // A far copy whose records all die, then the sphere.
    Mesh target;
    appendMesh(target, *plain, shift(9, 0, 0));
    appendMesh(target, *plain, mat34());
    target.rebuild(BoundsMode::BoxOnly);
    for (int f = 0; f < int(plain->faces.size()); ++f) {
        for (int h : target.loopEdges(target.faces[f].edge)) {
            target.edges[h].set(Mesh::efAlive, false);
            target.verts[target.edges[h].v1].set(Mesh::vfAlive, false);
        }
        target.faces[f].set(Mesh::ffAlive, false);
    }
    target.NeedsCompaction = true;
    // The icosahedron's spheres are symmetric in x = 0.
    const mat34 mb = shift(1.3, 0.4, 0.2);
    mat34 mirrored = mb;
    mirrored.setAxis(0, dvec3(-1, 0, 0));
    for (BooleanOp op : {BooleanOp::Union, BooleanOp::Intersection, BooleanOp::Subtraction}) {
        auto expected = combine(*plain, *tool, mb, op);
        auto got = combine(target, *tool, mirrored, op);
        ASSERT_TRUE(expected && got) << booleanHistoryName(op);
        EXPECT_NEAR(meshVolume(*got), meshVolume(*expected), 1e-9) << booleanHistoryName(op);
    }
}

// Copies of symmetric solids turned onto themselves (every vertex on a
// vertex, every face in a face's plane, the triangulations crossing) and
// turned part way (edges through edges and corners): the volume identities
// hold, and a copy that coincides gives the solid itself.
TEST_F(MeshBooleanTest, SymmetricSolidsTurnedOntoThemselvesKeepTheVolumeIdentities)
{
    struct Turn {
        int kind;
        dvec3 axis;
        double angle;
        bool coincides;
    };
    const double quarter = kPi / 2;
    const Turn turns[] = {{1, {1, 0, 0}, quarter, true},      {1, {0, 0, 1}, quarter / 2, false},
                          {2, {0, 1, 0}, quarter, true},      {4, {0, 0, 1}, kPi, false},
                          {5, {0, 0, 1}, kPi / 6, true},      {5, {1, 0, 0}, quarter, false},
                          {6, {0, 0, 1}, 2 * kPi / 5, false}, {3, {1, 1, 1}, 2 * kPi / 3, false}};
    for (const Turn& t : turns) {
        auto a = primitive(t.kind);
        // The cube turns about its centre.
        const dvec3 centre = t.kind == 1 ? dvec3(0.5, 0.5, 0.5) : dvec3();
        const dvec3 axis = t.axis / t.axis.length();
        const Matrix3<double> r = rotationAboutAxis(axis, std::sin(t.angle), std::cos(t.angle));
        const mat34 mb(r, centre - centre * r);
        auto u = combine(*a, *a, mb, BooleanOp::Union);
        auto i = combine(*a, *a, mb, BooleanOp::Intersection);
        auto s = combine(*a, *a, mb, BooleanOp::Subtraction);
        ASSERT_TRUE(u && i && s) << "kind " << t.kind << " angle " << t.angle;
        const double v = meshVolume(*a);
        EXPECT_EQ(volumeOracle(v, v, meshVolume(*u), meshVolume(*i), meshVolume(*s), 1e-6 * v), std::string())
            << "kind " << t.kind << " angle " << t.angle;
        if (t.coincides) {
            EXPECT_NEAR(meshVolume(*u), v, 1e-6 * v) << "kind " << t.kind;
            EXPECT_NEAR(meshVolume(*s), 0, 1e-6 * v) << "kind " << t.kind;
        }
    }
}

// Cube pairs with the tool's corner snapped to a grid, every placement in
// which the unit cubes meet or touch: the volumes the floats of the placed
// corners hold, for union, intersection and subtraction.
struct SweepCounts {
    int placements = 0, refused = 0, wrong = 0;
};
SweepCounts sweepSnappedCubes(double step, double sizeOfB, double from, double to)
{
    SweepCounts counts;
    auto a = cube(), b = cube();
    const int n = int(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            for (int k = 0; k <= n; ++k) {
                const dvec3 at(from + i * step, from + j * step, from + k * step);
                mat34 mb = shift(at.x, at.y, at.z);
                mb.setLinear(Matrix3<double>(dvec3(sizeOfB, 0, 0), dvec3(0, sizeOfB, 0), dvec3(0, 0, sizeOfB)));
                vec3 lo, hi;
                for (int c = 0; c < 3; ++c) {
                    lo[c] = float(at[c]);
                    hi[c] = float(at[c] + sizeOfB);
                }
                const Volumes v = boxVolumes(vec3(0, 0, 0), vec3(1, 1, 1), lo, hi);
                ++counts.placements;
                bool refused = false, wrong = false;
                for (const auto& [op, volume] :
                     {std::make_pair(BooleanOp::Union, v.u), std::make_pair(BooleanOp::Intersection, v.i),
                      std::make_pair(BooleanOp::Subtraction, v.s)}) {
                    Mesh target(*a);
                    if (!meshBoolean(target, *b, mat34(), mb, op))
                        refused = true;
                    else if (!isClosedMesh(target) || std::abs(meshVolume(target) - volume) > 1e-6)
                        wrong = true;
                }
                counts.refused += refused ? 1 : 0;
                counts.wrong += wrong ? 1 : 0;
            }
    return counts;
}

TEST_F(MeshBooleanTest, CubesSnappedToAQuarterGridAreNeverRefusedNorWrong)
{
    // Every corner from 0 to 1 in steps of 0.25: identical, overlapping,
    // and touching along faces, edges and corners. The corners from -1 on,
    // and the finer grids, are counted by the placement benchmark.
    const SweepCounts c = sweepSnappedCubes(0.25, 1, 0, 1);
    std::printf("0.25 grid: %d placements, %d refused, %d wrong volumes\n", c.placements, c.refused, c.wrong);
    EXPECT_EQ(c.placements, 125);
    EXPECT_EQ(c.refused, 0);
    EXPECT_EQ(c.wrong, 0);
}

TEST_F(MeshBooleanTest, NestedCubesOnATenthGridAreNeverRefusedNorWrong)
{
    // Cubes of 0.1, 0.2 and 0.3 inside the unit cube, at least 0.1 from its
    // faces: 512 + 343 + 216 placements.
    SweepCounts all;
    for (double size : {0.1, 0.2, 0.3}) {
        const SweepCounts c = sweepSnappedCubes(0.1, size, 0.1, 0.9 - size);
        all.placements += c.placements;
        all.refused += c.refused;
        all.wrong += c.wrong;
    }
    std::printf("nested on a 0.1 grid: %d placements, %d refused, %d wrong volumes\n", all.placements, all.refused,
                all.wrong);
    EXPECT_EQ(all.placements, 1071);
    EXPECT_EQ(all.refused, 0);
    EXPECT_EQ(all.wrong, 0);
}

// Chains of operations over placements that touch: each result is the
// operand of the next. Every step runs union, intersection and subtraction
// and checks the volume identities; a result may hold no face whose area is
// below 1e-12 times the square of the operands' size.

// The length of a face's vector area, half the sum of its fan's crosses.
double faceArea(const Mesh& m, const Mesh::Face& f)
{
    const std::vector<int> corners = m.faceVertices(f);
    const dvec3 o(m.verts[std::size_t(corners[0])].position);
    dvec3 sum(0, 0, 0);
    for (std::size_t i = 1; i + 1 < corners.size(); ++i)
        sum += cross(dvec3(m.verts[std::size_t(corners[i])].position) - o,
                     dvec3(m.verts[std::size_t(corners[i + 1])].position) - o);
    return sum.length() / 2;
}

int facesBelow(const Mesh& m, double area)
{
    int n = 0;
    for (const Mesh::Face& f : m.faces)
        n += f.alive() && faceArea(m, f) < area ? 1 : 0;
    return n;
}

// The box of a mesh's vertices placed by place.
void placedBox(const Mesh& m, const mat34& place, dvec3& lo, dvec3& hi)
{
    lo = dvec3(1e300, 1e300, 1e300);
    hi = -lo;
    for (const Mesh::Vertex& v : m.verts) {
        const dvec3 p = place.transformPoint(dvec3(v.position));
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
}

struct ChainCounts {
    int operations = 0, refused = 0, wrong = 0, slivers = 0;
    std::vector<std::string> faults;
};

// Union, intersection and subtraction of x with y placed by my; returns
// the result of keep, or the union when that one is empty; null when an
// operation was refused.
std::unique_ptr<Mesh> chainStep(const Mesh& x, const Mesh& y, const mat34& my, BooleanOp keep, const std::string& label,
                                ChainCounts& counts)
{
    dvec3 lo, hi, ylo, yhi;
    placedBox(x, mat34(), lo, hi);
    placedBox(y, my, ylo, yhi);
    double size = 0;
    for (int k = 0; k < 3; ++k)
        size = std::max(size, std::max(hi[k], yhi[k]) - std::min(lo[k], ylo[k]));
    std::unique_ptr<Mesh> results[3];
    const BooleanOp ops[] = {BooleanOp::Union, BooleanOp::Intersection, BooleanOp::Subtraction};
    for (int i = 0; i < 3; ++i) {
        const std::string name = label + ", op " + std::to_string(i);
        ++counts.operations;
        results[i].reset(new Mesh(x));
        if (!meshBoolean(*results[i], y, mat34(), my, ops[i])) {
            ++counts.refused;
            counts.faults.push_back(name + " refused");
            return nullptr;
        }
        if (!isClosedMesh(*results[i])) {
            ++counts.wrong;
            counts.faults.push_back(name + " open");
        }
        const int below = facesBelow(*results[i], 1e-12 * size * size);
        if (below > 0) {
            ++counts.slivers;
            counts.faults.push_back(name + ": " + std::to_string(below) + " slivers");
        }
    }
    const double va = meshVolume(x), vb = meshVolume(y) * determinant3x3(my);
    const std::string broken = volumeOracle(va, vb, meshVolume(*results[0]), meshVolume(*results[1]),
                                            meshVolume(*results[2]), 1e-6 * (std::abs(va) + std::abs(vb)));
    if (!broken.empty()) {
        ++counts.wrong;
        counts.faults.push_back(label + ": " + broken);
    }
    std::unique_ptr<Mesh>& kept = results[int(keep)];
    return aliveFaces(*kept) > 0 ? std::move(kept) : std::move(results[0]);
}

// Three steps: b placed by mb, a sphere of radius 0.3 over the middle of
// the two, and b again where it was, which meets the faces b left in the
// result. Which result goes on turns with first.
void runChain(const Mesh& a, const Mesh& b, const mat34& mb, int first, const std::string& label, ChainCounts& counts)
{
    const BooleanOp ops[] = {BooleanOp::Union, BooleanOp::Intersection, BooleanOp::Subtraction};
    std::unique_ptr<Mesh> x = chainStep(a, b, mb, ops[first % 3], label + ", step 1", counts);
    if (!x)
        return;
    dvec3 alo, ahi, blo, bhi;
    placedBox(a, mat34(), alo, ahi);
    placedBox(b, mb, blo, bhi);
    auto ball = sphere(2);
    mat34 mball = mat34::translation((alo + ahi + blo + bhi) / 4);
    mball.setLinear(Matrix3<double>(dvec3(0.15, 0, 0), dvec3(0, 0.15, 0), dvec3(0, 0, 0.15)));
    x = chainStep(*x, *ball, mball, ops[(first + 1) % 3], label + ", step 2", counts);
    if (!x)
        return;
    // A box of side 0.5 with a corner at the middle, snapped to a quarter.
    const dvec3 middle = (alo + ahi + blo + bhi) / 4;
    dvec3 corner;
    for (int k = 0; k < 3; ++k)
        corner[k] = std::round(middle[k] * 4) / 4;
    auto block = box(vec3(0, 0, 0), vec3(0.5f, 0.5f, 0.5f));
    chainStep(*x, *block, mat34::translation(corner), ops[(first + 2) % 3], label + ", step 3", counts);
}

// A uniform scale by s, then a turn of angle about axis, then a move to at.
mat34 placement(double s, const dvec3& axis, double angle, const dvec3& at)
{
    const Matrix3<double> turn = rotationAboutAxis(normalized(axis), std::sin(angle), std::cos(angle));
    return mat34(multiply3x3(Matrix3<double>(dvec3(s, 0, 0), dvec3(0, s, 0), dvec3(0, 0, s)), turn), at);
}

// mb moved along y so that the placed b's lowest point lies at height.
mat34 restingAt(const Mesh& b, mat34 mb, double height)
{
    dvec3 lo, hi;
    placedBox(b, mb, lo, hi);
    mb.setOrigin(mb.origin() + dvec3(0, height - lo.y, 0));
    return mb;
}

// The turn that points the direction of b's first vertex (a corner of
// the icosahedron for the spheres) straight down.
Matrix3<double> cornerDown(const Mesh& b)
{
    const dvec3 d = normalized(dvec3(b.verts[0].position)), down(0, -1, 0);
    const dvec3 axis = cross(d, down);
    return rotationAboutAxis(axis / axis.length(), axis.length(), dot(d, down));
}

// b scaled by s with its first vertex straight down, resting on the unit
// cube's top face at (x, 1, z).
mat34 restingOnCorner(const Mesh& b, double s, double x, double z)
{
    const mat34 turned(multiply3x3(Matrix3<double>(dvec3(s, 0, 0), dvec3(0, s, 0), dvec3(0, 0, s)), cornerDown(b)));
    const dvec3 low = turned.transformPoint(dvec3(b.verts[0].position));
    return restingAt(b, mat34(turned.linear(), dvec3(x - low.x, 0, z - low.z)), 1);
}

struct ChainCase {
    std::string name;
    std::unique_ptr<Mesh> a, b;
    mat34 mb;
    int first = -1; // which result goes on; by the case's row when -1
};

// b scaled by s and moved to at, not turned.
mat34 scaledTo(double s, const dvec3& at)
{
    return mat34(Matrix3<double>(dvec3(s, 0, 0), dvec3(0, s, 0), dvec3(0, 0, s)), at);
}

std::vector<ChainCase> chainCases()
{
    std::vector<ChainCase> cases;
    const dvec3 y(0, 1, 0), z(0, 0, 1), x(1, 0, 0);
    const auto add = [&](const char* name, std::unique_ptr<Mesh> a, std::unique_ptr<Mesh> b, const mat34& mb) {
        cases.push_back({name, std::move(a), std::move(b), mb});
    };
    // Touching: b rests on the unit cube's top face.
    add("touching: sphere of radius 0.5 on a corner", cube(), sphere(2), restingOnCorner(*sphere(2), 0.25, 0.5, 0.5));
    add("touching: turned sphere on the cube", cube(), sphere(1),
        restingAt(*sphere(1), placement(0.2, dvec3(1, 2, 3), 0.7, dvec3(0.3, 0, 0.6)), 1));
    add("touching: cube face on face", cube(), cube(), placement(0.5, y, 0.3, dvec3(0.4, 1, 0.2)));
    add("touching: octahedron on a corner", cube(), platonic(2),
        restingAt(*platonic(2), placement(0.4, dvec3(0.2, 1, 0.1), 0.4, dvec3(0.45, 0, 0.55)), 1));
    // Touching along a line: an edge of b lies on the cube's top face.
    add("touching: cube on an edge", cube(), cube(),
        restingAt(*cube(), placement(0.3, z, kPi / 4, dvec3(0.5, 0, 0.4)), 1));
    add("touching: larger cube on an edge", cube(), cube(),
        restingAt(*cube(), placement(0.5, x, kPi / 4, dvec3(0.4, 0, 0.5)), 1));
    // Coplanar: b overlaps the cube with a face in one of its planes.
    add("coplanar: turned box on the bottom plane", cube(), cube(), placement(0.6, y, 0.5, dvec3(0.5, 0, 0.1)));
    add("coplanar: cylinder through the top plane", cube(), primitive(5),
        restingAt(*primitive(5), placement(0.3, x, kPi / 2, dvec3(0.9, 0, 0.4)), 0));
    add("coplanar: tetrahedron on the bottom plane", cube(), platonic(0), placement(0.8, y, 1.1, dvec3(0.3, 0, 0.4)));
    // Snapped: b's place and turn on a grid.
    add("snapped: cube by a half", cube(), cube(), placement(1, y, 0, dvec3(0.5, 0.5, 0)));
    add("snapped: cube turned a quarter", cube(), cube(), placement(1, z, kPi / 2, dvec3(1.25, 0.5, 0.25)));
    add("snapped: sphere on a corner", cube(), sphere(2), placement(0.25, y, 0, dvec3(1, 1, 0)));
    add("snapped: octahedron at the centre", cube(), platonic(2), placement(0.5, y, 0, dvec3(0.5, 0.5, 0.5)));
    // Identical: the same solid in the same place, or turned onto itself.
    add("identical: cube", cube(), cube(), mat34());
    add("identical: sphere", sphere(2), sphere(2), mat34());
    {
        mat34 quarter = placement(1, x, kPi / 2, dvec3(0, 0, 0));
        const dvec3 centre(0.5, 0.5, 0.5);
        quarter.setOrigin(centre - quarter.transformPoint(centre));
        add("identical: cube turned a quarter about its centre", cube(), cube(), quarter);
    }
    add("identical: cylinder", primitive(5), primitive(5), mat34());
    // Resting on an edge, the union holds two solids that touch along a
    // line, and the sphere of the next step crosses that line: the solids
    // side by side, or the surface passing across the line from the cube's
    // top to the other solid's side.
    // (The intersection of the first step is empty, so the union goes on
    // whichever of the two comes first.)
    const auto addUnion = [&](const char* name, std::unique_ptr<Mesh> b, const mat34& mb, int first) {
        cases.push_back({name, primitive(1), std::move(b), mb, first});
    };
    addUnion("touching: dodecahedron on an edge, side by side", platonic(3),
             scaledTo(0.231848841289786, dvec3(0.58767693017627332, 1.3751393092650002, 0.25941278181739191)), 0);
    addUnion("touching: dodecahedron on an edge, joined across it", platonic(3),
             scaledTo(0.18039151670544853, dvec3(0.72956762057372315, 1.291879608272724, 0.68004095676853793)), 1);
    addUnion("touching: icosahedron on an edge, joined across it", platonic(4),
             scaledTo(0.14193635593324216, dvec3(0.4586382362887032, 1.2414763258956847, 0.32461970149791641)), 0);
    // The same union as the tool of a sphere of radius 0.3 that crosses
    // its line: the tool's shells touch there.
    {
        const mat34 mb =
            scaledTo(0.18039151670544853, dvec3(0.72956762057372315, 1.291879608272724, 0.68004095676853793));
        auto joined = combine(*primitive(1), *platonic(3), mb, BooleanOp::Union);
        dvec3 lo, hi;
        placedBox(*platonic(3), mb, lo, hi);
        auto ball = sphere(2);
        mat34 mball = mat34::translation((dvec3(0, 0, 0) + dvec3(1, 1, 1) + lo + hi) / 4);
        mball.setLinear(Matrix3<double>(dvec3(0.15, 0, 0), dvec3(0, 0.15, 0), dvec3(0, 0, 0.15)));
        for (Mesh::Vertex& v : ball->verts)
            v.position = vec3(mball.transformPoint(dvec3(v.position)));
        ball->rebuild(BoundsMode::BoxOnly);
        if (joined)
            cases.push_back({"touching: sphere over a tool of solids joined across a line", std::move(ball),
                             std::move(joined), mat34(), 0});
    }
    return cases;
}

TEST_F(MeshBooleanTest, ChainsOverTouchingPlacementsAreNeverRefusedNorWrongNorSliver)
{
    ChainCounts counts;
    const std::vector<ChainCase> cases = chainCases();
    for (std::size_t i = 0; i < cases.size(); ++i)
        runChain(*cases[i].a, *cases[i].b, cases[i].mb, cases[i].first >= 0 ? cases[i].first : int(i), cases[i].name,
                 counts);
    std::printf("chains: %d operations, %d refused, %d wrong, %d with slivers\n", counts.operations, counts.refused,
                counts.wrong, counts.slivers);
    for (const std::string& fault : counts.faults)
        ADD_FAILURE() << fault;
    EXPECT_EQ(counts.operations, int(cases.size()) * 9);
}

// What a sliver pass leaves of a solid: closed, no face below the sliver
// area, the given number of corners and the volume.
void expectSolidWithoutSlivers(const Mesh& m, int corners, double volume)
{
    EXPECT_TRUE(isClosedMesh(m));
    EXPECT_EQ(facesBelow(m, 1e-12), 0);
    int alive = 0;
    for (const Mesh::Vertex& v : m.verts)
        alive += v.alive() ? 1 : 0;
    EXPECT_EQ(alive, corners);
    EXPECT_NEAR(meshVolume(m), volume, 1e-9);
}

// A tetrahedron whose bottom face is split at a point a on the line of its
// edge from b to c, beyond c: the split leaves the cap a c b of no area,
// whose long edge ends at a, a corner of three edges that no flip can take,
// and a face folded back under the bottom. The cap goes by a's collapse
// into c, which leaves the tetrahedron.
TEST_F(MeshBooleanTest, ACapEndingAtACornerOfThreeEdgesGoesIntoItsMiddleCorner)
{
    const std::vector<vec3> corners = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(1.5f, 0, 0)};
    const int b = 0, c = 1, d = 2, e = 3, a = 4;
    Mesh tetrahedron;
    addPolygons(tetrahedron, corners, {{b, d, c}, {b, c, e}, {b, e, d}, {c, d, e}});
    tetrahedron.rebuild(BoundsMode::BoxOnly);
    Mesh split;
    addPolygons(split, corners, {{a, b, d}, {a, d, c}, {a, c, b}, {b, c, e}, {b, e, d}, {c, d, e}});
    split.rebuild(BoundsMode::BoxOnly);
    ASSERT_TRUE(isClosedMesh(split));
    ASSERT_EQ(facesBelow(split, 1e-12), 1);

    ASSERT_TRUE(removeBooleanSlivers(split, tetrahedron, tetrahedron, mat34(), mat34()));
    expectSolidWithoutSlivers(split, 4, 1.0 / 6);
}

// A tetrahedron whose bottom face a b c is folded flat in its own plane:
// the surface there runs on to d, on the line of a and b, and to q, on the
// line of c, and back, so the fold's faces overlap with no thickness
// between. The cap d a b on the first line has its far corner c already
// joined to its middle corner b, so no flip can take it. The fin goes
// whole, and the tetrahedron with its bottom face a b c is left.
TEST_F(MeshBooleanTest, ACapHeldByAFinPressedFlatGoesWithTheFin)
{
    const std::vector<vec3> corners = {vec3(0, 0.69f, 0), vec3(0, 0.83f, 0),    vec3(0.2f, 0.85f, 0),
                                       vec3(0, 1, 0),     vec3(0.2f, 0.93f, 0), vec3(0.1f, 0.8f, 0.5f)};
    const int a = 0, b = 1, c = 2, d = 3, q = 4, e = 5;
    Mesh tetrahedron;
    addPolygons(tetrahedron, corners, {{b, c, a}, {c, b, e}, {a, c, e}, {b, a, e}});
    tetrahedron.rebuild(BoundsMode::BoxOnly);
    Mesh folded;
    addPolygons(folded, corners,
                {{a, d, c}, {q, c, d}, {q, d, b}, {b, c, q}, {d, a, b}, {c, b, e}, {a, c, e}, {b, a, e}});
    folded.rebuild(BoundsMode::BoxOnly);
    ASSERT_TRUE(isClosedMesh(folded));
    ASSERT_EQ(facesBelow(folded, 1e-12), 1);
    ASSERT_NEAR(meshVolume(folded), meshVolume(tetrahedron), 1e-9);

    ASSERT_TRUE(removeBooleanSlivers(folded, tetrahedron, tetrahedron, mat34(), mat34()));
    expectSolidWithoutSlivers(folded, 4, meshVolume(tetrahedron));
}

// A sphere of radius 0.5 resting with a corner on the unit cube's top
// face: the union leaves no sliver where they touch (the two shells touch
// at a corner each), and stays an operand of every operation with a
// sphere of radius 0.3 over the middle of the two.
TEST_F(MeshBooleanTest, SphereRestingOnACubeGivesAUnionWithoutSliversThatCombinesAgain)
{
    auto a = cube(), b = sphere(2);
    const mat34 mb = restingOnCorner(*b, 0.25, 0.5, 0.5);
    auto u = combine(*a, *b, mb, BooleanOp::Union);
    ASSERT_TRUE(u);
    const double limit = 1e-12 * 2 * 2;
    EXPECT_EQ(facesBelow(*u, limit), 0);
    EXPECT_EQ(u->ComponentCount, 2);
    const double volume = meshVolume(*a) + meshVolume(*b) / 64;
    EXPECT_NEAR(meshVolume(*u), volume, 1e-6 * volume);
    auto ball = sphere(2);
    mat34 mball = mat34::translation(dvec3(0.5, 1, 0.5));
    mball.setLinear(Matrix3<double>(dvec3(0.15, 0, 0), dvec3(0, 0.15, 0), dvec3(0, 0, 0.15)));
    for (BooleanOp op : {BooleanOp::Union, BooleanOp::Intersection, BooleanOp::Subtraction}) {
        auto r = combine(*u, *ball, mball, op);
        ASSERT_TRUE(r) << "op " << int(op);
        EXPECT_EQ(facesBelow(*r, limit), 0) << "op " << int(op);
    }
}

// The refusals that name a too small object.
bool tooSmall(BooleanRefusal r)
{
    return r == BooleanRefusal::TargetTooSmall || r == BooleanRefusal::ToolTooSmall ||
           r == BooleanRefusal::ResultTooSmall;
}

// Cubes of sides from 1e-6 to 1e5 with their vertex coordinates from 0 to
// 1e7, overlapping (the tool moved by about a third of a side) and
// identical: every union, intersection and subtraction is the closed solid
// of the volume the operands' floats hold, or a refusal that the object or
// the result is too small for its coordinates; a result is empty only
// where that volume is nothing.
TEST_F(MeshBooleanTest, ScaleAndOffsetTableGivesTheRightSolidOrARefusalWithItsReason)
{
    int entries = 0, refused = 0;
    std::string table;
    for (double size = 1e-6; size < 2e5; size *= 10) {
        for (double offset : {0.0, 1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7}) {
            const auto corner = [&](double at) { return vec3(float(at), float(at), float(at)); };
            const vec3 loA = corner(offset), hiA = corner(offset + size);
            const vec3 loB(float(offset + 0.31 * size), float(offset + 0.27 * size), float(offset + 0.23 * size));
            const vec3 hiB(float(offset + 1.31 * size), float(offset + 1.27 * size), float(offset + 1.23 * size));
            const bool collapsed = boxVolume(loA, hiA) == 0 || boxVolume(loB, hiB) == 0;
            char row = '.';
            for (bool identical : {false, true}) {
                const vec3 lo = identical ? loA : loB, hi = identical ? hiA : hiB;
                const auto a = box(loA, hiA), b = box(lo, hi);
                const Volumes v = boxVolumes(loA, hiA, lo, hi);
                for (const auto& [op, volume] :
                     {std::make_pair(BooleanOp::Union, v.u), std::make_pair(BooleanOp::Intersection, v.i),
                      std::make_pair(BooleanOp::Subtraction, v.s)}) {
                    const std::string name = std::string(booleanHistoryName(op)) + ", side " + std::to_string(size) +
                                             ", offset " + std::to_string(offset) +
                                             (identical ? ", identical" : ", overlapping");
                    ++entries;
                    Mesh target(*a);
                    const BooleanOutcome outcome = meshBoolean(target, *b, mat34(), mat34(), op);
                    if (!outcome) {
                        ++refused;
                        row = 'r';
                        EXPECT_TRUE(tooSmall(outcome.refusal)) << name << ": " << outcome.reason();
                        EXPECT_TRUE(sameRecords(target, *a)) << name;
                        continue;
                    }
                    EXPECT_FALSE(collapsed) << name << ": an operand without volume was combined";
                    EXPECT_TRUE(isClosedMesh(target)) << name;
                    EXPECT_NEAR(meshVolume(target), volume, 1e-4 * volume) << name;
                    EXPECT_EQ(aliveFaces(target) == 0, volume == 0) << name;
                }
            }
            table += row;
        }
        table += '\n';
    }
    std::printf("scale and offset table (rows: sides 1e-6 to 1e5; columns: offsets 0, 1, 1e1 to 1e7; r: some "
                "refused):\n%s%d entries, %d refused\n",
                table.c_str(), entries, refused);
    EXPECT_EQ(entries, 12 * 9 * 6);
}

// Two cubes of one mesh crossing each other.
std::unique_ptr<Mesh> crossedCubes()
{
    std::unique_ptr<Mesh> m(new Mesh());
    addCube(*m);
    appendMesh(*m, *cube(), shift(0.5, 0.13, 0.07));
    m->rebuild(BoundsMode::BoxOnly);
    return m;
}

// Every refusal names its reason, and leaves both operands as they were.
TEST_F(MeshBooleanTest, EveryRefusalNamesItsReason)
{
    auto closed = cube();
    Mesh open;
    addGrid(open, 2);
    open.rebuild(BoundsMode::BoxOnly);
    Mesh notFinite(*closed);
    notFinite.verts[0].position.x = NAN;
    const Mesh empty;
    // A cube of 1e-6 at 1e7 is one point of the float grid.
    const auto point = box(vec3(1e7f, 1e7f, 1e7f), vec3(1e7f + 1e-6f, 1e7f + 1e-6f, 1e7f + 1e-6f));
    // Turned and placed by a third of a float step: its corners cannot
    // keep their places among the target's floats at 1e3.
    const auto far = box(vec3(1000, 1000, 1000), vec3(1001, 1001, 1001));
    const auto tiny = box(vec3(0, 0, 0), vec3(3e-4f, 3e-4f, 3e-4f));
    const mat34 turnedTiny(rotationAboutAxis(normalized(dvec3(1, 2, 3)), std::sin(0.7), std::cos(0.7)),
                           dvec3(1000.99991, 1000.5, 1000.5));
    const auto crossed = crossedCubes();
    mat34 flat = shift(0.3, 0.2, 0.1);
    flat.setAxis(2, dvec3(0, 0, 0));
    const mat34 across = shift(0.71, 0.52, 0.61);
    struct Case {
        const char* name;
        const Mesh& a;
        const Mesh& b;
        mat34 mb;
        BooleanOp op;
        BooleanRefusal refusal;
        const char* reason;
    };
    const Case cases[] = {
        {"open target", open, *closed, across, BooleanOp::Union, BooleanRefusal::TargetNotClosed,
         "The first object is not closed."},
        {"open tool", *closed, open, across, BooleanOp::Union, BooleanRefusal::ToolNotClosed,
         "The second object is not closed."},
        {"target not finite", notFinite, *closed, across, BooleanOp::Union, BooleanRefusal::TargetNotFinite,
         "The first object has coordinates that are not numbers."},
        {"empty tool", *closed, empty, across, BooleanOp::Union, BooleanRefusal::ToolEmpty,
         "The second object has no faces."},
        {"flattening placement", *closed, *closed, flat, BooleanOp::Union, BooleanRefusal::PlacementFlat,
         "An object is placed flattened."},
        {"target a point at 1e7", *point, *closed, across, BooleanOp::Union, BooleanRefusal::TargetTooSmall,
         "The first object is too small for its coordinates."},
        {"tool a point at 1e7", *closed, *point, across, BooleanOp::Intersection, BooleanRefusal::ToolTooSmall,
         "The second object is too small for its coordinates."},
        {"result a few float steps wide", *far, *tiny, turnedTiny, BooleanOp::Intersection,
         BooleanRefusal::ResultTooSmall, "The result is too small for its coordinates."},
        {"self-intersecting target", *crossed, *closed, across, BooleanOp::Union,
         BooleanRefusal::TargetSelfIntersecting, "The first object intersects itself."},
    };
    for (const Case& c : cases) {
        const Mesh beforeA(c.a), beforeB(c.b);
        Mesh target(c.a);
        const BooleanOutcome outcome = meshBoolean(target, c.b, mat34(), c.mb, c.op);
        EXPECT_FALSE(outcome) << c.name;
        EXPECT_EQ(int(outcome.refusal), int(c.refusal)) << c.name << ": " << outcome.reason();
        EXPECT_STREQ(outcome.reason(), c.reason) << c.name;
        EXPECT_TRUE(sameRecords(target, beforeA)) << c.name;
        EXPECT_TRUE(sameRecords(c.b, beforeB)) << c.name;
    }
    EXPECT_TRUE(meshIntersectsItself(*crossed));
    EXPECT_FALSE(meshIntersectsItself(*closed));
    EXPECT_FALSE(meshIntersectsItself(*sphere(2)));
    EXPECT_STREQ(BooleanOutcome().reason(), "");
}

} // namespace
