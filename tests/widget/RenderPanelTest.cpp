// The render tab of the real window: a person types into its fields and
// clicks its rows, and the view's settings and the image follow.
#include "ImageCompare.h"
#include "WheelPoints.h"
#include "MainWindow/mainwindow.h"
#include "MeshBuilders.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "Scene/Communicate.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/ActionButtons.h"
#include "Widgets/Collapsible.h"
#include "Widgets/ColorWidgets.h"
#include "math/Rotation.h"
#include "Widgets/DoubleEdit.h"
#include "Widgets/Popups.h"
#include "Widgets/SmallWidgets.h"
#include "WindowHarness.h"
#include "io/Settings.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

using namespace tam;
using tam::test::Image;
using tam::test::ImageLimits;
using tam::test::WindowHarness;

// Counts every value that moved by more than a few levels.
ImageLimits anyChange()
{
    ImageLimits limits;
    limits.maxDiff = 4.0;
    return limits;
}

// The same picture, but for rounding at a few edge pixels.
ImageLimits samePicture()
{
    ImageLimits limits;
    limits.maxDiff = 2.0;
    limits.meanDiff = 0.5;
    limits.outliers = 200;
    return limits;
}

// A cube of the given edge, turned so that three faces show, at the centre.
void addCube(double size)
{
    auto* tool = new Tool(Shared<Element>(test::centredCube(size)), mat34(), mat34(), Material());
    // Turns the cube 0.6 radians, about 34 degrees, about y and about x; a cube seen straight on
    // would show a single face.
    tool->Frame = mat34(rotationAboutAxis(dvec3(1, 0, 0), std::sin(0.6), std::cos(0.6)) *
                        rotationAboutAxis(dvec3(0, 1, 0), std::sin(0.6), std::cos(0.6)));
    tool->Flags |= Tool::InScene;
    Scene::instance().RootTool->addChild(tool);
}

// The field of a form row, found by its label's text or its label action.
DoubleEdit* fieldOf(QWidget& root, const std::function<bool(QWidget*)>& isLabel)
{
    // Looks through every form under the root and returns the first row whose label matches and
    // whose field is a DoubleEdit. A matching label with another kind of field does not end the
    // search.
    for (QFormLayout* form : root.findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
            // A form cell can be empty, or hold a layout instead of a widget, so both are checked
            // before the label is tested.
            if (label && label->widget() && field && isLabel(label->widget()))
                if (auto* edit = qobject_cast<DoubleEdit*>(field->widget()))
                    return edit;
        }
    // Null when no row fits; type() answers false for a null field, so a missing row fails the
    // test instead of crashing it.
    return nullptr;
}

// The text must match exactly; labels that are no QLabel are passed over.
DoubleEdit* fieldLabelled(QWidget& root, const QString& text)
{
    return fieldOf(root, [&](QWidget* w) {
        auto* label = qobject_cast<QLabel*>(w);
        return label && label->text() == text;
    });
}

// For rows headed by a button instead of a text, which are told apart by the action the button
// carries.
DoubleEdit* fieldOfAction(QWidget& root, QAction* action)
{
    return fieldOf(root, [&](QWidget* w) {
        auto* button = qobject_cast<ActionButton*>(w);
        return button && button->action == action;
    });
}

// Builds a new main window for each test, open at its render tab. The settings behind the panel
// (the Rendering singleton, the frame rate globals) are not part of the window, so the tests put
// back much of what they change.
class RenderPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<WindowHarness>(WindowHarness::Kind::MainWindow, QSize(1000, 1000));
        ASSERT_TRUE(h->ready());
        window = h->mainWindow();
        // The tab must be in front before a frame is stepped: the tests click real positions, and
        // widgets on a hidden tab cannot be hit.
        window->ui->tabWidget->setCurrentWidget(window->ui->renderTab);
        ASSERT_TRUE(h->stepFrames(1));
    }

    // Types text into a field as a person does: a click, the keys, Return.
    bool type(DoubleEdit* field, const QString& text)
    {
        if (!field || !h->clickOn(*field, QPoint(field->width() / 2, field->height() / 2)))
            return false;
        for (QChar ch : text) {
            // Only digits and the full stop can be typed: ".1" becomes Key_Period and Key_1. Any
            // other character has no digit value and would give a wrong key.
            const Qt::Key key = ch == '.' ? Qt::Key_Period : Qt::Key(Qt::Key_0 + ch.digitValue());
            if (!h->keyClick(key))
                return false;
        }
        // Return commits the value; the two frames after it let the view draw with it before a
        // test takes an image.
        return h->keyClick(Qt::Key_Return) && h->stepFrames(2);
    }

    // Shows the widget in the panel's scroll area and clicks its middle.
    bool clickRow(QWidget* w)
    {
        if (!w)
            return false;
        // Every scroll area around the widget is scrolled, so nested ones work too.
        for (QScrollArea* area : window->findChildren<QScrollArea*>())
            if (area->isAncestorOf(w))
                area->ensureWidgetVisible(w);
        // The frame comes before the click so that the scrolling has taken effect when the
        // position is used.
        return h->stepFrames(1) && h->clickOn(*w, w->rect().center());
    }

    // The mean of the image's red, green and blue over its middle part.
    static double middleMean(const Image& image)
    {
        // Takes the middle half of each side: of an image 400 wide and 400 high, columns and rows
        // 100 to 299. The inner loop counts pixels in n, and three channels are summed for each,
        // hence the division by 3n.
        double sum = 0;
        long n = 0;
        for (int y = image.height / 4; y < 3 * image.height / 4; ++y)
            for (int x = image.width / 4; x < 3 * image.width / 4; ++x, ++n)
                sum += image.at(x, y, 0) + image.at(x, y, 1) + image.at(x, y, 2);
        return sum / double(3 * n);
    }

    std::unique_ptr<WindowHarness> h;
    MainWindow* window = nullptr;
};

TEST_F(RenderPanelTest, FovSwitchesBetweenOrthographicAndPerspective)
{
    addCube(1.0);
    ASSERT_TRUE(h->stepFrames(2));
    // The reference for both cases, so it has to be taken before anything is typed.
    const Image orthographic = h->frameImage();
    DoubleEdit* fov = fieldLabelled(*window, QStringLiteral("FOV"));
    ASSERT_NE(fov, nullptr);
    struct Case {
        const char* typed;
        ProjectionKind projection;
        float angle;
    };
    // The order matters: 60 first leaves the orthographic view, so that 5 really has to bring it
    // back. Typing 5 ends at an angle of 10 with the orthographic projection, so the angle
    // expected there is not the number typed.
    for (const Case& c :
         {Case{"60", ProjectionKind::pkPerspective, 60.0f}, Case{"5", ProjectionKind::pkOrthographic, 10.0f}}) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(type(fov, QString::fromLatin1(c.typed)));
        EXPECT_EQ(h->view().Projection, c.projection);
        EXPECT_FLOAT_EQ(h->view().Fov, c.angle);
        const test::ImageDifference d = test::measureDifference(h->frameImage(), orthographic, anyChange());
        if (c.projection == ProjectionKind::pkPerspective)
            EXPECT_GT(d.beyond, 100) << "the cube is drawn in perspective";
        else
            EXPECT_TRUE(test::imagesMatch(h->frameImage(), orthographic, samePicture()))
                << "back to the orthographic image";
    }

    // DOF Strength passes its share of the field's maximum to the view.
    DoubleEdit* dof = fieldLabelled(*window, QStringLiteral("DOF Strength"));
    // No null check is needed here, as type() fails on a missing field.
    ASSERT_TRUE(type(dof, QStringLiteral("100")));
    EXPECT_FLOAT_EQ(h->view().DofStrength, 1.0f);
}

TEST_F(RenderPanelTest, ExposureBrightensAndNoiseRowSwitchesTheGrain)
{
    // The style is set before the first image, so the images compared below differ in exposure or
    // noise and not in style.
    window->ui->actionRender_PBR->trigger();
    addCube(1.2);
    ASSERT_TRUE(h->stepFrames(3));
    const Image before = h->frameImage();

    DoubleEdit* exposure = fieldLabelled(*window, QStringLiteral("Exposure"));
    ASSERT_TRUE(type(exposure, QStringLiteral("4")));
    EXPECT_FLOAT_EQ(Rendering::instance().Exposure, 4.0f);
    const Image brighter = h->frameImage();
    EXPECT_GT(middleMean(brighter), middleMean(before) + 10.0) << "exposure 4 brightens the picture";
    // Exposure goes back to 1 before the reference for the noise is taken; the grain is then the
    // one difference left to measure.
    ASSERT_TRUE(type(exposure, QStringLiteral("1")));
    ASSERT_TRUE(h->stepFrames(2));
    const Image plain = h->frameImage();

    // The Noise row: its button switches the pass, its field follows.
    DoubleEdit* amount = fieldOfAction(*window, window->ui->actionNoise);
    ASSERT_NE(amount, nullptr);
    // The field is disabled while the pass is off, which is why the button is clicked before an
    // amount is typed.
    EXPECT_FALSE(amount->isEnabled());
    ActionButton* noise = nullptr;
    for (ActionButton* b : window->findChildren<ActionButton*>())
        if (b->action == window->ui->actionNoise)
            noise = b;
    ASSERT_NE(noise, nullptr);
    ASSERT_TRUE(h->clickOn(*noise, QPoint(5, 5)));
    ASSERT_TRUE(h->stepFrames(2));
    EXPECT_TRUE(Rendering::instance().Noise);
    EXPECT_TRUE(amount->isEnabled());
    ASSERT_TRUE(type(amount, QStringLiteral(".1")));
    EXPECT_FLOAT_EQ(Rendering::instance().NoiseAmount, 0.1f);
    const test::ImageDifference grain = test::measureDifference(h->frameImage(), plain, anyChange());
    // More than a twentieth of the values compared must have moved: of 1,000,000, over 50,000.
    // Noise covers the picture, whereas a change at a few edges stays far below that.
    EXPECT_GT(grain.beyond, grain.compared / 20) << "film noise shows over the image";

    ASSERT_TRUE(h->clickOn(*noise, QPoint(5, 5)));
    ASSERT_TRUE(h->stepFrames(2));
    EXPECT_FALSE(Rendering::instance().Noise);
    EXPECT_FALSE(amount->isEnabled());
    // With the pass off again the picture must match the one from before, so no grain stays behind
    // in it.
    EXPECT_TRUE(test::imagesMatch(h->frameImage(), plain, samePicture()));
}

TEST_F(RenderPanelTest, ShaderLayerRowsListEveryLayerByStage)
{
    QGridLayout* grid = nullptr;
    // The grid is known by the action of the button in its top left cell. The checks run from left
    // to right: an empty cell or another widget stops them before the static_cast, which relies on
    // the qobject_cast ahead of it.
    for (QGridLayout* g : window->findChildren<QGridLayout*>())
        if (g->itemAtPosition(0, 0) && qobject_cast<ActionButton*>(g->itemAtPosition(0, 0)->widget()) &&
            static_cast<ActionButton*>(g->itemAtPosition(0, 0)->widget())->action ==
                window->ui->actionDeactivate_Shader_Layers)
            grid = g;
    ASSERT_NE(grid, nullptr);
    const Rendering& r = Rendering::instance();
    // Builds the names from the layer lists themselves, stage by stage and numbered from 0 in
    // each: two layers before the opaque pass would give "Pre Opaque 0" and "Pre Opaque 1". A
    // layer added to a list needs no change here.
    QStringList expected;
    for (const auto& list :
         {std::make_pair("Pre Opaque", r.LayersPreOpaque.size()),
          std::make_pair("Post Opaque", r.LayersPostOpaque.size()),
          std::make_pair("Post Composit", r.LayersPostComposit.size()), std::make_pair("Final", r.LayersFinal.size())})
        for (std::size_t i = 0; i < list.second; ++i)
            expected << QString::fromLatin1(list.first) + ' ' + QString::number(i);
    QStringList rows;
    // Row 0 holds the button that deactivates the layers, so the layers start at row 1, with the
    // edit button in column 0 and the toggle in column 1.
    for (int row = 1; row < grid->rowCount(); ++row) {
        auto* edit = qobject_cast<QPushButton*>(grid->itemAtPosition(row, 0)->widget());
        auto* toggle = qobject_cast<QPushButton*>(grid->itemAtPosition(row, 1)->widget());
        ASSERT_TRUE(edit && toggle);
        EXPECT_EQ(edit->text(), "{}");
        EXPECT_TRUE(toggle->isCheckable());
        rows << toggle->text();
    }
    // Compares the order as well as the names, so rows sorted in another way fail too.
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(window->FinalLayerToggle->text(), "Final 0");

    // The toggle switches its layer; "{}" opens the layer's editor under its name.
    window->ShaderLayersSection->expand(true);
    ASSERT_TRUE(h->stepFrames(1));
    ASSERT_TRUE(h->clickOn(*window->FinalLayerToggle, QPoint(5, 5)));
    EXPECT_TRUE(Rendering::instance().LayersFinal.front().Enabled);
    QString title;
    // Notes the title and closes the dialog at once, as there is nobody to close it by hand.
    widgetDialogRunner = [&](WidgetDialog& dialog) {
        title = dialog.windowTitle();
        dialog.close();
        return 0;
    };
    ASSERT_TRUE(h->clickOn(*window->FinalLayerEditButton, QPoint(5, 5)));
    // Cleared right after use: the runner refers to the local title, and this fixture has no
    // TearDown that would reset it.
    widgetDialogRunner = nullptr;
    EXPECT_EQ(title, "Tamvoral - Final 0");
    // The second click switches the layer off again, which also leaves the shared Rendering as the
    // test found it.
    ASSERT_TRUE(h->clickOn(*window->FinalLayerToggle, QPoint(5, 5)));
    EXPECT_FALSE(Rendering::instance().LayersFinal.front().Enabled);
}

// "Limit FPS" switches the viewport's frame timer; a new rate paces the
// timer only while the cap is on.
TEST_F(RenderPanelTest, TheFrameRateRowSwitchesTheCapAndSetsTheRate)
{
    QPushButton* limit = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Limit FPS"))
            limit = b;
    ASSERT_NE(limit, nullptr);
    DoubleEdit* rate = nullptr;
    // The field has no label of its own to search for, so it is taken from the widget around the
    // button. The last one found wins; a second DoubleEdit placed there could be picked instead.
    for (DoubleEdit* e : limit->parentWidget()->findChildren<DoubleEdit*>())
        rate = e;
    ASSERT_NE(rate, nullptr);
    GLWidget& viewport = h->viewport();
    EXPECT_TRUE(limit->isChecked());

    ASSERT_TRUE(clickRow(limit));
    EXPECT_FALSE(CAP_FPS);
    // Without the cap the timer paces no frame: it only watches a view at rest.
    const auto timerPacesNothing = [&] { return !viewport.Timer.isActive() || !viewport.frameWanted(); };
    EXPECT_TRUE(timerPacesNothing());
    ASSERT_TRUE(h->stepFrames(3)) << "the frames go on without the timer";
    ASSERT_TRUE(type(rate, QStringLiteral("90")));
    EXPECT_EQ(FPS_MAX, 90.0);
    EXPECT_TRUE(timerPacesNothing()) << "the cap is off: only the rate changes";

    ASSERT_TRUE(clickRow(limit));
    EXPECT_TRUE(CAP_FPS);
    // The interval is in whole milliseconds, rounded down: 1000 / 90 is 11.1 and gives 11, 1000 /
    // 60 is 16.7 and gives 16.
    EXPECT_EQ(viewport.Timer.interval(), 11) << "90 frames per second";
    ASSERT_TRUE(type(rate, QStringLiteral("60")));
    // The running timer changes its interval only after a tick, so the test steps until then. The
    // check below gives the verdict, also when the wait ends without the change.
    h->stepUntil([&] { return viewport.Timer.interval() == 16; });
    EXPECT_EQ(viewport.Timer.interval(), 16) << "the timer takes the new pace after its tick";
    // The rate is a global that outlives the window; the cap itself is already on again from the
    // second click.
    FPS_MAX = 120.0;
}

// The colour rows recolour the objects (flat style) and the selection; the
// IDs rows choose which ids the IDs style paints.
TEST_F(RenderPanelTest, ColourAndIdRowsChangeWhatTheStylesPaint)
{
    const Rendering& r = Rendering::instance();
    // Copies, taken to restore the colours at the end; r is a reference and shows each change as
    // the panel makes it.
    const wvec4 objects = r.ObjectsColor, selection = r.SelectionColor;
    addCube(1.0);
    window->ui->actionRender_Flat->trigger();
    ASSERT_TRUE(h->stepFrames(2));
    const Image flat = h->frameImage();

    // A click on a row's swatch opens a colour wheel: red on its ring, then
    // full colour at the triangle's apex.
    const auto pickRed = [&](ColorBox* swatch) {
        if (!clickRow(swatch) || !currentPopup)
            return false;
        auto* wheel = currentPopup->findChild<ColorWheel*>();
        if (!wheel)
            return false;
        // The ring sets the hue and must be clicked first; if that click fails, the triangle is
        // not tried.
        const bool clicked =
            h->clickOn(*wheel, test::wheelRing(*wheel, 0.0f)) && h->clickOn(*wheel, test::wheelTriangleApex(*wheel));
        // Closes the popup whether or not the clicks worked, so that it does not lie over the next
        // row. The result was stored before, as the wheel goes with its popup.
        Q_EMIT Communicate::instance().signalClosePopup();
        return clicked && h->stepFrames(2);
    };
    ASSERT_TRUE(pickRed(window->ObjectsColorRow->box));
    EXPECT_GT(r.ObjectsColor.x, 60000);
    EXPECT_LT(r.ObjectsColor.z, 5000);
    const Image red = h->frameImage();
    const int cx = red.width / 2, cy = red.height / 2;
    // Compares red less blue at the centre pixel, which the cube covers, so plain brightness
    // cancels out: if the flat picture is grey there, with a lead of 0, the new one needs a lead
    // of more than 50.
    EXPECT_GT(red.at(cx, cy, 0) - red.at(cx, cy, 2), flat.at(cx, cy, 0) - flat.at(cx, cy, 2) + 50)
        << "the cube is painted in the objects colour";
    LabelColor* selectionRow = nullptr;
    // The selection's row has no member to reach it by, so it is the colour row of this section
    // that is not the objects' row. With a third row in the section, the last one found would be
    // taken.
    for (LabelColor* row : window->ColorsSection->findChildren<LabelColor*>())
        if (row != window->ObjectsColorRow)
            selectionRow = row;
    ASSERT_NE(selectionRow, nullptr);
    ASSERT_TRUE(pickRed(selectionRow->box));
    EXPECT_GT(r.SelectionColor.x, 60000);
    EXPECT_LT(r.SelectionColor.z, 5000);

    // IDs: the first row's list, from "Objects" to "Faces" with the keys.
    window->ui->actionRender_IDs->trigger();
    ASSERT_TRUE(h->stepFrames(2));
    const auto combos = window->IDsSection->findChildren<FlatComboBox*>();
    ASSERT_EQ(combos.size(), 2);
    FlatComboBox* first = combos[0];
    const int before = first->currentIndex();
    ASSERT_TRUE(h->stepFrames(1));
    // Taken before the list is opened, so that the popup list plays no part in the comparison.
    const Image objectIds = h->frameImage();
    ASSERT_TRUE(clickRow(first));
    // Sends as many Down keys as entry 6 lies below the current one: six from entry 0, two from
    // entry 4. Return then takes the entry reached.
    for (int i = before; i < 6; ++i)
        ASSERT_TRUE(h->keyClick(Qt::Key_Down));
    ASSERT_TRUE(h->keyClick(Qt::Key_Return));
    ASSERT_TRUE(h->stepFrames(2));
    EXPECT_EQ(first->currentIndex(), 6);
    EXPECT_EQ(r.IDsRender0, 6);
    const test::ImageDifference d = test::measureDifference(h->frameImage(), objectIds, anyChange());
    EXPECT_GT(d.beyond, 100) << "the faces of the cube get colours of their own";

    // Puts the list, both colours and the render style back through the window's own controls, so
    // the panel and the shared settings stay in step.
    first->setCurrentIndex(before);
    window->setObjectsColor(objects);
    window->setSelectionColor(selection);
    window->ui->actionRender_PBR->trigger();
}

} // namespace
