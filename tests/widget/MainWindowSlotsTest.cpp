// The controller's slots on the real window: modes and their keys, the
// choices of the next gesture, render styles and switches, symmetry, snap,
// projection and frame, the log line, the shortcuts window, the panel,
// blocking, the keys the window handles itself and the licence.
#include "ControllerFixture.h"

#include "ImageCompare.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "Scene/Communicate.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/Tool.h"
#include "ToneCurve.h"
#include "Widgets/DoubleEdit.h"
#include "Widgets/LabelEdits.h"
#include "Widgets/Popups.h"
#include "Widgets/SmallWidgets.h"
#include "input/BrushProperties.h"
#include "MeshBuilders.h"

#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

#include <thread>

namespace {

using namespace tam;
using tam::test::ControllerTest;
using IT = InteractionType;
using SM = SculptMode;

// --- modes and keys ---

TEST_F(ControllerTest, F3AndF4FireTheActionOfTheModeInForceOnly)
{
    Ui_MainWindow* ui = window->ui;
    // The spies are never cleared, so their counts add up over the whole test. The second F3 in
    // assemble mode therefore expects 2 for Pose.
    QSignalSpy pose(ui->actionAsmPose, &QAction::triggered);
    QSignalSpy pinch(ui->actionPinch, &QAction::triggered);
    QSignalSpy material(ui->actionMaterial, &QAction::triggered);
    QSignalSpy paint(ui->actionPaint, &QAction::triggered);
    // Starts from an interaction that is neither Pose nor Material, so each of the two keys has a
    // visible change to make.
    ui->actionInsert->trigger();

    type(Qt::Key_F3);
    EXPECT_EQ(pose.count(), 1);
    EXPECT_EQ(pinch.count(), 0);
    EXPECT_EQ(GLView::InteractionChosen, IT::itPose);
    type(Qt::Key_F4);
    EXPECT_EQ(material.count(), 1);
    EXPECT_EQ(GLView::InteractionChosen, IT::itMaterial);
    // The key is shown beside the entry of the mode in force only.
    EXPECT_TRUE(ui->actionAsmPose->text().endsWith(QStringLiteral("F3 "))) << ui->actionAsmPose->text().toStdString();
    // SculptPlainTexts keeps each entry's text without a key beside it, and an entry of the mode
    // not in force must read exactly like that.
    EXPECT_EQ(ui->actionPinch->text(), window->SculptPlainTexts.value(ui->actionPinch));
    // The idle entry has to give up its key altogether. If two enabled actions held F3, Qt would
    // call the shortcut ambiguous and trigger neither.
    EXPECT_TRUE(ui->actionPinch->shortcut().isEmpty());

    type(Qt::Key_A);
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmSculpt);
    EXPECT_TRUE(ui->actionSculpt->isChecked());
    type(Qt::Key_F3);
    EXPECT_EQ(pinch.count(), 1);
    EXPECT_EQ(pose.count(), 1);
    EXPECT_EQ(view().SculptModeChosen, SM::smPinch);
    EXPECT_EQ(CurrentBrushId, 32);
    // F4's sculpt entry (Paint) is work in progress and keeps no key.
    type(Qt::Key_F4);
    EXPECT_EQ(material.count(), 1);
    EXPECT_EQ(paint.count(), 0);
    EXPECT_TRUE(ui->actionPinch->text().endsWith(QStringLiteral("F3 ")));
    EXPECT_EQ(ui->actionAsmPose->text(), window->AssemblePlainTexts.value(ui->actionAsmPose));
    EXPECT_TRUE(ui->actionAsmPose->shortcut().isEmpty());

    // Each mode's brush comes back with the mode, and its values with it.
    ui->actionSculptClay->trigger();
    // Clay is chosen in sculpt mode first, so that the two modes have different brushes to return
    // to. The three presses then go to assemble with AssembleBrushId, to sculpt with 22, and back
    // to AssembleBrushId, and the falloff field changes between 0.5 and 0 along the way.
    type(Qt::Key_A);
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmAssemble);
    EXPECT_EQ(CurrentBrushId, AssembleBrushId);
    type(Qt::Key_A);
    EXPECT_EQ(CurrentBrushId, 22);
    EXPECT_FLOAT_EQ(float(window->FalloffEdit->committedValue), 0.5f);
    type(Qt::Key_A);
    EXPECT_EQ(CurrentBrushId, AssembleBrushId);
    EXPECT_FLOAT_EQ(float(window->FalloffEdit->committedValue), 0.0f);
    type(Qt::Key_F3);
    EXPECT_EQ(pose.count(), 2);
    EXPECT_EQ(pinch.count(), 1);
    // The common keys work in both modes.
    EXPECT_FALSE(window->CommonShortcuts.isEmpty());
    EXPECT_EQ(ui->actionSmooth_Draw->shortcut(), QKeySequence(QStringLiteral("Shift+S")));
}

// Sets InAction by hand to stand for a running gesture. A choice that belongs to the other mode is
// then refused, while one within the mode in force takes effect. The first half checks this from
// assemble mode and the second from sculpt mode.
TEST_F(ControllerTest, AModeDoesNotChangeUnderARunningGesture)
{
    Ui_MainWindow* ui = window->ui;
    view().InAction = 1;
    ui->actionSculptAdd->trigger();
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmAssemble);
    // The refused choice isn't remembered either: the sculpt mode is still the one from before the
    // trigger.
    EXPECT_EQ(view().SculptModeChosen, SM::smDeform);
    ui->actionSculpt->trigger();
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmAssemble);
    // In the mode in force the choice applies at once.
    ui->actionAsmMove->trigger();
    EXPECT_EQ(GLView::InteractionChosen, IT::itMove);

    view().InAction = 0;
    ui->actionSculptAdd->trigger();
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmSculpt);
    EXPECT_EQ(view().SculptModeChosen, SM::smAdd);
    view().InAction = 1;
    ui->actionSculptClay->trigger();
    EXPECT_EQ(view().SculptModeChosen, SM::smClay);
    // Scale belongs to assemble mode, so it is dropped here and the interaction stays at the Move
    // chosen earlier.
    ui->actionAsmScale->trigger();
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmSculpt);
    EXPECT_EQ(GLView::InteractionChosen, IT::itMove);
    view().InAction = 0;
}

// One test walks through many choices in sequence, and later steps build on the state that earlier
// ones leave, such as the interaction in force and the tree mode. Moving a block can change what
// the next one starts from.
TEST_F(ControllerTest, TheChoicesOfTheNextGesture)
{
    Ui_MainWindow* ui = window->ui;
    // Each interaction action sets its type; a sample of the table.
    const std::pair<QAction*, IT> types[] = {{ui->actionInsert, IT::itInsert},
                                             {ui->actionPlace_Center_Radius, IT::itPlaceCenterRadius},
                                             {ui->actionCsg_Split, IT::itCsgSplit},
                                             {ui->actionVox_Subtraction, IT::itVoxSubtraction},
                                             {ui->actionDynamics_2, IT::itSpeed},
                                             {ui->actionCapture_Alpha, IT::itCaptureAlpha},
                                             {ui->actionConstrain_Movement, IT::itConstrainTranslation}};
    for (const auto& [action, t] : types) {
        action->trigger();
        EXPECT_EQ(GLView::InteractionChosen, t) << action->objectName().toStdString();
    }
    // A disabled action ignores trigger(), so it is enabled first to let its choice through.
    ui->actionSplit_Plane->setEnabled(true);
    ui->actionSplit_Plane->trigger();
    EXPECT_EQ(static_cast<int>(view().SculptModeChosen), 58);
    // Returns to assemble mode for the selection, chain and tree steps that follow.
    ui->actionAssembly->trigger();

    // Select Element cycles the selection modes.
    std::vector<ComponentSelection> seen;
    // The slot is called directly, one step per call. Four calls give four different modes, so no
    // mode is skipped or repeated within a round.
    for (int i = 0; i < 4; ++i) {
        window->on_actionSelect_Element_triggered();
        seen.push_back(view().SelectionModeChosen);
    }
    EXPECT_EQ(seen, (std::vector<ComponentSelection>{ComponentSelection::csComponent, ComponentSelection::csPatch,
                                                     ComponentSelection::csAllPatches, ComponentSelection::csElement}));

    // The chain length: only with Base chosen, never below 0 by a step.
    view().IkLevel = -1;
    window->on_actionIK_Chain_2_triggered();
    EXPECT_EQ(view().IkLevel, -1) << "not with Pose";
    view().setInteraction(IT::itBase, false);
    // Two steps up take the level from -1 to 0 and then to 1, now that Base is the interaction.
    window->on_actionIK_Chain_2_triggered();
    window->on_actionIK_Chain_2_triggered();
    EXPECT_EQ(view().IkLevel, 1);
    // Three steps down from 1 give 0, 0 and 0. The steps stop at 0, and the value -1 is reached
    // again through the reset.
    window->on_actionIK_Chain_triggered();
    window->on_actionIK_Chain_triggered();
    window->on_actionIK_Chain_triggered();
    EXPECT_EQ(view().IkLevel, 0);
    window->on_actionIK_Chain_Reset_triggered();
    EXPECT_EQ(view().IkLevel, -1);

    // Shift+W toggles between Add To World and the last other tree mode.
    ui->actionAdd_To_Parent->trigger();
    EXPECT_EQ(view().TreeMode, TreeTarget::ttParent);
    // The key sits on the action that the next press should trigger. With Add To Parent in force
    // that is Add To World, and after the press the key moves to Add To Parent, so one key
    // switches back and forth.
    EXPECT_EQ(ui->actionAdd_To_World->shortcut(), QKeySequence(QStringLiteral("Shift+W")));
    type(Qt::Key_W, Qt::ShiftModifier);
    EXPECT_EQ(view().TreeMode, TreeTarget::ttWorld);
    EXPECT_EQ(ui->actionAdd_To_Parent->shortcut(), QKeySequence(QStringLiteral("Shift+W")));
    EXPECT_TRUE(ui->actionAdd_To_World->shortcut().isEmpty());
    // A frame and a relation to a child have no use with the world as the target, so their
    // controls are disabled in that mode. The combo box comes back with the parent mode.
    EXPECT_FALSE(window->FrameCombo->isEnabled());
    EXPECT_FALSE(ui->actionRelative_To_Child->isEnabled());
    type(Qt::Key_W, Qt::ShiftModifier);
    EXPECT_EQ(view().TreeMode, TreeTarget::ttParent);
    EXPECT_TRUE(window->FrameCombo->isEnabled());

    // The placement type comes back when the main slot changes.
    GLView::LastPlacement = IT::itDraw;
    // LastPlacement is written directly, as an earlier placement would have left it. Updating slot
    // 0 has to bring back both the interaction and the check mark of its action.
    window->updateActiveTool(0);
    EXPECT_TRUE(ui->actionPlace_End_To_End->isChecked());
    EXPECT_EQ(GLView::InteractionChosen, IT::itDraw);

    ui->actionDraw_Control->trigger();
    EXPECT_EQ(GLView::DrawStyle, 2);
    ui->actionFade_Out->trigger();
    EXPECT_EQ(GLView::StrokeProfile, StrokeProfileKind::spFadeOut);
    ui->actionVox_Alternate_Add->trigger();
    EXPECT_EQ(GLView::AlternateAdd, 1);
    // The request lives until the next frame step takes it.
    QSignalSpy backspace(ui->actionBackspace, &QAction::triggered);
    type(Qt::Key_Backspace);
    EXPECT_EQ(backspace.count(), 1);
    // Triggered directly and read on the next line, so no frame step can take the request in
    // between. The key press above is judged by its signal instead.
    ui->actionBackspace->trigger();
    EXPECT_TRUE(GLView::BackspaceRequest);
    ASSERT_TRUE(stepFrames(1));
    EXPECT_FALSE(GLView::BackspaceRequest);
}

// --- render ---

TEST_F(ControllerTest, TheRenderStyleActionsChangeTheImage)
{
    Ui_MainWindow* ui = window->ui;
    Rendering& r = Rendering::instance();
    // Returns the current frame with a mask that keeps its middle third in each direction. At a
    // width of 900 that is x from 301 to 599, which leaves out whatever is drawn near the edges.
    const auto centre = [&] {
        const tam::test::Image shot = harness->frameImage();
        const int w = shot.width, h = shot.height;
        return std::make_pair(shot, tam::test::PixelMask([w, h](int x, int y) {
                                  return x > w / 3 && x < 2 * w / 3 && y > h / 3 && y < 2 * h / 3;
                              }));
    };
    // The background is stored with 16 bits per channel and the image has 8. A value of 13107, for
    // example, becomes 51.
    const double grey = double(r.BackgroundColor.x) / 65535.0 * 255.0;
    struct Case {
        QAction* action;
        RenderStyle style;
        // Gives the expected value for channel 0, 1 or 2 on a scale from 0 to 255.
        std::function<double(int channel)> expected;
    };
    // The expected colours are those of a view with no mesh in its middle. Flat and MatCap show
    // the plain background and depth is 0. The normal (0, 0, 1) maps from the range -1 to 1 onto 0
    // to 255, which gives 127.5, 127.5 and 255.
    const Case cases[] = {
        {ui->actionRender_Flat, RenderStyle::rsFlat, [&](int) { return grey; }},
        {ui->actionRender_Depth, RenderStyle::rsDepth, [](int) { return 0.0; }},
        {ui->actionRender_Normals, RenderStyle::rsNormals, [](int c) { return c == 2 ? 255.0 : 127.5; }},
        {ui->actionRender_PBR, RenderStyle::rsPBR,
         [&](int) {
             // Follows the order of the renderer's own steps: the background in linear light,
             // times the exposure, then the tone curve with the gamma. Leaving one out would give
             // a different grey.
             return 255.0 * test::toneMapped(double(r.linearColor(r.BackgroundColor)[0]) * r.Exposure, r.Gamma);
         }},
        {ui->actionRender_MatCap, RenderStyle::rsMatCap, [&](int) { return grey; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        c.action->trigger();
        EXPECT_EQ(r.RenderStyle, c.style);
        EXPECT_TRUE(c.action->isChecked());
        ASSERT_TRUE(stepFrames(3));
        const auto [image, mask] = centre();
        // The expected picture is one flat colour in the size of the frame. A value such as 127.5
        // can't be stored in 8 bits, so the limit of 1.01 leaves room for rounding to either side.
        const tam::test::Image expected = tam::test::Image::generate(
            image.width, image.height, 3,
            [&](int, int, float* out) {
                for (int k = 0; k < 3; ++k)
                    out[k] = float(c.expected(k));
            },
            255.0f);
        EXPECT_TRUE(tam::test::imagesMatch(image, expected, tam::test::ImageLimits{1.01}, mask,
                                           "style " + std::to_string(static_cast<int>(c.style))));
    }

    // Circulate steps through the styles, Switch toggles MatCap and PBR.
    ui->actionRender_PBR->trigger();
    // Shift+R goes from PBR to Flat and then to Depth. Plain R goes to PBR from a style outside
    // its pair, here Depth, and from there to MatCap.
    type(Qt::Key_R, Qt::ShiftModifier);
    EXPECT_EQ(r.RenderStyle, RenderStyle::rsFlat);
    EXPECT_TRUE(ui->actionRender_Flat->isChecked());
    type(Qt::Key_R, Qt::ShiftModifier);
    EXPECT_EQ(r.RenderStyle, RenderStyle::rsDepth);
    type(Qt::Key_R);
    EXPECT_EQ(r.RenderStyle, RenderStyle::rsPBR);
    type(Qt::Key_R);
    EXPECT_EQ(r.RenderStyle, RenderStyle::rsMatCap);

    // What the style enables.
    EXPECT_FALSE(ui->actionBrush_Material->isEnabled());
    EXPECT_FALSE(ui->actionMaterial_2->isVisible());
    EXPECT_FALSE(ui->actionColor_4->isCheckable());
    ui->actionRender_PBR->trigger();
    EXPECT_TRUE(ui->actionBrush_Material->isEnabled());
    EXPECT_TRUE(ui->actionEnvironment_Rotation->isEnabled());
    EXPECT_TRUE(ui->actionColor_4->isCheckable());
    EXPECT_TRUE(ui->actionColor_4->isChecked());
    ui->actionRender_IDs->trigger();
    EXPECT_FALSE(ui->actionSSAO->isEnabled());
    EXPECT_FALSE(ui->actionBackface->isEnabled());
    ui->actionRender_MatCap->trigger();
    EXPECT_TRUE(ui->actionSSAO->isEnabled());
}

// The switches are read through pointers to the renderer's fields, so each action is checked
// against the setting it writes and not just against its own check mark. Each trigger must also
// announce one redraw.
TEST_F(ControllerTest, RenderSwitchesWriteTheSettingsAndAskForARedraw)
{
    Ui_MainWindow* ui = window->ui;
    Rendering& r = Rendering::instance();
    // The renderer's switches and colours outlive the window; later tests of
    // the process draw with them.
    struct Restore {
        Rendering& r;
        // Copied when the struct is made, before the test changes anything. r has to be declared
        // first, because members are initialised in the order of their declaration and these read
        // from it.
        const uint8_t contour = r.Contour, solidWire = r.SolidWire, wireframe = r.Wireframe;
        const wvec4 contourColor = r.ContourColor;
        // Runs on every way out of the test, including the early return of a failed ASSERT.
        ~Restore()
        {
            r.Contour = contour;
            r.SolidWire = solidWire;
            r.Wireframe = wireframe;
            r.ContourColor = contourColor;
        }
    } restore{r};
    QSignalSpy redraws(&Communicate::instance(), &Communicate::signalUpdateViews);
    const std::pair<QAction*, uint8_t*> toggles[] = {{ui->actionDepth_Test, &r.DepthTest},
                                                     {ui->actionGroups, &r.Groups},
                                                     {ui->action2_Sided, &r.TwoSided},
                                                     {ui->actionBackface, &r.Backface},
                                                     {ui->actionEdge_Detection, &r.EdgeDetection},
                                                     {ui->actionSSAO, &r.SSAO},
                                                     {ui->actionShow_Curves, &r.ShowCurves},
                                                     {ui->actionShow_Transparent, &r.ShowTransparent},
                                                     {ui->actionGlow, &r.Glow},
                                                     {ui->actionBloom, &r.Bloom},
                                                     {ui->actionNoise, &r.Noise}};
    for (const auto& [action, field] : toggles) {
        SCOPED_TRACE(action->objectName().toStdString());
        // Two rounds flip each switch and flip it back, so the setting ends as it began and no
        // start value has to be assumed.
        for (int round = 0; round < 2; ++round) {
            redraws.clear();
            // Cleared before each trigger, so a flag left by the previous one can't satisfy the
            // check.
            view().Dirty = false;
            action->trigger();
            EXPECT_EQ(bool(*field), action->isChecked());
            EXPECT_EQ(redraws.count(), 1);
            EXPECT_TRUE(view().Dirty) << "the view draws again";
        }
    }

    redraws.clear();
    const bool contour = r.Contour;
    ui->actionContour->trigger();
    EXPECT_NE(bool(r.Contour), contour);
    // Unlike the switches in the table, the contour sends no signal for a redraw.
    EXPECT_EQ(redraws.count(), 0);
    // Back as it was: the tests after this one in the process draw with it.
    ui->actionContour->trigger();
    EXPECT_EQ(bool(r.Contour), contour);

    // Solid Wire and Wireframe exclude each other.
    ui->actionWireframe->setChecked(false);
    // setChecked moves the check mark without emitting triggered, so the slot doesn't run. The
    // trigger that follows then checks the action and turns the setting on, whatever it was
    // before.
    ui->actionWireframe->trigger();
    EXPECT_TRUE(r.Wireframe);
    ui->actionSolid_Wire->setChecked(false);
    ui->actionSolid_Wire->trigger();
    EXPECT_TRUE(r.SolidWire);
    EXPECT_FALSE(r.Wireframe);
    EXPECT_FALSE(ui->actionWireframe->isChecked());
    // Turning Solid Wire off doesn't bring the wireframe back, so both end up off.
    ui->actionSolid_Wire->trigger();
    EXPECT_FALSE(r.SolidWire);
    EXPECT_FALSE(r.Wireframe);

    ui->actionDeactivate_Shader_Layers->setChecked(false);
    ui->actionDeactivate_Shader_Layers->trigger();
    EXPECT_TRUE(shaderLayersDeactivated);
    ui->actionDeactivate_Shader_Layers->trigger();
    EXPECT_FALSE(shaderLayersDeactivated);

    // Colours: a change announces itself once; the contour keeps its alpha.
    redraws.clear();
    window->setContourColor(wvec4{1, 2, 3, 0});
    // The passed alpha of 0 is replaced by 32768. The second call differs from the first in its
    // alpha alone, so it counts as no change and the signal count stays at 1.
    EXPECT_EQ(r.ContourColor.w, 32768);
    window->setContourColor(wvec4{1, 2, 3, 7});
    EXPECT_EQ(redraws.count(), 1);
    window->setLensChroma(wvec4{5, 6, 7, 0});
    EXPECT_EQ(view().LensChromaColor.w, 2816);
}

// Start values are read and compared with the result where the defaults don't matter, so most
// steps ask whether a switch flips and whether the controller, the view and the check mark agree.
TEST_F(ControllerTest, ViewSwitches)
{
    Ui_MainWindow* ui = window->ui;
    const bool info = view().DisplayInfo;
    type(Qt::Key_Home);
    EXPECT_NE(view().DisplayInfo, info);
    EXPECT_EQ(window->InfoShown, view().DisplayInfo);

    const bool pivots = view().ShowPivots;
    ui->actionPivots->trigger();
    EXPECT_NE(view().ShowPivots, pivots);
    EXPECT_EQ(ui->actionPivots->isChecked(), view().ShowPivots);

    type(Qt::Key_H);
    EXPECT_EQ(view().Handles, ui->actionHandles->isChecked());
    EXPECT_EQ(GLView::HandlesShown, view().Handles);

    ui->actionTrace_Mode->trigger();
    EXPECT_EQ(window->windowOpacity() < 1.0, ui->actionTrace_Mode->isChecked());

    ui->actionHi_res->setChecked(false);
    ui->actionHi_res->trigger();
    EXPECT_EQ(view().RenderScale, 2.0f);
    ui->actionHi_res->trigger();
    EXPECT_EQ(view().RenderScale, 1.0f);

    // Chroma changes only while idle.
    view().InAction = 1;
    // The check mark is set without running the slot, which is then called by hand. The first call
    // is refused because of InAction, and the same call succeeds once the view is idle.
    ui->actionLens_Chroma->setChecked(true);
    window->on_actionLens_Chroma_triggered();
    EXPECT_FALSE(view().LensChroma);
    view().InAction = 0;
    window->on_actionLens_Chroma_triggered();
    EXPECT_TRUE(view().LensChroma);

    // The environment follows the camera while on; off again, it is back.
    Rendering& r = Rendering::instance();
    const Matrix3<double> before = r.EnvironmentRotation;
    // The camera is turned before the switch goes on, so the environment is tied to a view that is
    // no longer the initial one.
    view().rotateCamera(0.3f, 0.2f, 0.1f);
    ui->actionEnvironment_Rotation->setChecked(true);
    window->on_actionEnvironment_Rotation_triggered();
    EXPECT_TRUE(r.RotateEnvironment);
    ui->actionEnvironment_Rotation->setChecked(false);
    window->on_actionEnvironment_Rotation_triggered();
    // The tolerance of 1e-12 accepts rounding in the matrix arithmetic but no visible turn.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(r.EnvironmentRotation[i][j], before[i][j], 1e-12);
}

// --- symmetry, snap, projection, frame ---

TEST_F(ControllerTest, SymmetryActionsFollowTheirRules)
{
    Ui_MainWindow* ui = window->ui;
    QAction* const mirror[3] = {ui->actionX_Mirror_Symmetry, ui->actionY_Mirror_Symmetry, ui->actionZ_Mirror_Symmetry};
    QAction* const rotation[3] = {ui->actionX_Rotation_Symmetry, ui->actionY_Rotation_Symmetry,
                                  ui->actionZ_Rotation_Symmetry};
    // Writes the six check marks as one string: mirrors for X, Y and Z, then rotations in the same
    // order. "-M--R-" is a mirror and a rotation, both on Y.
    const auto state = [&] {
        std::string s;
        for (int i = 0; i < 3; ++i)
            s += mirror[i]->isChecked() ? 'M' : '-';
        for (int i = 0; i < 3; ++i)
            s += rotation[i]->isChecked() ? 'R' : '-';
        return s;
    };
    type(Qt::Key_X);
    type(Qt::Key_Y);
    EXPECT_EQ(state(), "MM----") << "mirrors combine";
    // The rotation on Y clears the X mirror but keeps the Y mirror, since both of those act on the
    // same axis.
    type(Qt::Key_Y, Qt::ShiftModifier);
    EXPECT_EQ(state(), "-M--R-") << "a rotation clears the other axes";
    // The other way round, the new Z mirror clears the Y rotation and leaves the Y mirror, because
    // mirrors may stand together.
    type(Qt::Key_Z);
    EXPECT_EQ(state(), "-MM---") << "a mirror clears the other rotations";
    type(Qt::Key_Z);
    EXPECT_EQ(state(), "-M----") << "unchecking changes nothing else";
    EXPECT_FALSE(view().Symmetry.Mirror[0]);
    EXPECT_TRUE(view().Symmetry.Mirror[1]);
    EXPECT_FALSE(view().Symmetry.Rotation[1]);

    // While a sculpt stroke runs the switch goes back.
    ui->actionSculptClay->trigger();
    view().InAction = 1;
    // The key press toggles the check mark before the slot can refuse, so the slot has to set it
    // back. The unchanged string shows that it does.
    type(Qt::Key_X);
    EXPECT_EQ(state(), "-M----");
    view().InAction = 0;

    // The rotation count, with the panel's field following it.
    EXPECT_EQ(window->RotationItemsEdit->spinBox->value(), 6);
    type(Qt::Key_BracketRight, Qt::ShiftModifier);
    EXPECT_EQ(view().Symmetry.Rotations, 7);
    EXPECT_EQ(window->RotationItemsEdit->spinBox->value(), 7);
    // Made after the step from 6 to 7, so it counts nothing but what follows.
    QSignalSpy counts(window, &MainWindow::emitSymmetryRotationItems);
    view().Symmetry.Rotations = 1;
    // At a count of 1 the step down does nothing and sends no signal, so 1 is the lower limit.
    window->on_actionRotation_Items_3_triggered();
    EXPECT_EQ(view().Symmetry.Rotations, 1);
    EXPECT_EQ(counts.count(), 0);
    // This is the opposite direction: the panel's field writes its value into the view.
    window->RotationItemsEdit->spinBox->setValue(12);
    EXPECT_EQ(view().Symmetry.Rotations, 12);
}

// The prompts are answered by a handler in the test, so no dialog waits for a user. After them
// come the projections and frames, each set both by key and through its combo box.
TEST_F(ControllerTest, SnapProjectionAndFrame)
{
    Ui_MainWindow* ui = window->ui;
    // Ctrl-clicking Snap Grid edits the step; the snapping stays as it was.
    std::vector<QString> asked;
    // A number means that the prompt was confirmed with it, and an empty optional that it was
    // cancelled.
    std::optional<double> answer = 32.0;
    PromptAnswers answers;
    // Records each prompt as one string of title, label, value, minimum and maximum, so a single
    // comparison covers them all. answer is captured by reference, so changing it later changes
    // the reply to the next prompt.
    answers.floating = [&](const DoublePrompt& p) {
        asked.push_back(p.title + QLatin1Char('/') + p.label + QLatin1Char('/') + QString::number(p.value) +
                        QLatin1Char('/') + QString::number(p.minimum) + QLatin1Char('/') + QString::number(p.maximum));
        return answer;
    };
    setPromptAnswers(answers);
    ASSERT_TRUE(harness->holdModifiers(Qt::ControlModifier));
    ui->actionSnap_Grid->trigger();
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Snap Grid/Step/16/1/1000")});
    EXPECT_EQ(view().GridStep, 32.0f);
    // The click itself toggles the check mark, so the slot has to take that back when Ctrl turned
    // the click into a request to edit the step.
    EXPECT_FALSE(ui->actionSnap_Grid->isChecked());
    EXPECT_FALSE(view().SnapGrid);
    answer.reset();
    ui->actionSnap_Symmetry->trigger();
    EXPECT_EQ(asked.back(), QStringLiteral("Snap Symmetry/Threshold/0.5/0/1"));
    EXPECT_EQ(view().SnapSymmetryThreshold, 0.5f) << "cancelled";
    EXPECT_FALSE(view().SnapSymmetry);
    // Ctrl has to be up before the next trigger, or that would open a third prompt. The count of 2
    // afterwards confirms that none came.
    ASSERT_TRUE(harness->releaseModifiers(Qt::ControlModifier));
    ui->actionSnap_Grid->trigger();
    EXPECT_TRUE(view().SnapGrid);
    EXPECT_EQ(asked.size(), 2u);
    type(Qt::Key_Comma);
    EXPECT_EQ(view().SnapAxes, ui->actionSnap_Axes->isChecked());

    // Projections and frames, with their combo boxes following.
    const std::pair<Qt::Key, PickProjection> projections[] = {{Qt::Key_O, PickProjection::pjOnObject},
                                                              {Qt::Key_N, PickProjection::pjNormalPlane},
                                                              {Qt::Key_T, PickProjection::pjTangentPlane},
                                                              {Qt::Key_D, PickProjection::pjSameDepth}};
    for (const auto& [key, projection] : projections) {
        type(key);
        EXPECT_EQ(view().ProjectionMode, projection);
        // The combo box has the projections in the order of the enum, one place lower. On Object
        // sits at index 1, which is also the index chosen by hand below.
        EXPECT_EQ(window->ProjectionCombo->currentIndex(), static_cast<int>(projection) - 1);
    }
    type(Qt::Key_N, Qt::ShiftModifier);
    EXPECT_EQ(view().ProjectionMode, PickProjection::pjOnNormal);
    window->ProjectionCombo->setCurrentIndex(1);
    EXPECT_EQ(view().ProjectionMode, PickProjection::pjOnObject);
    // Not while a sculpt stroke runs.
    ui->actionSculptClay->trigger();
    view().InAction = 1;
    // The refused key must leave the combo box alone too, or it would name a projection that isn't
    // in force.
    type(Qt::Key_D);
    EXPECT_EQ(view().ProjectionMode, PickProjection::pjOnObject);
    EXPECT_EQ(window->ProjectionCombo->currentIndex(), 1);
    view().InAction = 0;

    type(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(view().FrameMode, FrameKind::fkWorld);
    EXPECT_EQ(window->FrameCombo->currentIndex(), 2);
    type(Qt::Key_F, Qt::ShiftModifier);
    EXPECT_EQ(view().FrameMode, FrameKind::fkElement);
    // Changing the index from code reaches the view as well, so a caller that moves the combo box
    // changes the frame with it.
    window->FrameCombo->setCurrentIndex(3);
    EXPECT_EQ(view().FrameMode, FrameKind::fkScreen);
}

// Keys, panel fields and stored brush values are checked against each other in both directions: a
// key has to show in the field, and a field has to write to the brush of the sculpt mode in force.
TEST_F(ControllerTest, BrushKeysAndFieldsFollowTheBrush)
{
    Ui_MainWindow* ui = window->ui;
    GLView::BrushRadius = 1900.0f;
    type(Qt::Key_BracketRight);
    EXPECT_EQ(GLView::BrushRadius, 2000.0f);
    EXPECT_EQ(window->SizeEdit->committedValue, 2000.0);
    // In sculpt mode the fields show the brush of the mode and its partners.
    ui->actionSculptAdd->trigger();
    EXPECT_FLOAT_EQ(float(window->StrengthEdit->committedValue), 0.1f);
    window->StrengthEdit->setValue(0.4);
    // The edited strength lands in brush 21, the one behind Add, and not in a value shared by the
    // brushes.
    EXPECT_FLOAT_EQ(brushProperties(21).Strength, 0.4f);
    ui->actionFlatten->trigger();
    EXPECT_FLOAT_EQ(float(window->ElevationEdit->committedValue), 0.05f);
    // One step raises the elevation from 0.05 to 0.1. With Shift added, the same key sets it to 0
    // outright and doesn't step down.
    type(Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(brushProperties(34).Elevation, 0.1f);
    type(Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(brushProperties(34).Elevation, 0.0f);
    EXPECT_FLOAT_EQ(float(window->FalloffEdit->maximum()), 0.95f);
}

// --- log ---

TEST_F(ControllerTest, TheLogLineShowsEachLevelAndReturnsToRest)
{
    ClickText* line = window->StatusLine;
    // Builds the line's whole style sheet from its two colours, so each check also covers the
    // layout part that must stay the same.
    const auto look = [](const char* background, const char* text) {
        return QStringLiteral("QLineEdit { background-color: #%1; color: #%2; text-align: left; border: none; "
                              "max-height: 16px; max-width: 512px; }")
            .arg(QLatin1String(background), QLatin1String(text));
    };
    Communicate& hub = Communicate::instance();
    Q_EMIT hub.LogInfo(QStringLiteral("info"), 0);
    EXPECT_EQ(line->styleSheet(), look("050", "fff"));
    Q_EMIT hub.LogInfo(QStringLiteral("warning"), 1);
    EXPECT_EQ(line->styleSheet(), look("efba00", "000"));
    Q_EMIT hub.LogInfo(QStringLiteral("error"), 2);
    EXPECT_EQ(line->styleSheet(), look("a00", "fff"));
    EXPECT_EQ(line->text(), QStringLiteral("error"));
    Q_EMIT hub.LogInfo(QStringLiteral("odd"), 5);
    EXPECT_EQ(line->styleSheet(), look("a00", "fff")) << "an unknown level keeps the colours";
    EXPECT_EQ(line->text(), QStringLiteral("odd"));
    QStringList lines = window->LogView->toPlainText().split(QLatin1Char('\n'));
    // Drops the line that was in the log before this test wrote to it. The prefix depends on the
    // level, and a message with an unknown level gets none.
    lines.removeFirst();
    EXPECT_EQ(lines, (QStringList{"[i] info", "[w] warning", "[e] error", "odd"}));

    // A message from a job's thread arrives on this one.
    std::thread job([&] { Q_EMIT hub.LogInfo(QStringLiteral("from a job"), 1); });
    // After the join the signal has been emitted but not yet handled. Delivery across threads is
    // queued, so the text arrives while the wait below processes events.
    job.join();
    ASSERT_TRUE(test::waitFor([&] { return line->text() == QStringLiteral("from a job"); }, 5000));

    // The line falls back to its resting colours by itself after a while, and the last message
    // stays readable.
    ASSERT_TRUE(test::waitFor([&] { return line->styleSheet() == look("222", "fff"); }, 6000));
    EXPECT_EQ(line->text(), QStringLiteral("from a job"));

    // A click on the line opens the panel above it, as wide as the line.
    QTest::mouseClick(line, Qt::LeftButton);
    ASSERT_NE(currentPopup, nullptr);
    EXPECT_EQ(window->LogView->width(), line->width());
    EXPECT_TRUE(window->LogView->isVisible());
    const QPoint bottom = window->LogView->mapToGlobal(QPoint(0, window->LogView->height()));
    // Compares the panel's lower edge with the line's upper edge in screen coordinates. Two pixels
    // of overlap are allowed for the frames.
    EXPECT_LE(bottom.y(), line->mapToGlobal(QPoint(0, 0)).y() + 2);
    currentPopup->close();
    QCoreApplication::processEvents();
    // A popup deletes its children when it is destroyed. Having no parent here means that the
    // panel was taken out in time and can be shown again.
    EXPECT_EQ(window->LogView->parent(), nullptr) << "the panel survives its popup";
}

// --- shortcuts window, panel, licence ---

TEST_F(ControllerTest, F12OpensAndClosesTheShortcutsWindow)
{
    type(Qt::Key_F12);
    ASSERT_TRUE(window->ShortcutsShown);
    ASSERT_NE(currentPopup, nullptr);
    const QList<QTableWidget*> tables = currentPopup->findChildren<QTableWidget*>();
    ASSERT_EQ(tables.size(), 3);
    QTableWidget* general = nullptr;
    QTableWidget* assemble = nullptr;
    // The tables are told apart by their first header, so the test doesn't depend on the order in
    // which they were created.
    for (QTableWidget* t : tables) {
        const QString title = t->horizontalHeaderItem(0)->text();
        general = title == QStringLiteral("General") ? t : general;
        assemble = title == QStringLiteral("Assemble") ? t : assemble;
    }
    ASSERT_NE(general, nullptr);
    ASSERT_NE(assemble, nullptr);
    EXPECT_TRUE(assemble->styleSheet().contains(QStringLiteral("#efba00"))) << "the mode in force is highlighted";
    QStringList names;
    bool toggle = false;
    QString panelKey;
    for (int row = 0; row < general->rowCount(); ++row) {
        names << general->item(row, 0)->text();
        toggle |= general->item(row, 0)->text() == QStringLiteral("Toggle Assemble/Sculpt") &&
                  general->item(row, 1)->text() == QStringLiteral("A");
        if (general->item(row, 0)->text() == QStringLiteral("Tools Panel"))
            panelKey = general->item(row, 1)->text();
    }
    EXPECT_TRUE(toggle);
    EXPECT_EQ(panelKey, QStringLiteral("`"));
    EXPECT_EQ(panelKey, window->ui->actionShow_Panel->shortcut().toString()) << "the row names the key that works";
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    // The General table lists the common actions and 21 further rows, so adding or removing a
    // fixed row means changing this number.
    EXPECT_EQ(general->rowCount(), window->CommonPlainTexts.size() + 21);
    // Every row of the Assemble table shows its key, also beside a sculpt key.
    for (int row = 0; row < assemble->rowCount(); ++row)
        EXPECT_FALSE(assemble->item(row, 1)->text().isEmpty()) << assemble->item(row, 0)->text().toStdString();

    type(Qt::Key_F12);
    EXPECT_FALSE(window->ShortcutsShown);
    // The popup goes away through the event loop and not at once, so its pointer is polled. The
    // flag above is already false when the key press returns.
    ASSERT_TRUE(test::waitFor([] { return currentPopup == nullptr; }, 5000));

    // In sculpt mode the sculpt table is the highlighted one.
    window->ui->actionSculpt->trigger();
    window->on_actionShortcuts_triggered();
    ASSERT_NE(currentPopup, nullptr);
    for (QTableWidget* t : currentPopup->findChildren<QTableWidget*>()) {
        const QString title = t->horizontalHeaderItem(0)->text();
        if (title != QStringLiteral("General")) {
            // Covers both mode tables at once: Sculpt must have the highlight colour and Assemble
            // must have lost it.
            EXPECT_EQ(t->styleSheet().contains(QStringLiteral("#efba00")), title == QStringLiteral("Sculpt"));
        }
    }
    currentPopup->close();
    ASSERT_TRUE(test::waitFor([this] { return !window->ShortcutsShown; }, 5000));
}

// Treats the panel as hidden when its splitter size is 0. The same slot has two uses: plain, it
// shows or hides the panel, and with Ctrl held it turns to the next page.
TEST_F(ControllerTest, ThePanelShowsHidesAndTurnsItsPages)
{
    QSplitter* splitter = window->ui->splitter;
    ASSERT_GT(splitter->sizes().value(1), 0);
    type(Qt::Key_QuoteLeft);
    EXPECT_EQ(splitter->sizes().value(1), 0);
    window->on_actionShow_Panel_triggered();
    EXPECT_GT(splitter->sizes().value(1), 0);
    ASSERT_TRUE(harness->holdModifiers(Qt::ControlModifier));
    window->OnPanelShow();
    EXPECT_EQ(window->ui->tabWidget->currentIndex(), 1);
    // Two more steps go from page 1 to page 2 and then wrap round to page 0.
    window->OnPanelShow();
    window->OnPanelShow();
    EXPECT_EQ(window->ui->tabWidget->currentIndex(), 0);
    ASSERT_TRUE(harness->releaseModifiers(Qt::ControlModifier));
    EXPECT_GT(splitter->sizes().value(1), 0);
}

TEST_F(ControllerTest, TheLicenceWindowShowsTheLicence)
{
    QString text;
    QSize size;
    PromptAnswers answers;
    // Runs in place of the user while the dialog is open. Text and size are copied out here,
    // because the dialog may be gone by the time the trigger returns.
    answers.dialog = [&](QDialog& dialog) {
        if (auto* view = dialog.findChild<QPlainTextEdit*>()) {
            text = view->toPlainText();
            EXPECT_TRUE(view->isReadOnly());
        }
        size = dialog.size();
        EXPECT_EQ(dialog.parent(), window);
        return 0;
    };
    setPromptAnswers(answers);
    window->ui->actionLicense->trigger();
    EXPECT_EQ(size, QSize(800, 400));
    EXPECT_TRUE(text.contains(QStringLiteral("GNU GENERAL PUBLIC LICENSE"))) << text.left(200).toStdString();
}

// --- blocking ---

TEST_F(ControllerTest, AJobBlocksTheInterfaceFromItsThreadUntilItEnds)
{
    Communicate& hub = Communicate::instance();
    std::thread start([&] { Q_EMIT hub.BlockAllActions(true, "Loading"); });
    // The join proves that the signal was emitted, yet the flag is still false: the handler waits
    // in the GUI thread's queue until events are processed there.
    start.join();
    EXPECT_FALSE(allActionsBlocked) << "set on the GUI thread only";
    ASSERT_TRUE(test::waitFor([] { return allActionsBlocked; }, 5000));
    EXPECT_EQ(allActionsBlockedName, "Loading");
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmInside);
    EXPECT_FALSE(window->ui->tabWidget->isEnabled());
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        EXPECT_FALSE(bar->isEnabled());
    QSignalSpy sculpt(window->ui->actionSculpt, &QAction::triggered);
    // Sculpt is reached neither by key nor otherwise while the block lasts. The same key works
    // again at the end, which shows that the block was the reason.
    type(Qt::Key_A);
    EXPECT_EQ(sculpt.count(), 0);
    window->close();
    EXPECT_TRUE(window->isVisible()) << "no close during a job";
    // A second block changes nothing, not the mode to return to.
    window->setAllBlocked(true, "Capturing");
    EXPECT_EQ(allActionsBlockedName, "Loading");

    std::thread end([&] { Q_EMIT hub.BlockAllActions(false, std::string()); });
    end.join();
    ASSERT_TRUE(test::waitFor([] { return !allActionsBlocked; }, 5000));
    // The mode before the block comes back. Had the second block stored the mode again, it would
    // have saved vmInside and the window would return to that.
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmAssemble);
    EXPECT_TRUE(window->ui->tabWidget->isEnabled());
    EXPECT_TRUE(window->AssembleToolBar->isEnabled());
    type(Qt::Key_A);
    EXPECT_EQ(sculpt.count(), 1);
}

// Emits the viewport's signal by hand, so no real gesture is needed. Files, insertion, history and
// sculpt choices are disabled, while the tree target and the group display remain available.
// resetAction has to undo all of it.
TEST_F(ControllerTest, AnInteractionDisablesWhatItMustNotMeet)
{
    Ui_MainWindow* ui = window->ui;
    Q_EMIT window->viewport->setInAction(true);
    EXPECT_FALSE(ui->actionOpen->isEnabled());
    EXPECT_FALSE(ui->actionInsert->isEnabled());
    EXPECT_FALSE(ui->historyTab->isEnabled());
    EXPECT_FALSE(ui->actionSculptClay->isEnabled());
    EXPECT_TRUE(ui->actionAdd_To_Parent->isEnabled());
    EXPECT_TRUE(ui->actionGroups->isEnabled());
    window->resetAction();
    EXPECT_TRUE(ui->actionOpen->isEnabled());
    EXPECT_TRUE(ui->historyTab->isEnabled());
    EXPECT_TRUE(ui->actionSculptClay->isEnabled());
}

// --- history and keys on the object under the cursor ---

TEST_F(ControllerTest, UndoPopDropsOnlyTheNewestEntry)
{
    // A window destroyed without closing leaves no handler behind that would
    // drop a second entry.
    {
        MainWindow gone(nullptr);
    }
    // Constructing the second window pointed the globals at it, and it is destroyed by now. They
    // have to name the fixture's window again before a key is typed.
    kitMainWindow = MainWindow::Instance = window;
    History& history = History::instance();
    // The plain pointer is kept to read the mesh later. The tool holds the mesh through Shared, so
    // it is valid until the tool is deleted.
    tam::Mesh* mesh = new tam::Mesh(tam::test::builtCube());
    Tool* tool = new Tool(Shared<Element>(mesh), mat34(), mat34(), Material());
    // The two keys act on the tool named here, as if the cursor were over it.
    view().HoverSample.Instance = tool;
    type(Qt::Key_M, Qt::ShiftModifier);
    type(Qt::Key_D, Qt::ShiftModifier);
    ASSERT_EQ(history.count(), 2);
    EXPECT_EQ(mesh->AttributeKind, AttributeLayout::Materials);
    history.undo();
    // Current is the index of the last applied entry. Two entries put it at 1, and one undo takes
    // it to 0.
    ASSERT_EQ(history.Current, 0);
    // The newest entry is undone already: it goes, the applied one stays.
    Q_EMIT Communicate::instance().UndoPop();
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(history.Current, 0);
    EXPECT_EQ(mesh->AttributeKind, AttributeLayout::Materials);
    // The newest entry applied: undone and dropped.
    Q_EMIT Communicate::instance().UndoPop();
    // With the one remaining entry applied, the signal undoes it before dropping it, so the mesh
    // loses the materials it had gained.
    EXPECT_EQ(history.count(), 0);
    EXPECT_EQ(mesh->AttributeKind, AttributeLayout::None);
    // On an empty history the signal has no effect.
    Q_EMIT Communicate::instance().UndoPop();
    EXPECT_EQ(history.count(), 0);
    // Cleared before the delete, so the view isn't left with a pointer to a tool that no longer
    // exists.
    view().HoverSample.Instance = nullptr;
    delete tool;
}

// Tab has to change the array's EdgeMode through the history, so that an undo brings the old value
// back.
TEST_F(ControllerTest, TabSwitchesTheEditingVariantOfTheToolUnderTheCursor)
{
    History& history = History::instance();
    auto* array =
        new Array(Shared<Element>(new Curve({vec3(0, 0, 0), vec3(1, 0, 0), vec3(2, 0, 0)}, false, BoundsMode::BoxOnly)),
                  new Tool(Shared<Element>(new tam::Mesh(tam::test::builtCube())), mat34(), mat34(), Material()),
                  mat34(), ArrayKind::Plain, nullptr, mat34(), mat34(), Material());
    const uint8_t mode = array->EdgeMode;
    view().HoverSample.Instance = array;
    type(Qt::Key_Tab);
    EXPECT_NE(array->EdgeMode, mode);
    ASSERT_EQ(history.count(), 1);
    history.undo();
    EXPECT_EQ(array->EdgeMode, mode);
    // Nothing under the cursor: nothing happens.
    view().HoverSample.Instance = nullptr;
    type(Qt::Key_Tab);
    type(Qt::Key_D, Qt::ShiftModifier);
    // An undone entry stays in the history for a redo, so the count is still 1. Neither key added
    // an entry without a tool under the cursor.
    EXPECT_EQ(history.count(), 1);
    // The entry refers to the array, so the history is emptied before the array is deleted.
    history.clear();
    delete array;
}

} // namespace
