// Swept surfaces: the sweep into meshes, the caps of closed tubes, the
// spring primitive and the surface records.
#include "SceneFileSupport.h"

#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "io/FileStream.h"

#include <cmath>
#include <memory>

using namespace tam;
using namespace tam::test;

namespace {

// Closing is left to the flag: callers don't repeat the first point at the end, so n points give n
// segments when closed and n - 1 when open.
Shared<Curve> polyline(const std::vector<vec3>& points, bool closed)
{
    return Shared<Curve>(new Curve(points, closed, BoundsMode::BoxOnly));
}

// Points lie in the plane z = 0, from (radius, 0, 0) on, at steps of a full turn over n. The step
// is the same for an open curve, which therefore lacks its last segment: with n = 5 the points are
// 72 degrees apart and an open circle ends at 288 degrees.
Shared<Curve> circle(int n, float radius, bool closed)
{
    std::vector<vec3> p;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) * 6.2831853f / float(n);
        p.push_back(vec3(radius * std::cos(t), radius * std::sin(t), 0));
    }
    return polyline(p, closed);
}

Shared<Curve> polygon(int n, bool sharp)
{
    return Shared<Curve>(createPolygonCurve(n, sharp));
}

// Tally of the live border edges of a mesh; sharp counts a subset of count, so the two are equal
// when every border is sharp.
struct Borders {
    int count = 0;
    int sharp = 0;
};

// Entries of the edge array that are not alive are passed over, so the result reflects the surface
// and not the size of the array.
Borders borders(const Mesh& m)
{
    Borders b;
    for (const Mesh::Edge& e : m.edges)
        if (e.alive() && e.isBorder()) {
            ++b.count;
            b.sharp += e.isSharp() ? 1 : 0;
        }
    return b;
}

// For meshes whose vertex array may hold entries no longer in use; there verts.size() could be
// larger than this count.
int aliveVertices(const Mesh& m)
{
    int n = 0;
    for (const Mesh::Vertex& v : m.verts)
        n += v.alive() ? 1 : 0;
    return n;
}

} // namespace

TEST_F(SceneFileTest, TubeMeshesHaveARingPerAxisPointAndSharpOpenBorders)
{
    struct Case {
        bool closedSection;
        int borders;
    };
    // A closed axis: only an open section leaves borders, one per axis
    // segment along each side.
    for (const Case& k : {Case{true, 0}, Case{false, 2 * 12}}) {
        // Twelve axis points times six section points give 72 vertices whether or not the section
        // is closed, because closing it adds a strip of faces and no points. Open, the section
        // leaves two long sides of 12 edges each, which is the 24 of the second case.
        Tube tube(circle(12, 3.0f, true), circle(6, 0.5f, k.closedSection), mat34());
        std::unique_ptr<Mesh> m(tube.toMesh());
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->Invalid);
        EXPECT_EQ(m->verts.size(), 12u * 6u);
        const Borders b = borders(*m);
        EXPECT_EQ(b.count, k.borders) << k.closedSection;
        EXPECT_EQ(b.sharp, k.borders) << k.closedSection;
    }
    // A curve without segments gives no mesh.
    Tube empty(circle(12, 3.0f, true), Shared<Curve>(new Curve()), mat34());
    // The result here is a null pointer, not a mesh without faces, so callers of toMesh() have to
    // test it before use.
    EXPECT_EQ(empty.toMesh(), nullptr);
}

TEST_F(SceneFileTest, ARevolutionClosedOnTheAxisEndsInFansOnOnePoleVertex)
{
    // The first and last points have x = y = 0, so turning them about the z axis leaves them in
    // place. Only the two middle points sweep out rings.
    const Shared<Curve> profile = polyline({vec3(0, 0, 1), vec3(1, 0, 0.5f), vec3(1, 0, -0.5f), vec3(0, 0, -1)}, false);
    Revoluton r(profile, polygon(8, false), mat34());
    std::unique_ptr<Mesh> m(r.toMesh());
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->Invalid);
    // Two poles and two rings of eight make 18. Live vertices are counted because a pole must
    // remain as one vertex and not as eight in the same place.
    EXPECT_EQ(aliveVertices(*m), 2 + 2 * 8);
    EXPECT_EQ(borders(*m).count, 0);
    int triangles = 0, quads = 0;
    for (const Mesh::Face& f : m->faces)
        if (f.alive())
            (m->faceSize(f) == 3 ? triangles : quads) += 1;
    // Each pole is joined to its neighbouring ring by eight triangles, and the two rings to each
    // other by one band of eight quads.
    EXPECT_EQ(triangles, 2 * 8);
    EXPECT_EQ(quads, 8);
    // Manifold: every half-edge has a twin that points back.
    for (std::size_t i = 0; i < m->edges.size(); ++i)
        if (m->edges[i].alive()) {
            // The assertion has to come first: a negative twin converted to size_t would index far
            // outside the array on the next line.
            ASSERT_GE(m->edges[i].twin, 0);
            EXPECT_EQ(m->edges[std::size_t(m->edges[i].twin)].twin, int(i));
        }
    bool collapsed = false;
    // The flag starts out false, so the true expected below must have been set by the call. Even
    // though the ring has shrunk to a point, the frame still has its origin at that profile point.
    const mat34 f = r.axisFrame(0, collapsed);
    EXPECT_TRUE(collapsed);
    EXPECT_EQ(f.origin(), dvec3(0, 0, 1));
}

TEST_F(SceneFileTest, SolidTubeMeshesAreClosedAndKeepTheirCapWhenTheOutlineFails)
{
    const Shared<Curve> section = polygon(4, true);
    // A null mesh is passed for the cap, so the one found below was made by the constructor from
    // the section.
    SolidTube tube(polyline({vec3(0, 0, 0), vec3(0, 0, 1), vec3(0.5f, 0, 2)}, false), section, mat34(), Shared<Mesh>());
    ASSERT_TRUE(tube.Cap);
    EXPECT_EQ(tube.instances(true).size(), 3u);
    std::unique_ptr<Mesh> m(tube.toMesh());
    ASSERT_TRUE(m);
    // Three axis points times four section corners give 12. The caps reuse the vertices of the end
    // rings, which is why they close the borders without raising this count.
    EXPECT_EQ(aliveVertices(*m), 3 * 4);
    EXPECT_EQ(borders(*m).count, 0);

    // An outline that cannot be filled leaves the cap as it was.
    const auto before = tube.Cap->verts;
    // With an empty copy the comparison loop at the end would run zero times and prove nothing.
    ASSERT_FALSE(before.empty());
    // All corners are moved to the same point, which leaves an outline without any area to fill.
    for (CurvePoint& p : section->Points)
        p.Position = vec3(1, 1, 0);
    // The clock is advanced before touch() so that the change counts as later than the cap built
    // above; otherwise updateCap() could take that cap for current and not try the bad outline at
    // all.
    ++Element::CLOCK;
    section->touch();
    tube.updateCap(false);
    ASSERT_EQ(tube.Cap->verts.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(tube.Cap->verts[i].position, before[i].position);
}

TEST_F(SceneFileTest, SpringMeshIsATubeAroundAHelixWithExactNormals)
{
    std::unique_ptr<Mesh> m(createSpringMesh(2, 64, 16));
    ASSERT_TRUE(m);
    // 64 steps need 65 rings, since the helix is open and its last ring is not the first one
    // again: 65 * 16 = 1040.
    EXPECT_EQ(m->verts.size(), 1040u);
    EXPECT_FALSE(m->AutoNormals);
    const vec3 p0 = m->verts[0].position;
    EXPECT_NEAR(p0.x, 0.0f, 1e-6f);
    // The helix runs at distance 1 from the x axis and the tube adds 0.3 outwards, so the first
    // vertex is at the top of the first ring, with its normal along +y.
    EXPECT_NEAR(p0.y, 1.3f, 1e-6f);
    EXPECT_NEAR(p0.z, 0.0f, 1e-6f);
    int corners = 0;
    // Normals belong to half-edges and not to vertices, so every live half-edge that starts at
    // vertex 0 is checked. The count afterwards makes sure that there was at least one.
    for (std::size_t h = 0; h < m->edges.size(); ++h)
        if (m->edges[h].alive() && m->edges[h].v1 == 0) {
            ++corners;
            const vec3 n = m->edges.normalVector(h);
            EXPECT_NEAR(n.x, 0.0f, 1e-3f);
            EXPECT_NEAR(n.y, 1.0f, 1e-3f);
            EXPECT_NEAR(n.z, 0.0f, 1e-3f);
        }
    EXPECT_GT(corners, 0);
    // The last ring is centred on the helix end (2, 1, 0).
    vec3 centre;
    // The last ring takes up vertices 1024 to 1039. Adding a sixteenth of each gives their mean,
    // in which the offsets around the ring cancel out.
    for (int j = 0; j < 16; ++j)
        centre += m->verts[std::size_t(64 * 16 + j)].position / 16.0f;
    EXPECT_NEAR(centre.x, 2.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 1.0f, 1e-5f);
    EXPECT_NEAR(centre.z, 0.0f, 1e-5f);
}

// --- Records

namespace {

// Writes the one record to a file and returns the file's bytes. The index map supplies the numbers
// stored for the linked curves, and the file is closed before it is read so that nothing is left
// in a buffer.
Bytes recordOf(const AxisSection& e, const ElementIndexMap& index, const std::string& path)
{
    OFile out;
    EXPECT_TRUE(out.open(path));
    e.writeRecord(out, index);
    EXPECT_TRUE(out.close());
    return readFile(path);
}

// A uniform scale by s without a shift, also used as the expected matrix of records that store
// none.
mat34 diag(double s)
{
    return mat34(Matrix3<double>(dvec3(s, 0, 0), dvec3(0, s, 0), dvec3(0, 0, s)));
}

} // namespace

TEST_F(SceneFileTest, SweptRecordsRoundTripAndTakeTheirVersionsLayouts)
{
    mat34 m = diag(0.25);
    m.setOrigin(dvec3(1, 2, 3));
    Tube tube(circle(5, 1.0f, false), polygon(6, false), m);
    tube.Offset = vec3(4, 5, 6);
    tube.Scale = 7;
    const Bytes bytes = recordOf(tube, {{tube.Axis.get(), 3}, {tube.Section.get(), 5}}, path("tube.bin"));
    // Tag and size take 8 bytes, the offset 12, the scale 4, the two indices 8 and the matrix of
    // twelve doubles 96, together 128.
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(peek<uint32_t>(bytes, 0), 0xE1000005u);
    EXPECT_EQ(peek<uint32_t>(bytes, 4), 128u);
    std::unique_ptr<Element> back(readElementAs(bytes, fvCurrent));
    ASSERT_TRUE(back);
    const auto& t = static_cast<const Tube&>(*back);
    EXPECT_EQ(t.Offset, tube.Offset);
    EXPECT_EQ(t.Scale, 7.0f);
    // Reading a record restores just the numbers of the curves. The pointers are filled in later
    // by resolveLinks(), once the table of elements exists.
    EXPECT_EQ(t.AxisIndex, 3);
    EXPECT_EQ(t.SectionIndex, 5);
    EXPECT_EQ(t.SectionMatrix, m);

    // Older bodies: the two indices, then placement and indices, then the
    // section matrix of tubes, then that of revolutions.
    struct Case {
        uint32_t tag;
        int version;
        bool placement;
        bool matrix;
        mat34 expected;
    };
    // Where no matrix is stored, the expected one depends on both the type and the version: a
    // revolution gets a scale of 1 or 2, a tube the default matrix. The two rows with a stored
    // matrix expect exactly that matrix back.
    const Case cases[] = {
        {Revoluton::RecordTag, fv20161026, false, false, diag(1)},
        {Revoluton::RecordTag, fv20180605, false, false, diag(1)},
        {Revoluton::RecordTag, fv20180402, false, false, diag(2)},
        {Revoluton::RecordTag, fv20210116, true, false, diag(2)},
        {Revoluton::RecordTag, fv20210211, true, true, m},
        {Tube::RecordTag, 20210107, true, false, mat34()},
        {SolidTube::RecordTag, fv20210108, true, true, m},
    };
    for (const Case& k : cases) {
        Bytes body;
        if (k.placement) {
            // The order must match the reader: offset, scale, axis index, section index, matrix.
            // Bodies are thus 8 bytes long with indices alone, 24 with placement and 120 with the
            // matrix too.
            put(body, vec3(1, 2, 3));
            put(body, 2.0f);
        }
        put(body, int32_t(0));
        put(body, int32_t(1));
        if (k.matrix)
            body.insert(body.end(), reinterpret_cast<const uint8_t*>(m.data()),
                        reinterpret_cast<const uint8_t*>(m.data()) + sizeof(mat34));
        std::unique_ptr<Element> e(readElementAs(record(k.tag, body, k.version), k.version));
        ASSERT_TRUE(e) << k.version;
        EXPECT_EQ(static_cast<AxisSection&>(*e).SectionMatrix, k.expected) << k.tag << " " << k.version;
        // The section index follows the optional placement, so a reader that took the wrong layout
        // would pick up other bytes here and not the 1.
        EXPECT_EQ(static_cast<AxisSection&>(*e).SectionIndex, 1);
    }
}

TEST_F(SceneFileTest, SweptSurfacesKeepTheirCurvesThroughAScene)
{
    Scene scene;
    scene.clear(false);
    // One curve serves as the axis of both surfaces, so the file has to store it once and link it
    // twice.
    const Shared<Curve> axis = circle(5, 1.0f, false);
    scene.RootTool->addChild(newTool(Shared<Element>(new Tube(axis, polygon(6, false), diag(0.5)))));
    scene.RootTool->addChild(newTool(Shared<Element>(new Revoluton(axis, polygon(8, false), diag(2)))));
    ASSERT_TRUE(scene.writeScene(path("swept.tmv")));

    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(path("swept.tmv")));
    EXPECT_FALSE(loggedError());
    ASSERT_EQ(loaded.RootTool->Children.size(), 2u);
    const auto& t = static_cast<const AxisSection&>(*loaded.RootTool->Children[0]->ElementRef);
    const auto& r = static_cast<const AxisSection&>(*loaded.RootTool->Children[1]->ElementRef);
    // The casts above are unchecked, so the types are asserted before anything else is read
    // through the references.
    ASSERT_EQ(t.type(), ElementType::etTUBE);
    ASSERT_EQ(r.type(), ElementType::etREVOLUTON);
    ASSERT_TRUE(t.Axis && t.Section && r.Axis && r.Section);
    EXPECT_EQ(t.Axis.get(), r.Axis.get()); // still one shared curve
    EXPECT_EQ(t.Section->Points.size(), 6u);
    EXPECT_EQ(t.SectionMatrix, diag(0.5));
    EXPECT_EQ(r.SectionMatrix, diag(2));
    ASSERT_TRUE(loaded.writeScene(path("again.tmv")));
    // Saving what was loaded must give the same bytes, which also covers element order, indices
    // and fields not compared above.
    EXPECT_EQ(readFile(path("swept.tmv")), readFile(path("again.tmv")));
}

TEST_F(SceneFileTest, SweptLinksMustNameAnotherCurve)
{
    const std::vector<Shared<Element>> linked = {Shared<Element>(polygon(4, false)),
                                                 Shared<Element>(new Mesh(AttributeLayout::None))};
    // Index 1 is a mesh and not a curve, 2 is the tube itself, and 7 lies beyond the three
    // entries. The axis link to 0 is good each time, so the failure comes from the section.
    for (int bad : {1, 2, 7}) {
        clearLogs();
        Shared<Element> tube(new Tube());
        auto& t = static_cast<Tube&>(*tube);
        t.AxisIndex = 0;
        t.SectionIndex = bad;
        std::vector<Shared<Element>> table = linked;
        table.push_back(tube); // index 2: the surface itself
        t.resolveLinks(table);
        EXPECT_TRUE(t.Invalid) << bad;
        EXPECT_TRUE(loggedError()) << bad;
        EXPECT_FALSE(t.Section);
        table.pop_back();
    }
}

TEST_F(SceneFileTest, OldRevolutionsSwapTheirProfileOnceEvenWhenShared)
{
    // The file version and the set of converted axes are static and outlive this test. The set is
    // emptied first so that no earlier entry can pass for this curve.
    const int saved = Scene::FileVersion;
    Scene::FileVersion = fv20161026;
    Scene::ConvertedAxes.clear();
    const std::vector<Shared<Element>> table = {Shared<Element>(polyline({vec3(1, 2, 3), vec3(4, 5, 6)}, false)),
                                                Shared<Element>(polygon(8, false))};
    Revoluton a, b;
    // Both surfaces link to the same curve. The first call swaps y and z, turning (1, 2, 3) into
    // (1, 3, 2); a second swap would undo that, so the second call must find the curve already
    // converted.
    for (Revoluton* r : {&a, &b}) {
        r->AxisIndex = 0;
        r->SectionIndex = 1;
        r->resolveLinks(table);
    }
    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // old version set for later tests.
    Scene::FileVersion = saved;
    Scene::ConvertedAxes.clear();
    ASSERT_EQ(a.Axis.get(), b.Axis.get());
    EXPECT_EQ(a.Axis->Points[0].Position, vec3(1, 3, 2));
    EXPECT_EQ(a.Axis->Points[1].Position, vec3(4, 6, 5));
}

TEST_F(SceneFileTest, SurfacesTooLargeForTheBuffersAreRefusedWithAnError)
{
    // 3,499 x 3,500 quads of six vertices at 30 bytes each pass the 2 GiB a
    // buffer can take; nothing is allocated for them.
    std::vector<vec3> a(3500), s(3500);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = vec3(float(i), 0, 0);
        s[i] = vec3(std::cos(float(i)), std::sin(float(i)), 0);
    }
    // The open axis has 3,499 segments and the closed section 3,500, so the buffer would need
    // 3,499 * 3,500 * 6 * 30 = 2,204,370,000 bytes, above the limit of 2,147,483,648.
    Tube tube(polyline(a, false), polyline(s, true), mat34());
    clearLogs();
    EXPECT_FALSE(tube.compile());
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0], 2);
}

// A spring needs a section of three sides and a step along the helix: below
// that it is an empty mesh, as the other primitives are.
TEST_F(SceneFileTest, SpringCountsBelowTheMinimumGiveAnEmptyMesh)
{
    // The first three pairs have enough steps but too few sides, the last two enough sides but no
    // step.
    for (const std::pair<int, int>& c : {std::make_pair(64, 2), std::make_pair(64, 0), std::make_pair(64, -3),
                                         std::make_pair(0, 16), std::make_pair(-1, 16)}) {
        SCOPED_TRACE(testing::Message() << c.first << " steps, " << c.second << " sides");
        std::unique_ptr<Mesh> m(createSpringMesh(2, c.first, c.second));
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->verts.empty());
        EXPECT_TRUE(m->faces.empty());
    }
    std::unique_ptr<Mesh> least(createSpringMesh(1, 1, 3));
    ASSERT_TRUE(least);
    // One step has two rings, each of three vertices.
    EXPECT_EQ(least->verts.size(), 6u);
}

// Surfaces on resampled curves through a scene: each surface takes its
// placement from its axis once that has resampled, a closed tube's caps are
// built once its section has its points, and every curve keeps its points.
TEST_F(SceneFileTest, SurfacesOnResampledCurvesComeBackInPlaceWithTheirCaps)
{
    Scene scene;
    scene.clear(false);
    Shared<Curve> axisSource(
        new Curve({vec3(1, 2, 3), vec3(2, 2.5f, 3), vec3(3, 2, 4), vec3(4, 2, 3)}, false, BoundsMode::Centroid));
    Shared<Curve> resampledAxis(new UCurve(axisSource, 0.3f));
    auto* tube = new Tube(resampledAxis, polygon(6, false), diag(0.25));
    Shared<Curve> sectionSource = circle(7, 1.0f, true);
    // The helper builds its curves with BoxOnly, so the bounds are redone with Centroid, as for
    // the axis source above, before the curve is resampled.
    sectionSource->rebuild(BoundsMode::Centroid);
    Shared<Curve> resampledSection(new UCurve(sectionSource, 0.5f));
    auto* solid = new SolidTube(polyline({vec3(0, 0, 0), vec3(0, 0, 2), vec3(1, 0, 3)}, false), resampledSection,
                                diag(0.5), Shared<Mesh>());
    ASSERT_TRUE(solid->Cap);
    ASSERT_FALSE(solid->Cap->faces.empty());
    scene.RootTool->addChild(newTool(Shared<Element>(tube)));
    scene.RootTool->addChild(newTool(Shared<Element>(solid)));
    // An offset or scale still at these plain values would make the comparison after loading pass
    // even if the placement had been lost.
    ASSERT_NE(tube->Offset, vec3(0, 0, 0));
    ASSERT_NE(tube->Scale, 1.0f);
    const std::size_t axisPoints = resampledAxis->Points.size(), sectionPoints = resampledSection->Points.size();
    const std::size_t capVertices = solid->Cap->verts.size();
    ASSERT_TRUE(scene.writeScene(path("resampled.tmv")));

    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(path("resampled.tmv")));
    EXPECT_FALSE(loggedError());
    EXPECT_TRUE(warningLine().isEmpty()) << qPrintable(warningLine());
    // The eight are two surfaces with three curves each: the tube has a resampled axis, its source
    // and a polygon, the solid tube a polyline, a resampled section and its source.
    EXPECT_TRUE(logged(QStringLiteral("Loaded 2 objects and 8 elements"), 0));
    ASSERT_EQ(loaded.RootTool->Children.size(), 2u);
    auto& t = static_cast<Tube&>(*loaded.RootTool->Children[0]->ElementRef);
    auto& s = static_cast<SolidTube&>(*loaded.RootTool->Children[1]->ElementRef);
    ASSERT_EQ(t.type(), ElementType::etTUBE);
    ASSERT_EQ(s.type(), ElementType::etSOLIDTUBE);
    EXPECT_EQ(t.Offset, tube->Offset);
    EXPECT_EQ(t.Scale, tube->Scale);
    EXPECT_EQ(t.Axis->Offset, resampledAxis->Offset);
    EXPECT_EQ(t.Axis->Points.size(), axisPoints);
    EXPECT_EQ(s.Section->Points.size(), sectionPoints);
    ASSERT_TRUE(s.Cap);
    EXPECT_EQ(s.Cap->verts.size(), capVertices);
    EXPECT_FALSE(s.Cap->faces.empty());
    EXPECT_EQ(s.instances(true).size(), 3u);
    // The surfaces themselves: the same meshes in the same places.
    for (std::pair<AxisSection*, AxisSection*> pair : {std::make_pair<AxisSection*, AxisSection*>(tube, &t),
                                                       std::make_pair<AxisSection*, AxisSection*>(solid, &s)}) {
        std::unique_ptr<Mesh> before(pair.first->toMesh()), after(pair.second->toMesh());
        ASSERT_TRUE(before && after);
        // Fatal on purpose, since the loop below uses one index for both vertex arrays.
        ASSERT_EQ(before->verts.size(), after->verts.size());
        EXPECT_EQ(before->faces.size(), after->faces.size());
        for (std::size_t i = 0; i < before->verts.size(); ++i) {
            // Positions are taken out of each mesh's own space first, so that a surface with the
            // right shape in the wrong place fails as well.
            const vec3 a = before->fromElement(before->verts[i].position);
            const vec3 b = after->fromElement(after->verts[i].position);
            EXPECT_NEAR(a.x, b.x, 1e-5f) << i;
            EXPECT_NEAR(a.y, b.y, 1e-5f) << i;
            EXPECT_NEAR(a.z, b.z, 1e-5f) << i;
        }
    }
}

// A cap is current only once it is built: a section that had no outline
// yet (a resampled section before it resampled) gets its cap at the next
// change, even within the same frame.
TEST_F(SceneFileTest, ACapThatCouldNotBeBuiltIsTriedAgain)
{
    // A curve without points stands for a section that has not been resampled yet; the constructor
    // then leaves a cap mesh without faces.
    const Shared<Curve> section(new Curve());
    section->touch();
    SolidTube tube(polyline({vec3(0, 0, 0), vec3(0, 0, 1)}, false), section, mat34(), Shared<Mesh>());
    ASSERT_TRUE(tube.Cap);
    EXPECT_TRUE(tube.Cap->faces.empty());
    // The clock is not advanced between the failed attempt and this change. A cap marked as
    // current by the failure would therefore look up to date and stay empty in the rebuild below.
    section->setPoints({vec3(1, 0, 0), vec3(0, 1, 0), vec3(-1, 0, 0), vec3(0, -1, 0)}, {}, true);
    tube.rebuild(BoundsMode::BoxOnly);
    EXPECT_FALSE(tube.Cap->faces.empty());
}
