// The tool palette, the tool boxes and their slots, driven through the real
// window as a person does: open the palette from a tool box, pick entries,
// turn and zoom a slot, use the box buttons, save and load custom tools,
// then use the chosen tool in the viewport.
#include "ControllerFixture.h"
#include "FileBytes.h"
#include "FileDialogScript.h"
#include "GifWriter.h"
#include "LogCapture.h"
#include "SceneWindowTest.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "Viewport/ToolSlot.h"
#include "Widgets/Assets.h"
#include "Widgets/FlowLayouts.h"
#include "Widgets/MaterialBox.h"
#include "Widgets/Popups.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/TextureManager.h"
#include "Widgets/Tools/GLToolWidget.h"
#include "Widgets/Tools/ToolBox.h"
#include "Widgets/Tools/ToolView.h"
#include "Widgets/Tools/ToolsPanel.h"
#include "image/HdrImage.h"
#include "input/CreationKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <vector>

namespace tam::test {
namespace {

const char* const Tetrahedron = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";
// A square pyramid: five corners, told apart from the tetrahedron by them.
const char* const Pyramid = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 0.5 1\n"
                            "f 1 4 3 2\nf 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\n";

class ToolPaletteWindowTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        creationKind = CreationKind::tcNone;
        panel = ToolsPanel::existing();
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(window->ToolBoxes.size(), 5u);
    }

    void TearDown() override
    {
        view().setInteraction(InteractionType::itInsert, false);
        ControllerTest::TearDown();
    }

    ToolBox& box(int i) const { return *window->ToolBoxes[size_t(i)]; }
    ToolView& slot(int i) const { return *box(i).toolView; }

    bool press(QWidget* w) { return harness->clickOn(*w, w->rect().center()); }

    // Opens the palette from a box's Select button.
    bool openPalette(int i)
    {
        box(i).button->setChecked(true);
        return press(box(i).buttonSelect) && panel->Popup->isVisible();
    }

    QWidget* entry(const QString& section, const QString& tip) const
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

    bool pick(int box, const QString& section, const QString& tip)
    {
        QWidget* button = entry(section, tip);
        EXPECT_NE(button, nullptr) << tip.toStdString();
        return button && openPalette(box) && press(button);
    }

    // Until the condition holds (the loading jobs run on the thread pool).
    template <class Condition>
    bool waitFor(Condition condition)
    {
        return harness->stepUntil(condition);
    }

    bool write(const QString& name, const char* text) const
    {
        QFile file(harness->path(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) > 0;
    }

    std::vector<Tool*> customTools() const
    {
        std::vector<Tool*> out;
        for (int k = 0; k < panel->Tools->count(); ++k)
            out.push_back(static_cast<ToolView*>(panel->Tools->widgetAt(k))->SlotTool);
        return out;
    }

    ToolsPanel* panel = nullptr;
};

TEST_F(ToolPaletteWindowTest, AnEntryFillsTheToolSlotAndInsertAddsThatTool)
{
    ASSERT_TRUE(openPalette(0));
    // Six sections, 49 entries.
    EXPECT_EQ(static_cast<VFlowLayout*>(panel->Content->layout())->count(), 6);
    EXPECT_EQ(panel->Buttons.size(), 49u);

    QWidget* cube = entry(QStringLiteral("Meshes"), QStringLiteral("Cube"));
    ASSERT_NE(cube, nullptr);
    ASSERT_TRUE(press(cube));
    EXPECT_FALSE(panel->Popup->isVisible());
    EXPECT_FALSE(box(0).buttonSelect->isChecked());
    EXPECT_EQ(harness->historyNames(), QStringList{"Set Tool"});
    EXPECT_EQ(creationKind, CreationKind::tcSimple);
    Tool* tool = mainSlot().SlotTool;
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(slot(0).SlotTool, tool);
    EXPECT_TRUE(tool->isSimple());
    EXPECT_TRUE(box(0).buttonRegister->isEnabled());

    // Insert over empty space puts that tool into the scene.
    view().setMode(ViewMode::vmAssemble);
    view().setInteraction(InteractionType::itInsert, false);
    ASSERT_TRUE(harness->moveTo(QPoint(200, 200)));
    ASSERT_TRUE(stepFrames(2));
    ASSERT_TRUE(harness->click(QPoint(200, 200)));
    ASSERT_TRUE(stepFrames(1));
    EXPECT_EQ(harness->sceneTree(), QStringList{"plain mesh"});
    const Tool* added = Scene::instance().RootTool->Children.front();
    EXPECT_EQ(added->ElementRef.get(), tool->ElementRef.get());
    EXPECT_TRUE(added->isLinkedWith(tool));
}

TEST_F(ToolPaletteWindowTest, EveryEntryButtonAndDrawnKindHasItsPicture)
{
    for (const auto& [group, button] : panel->Buttons)
        EXPECT_FALSE(static_cast<QAbstractButton*>(button)->icon().availableSizes().isEmpty())
            << button->toolTip().toStdString();
    for (int i = 0; i < 5; ++i)
        for (QToolButton* b : box(i).findChildren<QToolButton*>()) {
            if (b->toolTip().isEmpty())
                continue;
            EXPECT_FALSE(b->icon().availableSizes().isEmpty()) << i << " " << b->toolTip().toStdString();
        }
    // The preview of a draw template shows the picture of its kind.
    for (int kind : {13, 22, 24, 25, 27, 29, 33, 34, 35, 36, 38, 39, 43, 44, 45, 46}) {
        const QImage picture(GLToolWidget::drawIconPath(kind));
        ASSERT_FALSE(picture.isNull()) << kind;
        EXPECT_LE(picture.width(), 128);
    }
}

TEST_F(ToolPaletteWindowTest, EachBoxOpensThePaletteFilteredForItsSlot)
{
    auto shown = [this](const QString& section, const QString& tip) {
        QWidget* w = entry(section, tip);
        return w && w->isVisibleTo(panel);
    };
    auto enabled = [this](const QString& title) {
        for (const auto& [group, sec] : panel->Sections)
            if (static_cast<ToolsList*>(sec)->button->title == title)
                return sec->isEnabled();
        return false;
    };
    struct Case {
        int box;
        bool meshes, composits, cube, torus, curveCircle, curveEntry;
    };
    const Case cases[] = {
        {1, true, false, true, true, true, false},    // Item
        {2, false, false, false, false, true, false}, // Axis
        {3, false, false, false, false, true, false}, // Section
        {0, true, true, true, true, true, true},      // Tool: everything again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        ASSERT_TRUE(openPalette(c.box));
        EXPECT_EQ(enabled(QStringLiteral("Meshes")), c.meshes);
        EXPECT_EQ(enabled(QStringLiteral("Composits")), c.composits);
        EXPECT_EQ(enabled(QStringLiteral("Blockout")), c.composits);
        EXPECT_TRUE(panel->Tools->isEnabled());
        EXPECT_TRUE(panel->Assets->isEnabled());
        EXPECT_EQ(shown(QStringLiteral("Meshes"), QStringLiteral("Cube")), c.cube);
        EXPECT_EQ(shown(QStringLiteral("Meshes"), QStringLiteral("Torus")), c.torus);
        EXPECT_EQ(shown(QStringLiteral("Curves"), QStringLiteral("Circle")), c.curveCircle);
        EXPECT_EQ(shown(QStringLiteral("Curves"), QStringLiteral("Curve")), c.curveEntry);
        Q_EMIT Communicate::instance().signalClosePopup();
        ASSERT_TRUE(stepFrames(1));
        EXPECT_FALSE(panel->Popup->isVisible());
    }
}

TEST_F(ToolPaletteWindowTest, TubeFillsTheCurveSlotsInOneStepThatUndoReverts)
{
    ASSERT_TRUE(pick(0, QStringLiteral("Composits"), QStringLiteral("Tube")));
    EXPECT_EQ(harness->historyNames(), QStringList{"Create Tube"});
    EXPECT_EQ(creationKind, CreationKind::tcTube);
    ASSERT_NE(axisSlot().SlotTool, nullptr);
    ASSERT_NE(sectionSlot().SlotTool, nullptr);
    EXPECT_TRUE(box(2).button->isChecked());
    EXPECT_TRUE(box(3).button->isChecked());
    EXPECT_TRUE(box(2).highlighted);
    EXPECT_FALSE(box(1).highlighted);
    auto* tube = dynamic_cast<Tube*>(mainSlot().SlotTool->ElementRef.get());
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(tube->Axis.get(), axisSlot().SlotTool->ElementRef.get());
    EXPECT_EQ(tube->Section.get(), sectionSlot().SlotTool->ElementRef.get());

    // Insert: the object added is the slot's tube with an element of its own.
    view().setMode(ViewMode::vmAssemble);
    view().setInteraction(InteractionType::itInsert, false);
    ASSERT_TRUE(harness->moveTo(QPoint(300, 250)));
    ASSERT_TRUE(stepFrames(2));
    ASSERT_TRUE(harness->click(QPoint(300, 250)));
    ASSERT_TRUE(stepFrames(1));
    ASSERT_EQ(Scene::instance().RootTool->Children.size(), 1u);
    const Element* added = Scene::instance().RootTool->Children.front()->ElementRef.get();
    ASSERT_NE(dynamic_cast<const Tube*>(added), nullptr);
    EXPECT_NE(added, tube);
    History::instance().undo();

    History::instance().undo();
    EXPECT_EQ(creationKind, CreationKind::tcNone);
    for (const ToolSlotRecord& record : toolSlotRecords)
        EXPECT_EQ(record.SlotTool, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(slot(i).SlotTool, nullptr) << i;
    EXPECT_FALSE(box(2).highlighted);
}

// Drawing in the view with the slots chosen in the palette: what is drawn
// repeats the Item slot's tool and sweeps the Section slot's curve, not the
// defaults the creation kinds bring.
TEST_F(ToolPaletteWindowTest, DrawingWithChosenSlotsCreatesWhatTheSlotsHold)
{
    // The drawing settings a person starts with (earlier tests of the
    // process may have changed them): free strokes of one width. They go
    // back as they were however the test ends.
    struct DrawSettings {
        int style = GLView::DrawStyle;
        StrokeProfileKind profile = GLView::StrokeProfile;
        float radius = GLView::BrushRadius;
        ~DrawSettings()
        {
            GLView::DrawStyle = style;
            GLView::StrokeProfile = profile;
            GLView::BrushRadius = radius;
        }
    } saved;
    GLView::DrawStyle = 0;
    GLView::StrokeProfile = StrokeProfileKind::spUniform;
    GLView::BrushRadius = 300;
    // A free stroke across the view at height y, over empty ground.
    auto draw = [&](double y) {
        std::vector<QPoint> path;
        for (int i = 0; i <= 10; ++i)
            path.push_back(planePoint(harness->viewport(), -0.45 + 0.09 * i, y + 0.08 * std::sin(i * 0.5)));
        view().setMode(ViewMode::vmAssemble);
        view().setInteraction(InteractionType::itDraw, false);
        return harness->hover(path.front()) && harness->drag(path) && stepFrames(2);
    };
    const std::deque<Tool*>& objects = Scene::instance().RootTool->Children;

    // An array drawn with a cube as its item.
    ASSERT_TRUE(pick(1, QStringLiteral("Meshes"), QStringLiteral("Cube")));
    ASSERT_TRUE(pick(0, QStringLiteral("Composits"), QStringLiteral("Array Draw")));
    Tool* item = slot(1).SlotTool;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(draw(0.2));
    ASSERT_EQ(objects.size(), 1u);
    const Tool* array = objects.front();
    ASSERT_NE(array->itemOf(), nullptr) << harness->sceneTree().join("|").toStdString();
    EXPECT_EQ(array->itemOf()->ElementRef.get(), item->ElementRef.get());

    // A tube drawn with a square as its section.
    ASSERT_TRUE(pick(3, QStringLiteral("Curves"), QStringLiteral("Quad")));
    ASSERT_TRUE(pick(0, QStringLiteral("Composits"), QStringLiteral("Tube Draw")));
    const auto* section = static_cast<const Curve*>(slot(3).SlotTool->ElementRef.get());
    ASSERT_TRUE(draw(-0.25));
    ASSERT_EQ(objects.size(), 2u) << harness->sceneTree().join("|").toStdString();
    const auto* tube = dynamic_cast<const Tube*>(objects.back()->ElementRef.get());
    ASSERT_NE(tube, nullptr) << harness->sceneTree().join("|").toStdString();
    ASSERT_TRUE(tube->Section);
    EXPECT_EQ(tube->Section->Points.size(), section->Points.size());
}

TEST_F(ToolPaletteWindowTest, TurningAndZoomingASlotAreStepsThatUndoRestoresMirrorIncluded)
{
    ASSERT_TRUE(pick(0, QStringLiteral("Meshes"), QStringLiteral("Cube")));
    ToolView& s = slot(0);
    const QPoint c = s.rect().center();
    // Two wheel notches: one step, zoom and pan times 0.88 each.
    ASSERT_TRUE(harness->moveOn(s, c));
    ASSERT_TRUE(harness->wheel(1));
    ASSERT_TRUE(harness->wheel(1));
    EXPECT_NEAR(s.View.Zoom, 0.88 * 0.88, 1e-6);
    EXPECT_EQ(harness->historyNames(), (QStringList{"Set Tool", "Set Tool Transform"}));

    // A drag of 40 pixels to the right turns by 0.4 radian about y.
    const Matrix3<double> before = s.View.Rotation;
    ASSERT_TRUE(harness->moveOn(s, c - QPoint(20, 0)));
    ASSERT_TRUE(harness->press(Qt::LeftButton));
    ASSERT_TRUE(harness->moveOn(s, c + QPoint(20, 0)));
    ASSERT_TRUE(harness->release(Qt::LeftButton));
    const Matrix3<double> expected = before * rotationY(0.4);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(s.View.Rotation.m[k], expected.m[k], 1e-6) << k;
    EXPECT_EQ(harness->historyNames().size(), 3);
    // The record the viewport reads follows the camera.
    EXPECT_EQ(mainSlot().Transform, s.slotTransform());

    // Mirror X, then a wheel notch, then undo of that notch: still mirrored.
    ASSERT_TRUE(press(box(0).buttonMirrorX));
    EXPECT_LT(determinant3x3(s.View.Rotation), 0.0);
    ASSERT_TRUE(harness->moveOn(s, c));
    ASSERT_TRUE(harness->wheel(-1));
    EXPECT_EQ(harness->historyNames().size(), 5);
    const mat34 mirrored = s.View.transform();
    History::instance().undo();
    EXPECT_LT(determinant3x3(s.View.Rotation), 0.0);
    History::instance().redo();
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(s.View.transform().m[k], mirrored.m[k], 1e-6) << k;

    // Every transform step undone: the camera is back at the start.
    for (int i = 0; i < 4; ++i)
        History::instance().undo();
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(s.View.transform().m[k], mat34().m[k], 1e-9) << k;
    EXPECT_EQ(mainSlot().SlotTool, s.SlotTool);

    // Rotate X four times is the start again, in four steps.
    History::instance().clear();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(press(box(0).buttonRotateX));
    EXPECT_EQ(harness->historyNames().size(), 4);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(s.View.Rotation.m[k], Matrix3<double>().m[k], 1e-9) << k;
}

// The Material button edits the slot's tool in the material editor: one
// "Set Tool Material" step for the whole editing, none when nothing changed.
TEST_F(ToolPaletteWindowTest, TheMaterialButtonEditsTheSlotsToolAsOneStep)
{
    ASSERT_TRUE(pick(0, QStringLiteral("Meshes"), QStringLiteral("Cube")));
    Tool* tool = slot(0).SlotTool;
    ASSERT_NE(tool, nullptr);
    const Material original = tool->Material;
    ASSERT_TRUE(box(0).buttonMaterial->isEnabled());

    const auto openEditor = [&]() -> MaterialBox* {
        if (!press(box(0).buttonMaterial) || !currentPopup)
            return nullptr;
        return currentPopup->findChild<MaterialBox*>();
    };
    const auto closeEditor = [&] {
        EXPECT_TRUE(harness->keyClick(Qt::Key_Escape));
        EXPECT_TRUE(harness->stepUntil([] { return currentPopup == nullptr; })) << "the editor closed";
    };

    MaterialBox* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->material, original);
    EXPECT_TRUE(box(0).buttonMaterial->isChecked());
    ASSERT_TRUE(press(editor->buttonTwoSided));
    ASSERT_TRUE(press(editor->buttonContours));
    EXPECT_EQ(tool->Material.Flags, original.Flags & ~(Material::TwoSided | Material::Contours));
    closeEditor();
    EXPECT_FALSE(box(0).buttonMaterial->isChecked());
    EXPECT_EQ(harness->historyNames(), (QStringList{"Set Tool", "Set Tool Material"}));
    History::instance().undo();
    EXPECT_EQ(tool->Material, original);

    // Opened and closed unchanged: the undone step made way, none is added.
    ASSERT_NE(openEditor(), nullptr);
    closeEditor();
    EXPECT_EQ(harness->historyNames(), QStringList{"Set Tool"});
    EXPECT_EQ(tool->Material, original);
}

TEST_F(ToolPaletteWindowTest, CustomToolsAreRegisteredLoadedClearedAndRestored)
{
    ASSERT_TRUE(pick(0, QStringLiteral("Meshes"), QStringLiteral("Cube")));
    // Turned first: the entry keeps the slot's camera.
    ASSERT_TRUE(press(box(0).buttonRotateX));
    ASSERT_TRUE(press(box(0).buttonRegister));
    ASSERT_EQ(panel->Tools->count(), 1);
    // Pressed again without a change: registered once.
    ASSERT_TRUE(press(box(0).buttonRegister));
    EXPECT_EQ(panel->Tools->count(), 1);

    // Add with three files, one of them missing: two entries, one step.
    ASSERT_TRUE(write(QStringLiteral("a.obj"), Tetrahedron));
    ASSERT_TRUE(write(QStringLiteral("b.obj"), Pyramid));
    {
        FileDialogScript dialogs;
        dialogs.answer(QStringList{harness->path("a.obj"), harness->path("missing.obj"), harness->path("b.obj")});
        panel->Tools->addButton->pressed();
        ASSERT_TRUE(waitFor([this] { return !allActionsBlocked && panel->Tools->count() == 3; }));
    }
    EXPECT_EQ(harness->historyNames().last(), QStringLiteral("Load tools"));
    // The palette had closed; the box that opened it opens it again.
    EXPECT_TRUE(panel->Popup->isVisible());
    const std::vector<Tool*> order = customTools();
    // Appended in the order of the files; one undo takes both, redo brings them back.
    EXPECT_EQ(order[1]->ElementRef->positions(mat34()).size(), 4u);
    EXPECT_EQ(order[2]->ElementRef->positions(mat34()).size(), 5u);
    History::instance().undo();
    EXPECT_EQ(panel->Tools->count(), 1);
    History::instance().redo();
    EXPECT_EQ(customTools(), order);
    std::vector<mat34> cameras;
    for (int k = 0; k < panel->Tools->count(); ++k)
        cameras.push_back(static_cast<ToolView*>(panel->Tools->widgetAt(k))->View.transform());
    EXPECT_NE(cameras[0], mat34()) << "the registered entry has the turned camera";

    // Clear is one step; undo brings the entries back in their order.
    const int steps = harness->historyNames().size();
    panel->Tools->clearButton->pressed();
    ASSERT_TRUE(stepFrames(1));
    EXPECT_EQ(panel->Tools->count(), 0);
    EXPECT_EQ(harness->historyNames().size(), steps + 1);
    EXPECT_EQ(harness->historyNames().last(), QStringLiteral("Clear Custom Tools"));
    panel->Tools->clearButton->pressed();
    EXPECT_EQ(harness->historyNames().size(), steps + 1) << "clearing nothing adds no step";
    History::instance().undo();
    EXPECT_EQ(customTools(), order);
    for (int k = 0; k < panel->Tools->count(); ++k)
        EXPECT_EQ(static_cast<ToolView*>(panel->Tools->widgetAt(k))->View.transform(), cameras[size_t(k)]) << k;

    // A click on an entry hands a copy of its tool to the current slot.
    Q_EMIT Communicate::instance().signalClosePopup();
    ASSERT_TRUE(openPalette(0));
    auto* first = static_cast<ToolView*>(panel->Tools->widgetAt(1));
    ASSERT_TRUE(first->isVisible());
    ASSERT_TRUE(press(first));
    EXPECT_FALSE(panel->Popup->isVisible());
    ASSERT_NE(mainSlot().SlotTool, nullptr);
    EXPECT_NE(mainSlot().SlotTool, order[1]);
    EXPECT_EQ(mainSlot().SlotTool->ElementRef.get(), order[1]->ElementRef.get());
}

TEST_F(ToolPaletteWindowTest, AnAssetLoadsIntoTheSlotWithAThumbnailAndABadOneChangesNothing)
{
    ASSERT_TRUE(write(QStringLiteral("rock.v2.obj"), Tetrahedron));
    ToolView& s = slot(0);
    box(0).button->setChecked(true);
    s.LoadAsset(harness->path("rock.v2.obj").toStdString());
    ASSERT_TRUE(waitFor([&] { return !allActionsBlocked && s.SlotTool; }));
    EXPECT_EQ(harness->historyNames(), QStringList{"Set Tool"});
    EXPECT_EQ(panel->Tools->count(), 1);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(harness->path("rock_thumb.jpg")); }));
    EXPECT_EQ(QImage(harness->path("rock_thumb.jpg")).size(), QSize(64, 64));

    // A file that cannot be read: an error line, the slot as it was, no
    // thumbnail.
    LogCapture log;
    Tool* held = s.SlotTool;
    s.LoadAsset(harness->path("broken.obj").toStdString());
    ASSERT_TRUE(waitFor([&] { return !allActionsBlocked && !log.logs.isEmpty(); }));
    EXPECT_EQ(log.levels.back(), 2);
    EXPECT_EQ(s.SlotTool, held);
    EXPECT_EQ(harness->historyNames().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(harness->path("broken_thumb.jpg")));
}

// The centre of an asset's cell in the browser, with the grid scrolled to its top.
QPoint cellCentre(const AssetsWidget& grid, int index)
{
    return QPoint(index % grid.columns() * AssetsWidget::Cell + AssetsWidget::Cell / 2,
                  index / grid.columns() * AssetsWidget::Cell + AssetsWidget::Cell / 2);
}

int assetIndex(const QString& fileName)
{
    const std::deque<QFileInfo>& assets = AssetManager::instance().assets;
    for (std::size_t i = 0; i < assets.size(); ++i)
        if (assets[i].fileName() == fileName)
            return int(i);
    return -1;
}

TEST_F(ToolPaletteWindowTest, TheAssetsSectionBrowsesAFolderAndAClickLoadsTheAssetIntoTheSlot)
{
    AssetManager& library = AssetManager::instance();
    library.thumbnails.clear();
    library.assets.clear();
    library.folders.clear();
    ASSERT_TRUE(QDir().mkpath(harness->path("lib/rocks")));
    ASSERT_TRUE(write(QStringLiteral("lib/cube.obj"), Tetrahedron));
    ASSERT_TRUE(write(QStringLiteral("lib/rocks/rock.obj"), Tetrahedron));
    ASSERT_TRUE(write(QStringLiteral("lib/broken.obj"), "v 0 0 0\nf 1 2 3\n"));
    // A thumbnail from an earlier load, newer than its asset.
    QImage marked(64, 64, QImage::Format_RGB888);
    marked.fill(QColor(20, 200, 40));
    ASSERT_TRUE(marked.save(harness->path("lib/rocks/rock_thumb.jpg"), "JPG", 100));

    // The header buttons of "Assets", scrolled into the palette's view first.
    // A part of the palette scrolled into its view. The palette lays its
    // sections out again after it shows (an entry added to "Tools" moves
    // everything below), so this waits until the part stays put.
    auto bringIntoView = [&](QWidget& w, const QRect& area) {
        QPoint before(-1, -1);
        for (int i = 0; i < 200; ++i) {
            panel->ensureWidgetVisible(&w, 0, 0);
            if (!stepFrames(1))
                return false;
            const QPoint now = w.mapToGlobal(area.topLeft());
            if (now == before && w.visibleRegion().contains(area))
                return true;
            before = now;
        }
        ADD_FAILURE() << "the palette did not settle";
        return false;
    };
    auto header = [&](QWidget* button) { return bringIntoView(*button, button->rect()) && press(button); };

    // Add: a folder chooser; the folder is listed and scanned, the palette stays.
    ASSERT_TRUE(openPalette(0));
    {
        FileDialogScript dialogs;
        dialogs.answer(harness->path("lib"));
        ASSERT_TRUE(header(panel->Assets->addButton));
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.requests()[0].kind, FileDialogKind::Folder);
    }
    ASSERT_TRUE(stepFrames(1));
    EXPECT_TRUE(panel->Popup->isVisible());
    ASSERT_EQ(library.folders.size(), 1u);
    EXPECT_EQ(library.folders[0], QFileInfo(harness->path("lib")).absoluteFilePath());
    ASSERT_EQ(library.assets.size(), 3u);
    const int cube = assetIndex(QStringLiteral("cube.obj"));
    const int rock = assetIndex(QStringLiteral("rock.obj"));
    const int broken = assetIndex(QStringLiteral("broken.obj"));
    ASSERT_GE(cube, 0);
    EXPECT_TRUE(library.thumbnails[size_t(cube)].isNull());
    EXPECT_FALSE(library.thumbnails[size_t(rock)].isNull());

    AssetsWidget& grid = *panel->Browser;
    auto shows = [&](int index, const QColor& colour) {
        const QImage shot = grid.grab().toImage();
        const QColor c = shot.pixelColor(cellCentre(grid, index));
        return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                   std::abs(c.blue() - colour.blue()) <
               24;
    };
    EXPECT_TRUE(shows(rock, QColor(20, 200, 40))) << "a listed thumbnail is drawn in its cell";

    // A click on a cell closes the palette and loads that asset into the slot.
    auto clickAsset = [&](int index) {
        Q_EMIT Communicate::instance().signalClosePopup();
        if (!stepFrames(1) || !openPalette(0))
            return false;
        grid.scroll = 0;
        const QRect cell(cellCentre(grid, index) - QPoint(31, 31), QSize(62, 62));
        return bringIntoView(grid, cell) && harness->clickOn(grid, cell.center());
    };
    ASSERT_TRUE(clickAsset(cube));
    EXPECT_FALSE(panel->Popup->isVisible());
    ASSERT_TRUE(waitFor([&] { return !allActionsBlocked && slot(0).SlotTool; }));
    EXPECT_EQ(harness->historyNames(), QStringList{"Set Tool"});
    EXPECT_EQ(panel->Tools->count(), 1) << "the asset is also a custom tool";
    Tool* loaded = slot(0).SlotTool;
    EXPECT_EQ(loaded->ElementRef->positions(mat34()).size(), 4u);
    // Its thumbnail is written beside it, and the grid shows it.
    ASSERT_TRUE(waitFor([&] { return !library.thumbnails[size_t(cube)].isNull(); }));
    const QImage written(harness->path("lib/cube_thumb.jpg"));
    EXPECT_EQ(written.size(), QSize(64, 64));
    EXPECT_TRUE(shows(cube, written.pixelColor(32, 32)));

    // A thumbnail newer than its asset is kept, not drawn again.
    ASSERT_TRUE(clickAsset(rock));
    ASSERT_TRUE(waitFor([&] { return !allActionsBlocked && slot(0).SlotTool != loaded; }));
    ASSERT_TRUE(stepFrames(3));
    EXPECT_NEAR(QImage(harness->path("lib/rocks/rock_thumb.jpg")).pixelColor(32, 32).green(), 200, 8);
    loaded = slot(0).SlotTool;

    // An unreadable asset: an error line, and the slot, the history, the
    // palette and the folder stay as they were.
    const int steps = harness->historyNames().size();
    LogCapture log;
    ASSERT_TRUE(clickAsset(broken));
    ASSERT_TRUE(waitFor([&] { return !allActionsBlocked && !log.logs.isEmpty(); }));
    ASSERT_TRUE(stepFrames(3));
    EXPECT_EQ(log.levels.back(), 2);
    EXPECT_EQ(slot(0).SlotTool, loaded);
    EXPECT_EQ(harness->historyNames().size(), steps);
    EXPECT_EQ(panel->Tools->count(), 2);
    EXPECT_FALSE(QFileInfo::exists(harness->path("lib/broken_thumb.jpg")));
    EXPECT_TRUE(library.thumbnails[size_t(broken)].isNull());

    // Refresh scans the folders again; Clear forgets them, in the settings too.
    QFile::remove(harness->path("lib/rocks/rock.obj"));
    Q_EMIT Communicate::instance().signalClosePopup();
    ASSERT_TRUE(stepFrames(1));
    ASSERT_TRUE(openPalette(0));
    ASSERT_TRUE(header(panel->Assets->refreshButton));
    EXPECT_EQ(library.assets.size(), 2u);
    EXPECT_EQ(library.folders.size(), 1u);
    ASSERT_TRUE(header(panel->Assets->clearButton));
    EXPECT_TRUE(library.assets.empty());
    EXPECT_TRUE(library.folders.empty());
    EXPECT_TRUE(AssetFolders.empty());
}

TEST_F(ToolPaletteWindowTest, CurveSlotsRefuseToolsThatAreNotSimpleCurves)
{
    ASSERT_TRUE(write(QStringLiteral("mesh.obj"), Tetrahedron));
    LogCapture log;
    box(2).button->setChecked(true);
    {
        FileDialogScript dialogs;
        dialogs.answer(harness->path("mesh.obj"));
        ASSERT_TRUE(press(box(2).buttonLoad));
        ASSERT_TRUE(waitFor([] { return !allActionsBlocked; }));
        ASSERT_TRUE(stepFrames(2));
    }
    EXPECT_EQ(slot(2).SlotTool, nullptr);
    EXPECT_TRUE(log.logs.contains(QStringLiteral("Only simple curves allowed!")));
    EXPECT_EQ(panel->Tools->count(), 0);
    EXPECT_FALSE(box(2).buttonLoad->isChecked());
}

// Pick in the Item, Axis or Section box, then a click on an object in the
// view or the object menu's Pick entry: the box's own slot takes a copy of
// the object, and the Tool slot and what it creates stay as they were.
TEST_F(ToolPaletteWindowTest, PickInABoxFillsThatBoxsSlotAndLeavesTheToolSlot)
{
    ASSERT_TRUE(pick(0, QStringLiteral("Meshes"), QStringLiteral("Cube")));
    Tool* const mainTool = slot(0).SlotTool;
    ASSERT_NE(mainTool, nullptr);
    std::vector<vec3> line;
    for (int i = 0; i < 5; ++i)
        line.push_back(vec3(-0.15f + 0.075f * float(i), 0.01f * float(i % 2), 0));
    Tool* cube = addTo(Scene::instance().RootTool, toolAt(centredCube(0.25), -0.25, 0));
    Tool* curve = addTo(Scene::instance().RootTool, toolAt(new Curve(line, false, BoundsMode::BoxOnly), 0.25, 0));
    const QPoint overCube = planePoint(harness->viewport(), -0.25, 0.02);
    const QPoint overCurve = planePoint(harness->viewport(), 0.25, 0);
    ASSERT_TRUE(stepFrames(1));
    Ui_MainWindow& ui = *window->ui;

    // Only the box used is open, so that its buttons are on the screen.
    const auto pickButton = [&](int i) {
        for (int other = 0; other < 5; ++other)
            box(other).button->setChecked(other == i);
        QCoreApplication::processEvents(); // the new layout places the buttons
        return press(box(i).buttonPick) && box(i).buttonPick->isChecked();
    };
    const auto byClick = [&](QPoint p, QAction*) { return harness->hover(p) && harness->click(p) && stepFrames(1); };
    const auto byMenu = [&](QPoint p, QAction* entry) {
        if (!harness->hover(p) || !harness->click(p, Qt::RightButton, Qt::ControlModifier))
            return false;
        if (!harness->stepUntil([&] { return ui.menuObject->isVisible(); }))
            return false;
        entry->trigger();
        ui.menuObject->hide();
        return stepFrames(1);
    };
    struct Case {
        const char* what;
        int box;
        Tool* object;
        QPoint where;
        std::function<bool(QPoint, QAction*)> how;
        QAction* entry;
    };
    const Case cases[] = {
        {"Item, click", 1, cube, overCube, byClick, nullptr},
        {"Axis, click", 2, curve, overCurve, byClick, nullptr},
        {"Section, click", 3, curve, overCurve, byClick, nullptr},
        {"Item, menu", 1, cube, overCube, byMenu, ui.actionPick_Object},
        {"Axis, menu", 2, curve, overCurve, byMenu, ui.actionPick_Element},
        {"Section, menu", 3, curve, overCurve, byMenu, ui.actionPick_Component},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Tool* before = slot(c.box).SlotTool;
        ASSERT_TRUE(pickButton(c.box));
        ASSERT_TRUE(c.how(c.where, c.entry));
        EXPECT_EQ(slot(0).SlotTool, mainTool);
        EXPECT_EQ(mainSlot().SlotTool, mainTool);
        EXPECT_EQ(creationKind, CreationKind::tcSimple);
        const Tool* taken = slot(c.box).SlotTool;
        ASSERT_NE(taken, nullptr);
        EXPECT_NE(taken, before) << "a new copy each time";
        EXPECT_NE(taken, c.object) << "a copy, not the object of the scene";
        EXPECT_EQ(taken->ElementRef->type(), c.object->ElementRef->type());
        EXPECT_EQ(slotRecord(slot(c.box).Kind)->SlotTool, taken);
        EXPECT_FALSE(box(c.box).buttonPick->isChecked()) << "picking ended";
        EXPECT_EQ(harness->historyNames().back(), "Pick Object");
    }
    EXPECT_EQ(harness->sceneTree(), (QStringList{"plain mesh", "plain curve"})) << "the scene keeps its objects";
}

TEST_F(ToolPaletteWindowTest, TheAlphaBoxLoadsTheBrushImageAndRemoveLetsGoOfItOnly)
{
    QImage stamp(8, 4, QImage::Format_RGBA8888);
    stamp.fill(Qt::white);
    const QString file = harness->path("stamp.png");
    ASSERT_TRUE(stamp.save(file));
    ToolBox& alpha = box(4);
    EXPECT_EQ(alpha.buttonSelect, nullptr);
    alpha.button->setChecked(true);
    {
        FileDialogScript dialogs;
        dialogs.answer(file);
        ASSERT_TRUE(press(alpha.buttonLoad));
    }
    Rendering& rendering = Rendering::instance();
    ASSERT_TRUE(rendering.Alpha);
    EXPECT_EQ(rendering.Alpha->width(), 8);
    EXPECT_TRUE(harness->historyNames().isEmpty());
    Texture* loaded = rendering.Alpha.get();

    // Remove on the empty Alpha slot drops the brush image; the cache keeps
    // its texture, which a second load finds again.
    alpha.toolView->Delete();
    EXPECT_FALSE(rendering.Alpha);
    Shared<Texture> cached = TextureManager::instance().find(file.toStdString());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached.get(), loaded);
    EXPECT_EQ(cached->width(), 8);
    {
        FileDialogScript dialogs;
        dialogs.answer(file);
        ASSERT_TRUE(press(alpha.buttonLoad));
    }
    EXPECT_EQ(rendering.Alpha.get(), loaded);
    rendering.Alpha = Shared<Texture>();
}

// The preview's picture: the share of pixels unlike the top-left one and the
// mean of red, green and blue over all pixels.
struct PreviewLook {
    double covered = 0, mean = 0;
};

PreviewLook look(GLToolWidget& preview)
{
    const Image image = Image::fromQImage(preview.grabFramebuffer());
    const float* corner = image.pixel(0, 0);
    long differ = 0;
    double sum = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float* p = image.pixel(x, y);
            float d = 0;
            for (int c = 0; c < 3; ++c) {
                d = std::max(d, std::abs(p[c] - corner[c]));
                sum += p[c];
            }
            differ += d > 0.05f * image.full;
        }
    const double n = double(image.width) * image.height;
    return {differ / n, sum / (3 * n * image.full)};
}

TEST_F(ToolPaletteWindowTest, ThePreviewShowsTheSlotsToolPbrTonemappedAndGivesBackTheViewsOptions)
{
    Rendering& rendering = Rendering::instance();
    rendering.EdgeDetection = 1;
    rendering.SSAO = 1;
    GLToolWidget& preview = *slot(0).Preview;
    QSignalSpy drawn(&preview, &GLToolWidget::finished_draw);
    auto redraw = [&] {
        const int before = drawn.count();
        slot(0).markChanged();
        return waitFor([&] { return drawn.count() > before; });
    };
    ASSERT_TRUE(pick(0, QStringLiteral("Meshes"), QStringLiteral("Octahedron")));
    ASSERT_TRUE(redraw());
    const PreviewLook shown = look(preview);
    EXPECT_GT(shown.covered, 0.02);
    EXPECT_LT(shown.covered, 0.98);
    // The preview switched the two options off for itself only.
    EXPECT_EQ(rendering.EdgeDetection, 1);
    EXPECT_EQ(rendering.SSAO, 1);
    rendering.EdgeDetection = 0;
    rendering.SSAO = 0;

    // The picture is the slot's tool: a quarter turn about y shows the same
    // octahedron again, a cube shows another picture.
    const Image octahedron = Image::fromQImage(preview.grabFramebuffer());
    ASSERT_TRUE(press(box(0).buttonRotateY));
    ASSERT_TRUE(redraw());
    ImageLimits same;
    same.maxDiff = 24;
    same.meanDiff = 1.0;
    same.outliers = 128 * 4 * 4; // the edges between the faces may fall on either side
    EXPECT_TRUE(imagesMatch(Image::fromQImage(preview.grabFramebuffer()), octahedron, same, {}, "turned"));
    ASSERT_TRUE(pick(0, QStringLiteral("Meshes"), QStringLiteral("Cube")));
    ASSERT_TRUE(redraw());
    EXPECT_GT(measureDifference(Image::fromQImage(preview.grabFramebuffer()), octahedron, same).mean, 4.0);

    // The exposure brightens the physically based style only.
    struct Case {
        QAction* style;
        bool tonemapped;
    };
    for (const Case& c : {Case{window->ui->actionRender_PBR, true}, Case{window->ui->actionRender_MatCap, false}}) {
        SCOPED_TRACE(c.style->objectName().toStdString());
        c.style->trigger();
        rendering.Exposure = 1.0f;
        ASSERT_TRUE(redraw());
        const double dim = look(preview).mean;
        rendering.Exposure = 4.0f;
        ASSERT_TRUE(redraw());
        const double bright = look(preview).mean;
        rendering.Exposure = 1.0f;
        if (c.tonemapped)
            EXPECT_GT(bright, dim + 0.01);
        else
            EXPECT_NEAR(bright, dim, 0.002);
    }
}

// Names the Load filter does not list can still be typed: a GIF gives its
// first frame as a flat image, an HDR panorama is refused with a line that
// says so and the slot shows no image.
TEST_F(ToolPaletteWindowTest, TheAlphaBoxTakesAGifsFirstFrameAndRefusesAnHdr)
{
    Rendering& rendering = Rendering::instance();
    ToolBox& alpha = box(4);
    alpha.button->setChecked(true);
    GLToolWidget& preview = *alpha.toolView->Preview;
    const auto load = [&](const QString& file) {
        FileDialogScript dialogs;
        dialogs.answer(file);
        return press(alpha.buttonLoad) && waitFor([&] { return !alpha.toolView->NeedsRender; });
    };
    const auto frame = [](uint8_t index) {
        GifFrame f;
        f.width = f.height = 16;
        f.delayCentiseconds = 10;
        f.indices.assign(16 * 16, index);
        return f;
    };
    const QString gif = harness->path("stamp.gif");
    ASSERT_TRUE(writeFile(gif.toStdString(), encodeGif(16, 16, {frame(200), frame(20)})));
    ASSERT_TRUE(load(gif));
    ASSERT_TRUE(rendering.Alpha);
    EXPECT_EQ(rendering.Alpha->target(), GLenum(GL_TEXTURE_2D));
    EXPECT_EQ(rendering.Alpha->width(), 16);
    EXPECT_EQ(rendering.Alpha->height(), 16);
    EXPECT_FLOAT_EQ(rendering.Alpha->valueAt(3, 3), 200.0f) << "the first frame, as the stamp brushes read it";
    EXPECT_GT(look(preview).mean, 0.5) << "the preview shows the image";

    const QString hdr = harness->path("sky.hdr");
    const std::vector<float> white(8 * 4 * 3, 1.0f);
    ASSERT_TRUE(writeHdrImage(hdr.toStdString(), 8, 4, white.data()));
    LogCapture log;
    ASSERT_TRUE(load(hdr));
    EXPECT_FALSE(rendering.Alpha);
    ASSERT_EQ(log.logs.size(), 1);
    EXPECT_TRUE(log.logs.front().contains(QStringLiteral("sky.hdr"))) << log.logs.front().toStdString();
    EXPECT_FALSE(TextureManager::instance().find(hdr.toStdString())) << "nothing was loaded for it";
    EXPECT_LT(look(preview).mean, 0.02) << "an empty picture";
    EXPECT_TRUE(harness->historyNames().isEmpty());
}

// The previews keep their picture until told: a change of the render style
// draws the slot's and the palette's custom tools again in the new style.
TEST_F(ToolPaletteWindowTest, ARenderStyleChangeRedrawsTheSlotAndPalettePreviews)
{
    window->ui->actionRender_PBR->trigger();
    ASSERT_TRUE(pick(0, QStringLiteral("Meshes"), QStringLiteral("Cube")));
    ASSERT_TRUE(press(box(0).buttonRegister));
    ASSERT_EQ(panel->Tools->count(), 1);
    GLToolWidget& slotPreview = *slot(0).Preview;
    GLToolWidget& entryPreview = *static_cast<ToolView*>(panel->Tools->widgetAt(0))->Preview;
    QSignalSpy slotDrawn(&slotPreview, &GLToolWidget::finished_draw);
    QSignalSpy entryDrawn(&entryPreview, &GLToolWidget::finished_draw);
    // The entry draws when the palette shows it.
    ASSERT_TRUE(openPalette(0));
    ASSERT_TRUE(waitFor([&] { return entryDrawn.count() > 0; }));
    ASSERT_TRUE(stepFrames(2));
    const Image slotBefore = Image::fromQImage(slotPreview.grabFramebuffer());
    const Image entryBefore = Image::fromQImage(entryPreview.grabFramebuffer());
    Q_EMIT Communicate::instance().signalClosePopup();
    ASSERT_TRUE(stepFrames(1));
    slotDrawn.clear();
    entryDrawn.clear();

    // Render Circulate: from PBR to Flat.
    type(Qt::Key_R, Qt::ShiftModifier);
    ASSERT_EQ(Rendering::instance().RenderStyle, RenderStyle::rsFlat);
    EXPECT_TRUE(waitFor([&] { return slotDrawn.count() > 0; })) << "the slot's preview";
    ASSERT_TRUE(openPalette(0));
    EXPECT_TRUE(waitFor([&] { return entryDrawn.count() > 0; })) << "the palette's entry";
    EXPECT_GT(measureDifference(Image::fromQImage(slotPreview.grabFramebuffer()), slotBefore, {}).mean, 4.0);
    EXPECT_GT(measureDifference(Image::fromQImage(entryPreview.grabFramebuffer()), entryBefore, {}).mean, 4.0);
    Q_EMIT Communicate::instance().signalClosePopup();
    window->ui->actionRender_PBR->trigger();
}

} // namespace
} // namespace tam::test
