// The keys that act on a running interaction in the real main window, sent
// through the X server one frame apart: Esc leaves Pick and cancels a
// drawing or a sculpt stroke, Backspace drops the last drawn point, Enter
// ends an open drawing and digit 1 smooths for as long as it is held. The
// window's own keys act on the object under the cursor while nothing runs,
// and a closing window ends a drawing.
#include "MeshBuilders.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "SceneWindowTest.h"
#include "Viewport/ToolSlot.h"
#include "WindowHarness.h"
#include "input/BrushProperties.h"
#include "input/CreationKind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace tam;
using tam::test::WindowHarness;
using IT = InteractionType;

class ViewKeysTest : public tam::test::SceneWindowTest {
protected:
    void SetUp() override
    {
        // Esc takes a stroke back only through a recording history; a test
        // before this one may have closed a window, which stops it.
        savedHistoryOn = History::instance().Enabled;
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        savedStrength = brushProperties(brushIdOf(SculptMode::smAdd)).Strength;
    }

    void TearDown() override
    {
        SceneWindowTest::TearDown();
        brushProperties(brushIdOf(SculptMode::smAdd)).Strength = savedStrength;
        History::instance().Enabled = savedHistoryOn;
    }

    // A stroke of five distinct pixels, released; the drawing stays open.
    bool drawStroke(double y)
    {
        std::vector<QPoint> path;
        for (int i = 0; i < 5; ++i)
            path.push_back(at(-0.2 + 0.08 * i, y));
        return h->hover(path.front()) && h->drag(path);
    }

    int recordedSamples() const { return int(view().Recorder.Samples.size()) + view().Recorder.sampleCount(); }

    float savedStrength = 1;
    bool savedHistoryOn = true;
};

TEST_F(ViewKeysTest, EscInPickReturnsToTheRememberedType)
{
    view().setMode(ViewMode::vmAssemble);
    view().setInteraction(IT::itRotate, false);
    view().setInteraction(IT::itPick, true);
    ASSERT_TRUE(h->enter(at(0.3, 0.3)));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(GLView::InteractionChosen, IT::itPick);
    ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
    EXPECT_EQ(GLView::InteractionChosen, IT::itRotate);
    EXPECT_EQ(GLView::Interaction, IT::itRotate);
}

TEST_F(ViewKeysTest, BackspaceDropsDrawnPointsAndEnterEndsTheDrawing)
{
    drawFreeCurves();
    ASSERT_TRUE(drawStroke(0.1));
    ASSERT_NE(view().InAction, 0) << "a Free drawing stays open after the release";
    ASSERT_NE(Tool::DrawTool, nullptr);
    const int drawn = recordedSamples();
    ASSERT_GE(drawn, 3);

    ASSERT_TRUE(h->keyClick(Qt::Key_Backspace));
    EXPECT_EQ(recordedSamples(), drawn - 1);
    EXPECT_NE(view().InAction, 0);
    ASSERT_TRUE(h->keyClick(Qt::Key_Backspace));
    EXPECT_EQ(recordedSamples(), drawn - 2);

    // Digit 1 smooths the drawing while it is held, and ASSEMBLE comes back
    // the frame after it is let go.
    ASSERT_TRUE(h->keyPress(Qt::Key_1));
    EXPECT_EQ(GLView::Mode, ViewMode::vmSculpt);
    EXPECT_EQ(view().SculptMode, SculptMode::smSmooth);
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmAssemble);
    ASSERT_TRUE(h->keyRelease(Qt::Key_1));
    EXPECT_EQ(GLView::Mode, ViewMode::vmAssemble);
    EXPECT_EQ(GLView::Interaction, IT::itDraw);
    EXPECT_EQ(recordedSamples(), drawn - 2) << "the smoothing keeps the drawing";

    ASSERT_TRUE(h->keyClick(Qt::Key_Return));
    EXPECT_EQ(view().InAction, 0);
    EXPECT_EQ(Tool::DrawTool, nullptr);
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain curve"});
    EXPECT_EQ(h->historyNames().size(), 1) << h->historyNames().join(", ").toStdString();
}

TEST_F(ViewKeysTest, EscCancelsADrawingAndBackspaceOnItsOnlyPointEndsIt)
{
    drawFreeCurves();
    ASSERT_TRUE(drawStroke(0.1));
    ASSERT_NE(Tool::DrawTool, nullptr);
    ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
    EXPECT_EQ(view().InAction, 0);
    EXPECT_EQ(Tool::DrawTool, nullptr);
    EXPECT_EQ(recordedSamples(), 0);
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_TRUE(h->sceneTree().isEmpty());
    EXPECT_TRUE(h->historyNames().isEmpty()) << h->historyNames().join(", ").toStdString();

    // A click records a single point; Backspace then ends the drawing.
    ASSERT_TRUE(h->click(at(0.0, -0.1)));
    ASSERT_EQ(recordedSamples(), 1);
    ASSERT_NE(view().InAction, 0);
    ASSERT_TRUE(h->keyClick(Qt::Key_Backspace));
    EXPECT_EQ(view().InAction, 0);
    EXPECT_EQ(recordedSamples(), 0);
    EXPECT_EQ(Tool::DrawTool, nullptr);
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_TRUE(h->sceneTree().isEmpty());
}

TEST_F(ViewKeysTest, EscDuringASculptStrokeTakesItBackWhole)
{
    auto* mesh = new Mesh;
    const int n = 24;
    const float width = 0.6f;
    test::addGrid(*mesh, n);
    for (auto& v : mesh->verts)
        v.position = (v.position - vec3(float(n) / 2, float(n) / 2, 0)) * (width / float(n));
    mesh->rebuild(BoundsMode::BoxOnly);
    auto* tool = new Tool(Shared<Element>(mesh), mat34(), mat34(), Material());
    tool->Flags |= Tool::InScene;
    Scene::instance().RootTool->addChild(tool);
    std::vector<vec3> before;
    for (const auto& v : mesh->verts)
        before.push_back(v.position);

    GLView::BrushRadius = 25;
    brushProperties(brushIdOf(SculptMode::smAdd)).Strength = 0.5f;
    view().setMode(ViewMode::vmSculpt);
    view().setSculptMode(SculptMode::smAdd);
    ASSERT_TRUE(hover(at(-0.05, 0)));
    ASSERT_TRUE(h->press(Qt::LeftButton));
    ASSERT_TRUE(h->moveTo(at(0.0, 0.02)));
    ASSERT_TRUE(h->moveTo(at(0.03, 0.02)));
    ASSERT_NE(view().InAction, 0);
    // The running stroke works on the mesh's stroke copy.
    ASSERT_NE(mesh->StrokePositions, nullptr);
    bool changed = false;
    for (size_t i = 0; i < before.size(); ++i)
        changed = changed || !(mesh->StrokePositions[i] == before[i]);
    ASSERT_TRUE(changed) << "the stroke moved the surface before Esc";

    ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
    EXPECT_EQ(view().InAction, 0);
    EXPECT_EQ(GLView::Mode, ViewMode::vmNone) << "the held button is ignored until it is released";
    EXPECT_TRUE(view().StrokeRecord.empty());
    EXPECT_EQ(mesh->StrokePositions, nullptr);
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_TRUE(std::memcmp(&mesh->verts[i].position, &before[i], sizeof(vec3)) == 0) << "vertex " << i;
    EXPECT_EQ(History::instance().count(), 0) << "the cancelled stroke leaves no entry";

    ASSERT_TRUE(h->moveTo(at(0.06, 0.03)));
    ASSERT_TRUE(h->release(Qt::LeftButton));
    EXPECT_EQ(GLView::Mode, ViewMode::vmSculpt);
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_TRUE(std::memcmp(&mesh->verts[i].position, &before[i], sizeof(vec3)) == 0) << "vertex " << i;
}

TEST_F(ViewKeysTest, ShiftUAndDeleteActOnTheObjectUnderTheCursor)
{
    Tool* a = test::addTo(root(), test::toolAt(test::centredCube(0.2), -0.2, 0));
    Tool* b = test::addTo(root(), new Tool(a->ElementRef, mat34(), mat34::translation(dvec3(0.2, 0, 0)), Material()));
    assemble(IT::itMove);

    // Over the background neither key does anything.
    ASSERT_TRUE(hover(at(0, 0.35)));
    ASSERT_TRUE(h->keyClick(Qt::Key_U, Qt::ShiftModifier));
    ASSERT_TRUE(h->keyClick(Qt::Key_Delete));
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_EQ(root()->Children.size(), 2u);

    ASSERT_TRUE(hover(at(-0.2, 0)));
    ASSERT_TRUE(h->keyClick(Qt::Key_U, Qt::ShiftModifier));
    ASSERT_EQ(h->historyNames(), QStringList{"Unique Element"});
    EXPECT_NE(a->ElementRef.get(), b->ElementRef.get());

    ASSERT_TRUE(h->stepFrames(2));
    ASSERT_TRUE(h->keyClick(Qt::Key_Delete));
    ASSERT_EQ(h->historyNames(), (QStringList{"Unique Element", "Erase Objects"}));
    ASSERT_EQ(root()->Children.size(), 1u);
    EXPECT_EQ(root()->Children.front(), b);

    History::instance().undo();
    ASSERT_EQ(root()->Children.size(), 2u);
    EXPECT_EQ(root()->Children.front(), a);
    History::instance().undo();
    EXPECT_EQ(a->ElementRef.get(), b->ElementRef.get());
    History::instance().clear();
    Scene::instance().clear(false);
}

// A drawing still open when the window closes takes back its own entry and
// no other; with nothing running there is nothing to end.
TEST_F(ViewKeysTest, AbortingADrawingTakesBackOnlyItsOwnEntry)
{
    drawFreeCurves();
    ASSERT_TRUE(drawStroke(0.1));
    ASSERT_TRUE(h->keyClick(Qt::Key_Return));
    ASSERT_EQ(h->historyNames().size(), 1);
    const QStringList before = h->historyNames();

    view().abortDrawing();
    EXPECT_EQ(h->historyNames(), before);
    EXPECT_EQ(h->sceneTree(), QStringList{"plain curve"});

    ASSERT_TRUE(drawStroke(-0.1));
    ASSERT_NE(view().InAction, 0);
    ASSERT_NE(Tool::DrawTool, nullptr);
    ASSERT_EQ(h->historyNames().size(), 2);
    view().abortDrawing();
    EXPECT_EQ(view().InAction, 0);
    EXPECT_EQ(Tool::DrawTool, nullptr);
    EXPECT_EQ(recordedSamples(), 0);
    EXPECT_EQ(h->historyNames(), before);
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain curve"});
    History::instance().clear();
    Scene::instance().clear(false);
}

} // namespace
