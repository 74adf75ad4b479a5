// What a drawing makes of its path: the width profiles, the smoothing and
// the rewrite of the draw tool's element for every drawn creation kind.
#include <gtest/gtest.h>

#include "Interaction/ToolDrawing.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshFromPoints.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "memory/Shared.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace tam;

namespace {

// A straight path of n points one unit apart along X, every radius r.
DrawnPath straightPath(int n, float r = 1.0f)
{
    // The three arrays run parallel, one entry per point, so a test that adds points by hand must
    // grow all three. Zero gives an empty path and one gives a path without length; both are used
    // below as edge cases.
    DrawnPath path;
    for (int i = 0; i < n; ++i) {
        path.points.push_back(vec3(float(i), 0, 0));
        path.radii.push_back(r);
        path.sharp.push_back(false);
    }
    return path;
}

// ReplaceLastPiece keeps its default here; the solid test sets it itself between updates.
DrawnElementUpdate updateOf(CreationKind kind, bool final = false, bool closed = false)
{
    DrawnElementUpdate u;
    u.Kind = kind;
    u.Final = final;
    u.Closed = closed;
    return u;
}

// Counts by the csAlive flag rather than by the container's size, so an entry without the flag
// does not pass for a drawn segment.
int aliveSegments(const Curve& c)
{
    int n = 0;
    for (const CurveSegment& s : c.Segments)
        n += (s.Flags & csAlive) ? 1 : 0;
    return n;
}

TEST(ToolDrawingTest, ProfilesShapeTheRadiiAlongThePathLength)
{
    struct Case {
        StrokeProfileKind profile;
        float first, middle, last;
    };
    // The fade factor halfway along the path: it climbs from 0.1 to 1 on a quarter sine, so at
    // half the length it is 0.1 + 0.9 * sin(45°), about 0.736, and a radius of 2 becomes about
    // 1.473. Fading both ways reaches the full radius at that same place, hence the plain 2 in its
    // row.
    const float mid = float(0.1 + 0.9 * std::sin(kPi / 4));
    const Case cases[] = {
        {StrokeProfileKind::spUniform, 2.0f, 2.0f, 2.0f},
        {StrokeProfileKind::spFadeIn, 0.2f, 2.0f * mid, 2.0f},
        {StrokeProfileKind::spFadeOut, 2.0f, 2.0f * mid, 0.2f},
        {StrokeProfileKind::spFadeInOut, 0.2f, 2.0f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.profile));
        // Five points span a length of 4, so index 2 lies at exactly half of it, where the middle
        // values hold.
        DrawnPath path = straightPath(5, 2.0f);
        applyStrokeProfile(path.points, path.radii, c.profile);
        EXPECT_NEAR(path.radii[0], c.first, 1e-5f);
        EXPECT_NEAR(path.radii[2], c.middle, 1e-5f);
        EXPECT_NEAR(path.radii[4], c.last, 1e-5f);
    }
}

// A path without length (one point, or every point in one place) divides
// its position along the path by zero: the factor is 1 there.
TEST(ToolDrawingTest, ProfilesOfAPathWithoutLengthKeepTheRadii)
{
    // The uniform profile is left out because it has no position-dependent factor to go wrong.
    const StrokeProfileKind profiles[] = {StrokeProfileKind::spFadeIn, StrokeProfileKind::spFadeOut,
                                          StrokeProfileKind::spFadeInOut};
    for (StrokeProfileKind profile : profiles) {
        SCOPED_TRACE(int(profile));
        DrawnPath one = straightPath(1, 3.0f);
        applyStrokeProfile(one.points, one.radii, profile);
        EXPECT_EQ(one.radii, std::vector<float>({3.0f}));

        // Several points but still a total length of zero, which a check on the point count alone
        // would let through to the division.
        std::vector<vec3> same(4, vec3(1, 2, 3));
        std::vector<float> radii(4, 3.0f);
        applyStrokeProfile(same, radii, profile);
        EXPECT_EQ(radii, std::vector<float>(4, 3.0f));

        // The same case through the whole shaping, with smoothing on: neither step may disturb the
        // single radius.
        DrawnPath shaped = straightPath(1, 3.0f);
        shapeDrawnPath(shaped, false, true, profile);
        EXPECT_TRUE(std::isfinite(shaped.radii[0]));
        EXPECT_EQ(shaped.radii[0], 3.0f);
    }
}

TEST(ToolDrawingTest, SmoothingSmoothsTheRadiiOnlyUnderTheUniformProfile)
{
    DrawnPath uniform = straightPath(5);
    uniform.points[2].y = 1;
    uniform.radii[2] = 3;
    // Copied before the first shaping, so both profiles start from the same bump in position and
    // radius.
    DrawnPath faded = uniform;
    shapeDrawnPath(uniform, false, true, StrokeProfileKind::spUniform);
    EXPECT_LT(uniform.points[2].y, 1.0f);
    EXPECT_LT(uniform.radii[2], 3.0f);
    EXPECT_EQ(uniform.radii[0], 1.0f);

    shapeDrawnPath(faded, false, true, StrokeProfileKind::spFadeInOut);
    EXPECT_LT(faded.points[2].y, 1.0f);
    // The end factor of 0.1 times the radius of 1. The faded radii come from the profile, while
    // the points are still smoothed as before.
    EXPECT_EQ(faded.radii[0], 0.1f);

    // With smoothing off the bump must survive exactly, hence the comparison without a tolerance.
    DrawnPath rough = straightPath(5);
    rough.points[2].y = 1;
    shapeDrawnPath(rough, false, false, StrokeProfileKind::spUniform);
    EXPECT_EQ(rough.points[2].y, 1.0f);
}

// Either the flag or the kind is enough to close a path: a profile closes without being asked, a
// curve only on request, and a tube's axis stays open by default.
TEST(ToolDrawingTest, OutlineKindsClose)
{
    EXPECT_TRUE(drawnPathClosed(false, CreationKind::tcProfile));
    EXPECT_TRUE(drawnPathClosed(true, CreationKind::tcCurve));
    EXPECT_FALSE(drawnPathClosed(false, CreationKind::tcCurve));
    EXPECT_FALSE(drawnPathClosed(false, CreationKind::tcTubeDraw));
}

TEST(ToolDrawingTest, CurveKindsTakeThePathWithOrWithoutSizes)
{
    struct Case {
        const char* name;
        CreationKind kind;
        bool varied;
        bool closed;
        // True when the element is a UCurve around the source curve; the points must then land in
        // the source, which the test reaches through baseCurve().
        bool resampled;
        // Varied radii alone do not decide this: the plain curve drops them, while the snake and
        // ender kinds store them as sizes.
        bool hasSizes;
        // Four points make three segments when open and a fourth back to the start when closed.
        int segments;
    };
    const Case cases[] = {
        {"curve", CreationKind::tcCurve, true, false, false, false, 3},
        {"closed curve", CreationKind::tcCurve, false, true, false, false, 4},
        {"snake, one size", CreationKind::tcSnakeDraw, false, false, true, false, 3},
        {"snake, varied sizes", CreationKind::tcSnakeChainDraw, true, false, true, true, 3},
        {"array, one size", CreationKind::tcArrayDraw, false, false, false, false, 3},
        {"ender, varied sizes", CreationKind::tcEnderDraw, true, false, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnPath path = straightPath(4, 0.5f);
        path.sharp[1] = true;
        if (c.varied)
            path.radii[3] = 1.0f;
        Shared<Curve> source(new Curve());
        // The spacing starts at 0.1, which is neither expected result, so both the 1.0 and the 0
        // below prove that the update wrote it.
        Shared<Curve> element = c.resampled ? Shared<Curve>(new UCurve(source, 0.1f)) : source;
        rewriteDrawnElement(*element, path, updateOf(c.kind, false, c.closed));
        Curve& written = *element->baseCurve();
        ASSERT_EQ(written.Points.size(), 4u);
        EXPECT_EQ(aliveSegments(written), c.segments);
        EXPECT_TRUE(written.Points[1].Flags & cpSharp);
        EXPECT_EQ(written.HasSizes, c.hasSizes);
        if (c.hasSizes) {
            // A size is a diameter: the radii 0.5 and 1.0 are stored as 1.0 and 2.0.
            EXPECT_NEAR(written.size(0), 1.0f, 1e-3f);
            EXPECT_NEAR(written.size(3), 2.0f, 1e-3f);
        }
        // One size: the samples are spaced by it; varied sizes leave the
        // spacing automatic (0).
        if (c.resampled) {
            EXPECT_FLOAT_EQ(static_cast<UCurve&>(*element).Spacing, c.hasSizes ? 0.0f : 1.0f);
        }
    }
}

TEST(ToolDrawingTest, TubesTakeVariedSizesOnTheAxisOrOneSizeOnTheSectionAtTheEnd)
{
    struct Case {
        const char* name;
        CreationKind kind;
        float lastRadius; // the others are 1
        bool final;
        bool axisSizes;
        // The expected scale is the mean diameter, applied only by a final update whose radii
        // count as one size. Radii 1, 1, 1 and 1.004 average 1.001, which gives 2.002; while
        // drawing, or with sizes on the axis, the section keeps its scale of 1.
        double sectionScale;
    };
    const Case cases[] = {
        {"varied", CreationKind::tcTubeDraw, 2.0f, true, true, 1.0},
        {"within 1%, while drawing", CreationKind::tcTubeDraw, 1.004f, false, false, 1.0},
        {"within 1%, final", CreationKind::tcTubeDraw, 1.004f, true, false, 2.002},
        {"solid tube, final", CreationKind::tcSolidTubeDraw, 1.0f, true, false, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnPath path = straightPath(4, 1.0f);
        path.radii[3] = c.lastRadius;
        // The offset from the axis is there to show that scaling the section leaves its origin in
        // place.
        const mat34 section(Matrix3<double>(), dvec3(0.5, 0, 0));
        Shared<Curve> axis(new Curve());
        Shared<Curve> ring(createPolygonCurve(8, false));
        std::unique_ptr<AxisSection> tube;
        if (c.kind == CreationKind::tcSolidTubeDraw)
            tube.reset(new SolidTube(axis, ring, section, Shared<Mesh>()));
        else
            tube.reset(new Tube(axis, ring, section));
        rewriteDrawnElement(*tube, path, updateOf(c.kind, c.final));
        EXPECT_EQ(axis->Points.size(), 4u);
        EXPECT_EQ(axis->HasSizes, c.axisSizes);
        EXPECT_NEAR(tube->SectionMatrix.m[0], c.sectionScale, 1e-5);
        EXPECT_NEAR(tube->SectionMatrix.m[4], c.sectionScale, 1e-5);
        EXPECT_EQ(tube->SectionMatrix.origin(), dvec3(0.5, 0, 0));
    }
}

TEST(ToolDrawingTest, RevolutionProfileAndOutline)
{
    Shared<Curve> profile(new Curve());
    Revoluton revolution(profile, Shared<Curve>(createPolygonCurve(8, false)), mat34());
    rewriteDrawnElement(revolution, straightPath(3), updateOf(CreationKind::tcRevolutonDraw));
    EXPECT_EQ(profile->Points.size(), 3u);
    // The path carries radii, but a revolution's profile takes only the points.
    EXPECT_FALSE(profile->HasSizes);

    DrawnPath square = straightPath(2);
    square.points.push_back(vec3(1, 1, 0));
    square.points.push_back(vec3(0, 1, 0));
    // Brings the other arrays up to the four points. Resizing fills only the new entries, so the
    // first two corners stay unsharp and the last two are sharp.
    square.radii.resize(4, 1.0f);
    square.sharp.resize(4, true);
    Mesh outline;
    rewriteDrawnElement(outline, square, updateOf(CreationKind::tcProfile, false, true));
    EXPECT_EQ(outline.verts.size(), 4u);
    EXPECT_FALSE(outline.isEmpty());
}

// A fan is made from its whole path at every update: a pair of vertices
// (the first point and point i) per path point and a quad between
// consecutive pairs. Rebuilt with the same path it stays as it is; a
// shorter path (a point taken back) gives the shorter fan and no path an
// empty one, as no path leaves a revolution without its profile.
TEST(ToolDrawingTest, AFanAndARevolutionHoldExactlyTheirPath)
{
    Mesh fan;
    // One mesh is kept through all the steps: the repeated 3 would show vertices piling up, 4
    // grows the fan, 2 shrinks it and 0 must empty it.
    for (int n : {3, 3, 4, 2, 0}) {
        SCOPED_TRACE(n);
        rewriteDrawnElement(fan, straightPath(n), updateOf(CreationKind::tcFan));
        ASSERT_EQ(int(fan.verts.size()), 2 * n);
        // Four points give three quads; the lower limit covers the empty path, where n - 1 is
        // negative.
        EXPECT_EQ(int(fan.faces.size()), std::max(n - 1, 0));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(fan.verts[std::size_t(2 * i)].position, vec3(0, 0, 0));
            EXPECT_EQ(fan.verts[std::size_t(2 * i + 1)].position, vec3(float(i), 0, 0));
        }
    }

    Shared<Curve> profile(new Curve());
    Revoluton revolution(profile, Shared<Curve>(createPolygonCurve(8, false)), mat34());
    rewriteDrawnElement(revolution, straightPath(3), updateOf(CreationKind::tcRevolutonDraw));
    // Makes sure something was built first, so the emptiness checked below comes from the empty
    // path.
    ASSERT_FALSE(revolution.isEmpty());
    rewriteDrawnElement(revolution, DrawnPath(), updateOf(CreationKind::tcRevolutonDraw));
    EXPECT_TRUE(profile->Points.empty());
    EXPECT_TRUE(revolution.isEmpty()) << "no profile, nothing to build";
}

// Four points not in one plane, so they enclose a volume. They reach from -1 to 1 along X, so a
// copy scaled by a radius r extends r to either side of its path point.
std::deque<vec3> tetrahedron()
{
    return {vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};
}

TEST(ToolDrawingTest, AHullTakesTheTemplateAtTheLastPointAndAtBothOfTwo)
{
    ConvexHull hull;
    hull.setPoints(tetrahedron());
    // Copies of half size at x = 0 and x = 4 must together reach from -0.5 to 4.5. Using only the
    // last point would leave the left side at 3.5.
    DrawnPath path = straightPath(2, 0.5f);
    path.points[1] = vec3(4, 0, 0);
    rewriteDrawnElement(hull, path, updateOf(CreationKind::tcHull, true));
    ASSERT_FALSE(hull.verts.empty());
    // Starts inside out, minimum above maximum, so the first live vertex sets all the limits.
    double box[6] = {1e9, 1e9, 1e9, -1e9, -1e9, -1e9};
    for (const Mesh::Vertex& v : hull.verts)
        if (v.alive())
            extendBox(box, dvec3(v.position));
    EXPECT_NEAR(box[0], -0.5, 1e-5);
    EXPECT_NEAR(box[3], 4.5, 1e-5);
}

TEST(ToolDrawingTest, ASolidGrowsAPiecePerUpdateOrReplacesItsLastOne)
{
    SolidDraw solid;
    solid.setPoints(tetrahedron());
    DrawnPath path = straightPath(1, 0.5f);
    DrawnElementUpdate u = updateOf(CreationKind::tcSolidDraw);
    rewriteDrawnElement(solid, path, u);
    // Rebuilt after every rewrite, before the faces are counted.
    solid.rebuild(BoundsMode::BoxOnly);
    const std::size_t onePiece = solid.faces.size();
    ASSERT_GT(onePiece, 0u);

    path = straightPath(2, 0.5f);
    // At x = 3 the second piece covers 2.5 to 3.5, clear of the first one, which ends at 0.5.
    path.points[1] = vec3(3, 0, 0);
    rewriteDrawnElement(solid, path, u);
    solid.rebuild(BoundsMode::BoxOnly);
    const std::size_t twoPieces = solid.faces.size();
    EXPECT_GT(twoPieces, onePiece);

    u.ReplaceLastPiece = true;
    // Two replacements in a row, so a piece that was itself a replacement is replaced too; the
    // face count must not grow either time.
    for (float x : {4.0f, 5.0f}) {
        path.points[1] = vec3(x, 0, 0);
        rewriteDrawnElement(solid, path, u);
        solid.rebuild(BoundsMode::BoxOnly);
        EXPECT_EQ(solid.faces.size(), twoPieces) << x;
    }
    float right = -1e9f;
    for (const Mesh::Vertex& v : solid.verts)
        right = std::max(right, v.position.x);
    // The last position, 5, plus half a unit. The face count above shows that no piece was added,
    // and this shows that the remaining one has moved.
    EXPECT_NEAR(right, 5.5f, 1e-5f);
}

TEST(ToolDrawingTest, AnElementOfAnotherClassOrAnEmptyPathIsLeftAlone)
{
    Mesh mesh;
    // The kind and the element's class must agree: a mesh ignores a curve update, and below a
    // curve ignores a fan update.
    rewriteDrawnElement(mesh, straightPath(3), updateOf(CreationKind::tcCurve));
    EXPECT_TRUE(mesh.verts.empty());
    Curve curve;
    rewriteDrawnElement(curve, straightPath(3), updateOf(CreationKind::tcFan));
    rewriteDrawnElement(curve, DrawnPath(), updateOf(CreationKind::tcCurve));
    EXPECT_TRUE(curve.Points.empty());
    Tube tube(Shared<Curve>(new Curve()), Shared<Curve>(createPolygonCurve(8, false)), mat34());
    // A final update would scale the section by the mean size, which a path without radii does not
    // have, so the matrix must come through untouched.
    rewriteDrawnElement(tube, DrawnPath(), updateOf(CreationKind::tcTubeDraw, true));
    EXPECT_EQ(tube.SectionMatrix, mat34());
}

} // namespace
