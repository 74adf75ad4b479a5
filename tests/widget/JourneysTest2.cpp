// Journeys a person takes through the real main window, from start-up to a
// file on disk and back: every step is a click, a key, a drag or a wheel
// turn through the X server, a menu entry chosen with the mouse, a modal
// question answered by a click on its button; file dialogs are answered by
// FileDialogScript. The view is compared with reference pictures at the key
// steps: the pictures are made by these tests themselves and kept under
// tests/widget/journeys/; run with TAMVORAL_WRITE_JOURNEY_PICTURES=1 to
// write them anew from this run (then look at them before committing).
#include "FileRoadsSupport.h"
#include "TestPaths.h"

#include "Booleans/MeshBoolean.h"
#include "OpenGL/Shader.h"
#include "OpenGL/ShaderManager.h"
#include "Scene/Element.h"
#include "Scene/InstanceList.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "ScreenChecks.h"
#include "ToolMenuChoice.h"
#include "Widgets/IntroWidget.h"
#include "Widgets/Popups.h"
#include "Widgets/SmallWidgets.h"
#include "Widgets/ToolMenu.h"
#include "Widgets/Tools/ToolBox.h"
#include "Widgets/Tools/ToolView.h"
#include "Widgets/Tools/ToolsPanel.h"
#include "input/CreationKind.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>

#include <cstring>
#include <functional>
#include <memory>

namespace tam::test {
namespace {

// --- reference pictures ---

// The view reduced to blocks of 4 x 4 pixels, top row first: small enough to
// keep in the repository, and deaf to the odd pixel a rasteriser places
// otherwise.
Image reducedView(const Image& frame)
{
    constexpr int Block = 4;
    const int w = frame.width / Block, h = frame.height / Block;
    return Image::generate(
        w, h, 3,
        [&](int x, int y, float* out) {
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (int dy = 0; dy < Block; ++dy)
                    for (int dx = 0; dx < Block; ++dx) {
                        // The read-back's row 0 is the bottom row.
                        const int row = frame.height - 1 - (y * Block + dy);
                        sum += frame.at(x * Block + dx, row, c);
                    }
                out[c] = sum / float(Block * Block);
            }
        },
        255.0f, false);
}

QString picturePath(const QString& name)
{
    return QStringLiteral(TAM_SOURCE_DIR "/tests/widget/journeys/") + name + QStringLiteral(".png");
}

bool writingPictures()
{
    return qEnvironmentVariableIntValue("TAMVORAL_WRITE_JOURNEY_PICTURES") != 0;
}

// The limits of every comparison with a reference, in 8-bit units of the
// reduced view: the renderer is the same on every machine that runs the
// tests, but a stroke's samples follow the frames a loaded machine draws.
ImageLimits pictureLimits()
{
    ImageLimits limits;
    limits.maxDiff = 24;   // per channel of a 4 x 4 block
    limits.meanDiff = 1.5; // over the whole view
    limits.outliers = 60;  // values, of about 60000
    return limits;
}

[[maybe_unused]] ::testing::AssertionResult looksLike(const Image& frame, const QString& name)
{
    const Image actual = reducedView(frame);
    const QString path = picturePath(name);
    if (writingPictures()) {
        QImage out(actual.width, actual.height, QImage::Format_RGB888);
        for (int y = 0; y < actual.height; ++y)
            for (int x = 0; x < actual.width; ++x)
                out.setPixel(x, y,
                             qRgb(int(actual.at(x, y, 0) + 0.5f), int(actual.at(x, y, 1) + 0.5f),
                                  int(actual.at(x, y, 2) + 0.5f)));
        if (!out.save(path))
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    const QImage stored(path);
    if (stored.isNull())
        return ::testing::AssertionFailure()
               << "no reference picture " << path.toStdString() << " (TAMVORAL_WRITE_JOURNEY_PICTURES=1 writes it)";
    const QImage rgb = stored.convertToFormat(QImage::Format_RGB888);
    const Image expected = Image::generate(
        rgb.width(), rgb.height(), 3,
        [&](int x, int y, float* out) {
            const QRgb p = rgb.pixel(x, y);
            out[0] = float(qRed(p));
            out[1] = float(qGreen(p));
            out[2] = float(qBlue(p));
        },
        255.0f, false);
    // The frame rate at the top left changes from run to run.
    const PixelMask notTheFrameRate = [](int x, int y) { return x >= 30 || y >= 6; };
    return imagesMatch(actual, expected, pictureLimits(), notTheFrameRate, name.toStdString());
}

// --- a person at the window ---

QAbstractButton* buttonWithText(QWidget& parent, const QString& text)
{
    for (QAbstractButton* b : parent.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove(QLatin1Char('&')).trimmed() == text)
            return b;
    return nullptr;
}

// The entry of a menu whose text starts with `text` once trimmed (the File
// menu's entries carry their keys after the text).
QAction* entry(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* a : actions)
        if (a->isVisible() && a->text().trimmed().startsWith(text))
            return a;
    return nullptr;
}

QAction* entry(QMenu& menu, const QString& text)
{
    return entry(menu.actions(), text);
}

class JourneyTest : public FileRoadsTest {
protected:
    void SetUp() override
    {
        savedRadius = GLView::BrushRadius;
        savedKind = creationKind;
        savedDrawStyle = GLView::DrawStyle;
        savedProfile = GLView::StrokeProfile;
        savedModeChosen = GLView::ModeChosen;
        savedMode = GLView::Mode;
        savedInteractionChosen = GLView::InteractionChosen;
        savedInteraction = GLView::Interaction;
        savedRemembered = GLView::InteractionRemembered;
        savedLastPlacement = GLView::LastPlacement;
        savedLastShape = GLView::LastShapePlacement;
        savedAlternate = GLView::AlternateAdd;
        FileRoadsTest::SetUp();
        if (HasFatalFailure())
            return;
        // A person answers the questions and dialogs: no stand-in.
        setPromptAnswers({});
        panel = ToolsPanel::existing();
        ASSERT_NE(panel, nullptr);
    }

    void TearDown() override
    {
        if (currentPopup)
            currentPopup->close();
        if (harness && window)
            view().setSymmetry(SymmetrySwitches());
        FileRoadsTest::TearDown();
        GLView::BrushRadius = savedRadius;
        creationKind = savedKind;
        GLView::DrawStyle = savedDrawStyle;
        GLView::StrokeProfile = savedProfile;
        GLView::ModeChosen = savedModeChosen;
        GLView::Mode = savedMode;
        GLView::InteractionChosen = savedInteractionChosen;
        GLView::Interaction = savedInteraction;
        GLView::InteractionRemembered = savedRemembered;
        GLView::LastPlacement = savedLastPlacement;
        GLView::LastShapePlacement = savedLastShape;
        GLView::AlternateAdd = savedAlternate;
    }

    QPoint at(double x, double y) const { return planePoint(harness->viewport(), x, y); }

    // Until the condition holds (jobs run on the thread pool, pop-ups open on timers).
    template <class Condition>
    bool frameUntil(Condition condition)
    {
        return harness->stepUntil(condition);
    }

    bool clickWidget(QWidget& w) { return harness->clickOn(w, w.rect().center()); }

    // Chooses the entry of a menu that is showing, by a click on it.
    bool clickEntry(QMenu& menu, const QString& text)
    {
        QAction* a = entry(menu, text);
        EXPECT_NE(a, nullptr) << "no entry " << text.toStdString() << " in " << menu.title().toStdString();
        return a && harness->clickOn(menu, menu.actionGeometry(a).center());
    }

    // A tool-bar button with a menu: the entry with that text chosen.
    bool chooseFromButton(QToolButton& button, const QString& text)
    {
        // A button over a list of actions makes its menu when it opens it.
        QAction* a = entry(test::entriesOf(button), text);
        if (!a) {
            ADD_FAILURE() << "no entry " << text.toStdString();
            return false;
        }
        return test::chooseFromButton(*harness, button, *a);
    }

    // A menu entry of the File menu, as a person chooses it from the File
    // button of the tool bar.
    bool fileMenu(const QString& text)
    {
        QToolButton* button = test::toolButtonOffering(*window->FileToolBar, window->ui->menuFile->menuAction());
        EXPECT_NE(button, nullptr);
        return button && chooseFromButton(*button, text);
    }

    // Clicks the button of the modal window that the next step opens.
    std::unique_ptr<WhenShown> answerWith(const QString& buttonText)
    {
        return std::make_unique<WhenShown>([] { return QApplication::activeModalWidget(); },
                                           [this, buttonText](QWidget& modal) {
                                               questionsAsked.push_back(modalText(modal));
                                               QAbstractButton* b = buttonWithText(modal, buttonText);
                                               EXPECT_NE(b, nullptr) << buttonText.toStdString();
                                               if (b)
                                                   clickWidget(*b);
                                           });
    }

    // File > Open of the file, the question that follows answered New Scene
    // (the scene shown is replaced), until the load has ended.
    bool openInANewScene(FileDialogScript& dialogs, const QString& file)
    {
        dialogs.answer(file);
        auto replace = answerWith(QStringLiteral("New Scene"));
        return fileMenu(QStringLiteral("Open")) && answered(*replace) && waitForLoad();
    }

    // Waits until the modal window was answered; then the window has the
    // keyboard again, as a desktop's window manager gives it back (there is
    // none on the test's X server).
    bool answered(const WhenShown& watcher)
    {
        if (!frameUntil([&] { return watcher.done(); }))
            return false;
        if (!window->isVisible())
            return true;
        window->activateWindow();
        return test::waitFor([this] { return QGuiApplication::focusWindow() == window->windowHandle(); },
                             WindowHarness::TimeoutMs);
    }

    static QString modalText(QWidget& modal)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&modal))
            return box->text();
        return modal.windowTitle();
    }

    // --- the tool palette ---
    ToolBox& box(int i) const { return *window->ToolBoxes[size_t(i)]; }

    QWidget* paletteEntry(const QString& section, const QString& tip) const
    {
        for (const auto& [group, sec] : panel->Sections) {
            auto* list = static_cast<ToolsList*>(sec);
            if (list->button->title != section)
                continue;
            for (int k = 0; k < list->count(); ++k)
                if (list->widgetAt(k)->toolTip() == tip)
                    return list->widgetAt(k);
        }
        return nullptr;
    }

    // Select on a tool box opens the palette; a click on an entry chooses it.
    bool choose(int boxIndex, const QString& section, const QString& tip)
    {
        ToolBox& b = box(boxIndex);
        if (!b.buttonSelect->isVisible() && !clickWidget(*b.button))
            return false;
        if (!clickWidget(*b.buttonSelect) || !frameUntil([this] { return panel->Popup->isVisible(); }))
            return false;
        QWidget* e = paletteEntry(section, tip);
        EXPECT_NE(e, nullptr) << tip.toStdString();
        return e && clickWidget(*e) && frameUntil([this] { return !panel->Popup->isVisible(); });
    }

    // File > New, then a click on a tile of the start screen.
    bool startWith(const char* tile)
    {
        if (!fileMenu(QStringLiteral("New")) || !frameUntil([] { return currentPopup && currentPopup->isVisible(); }))
            return false;
        auto* screen = currentPopup->findChild<IntroWidget*>();
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return false;
        for (ImageWidget* image : screen->findChildren<ImageWidget*>())
            if (image->toolTip() == QLatin1String(tile))
                return harness->clickOn(*image, QPoint(20, 20)) && frameUntil([] { return currentPopup == nullptr; });
        ADD_FAILURE() << "no tile " << tile;
        return false;
    }

    // A stroke of the current brush along the points, the pointer resting
    // at the first one for a moment before.
    bool stroke(const std::vector<QPoint>& path)
    {
        return harness->moveTo(path.front()) && stepFrames(2) && harness->drag(path) && stepFrames(2);
    }

    // The view with the pointer parked over the background.
    Image viewNow()
    {
        EXPECT_TRUE(harness->moveTo(at(0.45, 0.4)));
        EXPECT_TRUE(stepFrames(3));
        return harness->frameImage();
    }

    // Ctrl and a right click over the point: the object menu that opens.
    QMenu* objectMenuAt(QPoint p)
    {
        QMenu* menu = nullptr;
        const bool shown = harness->moveTo(p) && stepFrames(2) &&
                           harness->click(p, Qt::RightButton, Qt::ControlModifier) && frameUntil([&] {
                               for (QMenu* m : {window->ui->menuObject, window->ui->menuObject_Axis_Section})
                                   if (m->isVisible())
                                       menu = m;
                               return menu != nullptr;
                           });
        return shown ? menu : nullptr;
    }

    // Chooses Convert, then the entry of its menu.
    bool convertAt(QPoint p, const QString& to)
    {
        QMenu* menu = objectMenuAt(p);
        EXPECT_NE(menu, nullptr);
        if (!menu || !clickEntry(*menu, QStringLiteral("Convert")))
            return false;
        QMenu* convert = menu == window->ui->menuObject ? window->ui->menuConvert : window->ui->menuConvert_2;
        return frameUntil([&] { return convert->isVisible(); }) && clickEntry(*convert, to) && stepFrames(2);
    }

    ToolsPanel* panel = nullptr;

private:
    float savedRadius = 300;
    CreationKind savedKind = CreationKind::tcNone;
    int savedDrawStyle = 0;
    StrokeProfileKind savedProfile = StrokeProfileKind::spUniform;
    ViewMode savedModeChosen = ViewMode::vmAssemble, savedMode = ViewMode::vmAssemble;
    InteractionType savedInteractionChosen = InteractionType::itInsert, savedInteraction = InteractionType::itInsert;
    InteractionType savedRemembered = InteractionType::itInsert, savedLastPlacement = InteractionType::itInsert;
    InteractionType savedLastShape = InteractionType::itInsert;
    int savedAlternate = 0;
};

std::vector<vec3> positionsOf(const Mesh& m)
{
    std::vector<vec3> out;
    for (const auto& v : m.verts)
        out.push_back(v.position);
    return out;
}

[[maybe_unused]] bool sameBits(const std::vector<vec3>& a, const std::vector<vec3>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(vec3)) == 0;
}

const Mesh* meshOf(const Tool* t)
{
    return t ? dynamic_cast<const Mesh*>(t->ElementRef.get()) : nullptr;
}

// Two cubes from the palette, joined by the voxel union from the view, the
// result sculpted with the clay brush (a mesh is sculpted on the processor),
// saved and opened again.
TEST_F(JourneyTest, VoxelUnionFromTheViewThenSculptedOnTheProcessor)
{
    // The cube goes into the Tool box; the brush made smaller by Ctrl and
    // the wheel sets the size of what Insert (F1) adds.
    ASSERT_TRUE(choose(0, QStringLiteral("Meshes"), QStringLiteral("Cube")));
    ASSERT_TRUE(harness->moveTo(at(0.3, -0.3)));
    ASSERT_TRUE(harness->wheel(9, Qt::ControlModifier));
    ASSERT_TRUE(harness->keyClick(Qt::Key_F1));
    // Each click over empty space adds a cube there; the second one beside
    // the first, overlapping it.
    ASSERT_TRUE(harness->click(at(-0.1, 0)));
    ASSERT_TRUE(harness->moveTo(at(0.3, 0.3)));
    ASSERT_TRUE(harness->click(at(0.0, 0.06)));
    ASSERT_TRUE(stepFrames(2));
    ASSERT_EQ(harness->sceneTree(), (QStringList{"plain mesh", "plain mesh"}));
    Tool* a = Scene::instance().RootTool->Children[0];

    // VOX Union from the Boolean button (held until its menu shows), then a
    // drag from the first cube onto the second.
    QToolButton* boolean = test::toolButtonOffering(*window->AssembleToolBar, window->ui->actionVox_Union);
    ASSERT_NE(boolean, nullptr);
    ASSERT_TRUE(chooseFromButton(*boolean, QStringLiteral("VOX Union")));
    const Element* before = a->ElementRef.get();
    ASSERT_TRUE(harness->moveTo(at(-0.15, -0.05)));
    ASSERT_TRUE(stepFrames(2));
    ASSERT_TRUE(harness->drag({at(-0.15, -0.05), at(-0.05, 0.04), at(0.05, 0.12)}));
    ASSERT_TRUE(stepFrames(2));
    ASSERT_EQ(harness->historyNames().mid(3), QStringList{"Replace Element"});
    const Mesh* joined = meshOf(a);
    ASSERT_NE(joined, nullptr);
    EXPECT_NE(joined, before) << "the first cube holds the union now";
    EXPECT_TRUE(isClosedMesh(*joined));
    EXPECT_EQ(harness->sceneTree(), (QStringList{"plain mesh", "plain mesh"})) << "the second cube stays";
    // The union reaches over both cubes.
    double box[6];
    joined->boundingBox(box, a->matrix());
    EXPECT_LT(box[0], -0.18);
    EXPECT_GT(box[3], 0.08);
    EXPECT_GT(box[4], 0.14);
    ASSERT_TRUE(harness->moveTo(at(0.3, 0.3)));
    ASSERT_TRUE(stepFrames(2));
    EXPECT_TRUE(looksLike(harness->frameImage(), QStringLiteral("union")));

    // A turn of the camera (a drag over empty space), the Sculpt mode (A),
    // a smaller brush ([) and the Clay brush from the Clay button.
    ASSERT_TRUE(harness->drag({at(0.35, -0.3), at(0.33, -0.28), at(0.30, -0.26)}));
    ASSERT_TRUE(harness->keyClick(Qt::Key_A));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(harness->keyClick(Qt::Key_BracketLeft));
    QToolButton* clay = test::toolButtonOffering(*window->SculptToolBar, window->ui->actionSculptClay);
    ASSERT_NE(clay, nullptr);
    ASSERT_TRUE(chooseFromButton(*clay, QStringLiteral("Clay")));
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmSculpt);
    EXPECT_EQ(view().SculptModeChosen, SculptMode::smClay);
    const std::vector<vec3> unsculpted = positionsOf(*joined);
    ASSERT_TRUE(harness->moveTo(at(-0.12, -0.02)));
    ASSERT_TRUE(stepFrames(2));
    ASSERT_TRUE(harness->drag({at(-0.12, -0.02), at(-0.09, 0.0), at(-0.06, 0.02), at(-0.03, 0.04), at(0.0, 0.05)}));
    ASSERT_TRUE(stepFrames(2));
    ASSERT_EQ(harness->historyNames().mid(3), (QStringList{"Replace Element", "Sculpt Positions"}));
    ASSERT_EQ(meshOf(a), joined) << "a mesh is sculpted in place, on the processor";
    const std::vector<vec3> sculpted = positionsOf(*joined);
    ASSERT_EQ(sculpted.size(), unsculpted.size());
    size_t moved = 0;
    for (size_t k = 0; k < sculpted.size(); ++k)
        moved += !(sculpted[k] == unsculpted[k]);
    EXPECT_GT(moved, 100u);
    EXPECT_LT(moved, sculpted.size() / 4) << "only what the brush went over";
    ASSERT_TRUE(harness->moveTo(at(0.3, 0.3)));
    ASSERT_TRUE(stepFrames(2));
    const Image sculptedView = harness->frameImage();
    EXPECT_TRUE(looksLike(sculptedView, QStringLiteral("union-sculpted")));

    // Saved (Ctrl+S asks for the name of a new scene) and opened again
    // (File > Open, then New Scene in the question that follows).
    const QString file = harness->path(QStringLiteral("union.tmv"));
    FileDialogScript dialogs;
    dialogs.answer(file);
    ASSERT_TRUE(harness->keyClick(Qt::Key_S, Qt::ControlModifier));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(harness->title(), title(QFileInfo(file).absoluteFilePath()));
    ASSERT_TRUE(openInANewScene(dialogs, file));
    ASSERT_EQ(harness->sceneTree(), (QStringList{"plain mesh", "plain mesh"}));
    const Mesh* reopened = meshOf(Scene::instance().RootTool->Children[0]);
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, joined);
    EXPECT_TRUE(sameBits(positionsOf(*reopened), sculpted)) << "the same vertices, bit for bit";
    EXPECT_EQ(History::instance().count(), 0);
    ASSERT_TRUE(harness->moveTo(at(0.3, 0.3)));
    ASSERT_TRUE(stepFrames(2));
    EXPECT_TRUE(looksLike(harness->frameImage(), QStringLiteral("union-sculpted")));
}

// A damaged scene file: opening it says so in the log and changes nothing
// of the scene on screen, its history or the window; then the good file it
// was made from opens as it was saved.
TEST_F(JourneyTest, ADamagedSceneFileIsRefusedAndTheGoodOneOpens)
{
    ASSERT_TRUE(startWith("Sculpt sphere"));
    ASSERT_EQ(harness->sceneTree(), QStringList{"plain clay"});
    ASSERT_TRUE(stroke({at(-0.1, 0.0), at(-0.05, 0.05), at(0.0, 0.08), at(0.05, 0.1)}));
    ASSERT_EQ(harness->historyNames(), QStringList{"Sculpt Clay"});
    const QString good = harness->path(QStringLiteral("good.tmv"));
    FileDialogScript dialogs;
    dialogs.answer(good);
    ASSERT_TRUE(harness->keyClick(Qt::Key_S, Qt::ControlModifier));
    const QByteArray saved = bytesOf(good);
    ASSERT_GT(saved.size(), 1000);
    const Image savedView = viewNow();
    EXPECT_TRUE(looksLike(savedView, QStringLiteral("sphere-one-stroke")));

    // The damaged copy lost its second half on the way; the scene on screen
    // gets a second stroke.
    const QString damaged = harness->path(QStringLiteral("damaged.tmv"));
    {
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(saved.left(saved.size() / 2)), saved.size() / 2);
    }
    ASSERT_TRUE(stroke({at(0.1, -0.1), at(0.05, -0.12), at(0.0, -0.14)}));
    ASSERT_EQ(harness->historyNames(), (QStringList{"Sculpt Clay", "Sculpt Clay"}));
    const Tool* shown = Scene::instance().RootTool->Children.front();
    const Element* shownElement = shown->ElementRef.get();
    const Image twoStrokes = viewNow();

    LogCapture log;
    ASSERT_TRUE(openInANewScene(dialogs, damaged));
    ASSERT_EQ(Scene::instance().RootTool->Children.size(), 1u);
    EXPECT_EQ(Scene::instance().RootTool->Children.front(), shown);
    EXPECT_EQ(shown->ElementRef.get(), shownElement);
    EXPECT_EQ(harness->historyNames(), (QStringList{"Sculpt Clay", "Sculpt Clay"}));
    EXPECT_EQ(harness->title(), title(QFileInfo(good).absoluteFilePath()));
    EXPECT_EQ(recent(), QStringList{QFileInfo(good).absoluteFilePath()});
    EXPECT_TRUE(imagesMatch(reducedView(viewNow()), reducedView(twoStrokes), pictureLimits()))
        << "the view shows the scene as it was";
    EXPECT_EQ(bytesOf(good), saved);

    // The log line says what went wrong; a click on it opens the log.
    ASSERT_TRUE(clickWidget(*window->StatusLine));
    ASSERT_TRUE(frameUntil([&] { return window->LogView->isVisible(); }));
    const QString failure = QStringLiteral("Cannot load '") + QFileInfo(damaged).absoluteFilePath() +
                            QStringLiteral("': the file is damaged");
    EXPECT_TRUE(window->LogView->toPlainText().contains(QStringLiteral("[e] ") + failure))
        << window->LogView->toPlainText().toStdString();
    EXPECT_EQ(log.levels.back(), 2);
    currentPopup->close();

    // The good file opens as it was saved: the stroke it holds, no history.
    ASSERT_TRUE(openInANewScene(dialogs, good));
    ASSERT_EQ(harness->sceneTree(), QStringList{"plain clay"});
    EXPECT_NE(Scene::instance().RootTool->Children.front(), shown);
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_EQ(harness->title(), title(QFileInfo(good).absoluteFilePath()));
    EXPECT_TRUE(looksLike(viewNow(), QStringLiteral("sphere-one-stroke")));
}

// Closing with unsaved changes asks first: No keeps the window, the scene
// and its history; Yes closes, and once the window is gone no object,
// element or program of the scene is left alive.
TEST_F(JourneyTest, ClosingAsksAndYesLeavesNothingAlive)
{
    ASSERT_TRUE(startWith("Sculpt sphere"));
    const QPoint rest = at(0.45, 0.4);
    const Image unsculpted = restingScreen(*harness, rest);
    ASSERT_TRUE(stroke({at(-0.1, 0.0), at(-0.05, 0.05), at(0.0, 0.08), at(0.05, 0.1)}));
    ASSERT_EQ(harness->historyNames(), QStringList{"Sculpt Clay"});
    const Tool* shown = Scene::instance().RootTool->Children.front();
    const Image before = viewNow();
    const Image sculpted = restingScreen(*harness, rest);
    ASSERT_TRUE(screenChanged(sculpted, unsculpted, 1000, "the stroke"));

    auto no = answerWith(QStringLiteral("No"));
    ASSERT_TRUE(fileMenu(QStringLiteral("Exit")));
    ASSERT_TRUE(answered(*no));
    ASSERT_EQ(questionsAsked, std::vector<QString>{QStringLiteral("Unsaved information will be lost!\n\nExit?")});
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(Scene::instance().RootTool->Children.size(), 1u);
    EXPECT_EQ(Scene::instance().RootTool->Children.front(), shown);
    EXPECT_EQ(harness->historyNames(), QStringList{"Sculpt Clay"});
    EXPECT_TRUE(History::instance().Enabled);
    EXPECT_TRUE(imagesMatch(reducedView(viewNow()), reducedView(before), pictureLimits()));
    // The work goes on: the stroke is undone and redone by the keys, and the
    // screen shows it.
    ASSERT_TRUE(harness->keyClick(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(harness->historyLines(), QStringList{"[ ] Sculpt Clay"});
    EXPECT_TRUE(screenBack(restingScreen(*harness, rest), unsculpted, "the stroke undone"));
    ASSERT_TRUE(harness->keyClick(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(harness->historyLines(), QStringList{"[x] Sculpt Clay"});
    EXPECT_TRUE(screenBack(restingScreen(*harness, rest), sculpted, "the stroke redone"));

    auto yes = answerWith(QStringLiteral("Yes"));
    ASSERT_TRUE(fileMenu(QStringLiteral("Exit")));
    ASSERT_TRUE(answered(*yes));
    EXPECT_EQ(questionsAsked.size(), 2u);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(QString::fromUtf8(harness->readFile(QStringLiteral("Tamvoral.xml"))).isEmpty())
        << "the settings were written";
    EXPECT_FALSE(History::instance().Enabled);
    EXPECT_EQ(History::instance().count(), 0);

    // The program's end: the window and its viewport go.
    window = nullptr;
    harness.reset();
    EXPECT_EQ(Tool::COUNT.load(), 0);
    EXPECT_EQ(Element::COUNT.load(), 0);
    EXPECT_EQ(Shader::COUNT.load(), int(ShaderManager::instance().cache.size()));
}

// A snake bent along a helix curve and an ender at the two ends of a drawn
// stroke, both made meshes from the object menu, exported as OBJ and
// opened again.
TEST_F(JourneyTest, SnakeAlongAHelixAndAnEnderMadeMeshesAndExported)
{
    // A helix curve from the palette, inserted with a smaller brush.
    ASSERT_TRUE(choose(0, QStringLiteral("Curves"), QStringLiteral("Helix")));
    ASSERT_TRUE(harness->moveTo(at(0.3, -0.3)));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(harness->keyClick(Qt::Key_BracketLeft));
    ASSERT_TRUE(harness->keyClick(Qt::Key_F1));
    ASSERT_TRUE(harness->click(at(-0.1, 0.1)));
    ASSERT_TRUE(stepFrames(2));
    ASSERT_EQ(harness->sceneTree(), QStringList{"plain curve"});
    Tool* helix = Scene::instance().RootTool->Children.front();
    const auto* curve = dynamic_cast<const Curve*>(helix->ElementRef.get());
    ASSERT_NE(curve, nullptr);
    const mat34 toWorld = composeTransforms(curve->fromElementMatrix(1.0f), helix->matrix());
    const auto onScreen = [&](size_t i) {
        const dvec3 p = toWorld.transformPoint(
            dvec3(curve->Points[i].Position.x, curve->Points[i].Position.y, curve->Points[i].Position.z));
        return at(p.x, p.y);
    };

    // A cube into the Item box; Snake Draw into the Tool box; with 2 held a
    // click on the helix takes it as the snake's axis.
    ASSERT_TRUE(choose(1, QStringLiteral("Meshes"), QStringLiteral("Cube")));
    // The wheel over the Item box's view makes the item smaller.
    ToolView& item = *box(1).toolView;
    ASSERT_TRUE(harness->moveOn(item, item.rect().center()));
    ASSERT_TRUE(harness->wheel(12));
    ASSERT_TRUE(choose(0, QStringLiteral("Composits"), QStringLiteral("Snake Array Draw")));
    const QPoint onHelix = onScreen(8);
    ASSERT_TRUE(harness->moveTo(onHelix));
    ASSERT_TRUE(harness->keyPress(Qt::Key_2));
    ASSERT_TRUE(stepFrames(2));
    ASSERT_TRUE(harness->click(onHelix));
    ASSERT_TRUE(harness->keyRelease(Qt::Key_2));
    ASSERT_TRUE(stepFrames(2));

    // Ender Draw, and a stroke over empty space: the cube at both its ends.
    ASSERT_TRUE(choose(0, QStringLiteral("Composits"), QStringLiteral("Ender Draw")));
    std::vector<QPoint> path;
    for (int i = 0; i <= 20; ++i)
        path.push_back(at(-0.35 + 0.02 * i, -0.3 + 0.04 * std::sin(0.3 * i)));
    ASSERT_TRUE(stroke(path));

    // The object menu over the snake: Convert, Mesh.
    ASSERT_TRUE(convertAt(onHelix, QStringLiteral("Mesh")));
    // Where the ender's copies are drawn.
    const InstanceList& list = Scene::instance().Main;
    std::vector<QPoint> copies;
    for (int i = 0; i < list.size(); ++i) {
        if (list.Items[size_t(i)] < 0)
            continue;
        const Tool* t = list.tool(i);
        const Element* e = t->ElementRef.get();
        if (!e)
            continue;
        const mat34 w =
            composeTransforms(composeTransforms(e->fromElementMatrix(1.0f), t->matrix()), list.transform(i));
        const dvec3 c = w.transformPoint(dvec3(0, 0, 0));
        copies.push_back(at(c.x, c.y));
    }
    ASSERT_FALSE(copies.empty());
    // The camera sees in perspective: the pointer looks around the place
    // for the copy, as an eye does.
    QPoint onCopy;
    for (int r = 0; r <= 40 && onCopy.isNull(); r += 8)
        for (int k = 0; k < 8 && onCopy.isNull(); ++k) {
            const QPoint p = copies.front() + QPoint(int(r * std::cos(k * 0.785)), int(r * std::sin(k * 0.785)));
            ASSERT_TRUE(harness->moveTo(p));
            ASSERT_TRUE(stepFrames(2));
            if (view().PickedSample.Hit)
                onCopy = p;
        }
    ASSERT_FALSE(onCopy.isNull());
    ASSERT_TRUE(convertAt(onCopy, QStringLiteral("Mesh")));
    ASSERT_EQ(harness->sceneTree(), (QStringList{"plain curve", "  plain mesh", "plain mesh"}));
    EXPECT_EQ(harness->historyNames().mid(6),
              (QStringList{"Create EnderDraw", "Draw", "Replace Tool", "Replace Tool"}));
    const Mesh* snakeMesh = meshOf(helix->Children.front());
    const Mesh* enderMesh = meshOf(Scene::instance().RootTool->Children.back());
    ASSERT_NE(snakeMesh, nullptr);
    ASSERT_NE(enderMesh, nullptr);
    // One bent cube per interval of the helix, one cube at each end of the stroke.
    EXPECT_EQ(snakeMesh->verts.size() % 8, 0u);
    EXPECT_GE(snakeMesh->verts.size(), 8u * 32);
    EXPECT_EQ(enderMesh->verts.size(), 16u);
    EXPECT_TRUE(looksLike(viewNow(), QStringLiteral("snake-and-ender-meshes")));

    // Save As with a name ending in ".obj" exports the scene as OBJ.
    const QString obj = harness->path(QStringLiteral("snake.obj"));
    FileDialogScript dialogs;
    dialogs.answer(obj);
    ASSERT_TRUE(fileMenu(QStringLiteral("Save As")));
    const QString text = QString::fromUtf8(bytesOf(obj));
    const size_t vertices = snakeMesh->verts.size() + enderMesh->verts.size();
    const size_t faces = snakeMesh->faces.size() + enderMesh->faces.size();
    EXPECT_TRUE(text.contains(QStringLiteral("# Global: 2 objects, %1 vertices, %2 faces").arg(vertices).arg(faces)))
        << text.left(300).toStdString();
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("(^|\n)v "))), int(vertices));

    // Opened again in a new scene: the same vertices.
    ASSERT_TRUE(openInANewScene(dialogs, obj));
    size_t reopened = 0;
    for (const Tool* t : Scene::instance().RootTool->Children)
        if (const Mesh* m = meshOf(t))
            reopened += m->verts.size();
    EXPECT_EQ(reopened, vertices) << harness->sceneTree().join(", ").toStdString();
    EXPECT_TRUE(looksLike(viewNow(), QStringLiteral("snake-and-ender-reopened")));
}

} // namespace
} // namespace tam::test
