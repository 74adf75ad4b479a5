// Sculpt strokes on a mesh in the real main window: what Esc leaves of a
// running stroke, and the Selection menu's choice of what the brush moves.
#include "MainWindow/mainwindow.h"
#include "MeshBuilders.h"
#include "Viewport/GLWidget.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "SceneWindowTest.h"
#include "Viewport/GLView.h"
#include "WindowHarness.h"
#include "input/BrushProperties.h"

#include <gtest/gtest.h>

#include <QAction>

#include <cstring>
#include <vector>

namespace {

using namespace tam;

bool samePoint(const vec3& a, const vec3& b)
{
    return std::memcmp(&a, &b, sizeof(vec3)) == 0;
}

class SculptStrokeWindowTest : public tam::test::SceneWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        savedStrength = brushProperties(brushIdOf(SculptMode::smAdd)).Strength;
        brushProperties(brushIdOf(SculptMode::smAdd)).Strength = 0.5f;
    }

    void TearDown() override
    {
        History::instance().Enabled = true;
        view().setSelectionMode(ComponentSelection::csElement);
        SceneWindowTest::TearDown();
        brushProperties(brushIdOf(SculptMode::smAdd)).Strength = savedStrength;
    }

    // A flat n x n grid facing the viewer, `width` wide, its lower left
    // corner at (x, y); appended to the mesh as a component of its own.
    static void addFlatGrid(Mesh& mesh, int n, float width, float x, float y)
    {
        const int first = int(mesh.verts.size());
        test::addGrid(mesh, n);
        for (int i = first; i < int(mesh.verts.size()); ++i)
            mesh.verts[i].position = mesh.verts[i].position * (width / float(n)) + vec3(x, y, 0);
    }

    Mesh* addMesh(Mesh* mesh)
    {
        mesh->rebuild(BoundsMode::BoxOnly);
        test::addTo(root(), new Tool(Shared<Element>(mesh), mat34(), mat34(), Material()));
        return mesh;
    }

    static std::vector<vec3> positions(const Mesh& mesh)
    {
        std::vector<vec3> out;
        for (const auto& v : mesh.verts)
            out.push_back(v.position);
        return out;
    }

    void clearScene()
    {
        History::instance().clear();
        view().resetDrawTool();
        Scene::instance().clear(false);
        Scene::instance().update(true);
    }

    float savedStrength = 1;
};

// Esc ends a running stroke with the mesh and the picture agreeing: taken
// back where the history records (whatever the brush), kept whole where it
// does not. The picture of a running stroke is drawn from the stroke copy.
TEST_F(SculptStrokeWindowTest, EscLeavesNoStrokeUnderWay)
{
    struct Case {
        const char* name;
        bool history;
        SculptMode mode;
        bool kept;
    };
    const Case cases[] = {{"history off: the stroke stays", false, SculptMode::smAdd, true},
                          {"history on, an erase brush", true, SculptMode::smEraseComponent, false},
                          {"history on, a plane brush", true, SculptMode::smCutPlane, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* mesh = new Mesh;
        addFlatGrid(*mesh, 24, 0.6f, -0.3f, -0.3f);
        addMesh(mesh);
        const std::vector<vec3> before = positions(*mesh);
        History::instance().Enabled = c.history;

        GLView::BrushRadius = 25;
        view().setMode(ViewMode::vmSculpt);
        view().setSculptMode(c.mode);
        ASSERT_TRUE(hover(at(-0.05, 0)));
        ASSERT_TRUE(h->press(Qt::LeftButton));
        ASSERT_TRUE(h->moveTo(at(0.0, 0.02)));
        ASSERT_TRUE(h->moveTo(at(0.03, 0.02)));
        ASSERT_NE(view().InAction, 0);
        ASSERT_NE(mesh->StrokePositions, nullptr) << "the stroke runs on the stroke copy";
        const std::vector<vec3> shown(mesh->StrokePositions, mesh->StrokePositions + before.size());
        bool moved = false;
        for (size_t i = 0; i < before.size(); ++i)
            moved = moved || !samePoint(shown[i], before[i]);
        ASSERT_EQ(moved, c.kept) << "the brush moves the surface before Esc";

        ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
        EXPECT_EQ(view().InAction, 0);
        EXPECT_EQ(mesh->StrokePositions, nullptr) << "the picture is drawn from the mesh again";
        const std::vector<vec3>& expected = c.kept ? shown : before;
        int differing = 0;
        for (size_t i = 0; i < before.size(); ++i)
            differing += !samePoint(mesh->verts[i].position, expected[i]);
        EXPECT_EQ(differing, 0) << "vertices the mesh holds otherwise than shown";
        EXPECT_EQ(History::instance().count(), 0) << "the cancelled stroke leaves no entry";
        ASSERT_TRUE(h->release(Qt::LeftButton));

        History::instance().Enabled = true;
        clearScene();
    }
}

// A stroke cancelled with Esc leaves the history as it was: an undone stroke
// can still be redone, and the history panel still lists it.
TEST_F(SculptStrokeWindowTest, EscKeepsWhatCanBeRedone)
{
    auto* mesh = new Mesh;
    addFlatGrid(*mesh, 24, 0.6f, -0.3f, -0.3f);
    addMesh(mesh);
    const std::vector<vec3> before = positions(*mesh);
    GLView::BrushRadius = 25;
    view().setMode(ViewMode::vmSculpt);
    view().setSculptMode(SculptMode::smAdd);
    const auto stroke = [&] {
        return hover(at(-0.05, 0)) && h->press(Qt::LeftButton) && h->moveTo(at(0.0, 0.02)) && h->moveTo(at(0.03, 0.02));
    };
    ASSERT_TRUE(stroke());
    ASSERT_TRUE(h->release(Qt::LeftButton));
    const std::vector<vec3> stroked = positions(*mesh);
    ASSERT_NE(stroked, before) << "the first stroke moves the surface";
    History& history = History::instance();
    ASSERT_EQ(history.count(), 1);
    ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier));
    ASSERT_EQ(positions(*mesh), before);

    ASSERT_TRUE(stroke());
    ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
    ASSERT_TRUE(h->release(Qt::LeftButton));
    EXPECT_EQ(positions(*mesh), before) << "the cancelled stroke is taken back";
    EXPECT_EQ(history.count(), 1) << "the undone stroke stays";
    EXPECT_EQ(history.Current, -1);
    EXPECT_EQ(h->mainWindow()->ui->historyList->count(), 1) << "the panel lists the history";
    EXPECT_TRUE(h->mainWindow()->ui->actionRedo->isEnabled());

    ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(history.Current, 0);
    EXPECT_EQ(positions(*mesh), stroked) << "the redo brings the first stroke back";
    clearScene();
}

// The Selection menu's choice travels with the stroke: with Component the
// brush moves only the part of the mesh it started on, however near the
// other part is; with Element it moves both.
TEST_F(SculptStrokeWindowTest, TheSelectionChoiceLimitsTheBrush)
{
    struct Case {
        const char* name;
        QAction* choice;
        bool otherMoves;
    };
    const Ui_MainWindow& ui = *h->mainWindow()->ui;
    const Case cases[] = {{"Element", nullptr, true}, {"Component", ui.actionSelect_Component, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* mesh = new Mesh;
        addFlatGrid(*mesh, 12, 0.3f, -0.31f, -0.15f);
        const int split = int(mesh->verts.size());
        addFlatGrid(*mesh, 12, 0.3f, 0.01f, -0.15f);
        addMesh(mesh);
        ASSERT_EQ(mesh->ComponentCount, 2);
        const std::vector<vec3> before = positions(*mesh);

        GLView::BrushRadius = 60;
        view().setMode(ViewMode::vmSculpt);
        view().setSculptMode(SculptMode::smAdd);
        view().setSelectionMode(ComponentSelection::csElement);
        if (c.choice)
            c.choice->trigger();
        ASSERT_TRUE(hover(at(-0.04, 0)));
        ASSERT_TRUE(h->drag({at(-0.04, 0), at(-0.03, 0.01), at(-0.03, 0.02), at(-0.02, 0.03)}));
        ASSERT_EQ(mesh->StrokePositions, nullptr);

        bool pressedMoves = false, otherMoves = false;
        for (int i = 0; i < int(before.size()); ++i)
            (i < split ? pressedMoves : otherMoves) |= !samePoint(mesh->verts[i].position, before[i]);
        EXPECT_TRUE(pressedMoves);
        EXPECT_EQ(otherMoves, c.otherMoves);
        EXPECT_EQ(History::instance().count(), 1);
        clearScene();
    }
}

} // namespace
