// Drawings given up half way, in the real main window: what Esc, Backspace
// and the window's abort take back, what they keep, and what they leave in
// the history and in the log line.
#include "LogCapture.h"
#include "Scene/Command.h"
#include "Scene/Communicate.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "SceneWindowTest.h"
#include "util/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using namespace tam;
using tam::test::LogCapture;
using IT = InteractionType;

class DrawingCancelTest : public tam::test::SceneWindowTest {
protected:
    // The slot's template for a drawn kind: an empty element of the class
    // the drawing rewrites.
    void slotTemplate(CreationKind kind)
    {
        Element* e = nullptr;
        if (kind == CreationKind::tcRevolutonDraw)
            e = new Revoluton(Shared<Curve>(new Curve()), Shared<Curve>(createPolygonCurve(8, false)), mat34());
        else if (kind == CreationKind::tcFan)
            e = new Mesh;
        else
            e = new Curve();
        slotTool = new Tool(Shared<Element>(e), mat34(), mat34(), Material());
        mainSlot().SlotTool = slotTool;
        creationKind = kind;
    }

    // Space held: the press takes the first axis point, the drag the second.
    void drawAxis(double x, double y0, double y1)
    {
        ASSERT_TRUE(h->keyPress(Qt::Key_Space));
        ASSERT_TRUE(hover(at(x, y0)));
        ASSERT_TRUE(h->press(Qt::LeftButton));
        ASSERT_TRUE(h->moveTo(at(x, (y0 + y1) / 2)));
        ASSERT_TRUE(h->moveTo(at(x, y1)));
        // (a drag frame takes the point the frame before picked)
        ASSERT_TRUE(h->moveTo(at(x, y1 + 0.01)));
        ASSERT_TRUE(h->release(Qt::LeftButton));
        ASSERT_TRUE(h->keyRelease(Qt::Key_Space));
        ASSERT_EQ(view().InAction, 3) << "the axis is drawn, the profile is next";
    }

    // A profile stroke beside the axis, at a distance dx from it.
    std::vector<QPoint> profile(double dx) const
    {
        std::vector<QPoint> path;
        for (int i = 0; i <= 8; ++i)
            path.push_back(at(dx + 0.03 * std::sin(i * 0.4), -0.16 + 0.04 * i));
        return path;
    }

    std::vector<const Tool*> objects() const
    {
        return std::vector<const Tool*>(root()->Children.begin(), root()->Children.end());
    }

    // The drawn points of an object in the world (under place, for a
    // preview): a revolution's profile, a fan's vertices.
    static std::vector<dvec3> drawnPoints(const Tool* t, const mat34& place = mat34())
    {
        std::vector<vec3> local;
        if (const auto* swept = dynamic_cast<const AxisSection*>(t->element())) {
            for (const CurvePoint& p : swept->Axis->Points)
                local.push_back(p.Position);
        } else if (const auto* mesh = dynamic_cast<const Mesh*>(t->element())) {
            for (const auto& v : mesh->verts)
                local.push_back(v.position);
        }
        const mat34 world = composeTransforms(t->elementWorldTransform(), place);
        std::vector<dvec3> out;
        for (const vec3& p : local)
            out.push_back(world.transformPoint(dvec3(p)));
        return out;
    }

    // What the view shows of a drawing under way: the draw tool's points
    // where its preview places it.
    static std::vector<dvec3> shownPoints()
    {
        const InstanceList& preview = Scene::instance().Preview;
        if (!Tool::DrawTool || preview.empty())
            return {};
        EXPECT_EQ(preview.size(), 1);
        EXPECT_EQ(preview.tool(0), Tool::DrawTool);
        return drawnPoints(Tool::DrawTool, preview.transform(0));
    }

    // The world places of the profile samples the drawing holds.
    std::vector<dvec3> profileSamples() const
    {
        std::vector<dvec3> out;
        for (const AStroke& stroke : view().Recorder.Strokes)
            for (const PickSample& s : stroke.Samples)
                out.push_back(dvec3(s.Position));
        return out;
    }

    // Every point of a lies on a point of b and every point of b on one of a.
    static void expectSamePlaces(const std::vector<dvec3>& a, const std::vector<dvec3>& b)
    {
        auto covered = [](const dvec3& p, const std::vector<dvec3>& in) {
            for (const dvec3& q : in)
                if ((p - q).length() < 1e-4)
                    return true;
            return false;
        };
        for (const dvec3& p : a)
            EXPECT_TRUE(covered(p, b)) << "shown, not drawn: " << p.x << " " << p.y << " " << p.z;
        for (const dvec3& p : b)
            EXPECT_TRUE(covered(p, a)) << "drawn, not shown: " << p.x << " " << p.y << " " << p.z;
    }

    // The history entries other than the open group of a drawing under way.
    int closedEntries() const
    {
        int n = 0;
        for (const Command* c : History::instance().Commands)
            if (c != innermostOpenGroupAtEnd(History::instance().Commands))
                ++n;
        return n;
    }
};

// Esc during the profile stroke of a revolution or a fan that took its axis
// first drops that stroke and keeps the axis: the release after it adds
// nothing, the profile drawn next is one object that one undo takes back
// whole, and a later drawing leaves that object as it is.
TEST_F(DrawingCancelTest, EscapeDuringTheProfileAfterTheAxisDropsOnlyTheProfile)
{
    struct Case {
        const char* name;
        CreationKind kind;
        const char* tree;
    };
    const Case cases[] = {
        {"revolution", CreationKind::tcRevolutonDraw, "plain revolution"},
        {"fan", CreationKind::tcFan, "plain mesh"},
    };
    GLView::DrawStyle = 0;
    GLView::BrushRadius = 20;
    History& history = History::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.clear();
        slotTemplate(c.kind);
        assemble(IT::itDraw);
        drawAxis(0, -0.2, 0.2);

        // The cancelled profile lies far right of the axis, the kept one near it.
        const std::vector<QPoint> cancelled = profile(0.3);
        ASSERT_TRUE(hover(cancelled.front()));
        ASSERT_TRUE(h->press(Qt::LeftButton));
        for (size_t i = 1; i < cancelled.size(); ++i)
            ASSERT_TRUE(h->moveTo(cancelled[i]));
        ASSERT_FALSE(view().Recorder.empty());
        ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
        ASSERT_TRUE(h->release(Qt::LeftButton));
        ASSERT_TRUE(h->stepFrames(2));
        EXPECT_TRUE(h->sceneTree().isEmpty()) << h->sceneTree().join(", ").toStdString();
        EXPECT_EQ(closedEntries(), 0) << h->historyNames().join(", ").toStdString();
        EXPECT_TRUE(view().Recorder.empty()) << "the profile stroke is gone";
        EXPECT_EQ(view().Recorder.Samples.size(), 2u) << "the axis stays";
        ASSERT_EQ(view().InAction, 3) << "the drawing waits for its profile";

        const std::vector<QPoint> kept = profile(0.08);
        ASSERT_TRUE(hover(kept.front()));
        ASSERT_TRUE(h->drag(kept));
        ASSERT_TRUE(h->stepFrames(2));
        ASSERT_EQ(h->sceneTree(), QStringList{c.tree});
        EXPECT_EQ(h->historyNames().size(), 1) << h->historyNames().join(", ").toStdString();
        EXPECT_EQ(Tool::DrawTool, nullptr);
        const Tool* drawn = objects().front();
        const std::vector<dvec3> points = drawnPoints(drawn);
        ASSERT_GT(points.size(), 3u);
        for (const dvec3& p : points)
            EXPECT_TRUE(p.x > 0.06 && p.x < 0.13 && std::abs(p.y) < 0.18 && std::abs(p.z) < 1e-3)
                << "not on the kept profile: " << p.x << " " << p.y << " " << p.z;

        // One undo takes the whole drawing back, and leaves no draw tool
        // behind that a next drawing would pick up.
        history.undo();
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_TRUE(h->sceneTree().isEmpty());
        EXPECT_EQ(Tool::DrawTool, nullptr);
        history.redo();
        ASSERT_TRUE(h->stepFrames(1));
        ASSERT_EQ(h->sceneTree(), QStringList{c.tree});

        // A next drawing is an object of its own.
        ASSERT_TRUE(hover(at(-0.3, -0.1)));
        ASSERT_TRUE(h->drag({at(-0.3, -0.1), at(-0.25, 0), at(-0.2, 0.05), at(-0.15, 0.1)}));
        ASSERT_TRUE(h->stepFrames(2));
        ASSERT_EQ(h->sceneTree(), (QStringList{c.tree, c.tree}));
        EXPECT_EQ(h->historyNames().size(), 2) << h->historyNames().join(", ").toStdString();
        std::set<const Element*> elements;
        for (const Tool* t : objects())
            elements.insert(t->element());
        EXPECT_EQ(elements.size(), 2u) << "two objects share an element";
        EXPECT_EQ(drawnPoints(drawn), points) << "the next drawing rewrote the first object";

        // One undo each, newest first.
        history.undo();
        ASSERT_TRUE(h->stepFrames(1));
        ASSERT_EQ(objects(), std::vector<const Tool*>{drawn});
        EXPECT_EQ(drawnPoints(drawn), points);
        history.undo();
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_TRUE(h->sceneTree().isEmpty());
        forgetSlotTool();
    }
}

// Backspace takes a drawing back point by point. A revolution or a fan that
// took its axis first then holds exactly the profile points left, none once
// the last one went; Enter adds what they build. Where nothing is left to
// build (the profile taken back, an axis alone, a curve taken back to
// nothing) no object is added and no step is left to undo.
TEST_F(DrawingCancelTest, BackspaceAndEnterKeepExactlyThePointsLeft)
{
    struct Case {
        const char* name;
        CreationKind kind;
        bool axis;        // an axis comes first
        bool profile;     // a stroke is drawn (after the axis)
        int left;         // the stroke's points Backspace leaves
        const char* tree; // what Enter adds; null: nothing
    };
    const Case cases[] = {
        {"revolution, profile taken back", CreationKind::tcRevolutonDraw, true, true, 0, nullptr},
        {"fan, profile taken back", CreationKind::tcFan, true, true, 0, nullptr},
        {"revolution, three points left", CreationKind::tcRevolutonDraw, true, true, 3, "plain revolution"},
        {"fan, three points left", CreationKind::tcFan, true, true, 3, "plain mesh"},
        {"revolution, axis alone", CreationKind::tcRevolutonDraw, true, false, 0, nullptr},
        {"fan, axis alone", CreationKind::tcFan, true, false, 0, nullptr},
        {"curve, taken back", CreationKind::tcCurve, false, true, 0, nullptr},
    };
    GLView::DrawStyle = 1;
    GLView::BrushRadius = 20;
    // Unsmoothed, the drawn points are the recorded samples themselves.
    view().SmoothDraw = false;
    History& history = History::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.clear();
        slotTemplate(c.kind);
        assemble(IT::itDraw);
        if (c.axis)
            drawAxis(0, -0.2, 0.2);
        if (c.profile) {
            const std::vector<QPoint> stroke = profile(0.08);
            ASSERT_TRUE(hover(stroke.front()));
            ASSERT_TRUE(h->drag(stroke));
            ASSERT_GT(view().Recorder.sampleCount(), c.left + 2);
        }
        while (view().Recorder.sampleCount() > c.left) {
            ASSERT_TRUE(h->keyClick(Qt::Key_Backspace));
        }
        ASSERT_EQ(view().Recorder.Samples.size(), c.axis ? 2u : 0u) << "the axis stays";
        ASSERT_EQ(view().InAction, c.axis ? 3 : 0);
        const std::vector<dvec3> left = profileSamples();
        expectSamePlaces(shownPoints(), left);
        if (const Tool* drawn = Tool::DrawTool) {
            const auto* fan = dynamic_cast<const Mesh*>(drawn->element());
            EXPECT_EQ(drawnPoints(drawn).size(), (fan ? 2 : 1) * left.size()) << "a point (a fan a pair) each";
            if (fan) {
                EXPECT_EQ(int(fan->faces.size()), std::max(c.left - 1, 0)) << "a quad between points";
            }
        }

        ASSERT_TRUE(h->keyClick(Qt::Key_Return));
        ASSERT_TRUE(h->stepFrames(2));
        EXPECT_EQ(view().InAction, 0);
        EXPECT_EQ(Tool::DrawTool, nullptr);
        if (!c.tree) {
            EXPECT_TRUE(h->sceneTree().isEmpty()) << h->sceneTree().join(", ").toStdString();
            EXPECT_TRUE(history.Commands.empty()) << h->historyNames().join(", ").toStdString();
        } else {
            ASSERT_EQ(h->sceneTree(), QStringList{c.tree});
            EXPECT_EQ(h->historyNames().size(), 1) << h->historyNames().join(", ").toStdString();
            expectSamePlaces(drawnPoints(objects().front()), left);
        }
        for (int i = 0; i < 3 && history.Current >= 0; ++i)
            history.undo();
        ASSERT_TRUE(h->stepFrames(1));
        ASSERT_TRUE(h->sceneTree().isEmpty());
        forgetSlotTool();
    }
}

// However a drawing is given up, the next error line of the program reaches
// the log: the rebuilds of a drawing of more than two samples keep quiet
// while it lasts, and no longer once it is gone, nor once the strokes that
// made them are (the profile dropped from a revolution keeps its axis).
TEST_F(DrawingCancelTest, TheNextErrorLineAfterAnAbandonedDrawingIsShown)
{
    enum class End { Escape, Backspace, Abort };
    struct Case {
        const char* name;
        CreationKind kind;
        int style;
        End end;
    };
    const Case cases[] = {
        {"Esc during a stroke", CreationKind::tcCurve, 0, End::Escape},
        {"Esc in a free drawing", CreationKind::tcCurve, 1, End::Escape},
        {"Backspace to nothing", CreationKind::tcCurve, 1, End::Backspace},
        {"the window's abort", CreationKind::tcCurve, 1, End::Abort},
        {"Esc during a profile after the axis", CreationKind::tcRevolutonDraw, 0, End::Escape},
    };
    GLView::BrushRadius = 20;
    std::vector<QPoint> path;
    for (int i = 0; i <= 6; ++i)
        path.push_back(at(0.1 + 0.03 * std::sin(i * 0.8), -0.15 + 0.05 * i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slotTemplate(c.kind);
        GLView::DrawStyle = c.style;
        assemble(IT::itDraw);
        const bool axisFirst = c.kind == CreationKind::tcRevolutonDraw;
        if (axisFirst)
            drawAxis(0, -0.2, 0.2);
        ASSERT_TRUE(hover(path.front()));
        ASSERT_TRUE(h->press(Qt::LeftButton));
        for (size_t i = 1; i < path.size(); ++i)
            ASSERT_TRUE(h->moveTo(path[i]));
        ASSERT_GT(view().Recorder.Counter, 2);
        if (c.style == 0) {
            ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
        }
        ASSERT_TRUE(h->release(Qt::LeftButton));
        if (c.style != 0 && c.end == End::Escape) {
            ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
        }
        for (int i = 0; c.end == End::Backspace && view().InAction != 0 && i < 40; ++i) {
            ASSERT_TRUE(h->keyClick(Qt::Key_Backspace));
        }
        if (c.end == End::Abort)
            view().abortDrawing();
        ASSERT_TRUE(h->stepFrames(2));
        ASSERT_EQ(view().InAction, axisFirst ? 3 : 0);
        ASSERT_TRUE(view().Recorder.empty());
        ASSERT_TRUE(h->sceneTree().isEmpty());

        LogCapture log;
        logLine(QStringLiteral("The boolean failed."), LogLevel::Error);
        EXPECT_EQ(log.logs, QStringList{QStringLiteral("The boolean failed.")});

        Communicate::instance().MuteNextLog = false;
        if (view().InAction != 0) {
            ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
        }
        ASSERT_EQ(view().InAction, 0);
        forgetSlotTool();
    }
}

} // namespace
