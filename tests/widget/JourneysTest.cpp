// Journeys a person takes through the real main window, from start-up to a
// file on disk and back: every step goes through the X server as a mouse
// move, a click, a key or a wheel notch, menus are opened and their entries
// clicked, and file dialogs are answered by the test. Screenshots at the key
// steps are compared with references under tests/widget/journeys/, which
// the tests write themselves when TAMVORAL_JOURNEY_REFERENCES=1 is set (run
// the journeys once with it after a change that is meant to alter what the
// window shows, look at the new PNGs, and commit them).
#include "FileDialogScript.h"
#include "ImageCompare.h"
#include "MainWindow/FileRoads.h"
#include "MainWindow/mainwindow.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "ScreenChecks.h"
#include "Booleans/MeshBoolean.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Communicate.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "TestApp.h"
#include "TestPaths.h"
#include "ToolMenuChoice.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/Collapsible.h"
#include "Widgets/IntroWidget.h"
#include "Widgets/Popups.h"
#include "Widgets/Prompts.h"
#include "Widgets/ShaderBox.h"
#include "Widgets/SmallWidgets.h"
#include "Widgets/CodeEditor.h"
#include "Widgets/ToolMenu.h"
#include "Widgets/Tools/ToolBox.h"
#include "Widgets/Tools/ToolsPanel.h"
#include "WindowHarness.h"
#include "input/ActionBlock.h"
#include "input/BrushProperties.h"
#include "input/CreationKind.h"
#include "io/Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace tam;
using tam::test::FileDialogScript;
using tam::test::Image;
using tam::test::ImageLimits;
using tam::test::WindowHarness;

// --- screenshots ---

// The frame at a quarter of its size (each pixel the mean of a 4 x 4 block),
// RGB, top row first: small enough to commit, and a one-pixel shift of an
// edge stays within the limits.
Image shrunk(const Image& frame)
{
    const int w = frame.width / 4, h = frame.height / 4;
    return Image::generate(
        w, h, 3,
        [&](int x, int y, float* out) {
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) {
                        const int fy = frame.bottomUp ? frame.height - 1 - (y * 4 + j) : y * 4 + j;
                        sum += frame.at(x * 4 + i, fy, c);
                    }
                out[c] = sum / 16.0f;
            }
        },
        255.0f, false);
}

QImage toQImage(const Image& image)
{
    QImage out(image.width, image.height, QImage::Format_RGB888);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float* p = image.pixel(x, y);
            out.setPixel(x, y, qRgb(int(p[0] + 0.5f), int(p[1] + 0.5f), int(p[2] + 0.5f)));
        }
    return out;
}

QString referencePath(const QString& name)
{
    return QStringLiteral(TAM_SOURCE_DIR "/tests/widget/journeys/") + name + QStringLiteral(".png");
}

bool regenerating()
{
    return qEnvironmentVariableIntValue("TAMVORAL_JOURNEY_REFERENCES") == 1;
}

// What the viewport shows matches the stored reference, within limits that
// allow the rasteriser's small differences between builds but not a changed
// shape, colour or style.
::testing::AssertionResult looksLike(const Image& frame, const QString& name)
{
    const Image actual = shrunk(frame);
    if (regenerating()) {
        QDir().mkpath(QFileInfo(referencePath(name)).path());
        if (!toQImage(actual).save(referencePath(name)))
            return ::testing::AssertionFailure() << "could not write " << referencePath(name).toStdString();
        return ::testing::AssertionSuccess();
    }
    QImage stored(referencePath(name));
    if (stored.isNull())
        return ::testing::AssertionFailure()
               << "no reference " << referencePath(name).toStdString() << " (TAMVORAL_JOURNEY_REFERENCES=1 writes it)";
    stored = stored.convertToFormat(QImage::Format_RGB888);
    const Image expected = Image::generate(
        stored.width(), stored.height(), 3,
        [&](int x, int y, float* out) {
            const QRgb p = stored.pixel(x, y);
            out[0] = float(qRed(p));
            out[1] = float(qGreen(p));
            out[2] = float(qBlue(p));
        },
        255.0f, false);
    ImageLimits limits;
    limits.maxDiff = 40;
    limits.meanDiff = 3;
    limits.outliers = long(actual.width) * actual.height * 3 / 100;
    return tam::test::imagesMatch(actual, expected, limits, {}, name.toStdString());
}

// The pixels away from the frame-rate text in the view's top left corner,
// which changes from frame to frame.
bool awayFromText(int x, int y)
{
    return x > 240 || y > 140;
}

// The same for a frame read back from the viewport, whose row 0 is its bottom row.
tam::test::PixelMask awayFromTextIn(const Image& frame)
{
    const int height = frame.height;
    return frame.bottomUp ? tam::test::PixelMask([height](int x, int y) { return awayFromText(x, height - 1 - y); })
                          : tam::test::PixelMask(awayFromText);
}

// --- the fixture ---

class JourneysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedBrushes = BrushTable;
        // A new window keeps the brush records it finds: a started program
        // finds none.
        BrushTable.clear();
        savedRadius = GLView::BrushRadius;
        savedKind = creationKind;
        savedStyle = Rendering::instance().RenderStyle;
        savedRecent = RecentFiles;
        savedFolder = ScenesFolder;
        savedStartScreen = MainWindow::StartScreenAtFirstPaint;
        savedFirstScreen = IntroWidget::FirstScreen;
        History::instance().clear();
        RecentFiles.clear();
        ScenesFolder.clear();
        CurrentFile.clear();
        answerQuestions();
    }

    void TearDown() override
    {
        closeWindow();
        setPromptAnswers({});
        allActionsBlocked = false;
        History::instance().Enabled = true;
        History::instance().Notify = true;
        BrushTable = savedBrushes;
        GLView::BrushRadius = savedRadius;
        creationKind = savedKind;
        Rendering::instance().RenderStyle = savedStyle;
        RecentFiles = savedRecent;
        ScenesFolder = savedFolder;
        CurrentFile.clear();
        MainWindow::StartScreenAtFirstPaint = savedStartScreen;
        IntroWidget::FirstScreen = savedFirstScreen;
    }

    // The program starts: a new main window, shown and drawing.
    bool start(bool startScreen = false, QSize size = QSize(1000, 720))
    {
        MainWindow::StartScreenAtFirstPaint = startScreen;
        IntroWidget::FirstScreen = startScreen;
        h = std::make_unique<WindowHarness>(WindowHarness::Kind::MainWindow, size);
        window = h->mainWindow();
        return h->ready();
    }

    // The window goes; the process-wide state the window changed goes back
    // to what a started program has.
    void closeWindow()
    {
        gSelectedObjectMenu = nullptr;
        gSelectedObjectMenuId = 0;
        if (!h)
            return;
        if (window && window->viewport && window->viewport->View)
            window->viewport->View->setSymmetry(SymmetrySwitches());
        History::instance().clear();
        h.reset();
        window = nullptr;
    }

    // Questions ("Save current scene?", "Exit?") get the answers queued in
    // `answers`, in order; an unexpected one fails the test.
    void answerQuestions()
    {
        PromptAnswers prompts;
        prompts.question = [this](const QuestionPrompt& prompt) {
            asked << prompt.text;
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << prompt.text.toStdString();
                return QMessageBox::Cancel;
            }
            const QMessageBox::StandardButton answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        setPromptAnswers(prompts);
    }

    // --- menus and buttons, clicked ---

    // The popup menu shown now, once it is.
    QMenu* shownMenu()
    {
        QMenu* menu = nullptr;
        test::waitFor(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            },
            WindowHarness::TimeoutMs);
        return menu;
    }

    // A click on the entry of the menu shown now.
    bool clickEntry(QAction* entry)
    {
        QMenu* menu = shownMenu();
        if (!menu) {
            ADD_FAILURE() << "no menu opened for " << entry->text().toStdString();
            return false;
        }
        const QRect where = menu->actionGeometry(entry);
        if (where.isEmpty()) {
            ADD_FAILURE() << "the menu has no entry " << entry->text().toStdString();
            return false;
        }
        return h->clickOn(*menu, where.center()) && settle();
    }

    // A click on the tool-bar button that shows the action. A button that
    // offers more opens its menu when held 300 ms; on a slow machine the
    // click's own frames can take that long, and then the entry is clicked in
    // the menu, as a person who held the button too long does.
    bool clickButtonOf(QAction* action)
    {
        QToolButton* button = test::toolButtonOffering(*window, action);
        if (!button || button->defaultAction() != action) {
            ADD_FAILURE() << "no tool-bar button shows " << action->text().toStdString() << " (it shows "
                          << (button && button->defaultAction() ? button->defaultAction()->text().toStdString() : "-")
                          << ")";
            return false;
        }
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            const QRect entry = menu->actionGeometry(action);
            if (entry.isEmpty())
                menu->close();
            else
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, entry.center());
        });
        poll.start();
        const bool clicked = h->clickOn(*button, button->rect().center());
        poll.stop();
        return clicked && settle() && button->defaultAction() == action;
    }

    // The window's close request, as the window manager's close button sends
    // it; the question it asks is answered from `answers`.
    bool closeRequest()
    {
        window->close();
        return test::waitFor([&] { return !window->isVisible(); }, WindowHarness::TimeoutMs);
    }

    // Saves the scene with S and the keys held (Ctrl: Save, Ctrl+Shift: Save
    // As), the file dialog answered with `name` in the working folder, which
    // writes the file `written` there; closes the window, its question
    // answered Yes, and starts the program again, which opens the file by
    // File > Open (Ctrl+O). The working folder goes with the window: the file
    // travels through a copy in the temporary folder.
    bool saveCloseAndReopen(const QString& name, const QString& written,
                            Qt::KeyboardModifiers saveKeys = Qt::ControlModifier)
    {
        FileDialogScript dialogs;
        dialogs.answer(h->path(name));
        if (!h->keyClick(Qt::Key_S, saveKeys))
            return false;
        const QString file = h->path(written);
        const QString copy =
            QDir::temp().filePath(QStringLiteral("journeys-a-%1-%2").arg(qApp->applicationPid()).arg(written));
        QFile::remove(copy);
        if (!QFile::copy(file, copy)) {
            ADD_FAILURE() << "the save wrote no " << written.toStdString();
            return false;
        }
        answers = {QMessageBox::Yes};
        const bool closed = closeRequest();
        closeWindow();
        if (!closed || !start()) {
            QFile::remove(copy);
            return false;
        }
        dialogs.answer(copy);
        const bool opened = h->enter(at(0.4, 0.4)) && h->keyClick(Qt::Key_O, Qt::ControlModifier) && waitForLoad();
        QFile::remove(copy);
        return opened;
    }

    // The start screen, once it shows: a click on its "Sculpt sphere" tile,
    // which closes it.
    bool sculptSphereFromTheStartScreen()
    {
        if (!test::waitFor([] { return currentPopup && currentPopup->isVisible(); }, WindowHarness::TimeoutMs)) {
            ADD_FAILURE() << "no start screen";
            return false;
        }
        for (ImageWidget* image : currentPopup->findChildren<ImageWidget*>())
            if (image->toolTip() == QLatin1String("Sculpt sphere"))
                return h->clickOn(*image, QPoint(20, 20)) &&
                       test::waitFor([] { return currentPopup == nullptr; }, WindowHarness::TimeoutMs) && settle();
        ADD_FAILURE() << "no Sculpt sphere tile on the start screen";
        return false;
    }

    // Started, with the pointer over the view and the view in Assemble mode,
    // where objects are placed and combined.
    bool startInAssembleMode()
    {
        if (!start() || !h->enter(at(0.4, 0.4)))
            return false;
        if (h->view().Mode != ViewMode::vmAssemble && !h->keyClick(Qt::Key_A))
            return false;
        return h->view().Mode == ViewMode::vmAssemble;
    }

    // A few frames for what a click started; the pointer comes back over the
    // viewport later, when the next gesture moves it there.
    bool settle() { return h->stepFrames(2); }

    // Until the load a File road started has ended, with a generous bound.
    bool waitForLoad(int timeoutMs = 240000)
    {
        // The job starts from the event loop; a frame lets it.
        if (!h->stepFrames(1))
            return false;
        if (!h->stepUntil([] { return !allActionsBlocked; }, timeoutMs)) {
            ADD_FAILURE() << "the load did not end within " << timeoutMs << " ms";
            return false;
        }
        return h->stepFrames(2);
    }

    QPoint at(double x, double y) const { return tam::test::planePoint(h->viewport(), x, y); }

    // What the person sees of the viewport now: the screen's pixels over it.
    Image screenShot() const { return test::screenOver(h->viewport()); }

    // --- the tool boxes and the palette ---

    ToolBox& box(int i) const { return *window->ToolBoxes[size_t(i)]; }

    // The box's Select button opens the palette (the box is unfolded first
    // when it is folded).
    bool openPalette(int i)
    {
        ToolBox& b = box(i);
        if (!b.buttonSelect->isVisible() && !(h->clickOn(*b.button, QPoint(10, b.button->height() / 2)) && settle()))
            return false;
        if (!b.buttonSelect->isVisible()) {
            ADD_FAILURE() << "the Select button of box " << i << " cannot be seen";
            return false;
        }
        ToolsPanel* panel = ToolsPanel::existing();
        return h->clickOn(*b.buttonSelect, b.buttonSelect->rect().center()) &&
               test::waitFor([&] { return panel->Popup->isVisible(); }, WindowHarness::TimeoutMs) && settle();
    }

    // The palette's entry with that tip in that section, wheeled into sight
    // and clicked.
    bool pick(int boxIndex, const QString& section, const QString& tip)
    {
        if (!openPalette(boxIndex))
            return false;
        ToolsPanel* panel = ToolsPanel::existing();
        QWidget* entry = nullptr;
        for (const auto& [group, widget] : panel->Sections) {
            auto* list = static_cast<ToolsList*>(widget);
            if (list->button->title != section)
                continue;
            for (int k = 0; k < list->count(); ++k)
                if (list->widgetAt(k)->toolTip() == tip)
                    entry = list->widgetAt(k);
        }
        if (!entry) {
            ADD_FAILURE() << "no palette entry " << tip.toStdString() << " in " << section.toStdString();
            return false;
        }
        const auto inSight = [&] {
            const QRect shown = panel->viewport()->rect();
            const QRect place(entry->mapTo(panel->viewport(), QPoint(0, 0)), entry->size());
            return shown.contains(place.center());
        };
        for (int i = 0; i < 40 && !inSight(); ++i)
            if (!h->moveOn(*panel->viewport(), panel->viewport()->rect().center()) || !h->wheel(-1))
                return false;
        if (!inSight()) {
            ADD_FAILURE() << "the palette entry " << tip.toStdString() << " could not be wheeled into sight";
            return false;
        }
        return h->clickOn(*entry, entry->rect().center()) &&
               test::waitFor([&] { return !panel->Popup->isVisible(); }, WindowHarness::TimeoutMs) && settle();
    }

    // Hovers long enough for the idle pick to see what is under the point.
    bool hover(QPoint p) { return h->moveTo(p) && h->stepFrames(2); }

    // Ctrl and a right click over an object open its menu; the menu shown.
    QMenu* objectMenuAt(QPoint p)
    {
        if (!hover(p) || !h->click(p, Qt::RightButton, Qt::ControlModifier))
            return nullptr;
        QMenu* shown = nullptr;
        h->stepUntil([&] {
            for (QMenu* m : {window->ui->menuObject, window->ui->menuObject_Axis_Section})
                if (m->isVisible())
                    shown = m;
            return shown != nullptr;
        });
        if (!shown)
            ADD_FAILURE() << "no object menu opened";
        return shown;
    }

    // The one object of the scene.
    Tool* onlyObject() const
    {
        const auto& children = Scene::instance().RootTool->Children;
        return children.size() == 1 ? children.front() : nullptr;
    }

    std::unique_ptr<WindowHarness> h;
    MainWindow* window = nullptr;
    std::vector<QMessageBox::StandardButton> answers;
    QStringList asked;

private:
    std::unordered_map<int, Shared<BrushProperties>> savedBrushes;
    float savedRadius = 300;
    CreationKind savedKind = CreationKind::tcSimple;
    RenderStyle savedStyle = RenderStyle::rsPBR;
    std::deque<std::string> savedRecent;
    std::string savedFolder;
    bool savedStartScreen = false;
    bool savedFirstScreen = false;
};

// --- journey 1: sculpt a sphere, undo, redo, save, reopen ---

// The clay's vertex positions as the card holds them.
std::vector<float> clayPositions(WindowHarness& h, Tool* tool)
{
    auto* clay = tool ? dynamic_cast<Clay*>(tool->ElementRef.get()) : nullptr;
    if (!clay || !clay->isCompiled())
        return {};
    h.viewport().makeCurrent();
    std::vector<float> out(size_t(clay->vertexTexels()) * 3);
    clay->readPositions(clay->Current, out.data());
    h.viewport().doneCurrent();
    return out;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return !a.empty() && a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_F(JourneysTest, SculptASphereUndoRedoSaveAndReopen)
{
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(start(true));

    // The start screen greets the person; "Sculpt sphere" makes the clay.
    ASSERT_TRUE(sculptSphereFromTheStartScreen());
    ASSERT_EQ(h->sceneTree(), QStringList{"plain clay"});
    Tool* sphere = onlyObject();
    const std::vector<float> untouched = clayPositions(*h, sphere);
    ASSERT_FALSE(untouched.empty());
    EXPECT_TRUE(looksLike(screenShot(), QStringLiteral("j1-sphere")));

    // A smaller brush: Ctrl and the wheel.
    ASSERT_TRUE(h->enter(at(0.45, 0.4)));
    ASSERT_TRUE(h->wheel(12, Qt::ControlModifier));
    EXPECT_LT(GLView::BrushRadius, 100.0f);

    // Three strokes, each with another clay brush; the second mirrored in x.
    const auto stroke = [&](double y) {
        std::vector<QPoint> path;
        for (int i = 0; i <= 6; ++i)
            path.push_back(at(0.05 + 0.03 * i, y + 0.01 * (i % 2)));
        return h->moveTo(path.front()) && h->stepFrames(1) && h->drag(path) && h->stepFrames(1);
    };
    // The screen after each stroke, the pointer resting where the last one ends.
    const QPoint rest = at(0.05 + 0.03 * 6, -0.15);
    ASSERT_TRUE(clickButtonOf(window->ui->actionDeform));
    const Image unsculpted = test::restingScreen(*h, rest);
    std::vector<Image> screens;
    ASSERT_TRUE(stroke(0.15));
    std::vector<std::vector<float>> after{clayPositions(*h, sphere)};
    screens.push_back(test::restingScreen(*h, rest));

    // F3 is Pinch in the sculpt mode.
    ASSERT_TRUE(h->moveTo(at(0.1, 0)) && h->keyClick(Qt::Key_F3));
    EXPECT_TRUE(window->ui->actionPinch->isChecked());
    ASSERT_TRUE(h->keyClick(Qt::Key_X));
    EXPECT_TRUE(window->ui->actionX_Mirror_Symmetry->isChecked());
    ASSERT_TRUE(stroke(0.0));
    ASSERT_TRUE(h->keyClick(Qt::Key_X));
    after.push_back(clayPositions(*h, sphere));
    screens.push_back(test::restingScreen(*h, rest));

    // Ctrl+F3 is Grow.
    ASSERT_TRUE(h->keyClick(Qt::Key_F3, Qt::ControlModifier));
    EXPECT_TRUE(window->ui->actionGrow->isChecked());
    ASSERT_TRUE(stroke(-0.15));
    after.push_back(clayPositions(*h, sphere));
    ASSERT_EQ(h->historyNames(), (QStringList{"Sculpt Clay", "Sculpt Clay", "Sculpt Clay"}));
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_FALSE(sameBits(after[i], i ? after[i - 1] : untouched)) << "stroke " << i + 1 << " changed nothing";
    EXPECT_TRUE(looksLike(screenShot(), QStringLiteral("j1-three-strokes")));
    // The first stroke shows plainly; the pinch and the grow hardly do.
    ASSERT_TRUE(test::screenChanged(screens[0], unsculpted, 1000, "the first stroke"));

    // Undo all three, redo two: the shape after the second stroke, bit for
    // bit, and the screen shows each step.
    ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier));
    ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(sameBits(clayPositions(*h, sphere), after[0]));
    ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(sameBits(clayPositions(*h, sphere), untouched));
    EXPECT_TRUE(test::screenBack(test::restingScreen(*h, rest), unsculpted, "all undone"));
    ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(test::screenBack(test::restingScreen(*h, rest), screens[0], "the first redone"));
    ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    const std::vector<float> kept = clayPositions(*h, sphere);
    EXPECT_TRUE(sameBits(kept, after[1]));
    EXPECT_TRUE(test::screenBack(test::restingScreen(*h, rest), screens[1], "the second redone"));
    ASSERT_TRUE(h->stepFrames(2));
    const Image shown = screenShot();
    EXPECT_TRUE(looksLike(shown, QStringLiteral("j1-after-redo")));
    // The picture of the window the README shows.
    if (regenerating()) {
        QDir().mkpath(QStringLiteral(TAM_SOURCE_DIR "/docs"));
        EXPECT_TRUE(window->grab().save(QStringLiteral(TAM_SOURCE_DIR "/docs/window.png")));
    }

    // Save (the first save asks where, and the name gets the scene's
    // suffix), close the window; the program again: File > Open (Ctrl+O)
    // brings the same clay back.
    ASSERT_TRUE(saveCloseAndReopen(QStringLiteral("sphere"), QStringLiteral("sphere.tmv")));
    EXPECT_EQ(asked, QStringList{"Unsaved information will be lost!\n\nExit?"});
    ASSERT_EQ(h->sceneTree(), QStringList{"plain clay"});
    EXPECT_TRUE(sameBits(clayPositions(*h, onlyObject()), kept)) << "the reopened clay differs";
    EXPECT_TRUE(h->historyNames().isEmpty());
    std::fprintf(stderr, "journey 1 took %lld ms\n", static_cast<long long>(clock.elapsed()));
}

// --- journey 2: two primitives, a mesh union, OBJ out and back in ---

// The volume an object's mesh encloses in the world.
double worldVolume(const Tool* tool)
{
    const auto* mesh = dynamic_cast<const Mesh*>(tool->ElementRef.get());
    if (!mesh)
        return 0;
    // As the OBJ export places it: the element in the tool, then the parents.
    mat34 world = tool->elementWorldTransform();
    for (const Tool* p = tool->Parent; p && !p->isRoot(); p = p->Parent)
        world = composeTransforms(world, p->matrix());
    return meshVolume(*mesh) * determinant3x3(world);
}

TEST_F(JourneysTest, UniteACubeAndASphereExportAndImportTheObj)
{
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(startInAssembleMode());
    // Inserted objects take their size from the brush: a smaller one.
    ASSERT_TRUE(h->wheel(8, Qt::ControlModifier));

    // New objects go to the top of the tree (Shift+W: Add To World).
    ASSERT_TRUE(h->keyClick(Qt::Key_W, Qt::ShiftModifier));
    // A sphere from the palette, inserted left of the middle (F1: Insert).
    ASSERT_TRUE(pick(0, QStringLiteral("Meshes"), QStringLiteral("Sphere")));
    ASSERT_TRUE(hover(at(-0.04, 0.04)));
    ASSERT_TRUE(h->keyClick(Qt::Key_F1));
    ASSERT_TRUE(h->click(at(-0.04, 0.04)) && settle());
    ASSERT_EQ(h->sceneTree(), QStringList{"plain mesh"});
    // A cube, inserted over the sphere's lower left.
    ASSERT_TRUE(pick(0, QStringLiteral("Meshes"), QStringLiteral("Cube")));
    ASSERT_TRUE(hover(at(-0.1, 0)));
    ASSERT_TRUE(h->click(at(-0.1, 0)) && settle());
    ASSERT_EQ(h->sceneTree(), (QStringList{"plain mesh", "plain mesh"}));
    Tool* sphere = Scene::instance().RootTool->Children.front();
    Tool* cube = Scene::instance().RootTool->Children.back();
    const double cubeVolume = worldVolume(cube), sphereVolume = worldVolume(sphere);
    ASSERT_GT(cubeVolume, 0);
    ASSERT_GT(sphereVolume, 0);
    EXPECT_TRUE(looksLike(screenShot(), QStringLiteral("j2-cube-and-sphere")));

    // The mesh union from the view: a drag from the cube onto the sphere.
    ASSERT_TRUE(clickButtonOf(window->ui->actionCsg_Union));
    ASSERT_TRUE(hover(at(-0.15, -0.06)));
    ASSERT_TRUE(h->drag({at(-0.15, -0.06), at(-0.08, 0.02), at(0.0, 0.1)}) && settle());
    ASSERT_EQ(h->historyNames().back(), QStringLiteral("CSG Union"));
    const auto* united = dynamic_cast<const Mesh*>(cube->ElementRef.get());
    ASSERT_NE(united, nullptr);
    EXPECT_TRUE(isClosedMesh(*united));
    const double unionVolume = worldVolume(cube);
    EXPECT_GT(unionVolume, std::max(cubeVolume, sphereVolume) * 1.01) << "the sphere joined the cube";
    EXPECT_LT(unionVolume, (cubeVolume + sphereVolume) * 0.99) << "the overlap counts once";
    // The operand stays; its menu's Delete takes it away, leaving the union.
    QMenu* menu = objectMenuAt(at(0.0, 0.1));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(gSelectedObjectMenu, sphere) << "the menu is the sphere's";
    ASSERT_TRUE(clickEntry(window->ui->actionSimple_Delete));
    ASSERT_EQ(h->sceneTree(), QStringList{"plain mesh"});
    EXPECT_TRUE(looksLike(screenShot(), QStringLiteral("j2-union")));

    // Save As with the OBJ extension exports the scene; a new program
    // imports it: the objects come back as meshes.
    ASSERT_TRUE(saveCloseAndReopen(QStringLiteral("union.obj"), QStringLiteral("union.obj"),
                                   Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
    const auto& objects = Scene::instance().RootTool->Children;
    ASSERT_FALSE(objects.empty());
    const Tool* imported = objects.front();
    const auto* mesh = dynamic_cast<const Mesh*>(imported->ElementRef.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(isClosedMesh(*mesh));
    EXPECT_NEAR(worldVolume(imported), unionVolume, unionVolume * 1e-3);
    std::fprintf(stderr, "journey 2 took %lld ms\n", static_cast<long long>(clock.elapsed()));
}

// --- journey 3: a drawn curve, a tube on it, an array along it ---

// What a scene holds, in tree order: each object's tree line, transform and
// element numbers (a swept element's axis and section points, a mesh's
// positions), as exact text.
QStringList describeScene()
{
    QStringList out;
    const auto points = [](const Curve* c) {
        QString text;
        if (c)
            for (const CurvePoint& p : c->Points)
                text += QStringLiteral("%1 %2 %3;")
                            .arg(double(p.Position.x), 0, 'a')
                            .arg(double(p.Position.y), 0, 'a')
                            .arg(double(p.Position.z), 0, 'a');
        return text;
    };
    std::function<void(const Tool*, int)> walk = [&](const Tool* t, int depth) {
        for (const Tool* child : t->Children) {
            QString line = QString(depth * 2, QLatin1Char(' '));
            const mat34 m = child->matrix();
            for (int i = 0; i < 12; ++i)
                line += QString::number(m[i], 'a') + QLatin1Char(' ');
            const Element* e = child->ElementRef.get();
            if (const auto* swept = dynamic_cast<const AxisSection*>(e))
                line += QStringLiteral("axis ") + points(swept->Axis.get()) + QStringLiteral(" section ") +
                        points(swept->Section.get());
            else if (const auto* curve = dynamic_cast<const Curve*>(e))
                line += QStringLiteral("curve ") + points(curve);
            else if (const auto* mesh = dynamic_cast<const Mesh*>(e))
                line += QStringLiteral("mesh %1 %2").arg(mesh->verts.size()).arg(mesh->faces.size());
            out << line;
            walk(child, depth + 1);
        }
    };
    walk(Scene::instance().RootTool, 0);
    return out;
}

TEST_F(JourneysTest, DrawACurveMakeATubeOnItAndAnArrayAlongItSaveAndReopen)
{
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(startInAssembleMode());
    ASSERT_TRUE(h->wheel(10, Qt::ControlModifier));

    // The Curve entry makes the Tool slot draw curves: one stroke.
    ASSERT_TRUE(pick(0, QStringLiteral("Curves"), QStringLiteral("Curve")));
    std::vector<QPoint> path;
    for (int i = 0; i <= 12; ++i)
        path.push_back(at(-0.3 + 0.05 * i, 0.12 * std::sin(i * 0.5)));
    ASSERT_TRUE(hover(path.front()));
    ASSERT_TRUE(h->drag(path) && settle());
    ASSERT_EQ(h->sceneTree(), QStringList{"plain curve"});
    const QPoint onCurve = path[6];

    // A tube along it with a square section: Tube Draw, the Section box's
    // square, then 2 held and a click on the curve picks it as the axis.
    ASSERT_TRUE(pick(0, QStringLiteral("Composits"), QStringLiteral("Tube Draw")));
    ASSERT_TRUE(pick(3, QStringLiteral("Curves"), QStringLiteral("Quad")));
    ASSERT_TRUE(hover(onCurve));
    ASSERT_TRUE(h->keyPress(Qt::Key_2));
    ASSERT_TRUE(h->stepFrames(2));
    ASSERT_TRUE(h->click(onCurve) && settle());
    ASSERT_TRUE(h->keyRelease(Qt::Key_2));
    const QStringList withTube = h->sceneTree();
    ASSERT_EQ(withTube.size(), 2) << withTube.join(" | ").toStdString();

    // An array of spheres along the same curve: the Item box's sphere, Array
    // Draw, and the curve picked the same way.
    ASSERT_TRUE(pick(1, QStringLiteral("Meshes"), QStringLiteral("Sphere")));
    ASSERT_TRUE(pick(0, QStringLiteral("Composits"), QStringLiteral("Array Draw")));
    ASSERT_TRUE(hover(onCurve));
    ASSERT_TRUE(h->keyPress(Qt::Key_2));
    ASSERT_TRUE(h->stepFrames(2));
    ASSERT_TRUE(h->click(onCurve) && settle());
    ASSERT_TRUE(h->keyRelease(Qt::Key_2));
    ASSERT_EQ(h->sceneTree().size(), 3) << h->sceneTree().join(" | ").toStdString();
    // The pointer rests where the reopened window will have it, away from
    // the objects, so that both pictures show the scene and the same cursor.
    ASSERT_TRUE(h->moveTo(at(0.4, 0.4)));
    ASSERT_TRUE(h->stepFrames(2));
    const Image made = screenShot();
    EXPECT_TRUE(looksLike(made, QStringLiteral("j3-tube-and-array")));
    const QStringList tree = h->sceneTree();
    const QStringList described = describeScene();

    ASSERT_TRUE(saveCloseAndReopen(QStringLiteral("tube"), QStringLiteral("tube.tmv")));
    EXPECT_EQ(h->sceneTree(), tree);
    EXPECT_EQ(describeScene(), described);
    // Drawn again, the same picture: the tube and every item where they were.
    ImageLimits same;
    same.maxDiff = 2;
    EXPECT_TRUE(tam::test::imagesMatch(screenShot(), made, same, awayFromText, "reopened"));
    std::fprintf(stderr, "journey 3 took %lld ms\n", static_cast<long long>(clock.elapsed()));
}

// --- journey 4: a large OBJ opened while the window draws, subdivided, undone ---

// The sanitizer build runs several times slower: it opens a smaller grid.
constexpr int kGridSide = test::kSanitizerBuild ? 250 : 1000;
// The reference pictures show the full grid; the smaller one shades
// differently, so the sanitizer build checks everything but the pictures.
constexpr bool kGridPictures = kGridSide == 1000;

// An n x n grid of quads split into 2 n^2 triangles, one unit wide, centred
// on the origin, facing the viewer. A checker of bumps half a cell high
// shades every cell apart; a subdivision step halves it, which the screen shows
// at any grid size (a smooth grid would look the same subdivided).
bool writeGridObj(const QString& path, int n)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::string text;
    text.reserve(size_t(n + 1) * size_t(n + 1) * 28 + size_t(n) * size_t(n) * 2 * 30);
    char line[96];
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            const double bump = ((x + y) % 2 == 0 ? 0.25 : -0.25) / n;
            const int length =
                std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", double(x) / n - 0.5, double(y) / n - 0.5,
                              0.02 * std::sin(x * 0.05) * std::cos(y * 0.05) + bump);
            text.append(line, size_t(length));
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 1, d = c + 1;
            const int length = std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
            text.append(line, size_t(length));
        }
    return file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

TEST_F(JourneysTest, OpenALargeObjWhileTheWindowDrawsSubdivideItAndUndo)
{
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(start());
    const QString file = h->path(QStringLiteral("grid.obj"));
    ASSERT_TRUE(writeGridObj(file, kGridSide));
    const qint64 written = clock.elapsed();

    // File > Open (Ctrl+O); the frames go on while the job reads.
    FileDialogScript dialogs;
    dialogs.answer(file);
    ASSERT_TRUE(h->enter(at(0.4, 0.4)));
    QElapsedTimer loading;
    loading.start();
    // The frames drawn between the load's start and its end.
    double blockedAt = -1, unblockedAt = -1;
    const QMetaObject::Connection watch =
        QObject::connect(&Communicate::instance(), qOverload<bool, std::string>(&Communicate::BlockAllActions),
                         [&](bool on, const std::string&) { (on ? blockedAt : unblockedAt) = h->frames(); });
    const QMetaObject::Connection watchEnd =
        QObject::connect(&Communicate::instance(), qOverload<bool>(&Communicate::BlockAllActions),
                         [&](bool on) { (on ? blockedAt : unblockedAt) = h->frames(); });
    const uint64_t renderedBefore = h->view().RenderedFrames;
    ASSERT_TRUE(h->keyClick(Qt::Key_O, Qt::ControlModifier));
    h->stepUntil([] { return !allActionsBlocked; }, 240000);
    const uint64_t renderedWhileLoading = h->view().RenderedFrames - renderedBefore;
    QObject::disconnect(watch);
    QObject::disconnect(watchEnd);
    ASSERT_FALSE(allActionsBlocked) << "the load did not end";
    const qint64 loaded = loading.elapsed();
    ASSERT_GE(blockedAt, 0) << "the load blocked the actions";
    ASSERT_GE(unblockedAt, 0) << "the load unblocked the actions";
    const int framesWhileLoading = int(unblockedAt - blockedAt);
    EXPECT_GE(framesWhileLoading, test::leastFramesDuring(loaded)) << "the window kept drawing while the file was read";
    ASSERT_TRUE(h->stepFrames(2));
    ASSERT_EQ(h->sceneTree(), QStringList{"plain mesh"});
    Tool* grid = onlyObject();
    const auto* mesh = dynamic_cast<const Mesh*>(grid->ElementRef.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->faces.size(), size_t(2) * kGridSide * kGridSide);
    const Element* opened = mesh;
    const size_t openedFaces = mesh->faces.size();
    if (kGridPictures) {
        EXPECT_TRUE(looksLike(screenShot(), QStringLiteral("j4-opened")));
    }

    // Subdivide from the object's menu: one step, every face split.
    ASSERT_TRUE(h->enter(at(0.1, 0.1)));
    const Image openedScreen = test::restingScreen(*h, at(0.1, 0.1));
    QMenu* menu = objectMenuAt(at(0.1, 0.1));
    ASSERT_NE(menu, nullptr);
    QElapsedTimer subdividing;
    subdividing.start();
    ASSERT_TRUE(clickEntry(window->ui->actionSubdivide));
    const qint64 subdivided = subdividing.elapsed();
    ASSERT_EQ(h->historyNames().size(), 1) << h->historyNames().join(", ").toStdString();
    const auto* finer = dynamic_cast<const Mesh*>(grid->ElementRef.get());
    ASSERT_NE(finer, nullptr);
    EXPECT_GT(finer->faces.size(), openedFaces * 2) << "every face was split";
    if (kGridPictures) {
        EXPECT_TRUE(looksLike(screenShot(), QStringLiteral("j4-subdivided")));
    }

    const Image subdividedScreen = test::restingScreen(*h, at(0.1, 0.1));
    EXPECT_TRUE(test::screenChanged(subdividedScreen, openedScreen, 1000, "the subdivision"));

    // Undo (Ctrl+Z) gives the opened mesh back, on the screen too.
    ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(grid->ElementRef.get(), opened);
    EXPECT_EQ(static_cast<const Mesh*>(grid->ElementRef.get())->faces.size(), openedFaces);
    EXPECT_TRUE(test::screenBack(test::restingScreen(*h, at(0.1, 0.1)), openedScreen, "the subdivision undone"));
    std::fprintf(stderr,
                 "journey 4 (%d x %d grid): written in %lld ms, opened in %lld ms over %d frames (%llu rendering "
                 "the scene), subdivided in %lld ms, all %lld ms\n",
                 kGridSide, kGridSide, static_cast<long long>(written), static_cast<long long>(loaded),
                 framesWhileLoading, static_cast<unsigned long long>(renderedWhileLoading),
                 static_cast<long long>(subdivided), static_cast<long long>(clock.elapsed()));
}

// --- journey 5: render styles, a user shader layer written, saved, reloaded ---

// The layer a person writes: the image so far with its red and blue swapped.
const QString kSwapBody =
    QStringLiteral("void main()\n{\noColor = vec4(texture(iImage, gl_FragCoord.xy / iResolution).bgr, 1.0);\n}\n");

TEST_F(JourneysTest, CycleTheRenderStylesWriteAShaderLayerSaveAndReloadIt)
{
    QElapsedTimer clock;
    clock.start();
    ShaderLayer& layer = Rendering::instance().LayersFinal.front();
    // The layer and the remembered folder belong to the process: they go back.
    struct Restore {
        ShaderLayer& layer;
        const ShaderLayer saved;
        const std::string folder = FinalShadersFolder;
        ~Restore()
        {
            layer = saved;
            layer.Dirty = true;
            FinalShadersFolder = folder;
        }
    } restore{layer, layer};

    // Tall enough for the render tab's shader layers.
    ASSERT_TRUE(start(false, QSize(1000, 1000)));
    FinalShadersFolder = h->path(QStringLiteral("finals")).toStdString();
    ASSERT_TRUE(QDir().mkpath(h->path(QStringLiteral("finals"))));
    // File > New (Ctrl+N) and the start screen's sculpt sphere.
    ASSERT_TRUE(h->enter(at(0.4, 0.4)));
    ASSERT_TRUE(h->keyClick(Qt::Key_N, Qt::ControlModifier));
    ASSERT_TRUE(sculptSphereFromTheStartScreen());
    ASSERT_EQ(h->sceneTree(), QStringList{"plain clay"});

    // Shift+R steps through the seven styles and back to the first.
    ASSERT_TRUE(h->moveTo(at(0.4, 0.4)));
    const RenderStyle first = Rendering::instance().RenderStyle;
    std::vector<RenderStyle> seen{first};
    for (int i = 1; i <= 7; ++i) {
        ASSERT_TRUE(h->keyClick(Qt::Key_R, Qt::ShiftModifier));
        ASSERT_TRUE(h->stepFrames(3));
        seen.push_back(Rendering::instance().RenderStyle);
        if (i < 7) {
            EXPECT_TRUE(looksLike(screenShot(), QStringLiteral("j5-style-%1").arg(int(seen.back()))));
        }
    }
    EXPECT_EQ(seen.back(), first) << "seven steps come round";
    std::vector<RenderStyle> distinct(seen.begin(), seen.end() - 1);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 7) << "each style once";
    const Image plain = screenShot();

    // The render tab, its shader layers, the Final layer's "{}".
    QTabBar* tabs = window->ui->tabWidget->tabBar();
    const int renderIndex = window->ui->tabWidget->indexOf(window->ui->renderTab);
    ASSERT_TRUE(h->clickOn(*tabs, tabs->tabRect(renderIndex).center()) && settle());
    CollapsibleWidget& section = *window->ShaderLayersSection;
    if (!window->FinalLayerEditButton->isVisible()) {
        ASSERT_TRUE(h->clickOn(*section.button, QPoint(10, section.button->height() / 2)) && settle());
    }
    ASSERT_TRUE(window->FinalLayerEditButton->isVisible());

    const QString saved = h->path(QStringLiteral("finals/swap.xml"));
    FileDialogScript dialogs;
    // Saved under a name without a suffix: the layer file gets ".xml".
    dialogs.answer(h->path(QStringLiteral("finals/swap")));
    dialogs.answer(saved);
    QPointer<WidgetDialog> shown;
    bool opened = false;
    Image swapped;
    QString written;
    bool walked = false;
    // What the person does in the editor, inside its modal run.
    const auto edit = [&](WidgetDialog& dialog) {
        auto* box = dynamic_cast<ShaderBox*>(dialog.content);
        if (!box) {
            ADD_FAILURE() << "a dialog of " << (dialog.content ? dialog.content->metaObject()->className() : "nothing");
            return false;
        }
        const auto button = [&](const char* tip) {
            for (QToolButton* b : box->findChildren<QToolButton*>())
                if (b->toolTip() == QLatin1String(tip))
                    return b;
            ADD_FAILURE() << "no button " << tip;
            return static_cast<QToolButton*>(nullptr);
        };
        const auto press = [&](QAbstractButton* b) { return b && h->clickOn(*b, b->rect().center()) && settle(); };
        const auto compiled = [&] {
            if (!h->stepUntil([&] { return !layer.Dirty && !layer.CompileRequested; }))
                ADD_FAILURE() << "the layer was not compiled";
            return !layer.Dirty && !layer.CompileRequested;
        };
        const auto intoBody = [&] {
            return h->clickOn(*box->editorBody->viewport(), QPoint(30, 10)) &&
                   h->keyClick(Qt::Key_A, Qt::ControlModifier);
        };
        // The button that opened the editor is let go; the editor's window
        // gets the keyboard.
        if (!h->release(Qt::LeftButton) || !h->activate(dialog))
            return false;
        // Compiled on request only: Auto Compile off, the body typed, F5.
        if (layer.AutoCompile && !press(button("Auto Compile")))
            return false;
        EXPECT_FALSE(layer.AutoCompile);
        if (!intoBody() || !h->typeText(kSwapBody) || !h->stepFrames(2))
            return false;
        EXPECT_EQ(layer.Source.toStdString(), kSwapBody.toStdString());
        EXPECT_TRUE(layer.Dirty) << "not compiled before it is asked";
        if (!layer.Enabled && !press(box->buttonOnOff))
            return false;
        EXPECT_TRUE(layer.Enabled);
        if (!h->keyClick(Qt::Key_F5) || !compiled())
            return false;
        EXPECT_TRUE(box->messages->toPlainText().isEmpty()) << box->messages->toPlainText().toStdString();
        if (!h->stepFrames(2))
            return false;
        // The frame itself: the editor's window lies over the viewport.
        swapped = h->frameImage();
        EXPECT_TRUE(looksLike(swapped, QStringLiteral("j5-layer")));

        // Saved; then New (the body is not to be kept) and the saved layer
        // opened and compiled again.
        if (!press(button("Save")))
            return false;
        written = layer.Source;
        answers = {QMessageBox::No};
        if (!press(button("New")) || !press(button("Compile")) || !compiled() || !h->stepFrames(2))
            return false;
        EXPECT_NE(layer.Source, written);
        EXPECT_GT(tam::test::measureDifference(h->frameImage(), swapped, ImageLimits(), awayFromTextIn(swapped)).max,
                  100)
            << "the new layer shows something else";
        if (!press(button("Open")))
            return false;
        EXPECT_EQ(layer.Source.toStdString(), written.toStdString());
        EXPECT_EQ(box->editorBody->toPlainText().toStdString(), written.toStdString());
        if (!press(button("Compile")) || !compiled() || !h->stepFrames(2))
            return false;
        ImageLimits same;
        same.maxDiff = 2;
        EXPECT_TRUE(tam::test::imagesMatch(h->frameImage(), swapped, same, awayFromTextIn(swapped), "reloaded"));
        // Escape closes the editor.
        return h->keyClick(Qt::Key_Escape);
    };
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<WidgetDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        shown = dialog;
        opened = true;
        walked = edit(*dialog);
        // A step that failed leaves the editor open: it goes, so that the test
        // goes on. A closed one may be gone already.
        if (shown && shown->isVisible()) {
            ADD_FAILURE() << "the editor is still open";
            shown->reject();
        }
    });
    poll.start();
    // The "{}" opens the editor as it is pressed.
    ASSERT_TRUE(h->moveOn(*window->FinalLayerEditButton, window->FinalLayerEditButton->rect().center()));
    ASSERT_TRUE(h->press(Qt::LeftButton));
    poll.stop();
    ASSERT_TRUE(opened) << "no editor opened";
    EXPECT_TRUE(walked);
    // Closed, the editor goes and the layer reports no more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown.data(), nullptr) << "the closed editor lives on";
    EXPECT_FALSE(layer.ReportErrors);
    EXPECT_EQ(dialogs.requests().size(), 2u);
    // On disk, the layer as written.
    ASSERT_TRUE(QFileInfo::exists(saved));
    ShaderLayer reread(layer.Header);
    ASSERT_TRUE(reread.load(saved.toStdString()));
    EXPECT_EQ(reread.Source.toStdString(), written.toStdString());
    // The main window has the keyboard again; the layer stays on in its image.
    ASSERT_TRUE(h->activate(*window));
    ASSERT_TRUE(h->moveTo(at(0.4, 0.4)) && h->stepFrames(2));
    ImageLimits same;
    same.maxDiff = 2;
    EXPECT_TRUE(tam::test::imagesMatch(h->frameImage(), swapped, same, awayFromTextIn(swapped), "after the editor"));
    std::fprintf(stderr, "journey 5 took %lld ms\n", static_cast<long long>(clock.elapsed()));
}

} // namespace
