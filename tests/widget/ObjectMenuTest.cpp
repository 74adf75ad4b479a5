// The object menu of the real main window: Ctrl and a right click on an
// object open it with the object's kind and counts, and its entries change
// the object as one undoable step each.
#include "MainWindow/mainwindow.h"
#include "FileDialogScript.h"
#include "LogCapture.h"
#include "MeshBuilders.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Texture.h"
#include "Scene/Command.h"
#include "Scene/Communicate.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Sprite.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "TestApp.h"
#include "TestPaths.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "SceneWindowTest.h"
#include "Viewport/ToolSlot.h"
#include "WindowHarness.h"
#include "Widgets/DoubleEdit.h"
#include "io/Settings.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace tam;
using tam::test::addTo;
using tam::test::centredCube;
using tam::test::LogCapture;
using tam::test::toolAt;
using tam::test::WindowHarness;
using tam::test::worldOf;

// Points run from x = -0.2 to 0.2 and y alternates between 0 and 0.01: five points give x = -0.2,
// -0.1, 0, 0.1, 0.2 with y = 0, 0.01, 0, 0.01, 0. At least two points are needed, since one point
// divides zero by zero.
Curve* lineCurve(int points)
{
    std::vector<vec3> p;
    for (int i = 0; i < points; ++i)
        p.push_back(vec3(-0.2f + 0.4f * float(i) / float(points - 1), 0.01f * float(i % 2), 0));
    return new Curve(p, false, BoundsMode::BoxOnly);
}

// Drives the object menu through the window of the harness h. The menu's object, the history
// switch and Groups are process-wide, so a test may change them freely but TearDown must put them
// back before the next test runs.
class ObjectMenuTest : public tam::test::SceneWindowTest {
protected:
    void TearDown() override
    {
        // One test sets Groups to 0. It is put back here rather than in that test, because a
        // failed ASSERT returns early and would skip a reset at the test's end.
        Rendering::instance().Groups = 1;
        // Must come before the base TearDown, because ui() reaches the menus through the harness
        // window.
        closeMenus();
        // The menu's object goes with the scene of this test.
        gSelectedObjectMenu = nullptr;
        gSelectedObjectMenuId = 0;
        // Tests that loop over history on and off finish with it off, so it is switched on again
        // for the next test.
        History::instance().Enabled = true;
        SceneWindowTest::TearDown();
    }

    // A new scene, as New makes it: the view lets go of the old objects.
    void clearScene()
    {
        // Emptying the history here lets each pass of a looping test check counts and names that
        // are its own.
        History::instance().clear();
        view().resetDrawTool();
        Scene::instance().clear(false);
        Scene::instance().update(true);
    }
    Ui_MainWindow& ui() const { return *h->mainWindow()->ui; }

    // Ctrl and a right click over the point; the menu shown, or null.
    QMenu* openMenuAt(QPoint p)
    {
        // The click is sent after a successful hover, so a failed hover already ends in null.
        if (!h->hover(p) || !h->click(p, Qt::RightButton, Qt::ControlModifier))
            return nullptr;
        // The menu may take a few frames to appear. Visibility is checked before a frame is
        // stepped, so a menu that is already up costs no frame, and the wait ends after 20 tries.
        for (int i = 0; i < 20; ++i) {
            for (QMenu* m : {ui().menuObject, ui().menuObject_Axis_Section})
                if (m->isVisible())
                    return m;
            if (!h->stepFrames(1))
                return nullptr;
        }
        // Null stands for failed input, a failed frame or no menu within the wait. The resampled
        // curve's check relies on the last of these.
        return nullptr;
    }

    // Hides the menus without triggering an entry, then handles pending events, so that a test can
    // check objectMenuOpen right after this returns.
    void closeMenus()
    {
        for (QMenu* m : {ui().menuObject, ui().menuObject_Axis_Section})
            if (m->isVisible())
                m->hide();
        QCoreApplication::processEvents();
    }

    // Opens the menu over the point and triggers the entry, as a click on it
    // does; false when the menu did not open.
    bool useEntry(QPoint p, QAction* entry)
    {
        // Opening the menu comes first because it makes the object under the point the menu's
        // object, which the entry then works on.
        if (!openMenuAt(p))
            return false;
        // QAction::trigger emits nothing for a disabled action, and useEntry still returns true
        // then. Callers therefore have to check the effect on the scene or the history, not just
        // the result.
        entry->trigger();
        closeMenus();
        return h->stepFrames(1);
    }
};

// The four objects sit in separate quarters of the view, so each point used below reaches one of
// them.
TEST_F(ObjectMenuTest, TheMenuDescribesTheObjectByKind)
{
    Tool* cube = addTo(root(), toolAt(centredCube(0.2), -0.25, 0.15));
    Tool* curve = addTo(root(), toolAt(lineCurve(5), 0.2, 0.15));
    // A group here is a Tool with a null element and children. Its two cubes lie around the
    // group's own origin, so the point (-0.25, -0.2) is over a child as well as over the group.
    Tool* group =
        addTo(root(), new Tool(Shared<Element>(), mat34(), mat34::translation(dvec3(-0.25, -0.2, 0)), Material()));
    addTo(group, toolAt(centredCube(0.15), 0, 0));
    addTo(group, toolAt(centredCube(0.1), 0.05, 0));
    Tool* resampled = addTo(root(), toolAt(new UCurve(Shared<Curve>(lineCurve(4)), 0.0f), 0.2, -0.2));
    resampled->ElementRef->rebuild(BoundsMode::BoxOnly);
    // The casts keep the compiler from warning about two variables that are not used again.
    static_cast<void>(cube);
    static_cast<void>(curve);

    struct Case {
        const char* what;
        QPoint where;
        // The texts are compared exactly, leading space included. The faces field holds the edge
        // count for a curve.
        QString title, verts, faces, children;
        QAction* hidden;
    };
    // The cube has 8 corners and 6 quads. The five-point curve is open, so it has one edge fewer
    // than points: 4.
    const Case cases[] = {
        {"mesh", at(-0.25, 0.15), " MESH", " Verts: 8", " Faces: 6", " Children: 0", ui().actionConvert_To_Mesh},
        {"curve", at(0.2, 0.15), " CURVE", " Verts: 5", " Edges: 4", " Children: 0", ui().actionConvert_To_Mesh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMenu* menu = openMenuAt(c.where);
        // Comparing with menuObject rules out both a missing menu and the axis section menu, which
        // openMenuAt can return too.
        ASSERT_EQ(menu, ui().menuObject);
        EXPECT_TRUE(objectMenuOpen);
        EXPECT_EQ(ui().menuTYPE->title(), c.title);
        EXPECT_EQ(ui().actionObject_Verts->text(), c.verts);
        EXPECT_EQ(ui().actionObject_Faces->text(), c.faces);
        // Each element here is held by a single Tool, hence one link.
        EXPECT_EQ(ui().actionObject_Links->text(), " Links: 1");
        EXPECT_EQ(ui().actionObject_Children->text(), c.children);
        EXPECT_FALSE(c.hidden->isVisible());
        EXPECT_FALSE(ui().actionConvert_To_Clay_3->isEnabled()) << "no children to convert with";
        EXPECT_FALSE(ui().actionExplode->isEnabled());
        closeMenus();
        EXPECT_FALSE(objectMenuOpen);
    }

    // A group: its title, and the with-children conversions and Explode on.
    ASSERT_EQ(openMenuAt(at(-0.25, -0.2)), ui().menuObject);
    EXPECT_EQ(ui().menuTYPE->title(), " GROUP");
    // The click landed on a child cube, but with Groups on the menu's object is the group around
    // it.
    EXPECT_EQ(gSelectedObjectMenu, group);
    EXPECT_TRUE(ui().actionConvert_To_Clay_3->isEnabled());
    EXPECT_TRUE(ui().actionExplode->isEnabled());
    closeMenus();

    // A resampled curve gets no menu.
    EXPECT_EQ(openMenuAt(at(0.2, -0.2)), nullptr);
    EXPECT_FALSE(objectMenuOpen);
}

// Both objects use the same QMenu, so whatever the sprite hides would stay hidden for the mesh
// unless opening the menu sets visibility anew. The sprite must therefore be opened first.
TEST_F(ObjectMenuTest, ASpriteHidesWhatItCannotDoAndTheNextMenuShowsItAgain)
{
    auto* sprite = new Sprite;
    auto* image = new Texture2D(32, 32, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    // 32 x 32 pixels of 4 bytes make 4096 bytes, all 255, so the image is white and fully opaque.
    std::vector<uint8_t> opaque(32 * 32 * 4, 255);
    image->setData(opaque.data(), int(opaque.size()));
    sprite->Image = Shared<Texture>(image);
    Tool* shown = addTo(root(), toolAt(sprite, -0.2, 0));
    // Sets the sprite's size: a uniform scale of 0.3 along the three axes.
    shown->Frame = mat34(Matrix3<double>(dvec3(0.3, 0, 0), dvec3(0, 0.3, 0), dvec3(0, 0, 0.3)));
    addTo(root(), toolAt(centredCube(0.2), 0.2, 0));
    ASSERT_TRUE(h->stepFrames(2));

    ASSERT_EQ(openMenuAt(at(-0.2, 0)), ui().menuObject);
    EXPECT_EQ(ui().menuTYPE->title(), "  SPRITE");
    for (QAction* a :
         {ui().actionObject_Verts, ui().actionObject_Faces, ui().actionQuick_Save, ui().actionUnique,
          ui().menuPick->menuAction(), ui().menuConvert->menuAction(), ui().menuRetopologize->menuAction()})
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    EXPECT_TRUE(ui().actionObject_Links->isVisible());
    closeMenus();

    ASSERT_EQ(openMenuAt(at(0.2, 0)), ui().menuObject);
    EXPECT_EQ(ui().menuTYPE->title(), " MESH");
    for (QAction* a : {ui().actionObject_Verts, ui().actionQuick_Save, ui().menuPick->menuAction(),
                       ui().menuConvert->menuAction(), ui().menuRetopologize->menuAction()})
        EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
}

// Opening the menu copies the object's voxel size into the window's edit box. That must not count
// as an edit by the user, so the history has to stay empty.
TEST_F(ObjectMenuTest, OpeningTheMenuShowsTheVoxelSizeWithoutACommand)
{
    Tool* cube = addTo(root(), toolAt(centredCube(0.3), 0, 0));
    // Set before the menu opens, because the edit box is filled at that moment.
    cube->VoxelSize = 0.05;
    ASSERT_EQ(openMenuAt(at(0, 0)), ui().menuObject);
    EXPECT_DOUBLE_EQ(h->mainWindow()->VoxelSizeEdit->displayBox->value(), 0.05);
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_GT(gSelectedObjectMenuId, 0);
}

// Each entry on a small scene: what it leaves, one history entry with the
// entry's name, and one undo back to the scene as it was.
TEST_F(ObjectMenuTest, EachEntryIsOneUndoableStep)
{
    // The element and the entry are functions, so each pass builds a fresh element. The tree is
    // the scene expected afterwards, empty when the object is gone. An empty history name means
    // that no step may be recorded.
    struct Case {
        const char* what;
        std::function<Element*()> element;
        std::function<QAction*()> entry;
        QStringList tree;
        QString history;
    };
    // The clay is built from a temporary mesh that is deleted at once, so it must not refer back
    // to that mesh.
    const auto clay = [] {
        Mesh* m = centredCube(0.3);
        auto* c = new Clay(*m);
        delete m;
        return static_cast<Element*>(c);
    };
    const auto mesh = [] { return static_cast<Element*>(centredCube(0.3)); };
    // The history names differ by direction: clay to mesh is recorded as "Replace Element", while
    // mesh to clay or cloth is "Replace Object".
    const Case cases[] = {
        {"delete", mesh, [&] { return ui().actionSimple_Delete; }, {}, "Erase Objects"},
        {"delete object", mesh, [&] { return ui().actionDelete_Object; }, {}, "Erase Objects"},
        {"subdivide a mesh", mesh, [&] { return ui().actionSubdivide; }, {"plain mesh"}, "Subdivide Mesh"},
        {"subdivide a clay", clay, [&] { return ui().actionSubdivide; }, {"plain clay"}, "Subdivide Clay"},
        {"clay to mesh", clay, [&] { return ui().actionConvert_To_Mesh; }, {"plain mesh"}, "Replace Element"},
        {"mesh to clay", mesh, [&] { return ui().actionConvert_To_Clay; }, {"plain clay"}, "Replace Object"},
        {"mesh to cloth", mesh, [&] { return ui().actionConvert_To_Cloth; }, {"plain cloth"}, "Replace Object"},
        {"unique, not shared", clay, [&] { return ui().actionSculpt_Unique; }, {"plain clay"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tool* t = addTo(root(), toolAt(c.element(), 0, 0));
        // Kept for its address: after undo the object must hold this very element, not an equal
        // copy.
        const Element* before = t->ElementRef.get();
        // The cast holds because every case starts from a Mesh or a Clay, which is a Mesh too. The
        // count is taken now, before the entry can change anything.
        const std::size_t faces = static_cast<const Mesh*>(before)->faces.size();
        const QStringList original = h->sceneTree();
        ASSERT_TRUE(useEntry(at(0.02, 0.02), c.entry()));
        EXPECT_EQ(h->sceneTree(), c.tree);
        if (c.history.isEmpty()) {
            EXPECT_EQ(History::instance().count(), 0) << "an element held once has nothing to make unique";
        } else {
            ASSERT_EQ(h->historyNames(), QStringList{c.history});
            // The delete cases leave the root without children, so taking front() there would be
            // undefined.
            if (!c.tree.isEmpty()) {
                const Tool* now = root()->Children.front();
                const auto* m = dynamic_cast<const Mesh*>(now->ElementRef.get());
                ASSERT_NE(m, nullptr);
                // Subdividing must add faces. The conversions are checked by the tree and the type
                // alone.
                if (QString(c.what).startsWith("subdivide")) {
                    EXPECT_GT(m->faces.size(), faces);
                }
            }
            History::instance().undo();
            ASSERT_TRUE(h->stepFrames(1));
            EXPECT_EQ(h->sceneTree(), original);
            EXPECT_EQ(root()->Children.front()->ElementRef.get(), before) << "undo brings the element back";
        }
        // Undo has put the object back, and the next case places its own at the same point, so the
        // scene has to be emptied first.
        clearScene();
        ASSERT_TRUE(h->stepFrames(1));
    }
}

// No element erases components, patches or features: those levels refuse
// and leave the object and the history alone, with or without the section
// flag's variants of the window.
TEST_F(ObjectMenuTest, DeletingAPartOfAnElementIsRefused)
{
    Tool* t = addTo(root(), toolAt(centredCube(0.3), 0, 0));
    const Element* element = t->ElementRef.get();
    const std::size_t faces = static_cast<const Mesh*>(element)->faces.size();
    ASSERT_TRUE(hover(at(0.02, 0.02)));
    // The view is asked directly first, then the window's slots below, so that both ways to a part
    // deletion are covered.
    for (const DeleteLevel level : {DeleteLevel::dlComponent, DeleteLevel::dlPatch, DeleteLevel::dlFeature}) {
        SCOPED_TRACE(int(level));
        EXPECT_FALSE(view().deleteSelected(t, level));
    }
    // No menu is opened in this test, so the object the slots work on is set by hand.
    gSelectedObjectMenu = t;
    MainWindow& window = *h->mainWindow();
    for (auto slot : {&MainWindow::on_actionDelete_Component_triggered, &MainWindow::on_actionDelete_Patch_triggered,
                      &MainWindow::on_actionDelete_Section_Feature_triggered})
        (window.*slot)();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
    // Checked before the face count, so the count below is read from an element the object still
    // holds.
    EXPECT_EQ(t->ElementRef.get(), element);
    EXPECT_EQ(static_cast<const Mesh*>(element)->faces.size(), faces);
    // The same call on the same object succeeds at the object level, which shows that the refusals
    // above come from the level and not from the setup.
    EXPECT_TRUE(view().deleteSelected(t, DeleteLevel::dlObject)) << "the whole object still goes";
    EXPECT_EQ(h->historyNames(), QStringList{"Erase Objects"});
}

TEST_F(ObjectMenuTest, MakeUniqueGivesOneCopyItsOwnElement)
{
    Tool* a = addTo(root(), toolAt(centredCube(0.2), -0.2, 0));
    // The second Tool is built from the first one's reference, so both hold one element, 0.4 apart
    // in x.
    Tool* b = addTo(root(), new Tool(a->ElementRef, mat34(), mat34::translation(dvec3(0.2, 0, 0)), Material()));
    ASSERT_EQ(a->ElementRef.get(), b->ElementRef.get());
    ASSERT_TRUE(useEntry(at(-0.2, 0), ui().actionSculpt_Unique));
    ASSERT_EQ(h->historyNames(), QStringList{"Unique Element"});
    EXPECT_NE(a->ElementRef.get(), b->ElementRef.get());
    // Neither shares any more.
    ASSERT_TRUE(useEntry(at(0.2, 0), ui().actionSculpt_Unique));
    // The count is still 1 from the first use: with one holder per element the second use records
    // nothing.
    EXPECT_EQ(History::instance().count(), 1);
    // One undo is enough to make both objects share the same element again.
    History::instance().undo();
    EXPECT_EQ(a->ElementRef.get(), b->ElementRef.get());
}

// A group that converts to nothing (its parts are not baked without Groups
// and it has no element) is left alone, with no history entry.
TEST_F(ObjectMenuTest, ConvertingAGroupToClayChangesNothing)
{
    // TearDown sets this back to 1.
    Rendering::instance().Groups = 0;
    Tool* group = addTo(root(), new Tool(Shared<Element>(), mat34(), mat34(), Material()));
    addTo(group, toolAt(centredCube(0.2), 0, 0));
    // Without Groups a click reaches the part, not the group: the group is
    // the menu's object as it was when Groups was on.
    gSelectedObjectMenu = group;
    MainWindow& window = *h->mainWindow();
    // The slots are called directly through member pointers, since no menu opens for the group
    // here. Both run on the same scene, so the second also shows that the first left it intact.
    for (auto slot :
         {&MainWindow::on_actionConvert_To_Clay_triggered, &MainWindow::on_actionConvert_To_Cloth_triggered}) {
        (window.*slot)();
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_EQ(h->sceneTree(), (QStringList{"plain group", "  plain mesh"}));
        EXPECT_EQ(History::instance().count(), 0);
    }
}

// Exploding takes the group away, so each part has to take over the group's transforms to stay in
// place. The result must be the same with history off, just without a step to undo.
TEST_F(ObjectMenuTest, ExplodeKeepsThePartsWhereTheyWereWithAndWithoutHistory)
{
    for (const bool history : {true, false}) {
        SCOPED_TRACE(history ? "history on" : "history off");
        History::instance().Enabled = history;
        // The two translations add up to (0, 0.05, 0), so the middle part ends up at (0, 0.05),
        // which is the point clicked below. Both matrices are non-trivial, so losing either one
        // would show as a shifted part.
        Tool* group = addTo(root(), new Tool(Shared<Element>(), mat34::translation(dvec3(0.05, 0, 0)),
                                             mat34::translation(dvec3(-0.05, 0.05, 0)), Material()));
        // World matrices are taken while the parts are still in the group, as the reference for
        // after the explosion.
        std::vector<mat34> worlds;
        for (double x : {-0.2, 0.0, 0.2}) {
            Tool* part = addTo(group, toolAt(centredCube(0.12), x, 0));
            worlds.push_back(worldOf(part));
        }
        ASSERT_TRUE(useEntry(at(0.0, 0.05), ui().actionExplode));
        ASSERT_EQ(h->sceneTree(), (QStringList{"plain mesh", "plain mesh", "plain mesh"}));
        // Compares by index, so the parts must also keep their order when they move to the root.
        for (std::size_t i = 0; i < 3; ++i) {
            const mat34 w = worldOf(root()->Children[i]);
            // A mat34 has 12 entries. The small tolerance leaves room for rounding when the
            // transforms are combined.
            for (int k = 0; k < 12; ++k)
                EXPECT_NEAR(w[k], worlds[i][k], 1e-9) << "part " << i;
        }
        if (history) {
            ASSERT_EQ(h->historyNames(), QStringList{"Explode Object"});
            History::instance().undo();
            ASSERT_TRUE(h->stepFrames(1));
            EXPECT_EQ(h->sceneTree(), (QStringList{"plain group", "  plain mesh", "  plain mesh", "  plain mesh"}));
            // Redo has to work from the restored group and give the same three parts again.
            History::instance().redo();
            EXPECT_EQ(h->sceneTree(), (QStringList{"plain mesh", "plain mesh", "plain mesh"}));
        } else {
            EXPECT_EQ(History::instance().count(), 0);
        }
        clearScene();
        ASSERT_TRUE(h->stepFrames(1));
    }
}

TEST_F(ObjectMenuTest, ExplodingAMeshChangesNothing)
{
    addTo(root(), toolAt(centredCube(0.3), 0, 0));
    // Explode is disabled for a mesh in the menu; its slot refuses too.
    ASSERT_NE(openMenuAt(at(0, 0)), nullptr);
    closeMenus();
    // Called directly because triggering the disabled entry would not reach the slot.
    h->mainWindow()->on_Explode(gSelectedObjectMenu);
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
}

TEST_F(ObjectMenuTest, VoxelizeReplacesTheElementAndKeepsAClayAClay)
{
    for (const bool history : {true, false}) {
        SCOPED_TRACE(history ? "history on" : "history off");
        History::instance().Enabled = history;
        Mesh* m = centredCube(0.3);
        auto* clay = new Clay(*m);
        delete m;
        Tool* t = addTo(root(), toolAt(clay, 0, 0));
        // Set before the menu opens, since opening it loads this value into the voxel size box.
        t->VoxelSize = 0.02;
        ASSERT_TRUE(h->stepFrames(1));
        ASSERT_NE(openMenuAt(at(0, 0)), nullptr);
        // The slot runs while the menu is still open, and the menu is closed afterwards.
        h->mainWindow()->actionVoxelize_triggered();
        closeMenus();
        // The Tool stays the same and its element is swapped, so t can still be used here and
        // after the undo.
        EXPECT_NE(t->ElementRef.get(), clay);
        EXPECT_EQ(h->sceneTree(), QStringList{"plain clay"});
        if (history) {
            ASSERT_EQ(h->historyNames(), QStringList{"Voxelize"});
            History::instance().undo();
            EXPECT_EQ(t->ElementRef.get(), clay);
        } else {
            EXPECT_EQ(History::instance().count(), 0);
        }
        clearScene();
        ASSERT_TRUE(h->stepFrames(1));
    }
}

// The fake remesher turns the object into a tetrahedron: the object's
// element is replaced as one "Retopologize" step, a clay staying a clay.
TEST_F(ObjectMenuTest, RemeshReplacesTheElementAsOneStep)
{
    // The path is a global, so it is saved here and put back once the remesher has run.
    const std::string savedPath = InstantMeshesPath;
    InstantMeshesPath = TAM_FAKE_REMESHER;
    // Environment variables of this process are inherited by the programs it starts, which is how
    // the fake remesher gets its mode and log path.
    qputenv("TAMVORAL_FAKE_REMESHER_MODE", "tetrahedron");
    qputenv("TAMVORAL_FAKE_REMESHER_LOG", QFile::encodeName(h->path(QStringLiteral("runs.log"))));
    Mesh* m = centredCube(0.3);
    auto* clay = new Clay(*m);
    delete m;
    Tool* t = addTo(root(), toolAt(clay, 0, 0));
    ASSERT_TRUE(h->stepFrames(1));
    // The history is checked right after this, so the remesh has to be finished by the time
    // useEntry returns.
    ASSERT_TRUE(useEntry(at(0, 0), ui().actionAuto_Instant_Meshes));
    // The environment and the path are restored before the checks that follow, so a failing check
    // does not leave them to later tests.
    qunsetenv("TAMVORAL_FAKE_REMESHER_MODE");
    qunsetenv("TAMVORAL_FAKE_REMESHER_LOG");
    InstantMeshesPath = savedPath;
    ASSERT_EQ(h->historyNames(), QStringList{"Retopologize"});
    ASSERT_EQ(t->ElementRef->type(), ElementType::etCLAY);
    // A tetrahedron has 4 faces where the cube had 6, so the count shows that the remesher's
    // output was used.
    EXPECT_EQ(static_cast<const Mesh*>(t->ElementRef.get())->faces.size(), 4u);
    History::instance().undo();
    EXPECT_EQ(t->ElementRef.get(), clay);
}

TEST_F(ObjectMenuTest, QuickSaveNamesTheFileByItsExtension)
{
    addTo(root(), toolAt(centredCube(0.3), 0, 0));
    struct Case {
        const char* chosen;
        const char* written;
    };
    // A name without an extension gets .tmvo, and an extension that is not a supported format is
    // replaced by it: "notes.txt" becomes "notes.tmvo".
    const Case cases[] = {
        {"plain", "plain.tmvo"},
        // The OBJ writer names its file with the lower-case extension.
        {"upper.OBJ", "upper.obj"},
        {"notes.txt", "notes.tmvo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        test::FileDialogScript dialogs;
        // The answer is queued before the entry is used, because the dialog is asked for while the
        // entry runs.
        dialogs.answer(h->path(QString::fromLatin1(c.chosen)));
        ASSERT_TRUE(useEntry(at(0, 0), ui().actionQuick_Save));
        // A script is made for each case, so exactly one request means that saving asked once.
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.requests().front().caption, "Save Object");
        EXPECT_FALSE(h->readFile(QString::fromLatin1(c.written)).isEmpty());
    }
    // The header shows that the OBJ writer was used, not just that the name fits.
    EXPECT_TRUE(h->readFile(QStringLiteral("upper.obj")).startsWith("# Tamvoral OBJ export"));
    EXPECT_FALSE(QFileInfo::exists(h->path(QStringLiteral("notes.txt"))));
    // Cancelled: nothing is written.
    test::FileDialogScript dialogs;
    dialogs.cancel();
    ASSERT_TRUE(useEntry(at(0, 0), ui().actionQuick_Save));
    // The history has not been cleared since the start, so this covers the three saves as well as
    // the cancelled one.
    EXPECT_EQ(History::instance().count(), 0);
}

// A slot of a chosen kind that keeps the tools it is given.
class PickSlot : public ToolSlot {
public:
    // The registry gets a raw pointer to this object, so the destructor has to take it out again.
    explicit PickSlot(ToolSlotKind kind) : kind_(kind) { registerToolSlot(kind, this); }
    ~PickSlot() override
    {
        registerToolSlot(kind_, nullptr);
        // Clears the current slot too, so that no later pick reaches a destroyed object.
        noteCurrentToolSlot(nullptr);
    }
    void receiveSimpleTool(bool clone, Tool* t, const mat34&) override
    {
        // Records the call and leaves the tool alone. The pointer is borrowed from the scene, and
        // the transform is ignored.
        Cloned = clone;
        Received = t;
    }
    void setCurrent() override { noteCurrentToolSlot(this); }
    ToolSlotKind slotKind() const override { return kind_; }
    void resetTransform() override { ++Resets; }

    Tool* Received = nullptr;
    bool Cloned = false;
    int Resets = 0;

private:
    ToolSlotKind kind_;
};

TEST_F(ObjectMenuTest, PickPutsTheObjectIntoTheCurrentSlot)
{
    Tool* cube = addTo(root(), toolAt(centredCube(0.2), -0.2, 0));
    Tool* curve = addTo(root(), toolAt(lineCurve(5), 0.2, 0));
    // The spy counts from its creation, so it has to exist before the first pick.
    QSignalSpy unpicks(&Communicate::instance(), &Communicate::unpick);
    PickSlot toolSlot(ToolSlotKind::skTool);
    toolSlot.setCurrent();
    ASSERT_TRUE(useEntry(at(-0.2, 0), ui().actionPick_Object));
    EXPECT_EQ(toolSlot.Received, cube);
    EXPECT_TRUE(toolSlot.Cloned);
    // A successful pick also resets the slot's transform, once.
    EXPECT_EQ(toolSlot.Resets, 1);
    EXPECT_EQ(unpicks.count(), 1);

    // The Axis slot takes a simple curve only.
    PickSlot axisSlot(ToolSlotKind::skAxis);
    // From here on picks go to the axis slot, although the tool slot is still registered.
    axisSlot.setCurrent();
    // Started after the first pick, so the captured log holds just the message of the refused one.
    LogCapture log;
    ASSERT_TRUE(useEntry(at(-0.2, 0), ui().actionPick_Element));
    EXPECT_EQ(axisSlot.Received, nullptr);
    EXPECT_EQ(log.logs, QStringList{"Only simple curves allowed!"});
    // Unpick is sent for the refused pick too, so the count goes from 1 to 2.
    EXPECT_EQ(unpicks.count(), 2);
    // The curve is accepted by the same slot that refused the cube, so the refusal depended on the
    // kind of object.
    ASSERT_TRUE(useEntry(at(0.2, 0), ui().actionPick_Object));
    EXPECT_EQ(axisSlot.Received, curve);
}

} // namespace
