// Sculpt strokes on curves, directly and through the swept surfaces that
// are edited through them.
#include "MeshBuilders.h"
#include "StrokeSupport.h"
#include "SceneTestSupport.h"

#include "input/BrushProperties.h"
#include "input/InteractionTypes.h"
#include "input/Sculptor.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/MeshCommands.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/SceneHistory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace tam;
using namespace tam::test;

namespace {

std::vector<vec3> positionsOf(const Curve& c)
{
    std::vector<vec3> p;
    for (const CurvePoint& q : c.Points)
        p.push_back(q.Position);
    return p;
}

Shared<Curve> line(int n)
{
    std::vector<vec3> p;
    for (int i = 0; i < n; ++i)
        p.push_back(vec3(float(i) * 0.25f, 0, 0));
    return Shared<Curve>(new Curve(p, false, BoundsMode::BoxOnly));
}

class CurveSculptTest : public LiveCountTest {
protected:
    void SetUp() override
    {
        LiveCountTest::SetUp();
        History::instance().clear();
        History::instance().Enabled = true;
        brushProperties(brushIdOf(SculptMode::smChisel)).Strength = 1.0f;
        brushProperties(brushIdOf(SculptMode::smDeform)).Strength = 1.0f;
        currentBrush().Falloff = 0.5f;
        currentBrush().Elevation = 0.5f;
    }
    void TearDown() override
    {
        History::instance().clear();
        History::instance().Enabled = true;
        LiveCountTest::TearDown();
    }
};

} // namespace

TEST_F(CurveSculptTest, DirectionalStrokesWaitForTheirThirdBrushPoint)
{
    Shared<Curve> c = line(9);
    const std::vector<vec3> before = positionsOf(*c);
    Stroke s(c, SculptMode::smChisel);
    s.start({brushAt(1, 0, 0)});
    s.update({brushAt(1.1f, 0, 0)});
    EXPECT_TRUE(c->UsesSculptCopy);
    const vec3* copy = curveSculptCopy();
    EXPECT_TRUE(sameBits(std::vector<vec3>(copy, copy + before.size()), before));
    s.update({brushAt(1.2f, 0, 0)});
    EXPECT_FALSE(sameBits(std::vector<vec3>(copy, copy + before.size()), before));
    s.finish({brushAt(1.3f, 0, 0)});
    EXPECT_FALSE(c->UsesSculptCopy);
}

TEST_F(CurveSculptTest, AStrokeIsOneUndoableEntryOrNoneWithTheHistoryOff)
{
    for (bool history : {true, false}) {
        History::instance().clear();
        History::instance().Enabled = history;
        Shared<Curve> c = line(9);
        const std::vector<vec3> before = positionsOf(*c);
        Stroke s(c, SculptMode::smDeform);
        s.start({brushAt(1, 0, 0)});
        s.update({brushAt(1, 0.2f, 0)});
        s.update({brushAt(1, 0.4f, 0)});
        s.finish({brushAt(1, 0.5f, 0)});
        const std::vector<vec3> after = positionsOf(*c);
        ASSERT_FALSE(sameBits(before, after)) << history;
        if (!history) {
            EXPECT_EQ(History::instance().count(), 0);
            continue;
        }
        ASSERT_EQ(History::instance().count(), 1);
        EXPECT_EQ(History::instance().last()->name(), "Sculpt Positions");
        History::instance().undo();
        EXPECT_TRUE(sameBits(positionsOf(*c), before));
        History::instance().redo();
        EXPECT_TRUE(sameBits(positionsOf(*c), after));
    }
}

TEST_F(CurveSculptTest, PickingATubeMovesThePointOntoTheAxis)
{
    Shared<Curve> axis = line(5);
    Shared<Element> e(new Tube(axis, Shared<Curve>(createPolygonCurve(8, false)), mat34()));
    auto& tube = static_cast<Tube&>(*e);
    axis->updateSegmentFrames(false);
    // The quad of axis segment 1, section segment 2.
    const CurveSegment& sa = axis->Segments[1];
    const CurveSegment& ss = tube.Section->Segments[2];
    bool collapsed = false;
    const mat34 F0 = tube.axisFrame(sa.P0, collapsed), F1 = tube.axisFrame(sa.P1, collapsed);
    const dvec3 S0(tube.sectionPoint(ss.P0)), S1(tube.sectionPoint(ss.P1));
    // At (u, v) = (0.3, 0.6) of the quad.
    const dvec3 a = F0.transformPoint(S0) * 0.7 + F1.transformPoint(S0) * 0.3;
    const dvec3 b = F0.transformPoint(S1) * 0.7 + F1.transformPoint(S1) * 0.3;
    vec3 p(a * 0.4 + b * 0.6);
    tube.frameAt(p, 1, 2);
    EXPECT_TRUE(tube.isEditing());
    EXPECT_EQ(tube.EditCurve, axis.get());
    const dvec3 onAxis = F0.origin() * 0.7 + F1.origin() * 0.3;
    EXPECT_NEAR(p.x, onAxis.x, 1e-3);
    EXPECT_NEAR(p.y, onAxis.y, 1e-3);
    EXPECT_NEAR(p.z, onAxis.z, 1e-3);

    // Tab: the other curve, editing ended, nothing recorded.
    tube.EditSection = !tube.EditSection;
    tube.endEdit();
    EXPECT_FALSE(tube.isEditing());
    EXPECT_EQ(tube.curve().get(), tube.Section.get());
    EXPECT_EQ(History::instance().count(), 0);
}

// The view picks through the tool (Tool::elementFrameAt) and sculpts from
// the point it gets back: a tube gives the point on its axis.
TEST_F(CurveSculptTest, APickThroughTheToolGetsATubesPointBackOnTheAxis)
{
    Shared<Curve> axis(new Curve({vec3(0, 0, 0), vec3(0, 0, 2)}, false, BoundsMode::BoxOnly));
    Shared<Curve> section(
        new Curve({vec3(1, 0, 0), vec3(0, 1, 0), vec3(-1, 0, 0), vec3(0, -1, 0)}, true, BoundsMode::BoxOnly));
    const Tool tool(Shared<Element>(new Tube(axis, section, mat34())), mat34(), mat34(), Material());
    dvec3 p(1, 0, 1);
    Tool::elementFrameAt(&tool, p, 0, 0);
    EXPECT_TRUE(tool.ElementRef->isEditing());
    // Ten bisections of the quad leave the point a little below halfway.
    EXPECT_NEAR(p.x, 0.0, 1e-6);
    EXPECT_NEAR(p.y, 0.0, 1e-6);
    EXPECT_NEAR(p.z, 0.999, 1e-3);
    tool.ElementRef->endEdit();
}

// The view ends the edit of the object under the cursor at the end of
// every frame: a stroke through a surface keeps its edit to its last frame,
// so a revolution's profile follows the whole stroke.
TEST_F(CurveSculptTest, AStrokeKeepsItsEditThroughTheEndOfEveryFrame)
{
    const std::vector<vec3> points{vec3(0.5f, 0, -1), vec3(0.6f, 0, -0.5f), vec3(0.7f, 0, 0), vec3(0.6f, 0, 0.5f),
                                   vec3(0.5f, 0, 1)};
    for (bool revolution : {false, true}) {
        SCOPED_TRACE(revolution ? "revolution" : "tube");
        History::instance().clear();
        Shared<Curve> axis(new Curve(points, false, BoundsMode::BoxOnly));
        Shared<Curve> section(createPolygonCurve(8, false));
        Shared<Element> e(revolution ? static_cast<Element*>(new Revoluton(axis, section, mat34()))
                                     : static_cast<Element*>(new Tube(axis, section, mat34())));
        auto& swept = static_cast<AxisSection&>(*e);
        const std::vector<vec3> before = positionsOf(*axis);
        vec3 p(revolution ? swept.sectionPoint(0) : vec3(0.7f, 0, 0));
        swept.frameAt(p, 1, 0);
        ASSERT_TRUE(swept.isEditing());
        // On the profile as the edit shows it: the revolution's copy.
        const vec3 at = revolution ? swept.EditCopy->Points[2].Position : points[2];
        Stroke s(e, SculptMode::smDeform);
        s.start({brushAt(at.x, at.y, at.z)});
        EXPECT_FALSE(e->endEdit());
        for (float dx : {0.1f, 0.2f}) {
            s.update({brushAt(at.x + dx, at.y, at.z)});
            EXPECT_FALSE(e->endEdit());
            EXPECT_TRUE(swept.isEditing());
        }
        s.finish({brushAt(at.x + 0.3f, at.y, at.z)});
        EXPECT_FALSE(swept.isEditing());
        EXPECT_TRUE(e->endEdit());
        EXPECT_FALSE(sameBits(positionsOf(*axis), before));
        EXPECT_EQ(History::instance().count(), 1);
    }
}

TEST_F(CurveSculptTest, ARevolutionProfileStrokeUndoesExactlyAndLeavesOtherCommandsAlone)
{
    Shared<Curve> profile(
        new Curve({vec3(0.5f, 0, -1), vec3(0.6f, 0, -0.5f), vec3(0.7f, 0, 0), vec3(0.6f, 0, 0.5f), vec3(0.5f, 0, 1)},
                  false, BoundsMode::BoxOnly));
    Shared<Element> e(new Revoluton(profile, Shared<Curve>(createPolygonCurve(8, false)), mat34()));
    auto& r = static_cast<Revoluton&>(*e);
    const std::vector<vec3> before = positionsOf(*profile);

    // A point on the z axis cannot start an edit.
    r.EditPoint = vec3(0, 0, 0.5f);
    EXPECT_EQ(r.beginEdit(), nullptr);
    EXPECT_FALSE(r.isEditing());

    // An unrelated command on the history is not touched by a paint stroke.
    Shared<Curve> other = line(4);
    History::instance().push(new CommandSculptPositions<Curve>(other));
    vec3 p(r.sectionPoint(0));
    r.frameAt(p, 1, 0);
    ASSERT_TRUE(r.isEditing());
    {
        Stroke paint(e, SculptMode::smGradientMaterial);
        paint.start({brushAt(0.6f, 0, 0)});
        paint.finish({brushAt(0.6f, 0, 0)});
    }
    ASSERT_EQ(History::instance().count(), 1);
    EXPECT_EQ(static_cast<CommandSculptPositions<Curve>*>(History::instance().last())->Element.get(), other.get());
    EXPECT_TRUE(sameBits(positionsOf(*profile), before));

    r.frameAt(p, 1, 0);
    ASSERT_TRUE(r.isEditing());
    const vec3 surfacePoint = vec3(r.EditCopy->Points[2].Position);
    {
        Stroke s(e, SculptMode::smDeform);
        s.start({brushAt(surfacePoint.x, surfacePoint.y, surfacePoint.z)});
        s.update({brushAt(surfacePoint.x + 0.1f, surfacePoint.y, surfacePoint.z)});
        s.update({brushAt(surfacePoint.x + 0.2f, surfacePoint.y, surfacePoint.z)});
        s.finish({brushAt(surfacePoint.x + 0.3f, surfacePoint.y, surfacePoint.z)});
    }
    EXPECT_FALSE(r.isEditing());
    const std::vector<vec3> after = positionsOf(*profile);
    ASSERT_FALSE(sameBits(before, after));
    ASSERT_EQ(History::instance().count(), 2);
    auto* command = dynamic_cast<CommandSculptPositions<Curve>*>(History::instance().last());
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Element.get(), profile.get());
    History::instance().undo();
    EXPECT_TRUE(sameBits(positionsOf(*profile), before));
    History::instance().redo();
    EXPECT_TRUE(sameBits(positionsOf(*profile), after));
}

// The curve's buffer goes up on every second frame only while a stroke
// runs: the stroke marks the curve from its first frame to its last.
TEST_F(CurveSculptTest, AStrokeMarksTheCurveAsSculptedFromItsFirstFrameToItsLast)
{
    Shared<Curve> c = line(6);
    c->SculptFrame = 7;
    {
        Stroke s(c, SculptMode::smDeform);
        s.start({brushAt(0.5f, 0, 0)});
        EXPECT_TRUE(c->Sculpting);
        EXPECT_EQ(c->SculptFrame, 0);
        s.update({brushAt(0.6f, 0, 0)});
        EXPECT_TRUE(c->Sculpting);
        s.finish({brushAt(0.7f, 0, 0)});
        EXPECT_FALSE(c->Sculpting);
    }
    // Painting leaves the positions, and the mark, alone.
    Stroke paint(c, SculptMode::smPaintMaterial);
    paint.start({brushAt(0.5f, 0, 0)});
    EXPECT_FALSE(c->Sculpting);
    paint.finish({brushAt(0.5f, 0, 0)});
    EXPECT_FALSE(c->Sculpting);
}

// Mapping an edit back divides by the squared distance of the picked
// section point from the z axis: a point within rounding of the axis is
// refused like one exactly on it, and ends an edit that was running.
TEST_F(CurveSculptTest, ARevolutionEditIsRefusedNearTheAxis)
{
    Shared<Curve> profile(
        new Curve({vec3(0.5f, 0, -1), vec3(0.7f, 0, 0), vec3(0.5f, 0, 1)}, false, BoundsMode::BoxOnly));
    Shared<Element> e(new Revoluton(profile, Shared<Curve>(createPolygonCurve(8, false)), mat34()));
    auto& r = static_cast<Revoluton&>(*e);
    vec3 p(r.sectionPoint(0));
    r.frameAt(p, 0, 0);
    ASSERT_TRUE(r.isEditing());
    ASSERT_TRUE(r.EditCopy);
    for (const vec3& nearAxis : {vec3(1e-6f, -1e-6f, 0.5f), vec3(0, 5e-5f, 0), vec3(-9e-5f, 9e-5f, 1)}) {
        r.EditPoint = nearAxis;
        EXPECT_EQ(r.beginEdit(), nullptr);
        EXPECT_FALSE(r.isEditing());
        EXPECT_FALSE(r.EditCopy);
    }
    r.EditPoint = vec3(2e-4f, 0, 0);
    EXPECT_NE(r.beginEdit(), nullptr);
    r.endEdit();
}

// A stroke through a tube's section reaches the section in its element
// space; the stroke itself stays as the view made it, so a frame that
// brings no new point carries nothing twice.
TEST_F(CurveSculptTest, SectionStrokesLeaveTheViewsPointsInPlace)
{
    Shared<Curve> section(createPolygonCurve(8, false));
    Shared<Element> e(new Tube(line(5), section, mat34()));
    auto& tube = static_cast<Tube&>(*e);
    tube.EditSection = true;
    vec3 picked(0.5f, 0.5f, 0);
    tube.frameAt(picked, 1, 0);
    ASSERT_TRUE(tube.isEditing());

    // The same frames straight on a copy of the section, with the points
    // carried into its element space by hand.
    Shared<Element> reference(section->clone());
    const mat34 toElement = section->toElementMatrix();
    auto carried = [&](BrushPoint b) {
        const dvec3 n(b.normal);
        const Matrix3<double> l = toElement.linear();
        b.position = vec3(toElement.transformPoint(dvec3(b.position)));
        b.normal = vec3(n.x * l.row(0) + n.y * l.row(1) + n.z * l.row(2));
        b.radius *= section->Scale;
        return b;
    };
    Sculptor viaTube, direct;
    viaTube.Mode = direct.Mode = SculptMode::smDeform;
    StrokeList tubeList{&viaTube}, directList{&direct};
    const BrushPoint points[] = {brushAt(0, 0.5f, 0, 0.5f), brushAt(0.05f, 0.5f, 0, 0.5f),
                                 brushAt(0.1f, 0.5f, 0, 0.5f)};
    // start, update, a frame without a new point, finish.
    const int newPoint[] = {0, 1, -1, 2};
    void (Gesture::*steps[])() = {&Gesture::start, &Gesture::update, &Gesture::update, &Gesture::finish};
    // One stroke at a time: the sculpt copy is one scratch pad.
    for (int f = 0; f < 4; ++f) {
        (viaTube.*steps[f])();
        if (newPoint[f] >= 0)
            viaTube.Points.push_back(points[newPoint[f]]);
        e->sculpt(tubeList, e, nullptr);
        for (std::size_t k = 0; k < viaTube.Points.size(); ++k)
            EXPECT_EQ(viaTube.Points[k].position, points[k].position) << f << " " << k;
    }
    for (int f = 0; f < 4; ++f) {
        (direct.*steps[f])();
        if (newPoint[f] >= 0)
            direct.Points.push_back(carried(points[newPoint[f]]));
        reference->sculpt(directList, reference, nullptr);
    }
    const Curve& ref = static_cast<const Curve&>(*reference);
    const std::unique_ptr<Curve> untouched(createPolygonCurve(8, false));
    ASSERT_EQ(section->Points.size(), ref.Points.size());
    bool moved = false;
    for (std::size_t i = 0; i < ref.Points.size(); ++i) {
        EXPECT_EQ(section->Points[i].Position, ref.Points[i].Position) << i;
        moved |= !(ref.Points[i].Position == untouched->Points[i].Position);
    }
    EXPECT_TRUE(moved);
}
