// Every brush a person can choose on the sculpt sphere, through the real
// window as the program paces it: the start screen's "Sculpt sphere" tile
// makes the clay, each brush is chosen as a person chooses it (its key, a key
// held through the stroke, or the left tool bar's menu, the button held), one
// stroke with the default settings must move the surface by at least a
// stated amount, and Ctrl+Z must bring the positions back bit for bit.
// The brushes come in groups, one window each, so the groups run in parallel.
#include "FileDialogScript.h"
#include "LogCapture.h"
#include "MainWindow/mainwindow.h"
#include "OpenGL/GLAtom.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Texture.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "TestApp.h"
#include "ToolMenuChoice.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Viewport/ToolSlot.h"
#include "WindowHarness.h"
#include "Widgets/IntroWidget.h"
#include "Widgets/Popups.h"
#include "Widgets/SmallWidgets.h"
#include "Widgets/ToolMenu.h"
#include "Widgets/Tools/ToolBox.h"
#include "Widgets/Tools/ToolView.h"
#include "input/BrushProperties.h"
#include "input/Sculptor.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QTimer>
#include <QtTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace tam;
using tam::test::WindowHarness;
using SM = SculptMode;
using ActionOf = QAction* Ui_MainWindow::*;

// How the brush of a case is chosen.
enum class Route {
    Menu, // its entry in the left tool bar's clay menu
    Key,  // its key, with the case's modifiers
    Held, // its partner from the menu, the case's modifiers held through the stroke
};

// The stroke. The view shows the world plane z = 0 with one unit across the
// smaller side of the view; the ball has the radius 0.4 and the default brush
// about 0.23.
enum class Path {
    Across, // 0.3 to the right, over the ball's front, in ten moves
    Around, // from the press out by 0.1, then a quarter turn around the press
};

struct BrushCase {
    const char* name;
    SM mode; // the brush the stroke runs with
    Route route;
    ActionOf entry; // Menu: the brush's entry; Held: the partner's
    Qt::Key key;    // Key: the key
    Qt::KeyboardModifiers keys;
    Path path;
    // The least that the vertex moved furthest must have moved, in world units
    // (a pixel of the view is about 0.0015).
    double least;
};

struct BrushGroup {
    const char* name;
    std::vector<BrushCase> cases;
    bool alpha; // the stamps need an alpha image in the "Alpha" box
};

void PrintTo(const BrushGroup& g, std::ostream* os)
{
    *os << g.name;
}

// A white disc fading to black at its rim, for the stamps.
QImage discAlpha()
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double r = std::hypot(x - 31.5, y - 31.5) / 32.0;
            const int v = int(std::lround(255.0 * std::max(0.0, 1.0 - r)));
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

class SculptBrushesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedBrushes = BrushTable;
        // A started program finds no brush records: the window installs the defaults.
        BrushTable.clear();
        savedRadius = GLView::BrushRadius;
        GLView::BrushRadius = GLView::StartBrushRadius;
        savedStartScreen = MainWindow::StartScreenAtFirstPaint;
        savedFirstScreen = IntroWidget::FirstScreen;
        savedAlpha = Rendering::instance().Alpha;
        Rendering::instance().Alpha = Shared<Texture>();
        History::instance().clear();
        MainWindow::StartScreenAtFirstPaint = true;
        IntroWidget::FirstScreen = true;
        h = std::make_unique<WindowHarness>(WindowHarness::Kind::MainWindow, QSize(1000, 720),
                                            WindowHarness::Pacing::Program);
        window = h->mainWindow();
        ASSERT_TRUE(h->ready());
    }

    void TearDown() override
    {
        History::instance().clear();
        h.reset();
        window = nullptr;
        History::instance().Enabled = true;
        Rendering::instance().Alpha = savedAlpha;
        BrushTable = savedBrushes;
        GLView::BrushRadius = savedRadius;
        MainWindow::StartScreenAtFirstPaint = savedStartScreen;
        IntroWidget::FirstScreen = savedFirstScreen;
    }

    // The start screen's "Sculpt sphere" tile, clicked; the one clay of the scene.
    Tool* sculptSphere()
    {
        if (!test::waitFor([] { return currentPopup && currentPopup->isVisible(); }, WindowHarness::TimeoutMs)) {
            ADD_FAILURE() << "no start screen";
            return nullptr;
        }
        ImageWidget* tile = nullptr;
        for (ImageWidget* image : currentPopup->findChildren<ImageWidget*>())
            if (image->toolTip() == QLatin1String("Sculpt sphere"))
                tile = image;
        // The click closes the start screen with its tiles.
        const bool clicked = tile && h->clickOn(*tile, QPoint(20, 20)) &&
                             test::waitFor([] { return currentPopup == nullptr; }, WindowHarness::TimeoutMs) &&
                             h->stepFrames(2);
        const auto& objects = Scene::instance().RootTool->Children;
        if (!clicked || objects.size() != 1 || !clayOf(objects.front())) {
            ADD_FAILURE() << "the Sculpt sphere tile made no clay";
            return nullptr;
        }
        return objects.front();
    }

    static Clay* clayOf(Tool* tool) { return tool ? dynamic_cast<Clay*>(tool->ElementRef.get()) : nullptr; }

    // The clay's vertex positions as the card holds them.
    std::vector<vec3> positions(Tool* tool)
    {
        Clay* clay = clayOf(tool);
        if (!clay || !clay->isCompiled())
            return {};
        h->viewport().makeCurrent();
        std::vector<vec3> out(size_t(clay->vertexTexels()));
        clay->readPositions(clay->Current, out.data());
        h->viewport().doneCurrent();
        out.resize(clay->verts.size());
        return out;
    }

    static bool sameBits(const std::vector<vec3>& a, const std::vector<vec3>& b)
    {
        return !a.empty() && a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(vec3)) == 0;
    }

    // How far, in the world, the vertex that moved furthest moved.
    static double largestMove(Tool* tool, const std::vector<vec3>& a, const std::vector<vec3>& b)
    {
        const Matrix3<double> toWorld = tool->elementWorldTransform().linear();
        double largest = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            largest = std::max(largest, (dvec3(b[i] - a[i]) * toWorld).length());
        return largest;
    }

    // How deep the deepest dent is: the largest distance, in the world, by
    // which a vertex came nearer the ball's centre.
    static double dentDepth(Tool* tool, const std::vector<vec3>& a, const std::vector<vec3>& b)
    {
        const mat34 world = tool->elementWorldTransform();
        const dvec3 centre = world.transformPoint(dvec3(0, 0, 0));
        double deepest = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            deepest = std::max(deepest, (world.transformPoint(dvec3(a[i])) - centre).length() -
                                            (world.transformPoint(dvec3(b[i])) - centre).length());
        return deepest;
    }

    // The button held until its menu opens and the entry clicked there, as
    // a person chooses a brush the button does not show.
    bool chooseFromMenu(QAction* action)
    {
        QToolButton* button = test::toolButtonOffering(*window, action);
        if (!button) {
            ADD_FAILURE() << "no tool-bar button offers " << action->text().toStdString();
            return false;
        }
        if (!test::chooseFromButton(*h, *button, *action) || !h->stepFrames(2) || !action->isChecked()) {
            ADD_FAILURE() << "the menu did not choose " << action->text().toStdString();
            return false;
        }
        return true;
    }

    bool choose(const BrushCase& c)
    {
        if (c.route == Route::Key)
            return h->moveTo(at(0.3, 0.3)) && h->keyClick(c.key, c.keys);
        return chooseFromMenu(window->ui->*c.entry);
    }

    // An image loaded into the "Alpha" box through its Load button.
    bool loadAlpha()
    {
        ToolBox* box = nullptr;
        for (ToolBox* b : window->ToolBoxes)
            if (b->toolView && b->toolView->Kind == ToolSlotKind::skAlpha)
                box = b;
        if (!box) {
            ADD_FAILURE() << "no Alpha box";
            return false;
        }
        if (!box->buttonLoad->isVisible() && !h->clickOn(*box->button, QPoint(10, box->button->height() / 2)))
            return false;
        const QString file = h->path(QStringLiteral("disc.png"));
        if (!box->buttonLoad->isVisible() || !discAlpha().save(file)) {
            ADD_FAILURE() << "the Alpha box's Load button cannot be seen";
            return false;
        }
        test::FileDialogScript dialogs;
        dialogs.answer(file);
        return h->clickOn(*box->buttonLoad, box->buttonLoad->rect().center()) && h->stepFrames(2) &&
               Rendering::instance().Alpha;
    }

    QPoint at(double x, double y) const { return tam::test::planePoint(h->viewport(), x, y); }

    static std::vector<QPoint> pathOf(Path path, const std::function<QPoint(double, double)>& at)
    {
        std::vector<QPoint> points;
        if (path == Path::Across) {
            for (int i = 0; i <= 10; ++i)
                points.push_back(at(-0.15 + 0.03 * i, 0.05));
        } else {
            points.push_back(at(0.0, 0.05));
            for (int i = 0; i <= 10; ++i) {
                const double a = M_PI / 2 * i / 10;
                points.push_back(at(0.1 * std::cos(a), 0.05 + 0.1 * std::sin(a)));
            }
        }
        return points;
    }

    // One stroke along the points, the keys held through it; the brush the
    // view ran it with.
    SM stroke(const std::vector<QPoint>& points, Qt::KeyboardModifiers held = {})
    {
        if (!h->hover(points.front()) || !h->holdModifiers(held) || !h->press(Qt::LeftButton))
            return SM(0);
        const SM used = h->view().StrokeRecord.empty() ? SM(0) : h->view().StrokeRecord.front()->Mode;
        for (size_t i = 1; i < points.size(); ++i)
            if (!h->moveTo(points[i]))
                return SM(0);
        if (!h->release(Qt::LeftButton) || !h->releaseModifiers(held) || !h->stepFrames(2))
            return SM(0);
        return used;
    }

    SM stroke(Path path, Qt::KeyboardModifiers held = {})
    {
        return stroke(pathOf(path, [this](double x, double y) { return at(x, y); }), held);
    }

    std::unique_ptr<WindowHarness> h;
    MainWindow* window = nullptr;

private:
    std::unordered_map<int, Shared<BrushProperties>> savedBrushes;
    Shared<Texture> savedAlpha;
    float savedRadius = 300;
    bool savedStartScreen = false;
    bool savedFirstScreen = false;
};

class SculptBrushesTableTest : public SculptBrushesTest, public ::testing::WithParamInterface<BrushGroup> { };

TEST_P(SculptBrushesTableTest, OneStrokeWithTheDefaultsMovesTheSurfaceAndCtrlZTakesItBack)
{
    Tool* sphere = sculptSphere();
    ASSERT_NE(sphere, nullptr);
    const std::vector<vec3> untouched = positions(sphere);
    ASSERT_FALSE(untouched.empty());
    if (GetParam().alpha) {
        ASSERT_TRUE(loadAlpha());
    }
    for (const BrushCase& c : GetParam().cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(choose(c));
        const SM used = stroke(c.path, c.route == Route::Held ? c.keys : Qt::KeyboardModifiers());
        EXPECT_EQ(int(used), int(c.mode)) << "the stroke ran with another brush";
        const double moved = largestMove(sphere, untouched, positions(sphere));
        std::fprintf(stderr, "%-16s moved a vertex by %.4f\n", c.name, moved);
        EXPECT_GE(moved, c.least);
        ASSERT_EQ(h->historyNames(), QStringList{"Sculpt Clay"});
        ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier));
        EXPECT_TRUE(sameBits(positions(sphere), untouched)) << "Ctrl+Z left the clay changed";
        History::instance().clear();
    }
}

#define ENTRY(name) &Ui_MainWindow::name

const Qt::Key kNoKey = Qt::Key_unknown;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Route kMenu = Route::Menu, kHeld = Route::Held, kKey = Route::Key;
const Path kAcross = Path::Across;

const BrushGroup kGroups[] = {
    {"AddAndClay",
     {
         {"Add", SM::smAdd, kMenu, ENTRY(actionSculptAdd), kNoKey, {}, kAcross, 0.04},
         {"Sub", SM::smSub, kHeld, ENTRY(actionSculptAdd), kNoKey, kCtrl, kAcross, 0.04},
         {"Clay", SM::smClay, kMenu, ENTRY(actionSculptClay), kNoKey, {}, kAcross, 0.03},
         {"Scrape", SM::smScrape, kHeld, ENTRY(actionSculptClay), kNoKey, kCtrl, kAcross, 0.012},
         {"Flatten", SM::smFlatten, kMenu, ENTRY(actionFlatten), kNoKey, {}, kAcross, 0.006},
     },
     false},
    {"Directional",
     {
         {"Chisel", SM::smChisel, kMenu, ENTRY(actionChisel), kNoKey, {}, kAcross, 0.06},
         {"Carve", SM::smCarve, kHeld, ENTRY(actionChisel), kNoKey, kCtrl, kAcross, 0.04},
         {"Crease", SM::smCrease, kMenu, ENTRY(actionCrease), kNoKey, {}, kAcross, 0.01},
         {"Ridge", SM::smRidge, kHeld, ENTRY(actionCrease), kNoKey, kCtrl, kAcross, 0.01},
     },
     false},
    {"Dragging",
     {
         // Deform carries the surface under the brush by the whole drag (0.3).
         {"Deform", SM::smDeform, kMenu, ENTRY(actionDeform), kNoKey, {}, kAcross, 0.285},
         {"DeformVolume", SM::smDeformVolume, kHeld, ENTRY(actionDeform), kNoKey, kCtrl, kAcross, 0.285},
         {"Twist", SM::smTwist, kMenu, ENTRY(actionTwist), kNoKey, {}, Path::Around, 0.025},
         // Pinch and Grow move the surface along itself, which shows little on a ball.
         {"Pinch", SM::smPinch, kKey, nullptr, Qt::Key_F3, {}, kAcross, 0.005},
         {"Grow", SM::smGrow, kKey, nullptr, Qt::Key_F3, kCtrl, kAcross, 0.005},
     },
     false},
    {"Stamps",
     {
         // A centred stamp rises by its strength (0.1) times the drag (0.3); one
         // between the ends by half as much.
         {"AddStampCenter", SM::smAddStampCenter, kMenu, ENTRY(actionAdd_Stamp_Center), kNoKey, {}, kAcross, 0.02},
         {"SubStampCenter", SM::smSubStampCenter, kHeld, ENTRY(actionAdd_Stamp_Center), kNoKey, kCtrl, kAcross, 0.02},
         {"AddStampEnds", SM::smAddStampEnds, kMenu, ENTRY(actionAdd_Stamp_Ends), kNoKey, {}, kAcross, 0.01},
         {"SubStampEnds", SM::smSubStampEnds, kHeld, ENTRY(actionAdd_Stamp_Ends), kNoKey, kCtrl, kAcross, 0.01},
     },
     true},
};

std::string groupName(const ::testing::TestParamInfo<BrushGroup>& group)
{
    return group.param.name;
}

INSTANTIATE_TEST_SUITE_P(Brushes, SculptBrushesTableTest, ::testing::ValuesIn(kGroups), groupName);

// Shift held through a stroke smooths: over a groove that Crease cut, one
// stroke takes a stated share of its depth away. (A broad dent, such as Sub
// makes, loses far less per stroke: the smoothing moves each vertex towards
// its nearest neighbours, which lie close together on this ball.)
TEST_F(SculptBrushesTest, ShiftSmoothsAGrooveAwayAndCtrlZTakesItBack)
{
    Tool* sphere = sculptSphere();
    ASSERT_NE(sphere, nullptr);
    const std::vector<vec3> untouched = positions(sphere);
    ASSERT_FALSE(untouched.empty());
    ASSERT_TRUE(chooseFromMenu(window->ui->actionCrease));
    ASSERT_EQ(int(stroke(Path::Across)), int(SM::smCrease));
    const std::vector<vec3> grooved = positions(sphere);
    const double groove = dentDepth(sphere, untouched, grooved);
    ASSERT_GT(groove, 0.01);
    ASSERT_EQ(int(stroke(Path::Across, Qt::ShiftModifier)), int(SM::smSmooth));
    const double left = dentDepth(sphere, untouched, positions(sphere));
    std::fprintf(stderr, "a groove %.4f deep is %.4f deep after one Shift stroke\n", groove, left);
    EXPECT_LT(left, 0.92 * groove);
    // Ctrl held, Z twice: each undo is drawn while its key is still down
    // (a key that triggers an action reaches the view as no key press), and
    // each brings the positions before its stroke back bit for bit.
    ASSERT_TRUE(h->holdModifiers(Qt::ControlModifier));
    for (const std::vector<vec3>* before : {&grooved, &untouched}) {
        ASSERT_TRUE(h->stepFrames(20));
        ASSERT_TRUE(h->atRest());
        ASSERT_TRUE(h->keyPress(Qt::Key_Z));
        EXPECT_TRUE(sameBits(positions(sphere), *before));
        ASSERT_TRUE(h->keyRelease(Qt::Key_Z));
    }
    ASSERT_TRUE(h->releaseModifiers(Qt::ControlModifier));
}

// Without an image in the Alpha box a stamp stroke changes nothing, and says
// why instead of looking broken.
TEST_F(SculptBrushesTest, AStampWithoutAnImageSaysWhyItChangesNothing)
{
    Tool* sphere = sculptSphere();
    ASSERT_NE(sphere, nullptr);
    const std::vector<vec3> untouched = positions(sphere);
    ASSERT_FALSE(untouched.empty());
    ASSERT_TRUE(chooseFromMenu(window->ui->actionAdd_Stamp_Center));
    test::LogCapture log;
    ASSERT_EQ(int(stroke(Path::Across)), int(SM::smAddStampCenter));
    EXPECT_TRUE(sameBits(positions(sphere), untouched));
    EXPECT_TRUE(log.logs.contains(QStringLiteral("Stamp brushes need an image: load one into the Alpha box.")))
        << log.logs.join(QLatin1Char('\n')).toStdString();
}

// Emptying the Alpha box frees the image on the graphics card also when no
// context is current (between frames another one may be, or none).
TEST_F(SculptBrushesTest, EmptyingTheAlphaBoxFreesItsImageWhateverContextIsCurrent)
{
    ToolView* slot = nullptr;
    for (ToolBox* b : window->ToolBoxes)
        if (b->toolView && b->toolView->Kind == ToolSlotKind::skAlpha)
            slot = b->toolView;
    ASSERT_NE(slot, nullptr);
    QOpenGLWidget* main = window->viewport;
    main->makeCurrent();
    // An image of the box's own (not one the texture cache also holds).
    auto* image = new Texture2D(8, 8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_LINEAR);
    Rendering::instance().Alpha = Shared<Texture>(image);
    ASSERT_TRUE(image->compile());
    const GLuint id = image->ID;
    ASSERT_NE(id, 0u);
    main->doneCurrent();
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);

    slot->Delete();
    EXPECT_FALSE(Rendering::instance().Alpha);
    main->makeCurrent();
    EXPECT_FALSE(gl->glIsTexture(id)) << "the texture name is still taken";
    main->doneCurrent();
}

// A stroke of one move: the move reaches the clay although the release comes
// in the frame after it (the view's pick of the cursor comes a frame late, so
// the stroke has to pick the cursor in its own frame). Deform carries the
// vertex under the press along by the whole drag.
TEST_F(SculptBrushesTest, TheLastMoveOfAStrokeReachesTheClay)
{
    Tool* sphere = sculptSphere();
    ASSERT_NE(sphere, nullptr);
    const std::vector<vec3> untouched = positions(sphere);
    ASSERT_FALSE(untouched.empty());
    ASSERT_TRUE(chooseFromMenu(window->ui->actionDeform));
    ASSERT_EQ(int(stroke({at(-0.05, 0.05), at(0.05, 0.05)})), int(SM::smDeform));
    const double moved = largestMove(sphere, untouched, positions(sphere));
    EXPECT_NEAR(moved, 0.1, 0.01);
}

} // namespace
