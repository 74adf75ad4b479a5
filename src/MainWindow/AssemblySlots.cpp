// The Assembly menu and the mode actions: what the next gesture in the
// viewport does while assembling, where new objects go in the tree, what a
// transform acts on, and the switch between Assemble and Sculpt mode.
#include "MainWindow/mainwindow.h"

#include "Viewport/GLView.h"
#include "Widgets/Prompts.h"
#include "Widgets/SmallWidgets.h"

namespace {

using IT = tam::InteractionType;

// The key is kept in one constant because chooseTreeMode moves it from one menu action to another.
// Qt treats a shortcut held by two enabled actions in one window as ambiguous and triggers
// neither.
const QKeySequence kWorldToggleKey(QStringLiteral("Shift+W"));

} // namespace

// --- the mode guard ---

bool MainWindow::enterAssemble()
{
    // A true result tells the caller to go on, a false one to drop the request. When Assemble is
    // already the mode, viewIdle() is not asked, so a running gesture refuses a call here only if
    // the mode would have to change.
    if (tam::GLView::ModeChosen != tam::ViewMode::vmAssemble) {
        // The mode does not change under a running gesture.
        if (!viewIdle())
            return false;
        // The switch comes before the return, so a caller sets its interaction or pivot after the
        // mode change and not before it.
        setAssembleMode(true);
    }
    return true;
}

// Common path of the interaction slots below. A refused mode switch leaves the current interaction
// as it was. The second argument is false here, while pickTool passes true for the pick that
// restoreInteraction later ends.
void MainWindow::chooseInteraction(tam::InteractionType type)
{
    if (enterAssemble())
        view().setInteraction(type, false);
}

void MainWindow::on_actionAssembly_triggered()
{
    // Unlike enterAssemble, this calls setAssembleMode even when Assemble is already chosen.
    // During a gesture the click is dropped without a message.
    if (viewIdle())
        setAssembleMode(true);
}

void MainWindow::on_actionSculpt_triggered()
{
    if (viewIdle())
        setSculptMode(true);
}

void MainWindow::on_actionBackspace_triggered()
{
    // Raises a flag on GLView and does nothing else: neither the mode nor a running gesture is
    // looked at here.
    tam::GLView::BackspaceRequest = true;
}

// --- interaction types ---

void MainWindow::on_actionInsert_triggered()
{
    // From here down to on_actionCsg_Split_triggered the slots hold no logic beyond their
    // InteractionType; the mode guard sits in chooseInteraction. A new type that can become
    // LastPlacement also needs a case in updateActiveTool, or its action will not be checked
    // there.
    chooseInteraction(IT::itInsert);
}
void MainWindow::on_actionPlace_Center_Radius_triggered()
{
    chooseInteraction(IT::itPlaceCenterRadius);
}
void MainWindow::on_actionPlace_End_To_End_triggered()
{
    chooseInteraction(IT::itPlaceEnds);
}
void MainWindow::on_actionInsertPaint_triggered()
{
    chooseInteraction(IT::itInsertPaint);
}
void MainWindow::on_actionMultiply_triggered()
{
    chooseInteraction(IT::itMultiply);
}
void MainWindow::on_actionCapture_Mesh_triggered()
{
    chooseInteraction(IT::itCaptureMesh);
}
void MainWindow::on_actionCapture_Alpha_triggered()
{
    chooseInteraction(IT::itCaptureAlpha);
}
void MainWindow::on_actionInverse_Kinematics_triggered()
{
    // This selects itBase, the type that the three IK Chain slots test for before they touch
    // IkLevel.
    chooseInteraction(IT::itBase);
}
void MainWindow::on_actionAsmPose_triggered()
{
    chooseInteraction(IT::itPose);
}
void MainWindow::on_actionAsmMove_triggered()
{
    chooseInteraction(IT::itMove);
}
void MainWindow::on_actionAsmRotate_triggered()
{
    chooseInteraction(IT::itRotate);
}
void MainWindow::on_actionAsmScale_triggered()
{
    chooseInteraction(IT::itScale);
}
void MainWindow::on_actionAsmMirror_triggered()
{
    chooseInteraction(IT::itMirror);
}
void MainWindow::on_actionAsmRotateScale_triggered()
{
    chooseInteraction(IT::itRotateScale);
}
void MainWindow::on_actionRotation_Multiplicity_triggered()
{
    chooseInteraction(IT::itRotateMultiplicity);
}
void MainWindow::on_actionMaterial_triggered()
{
    chooseInteraction(IT::itMaterial);
}
void MainWindow::on_actionLink_triggered()
{
    chooseInteraction(IT::itLink);
}
void MainWindow::on_actionUnlink_triggered()
{
    chooseInteraction(IT::itUnlink);
}
void MainWindow::on_actionConstrain_Rotation_triggered()
{
    chooseInteraction(IT::itConstrainRotation);
}
void MainWindow::on_actionConstrain_Movement_triggered()
{
    chooseInteraction(IT::itConstrainTranslation);
}
void MainWindow::on_actionAsmAlign_triggered()
{
    chooseInteraction(IT::itAlign);
}
void MainWindow::on_actionMatch_Pivot_triggered()
{
    chooseInteraction(IT::itMatchPivot);
}
void MainWindow::on_actionReplace_Tool_triggered()
{
    chooseInteraction(IT::itReplaceTool);
}
void MainWindow::on_actionDynamics_2_triggered()
{
    chooseInteraction(IT::itSpeed);
}
void MainWindow::on_actionSet_Parent_triggered()
{
    chooseInteraction(IT::itSetParent);
}
void MainWindow::on_actionFlip_Normals_3_triggered()
{
    chooseInteraction(IT::itFlipNormals);
}
void MainWindow::on_actionDistribute_On_Surface_triggered()
{
    chooseInteraction(IT::itDistributeOnSurface);
}
void MainWindow::on_actionVox_Union_triggered()
{
    chooseInteraction(IT::itVoxUnion);
}
void MainWindow::on_actionVox_Intersection_triggered()
{
    chooseInteraction(IT::itVoxIntersection);
}
void MainWindow::on_actionVox_Subtraction_triggered()
{
    chooseInteraction(IT::itVoxSubtraction);
}
void MainWindow::on_actionCsg_Union_triggered()
{
    chooseInteraction(IT::itCsgUnion);
}
void MainWindow::on_actionCsg_Intersection_triggered()
{
    chooseInteraction(IT::itCsgIntersection);
}
void MainWindow::on_actionCsg_Subtraction_triggered()
{
    chooseInteraction(IT::itCsgSubtraction);
}
void MainWindow::on_actionCsg_Contour_triggered()
{
    chooseInteraction(IT::itCsgContour);
}
void MainWindow::on_actionCsg_Cut_triggered()
{
    chooseInteraction(IT::itCsgCut);
}
void MainWindow::on_actionCsg_Clip_triggered()
{
    chooseInteraction(IT::itCsgClip);
}
void MainWindow::on_actionCsg_Split_triggered()
{
    chooseInteraction(IT::itCsgSplit);
}

void MainWindow::on_actionCsg_Alternate_Add_triggered()
{
    // AlternateAdd is a static setting of the view, so choosing it neither enters Assemble mode
    // nor changes the current interaction. The voxel slot below writes the same variable, and the
    // later choice wins.
    tam::GLView::AlternateAdd = tam::aaMeshBoolean;
}

void MainWindow::on_actionVox_Alternate_Add_triggered()
{
    tam::GLView::AlternateAdd = tam::aaVoxelBoolean;
}

// --- what transforms act on ---

void MainWindow::on_actionObject_Pivot_triggered()
{
    // The three pivot slots set one shared mode, so each choice replaces the one before. If
    // enterAssemble refuses, the old pivot mode stays.
    if (enterAssemble())
        view().setPivotMode(tam::PivotMode::pvObjectPivot);
}

void MainWindow::on_actionObject_triggered()
{
    if (enterAssemble())
        view().setPivotMode(tam::PivotMode::pvObject);
}

void MainWindow::on_actionPivot_triggered()
{
    if (enterAssemble())
        view().setPivotMode(tam::PivotMode::pvPivot);
}

// --- the pose chain ---

void MainWindow::on_actionIK_Chain_triggered()
{
    // The test for > 0 stops the countdown at 0. At the reset value -1 it fails as well, so this
    // action cannot leave the reset state; the counting-up slot can.
    if (tam::GLView::ModeChosen == tam::ViewMode::vmAssemble && tam::GLView::Interaction == IT::itBase &&
        view().IkLevel > 0)
        --view().IkLevel;
}

void MainWindow::on_actionIK_Chain_2_triggered()
{
    // Counting up from the reset value -1 gives 0 first, then 1.
    if (tam::GLView::ModeChosen == tam::ViewMode::vmAssemble && tam::GLView::Interaction == IT::itBase)
        ++view().IkLevel;
}

void MainWindow::on_actionIK_Chain_Reset_triggered()
{
    // Counting down ends at 0, so -1 is reached through this reset and stays distinct from level
    // 0.
    if (tam::GLView::ModeChosen == tam::ViewMode::vmAssemble && tam::GLView::Interaction == IT::itBase)
        view().IkLevel = -1;
}

// --- where new objects go ---

void MainWindow::chooseTreeMode(tam::TreeTarget mode)
{
    // The guard comes first so that a refusal leaves the shortcuts, TreeMode and the frame
    // controls as they were, still matching each other.
    if (!enterAssemble())
        return;
    // Indexed by the numeric value of TreeTarget, so the order of the entries must match the enum:
    // World, Scene, Parent, Child. A reordered or longer enum needs this table changed too.
    QAction* const chosen[4] = {ui->actionAdd_To_World, ui->actionAdd_To_Scene, ui->actionAdd_To_Parent,
                                ui->actionAdd_To_Child};
    // Shift+W always toggles between Add To World and the last other mode.
    if (mode == tam::TreeTarget::ttWorld) {
        // The old TreeMode has to be read before it is overwritten below, since it names the
        // action to go back to. Coming from Add To Scene, Shift+W leaves Add To World and goes to
        // Add To Scene, so the next press triggers Scene.
        QAction* back = chosen[static_cast<int>(view().TreeMode)];
        ui->actionAdd_To_World->setShortcut(QKeySequence());
        back->setShortcut(kWorldToggleKey);
        view().TreeMode = mode;
        enableAddToWorld(true);
        return;
    }
    // The way back: the chosen action gives up the key and Add To World takes it, so the next
    // Shift+W enters the World branch above.
    chosen[static_cast<int>(mode)]->setShortcut(QKeySequence());
    ui->actionAdd_To_World->setShortcut(kWorldToggleKey);
    view().TreeMode = mode;
    enableAddToWorld(false);
}

void MainWindow::on_actionAdd_To_Scene_triggered()
{
    chooseTreeMode(tam::TreeTarget::ttScene);
}

void MainWindow::on_actionAdd_To_Parent_triggered()
{
    chooseTreeMode(tam::TreeTarget::ttParent);
}

void MainWindow::on_actionAdd_To_Child_triggered()
{
    chooseTreeMode(tam::TreeTarget::ttChild);
}

void MainWindow::on_actionAdd_To_World_triggered()
{
    chooseTreeMode(tam::TreeTarget::ttWorld);
}

// Called by chooseTreeMode on each accepted choice. True greys out the controls that pick another
// frame, false gives them back.
void MainWindow::enableAddToWorld(bool v)
{
    // With Add To World transforms always use the world frame.
    ui->actionRelative_To_Child->setEnabled(!v);
    // The combo box may be null, hence the test; the menu action is used without one.
    if (FrameCombo)
        FrameCombo->setEnabled(!v);
}

void MainWindow::enableAddToWorld()
{
    // The form without an argument stands for switching Add To World on. It sets the controls
    // only; TreeMode and the shortcuts are left alone.
    enableAddToWorld(true);
}

void MainWindow::on_actionRelative_To_Child_triggered()
{
    // Qt toggles a checkable action before it emits triggered(), so isChecked() is already the new
    // state here. While Add To World is on, enableAddToWorld keeps this action disabled.
    if (enterAssemble())
        view().PlacementMode = ui->actionRelative_To_Child->isChecked() ? tam::PlaceMode::plRelativeToChild
                                                                        : tam::PlaceMode::plMatchHierarchy;
}

// --- tool slots and picking ---

void MainWindow::pickTool(bool v)
{
    // The guard covers both values of v, so ending a pick goes through it as well as starting one.
    if (!enterAssemble())
        return;
    if (v)
        view().setInteraction(IT::itPick, true);
    else
        view().restoreInteraction();
}

void MainWindow::unpick()
{
    // Ends a pick without the mode guard, so unlike pickTool(false) it cannot switch the mode.
    view().restoreInteraction();
}

// The argument is ignored: what gets activated depends on GLView::LastPlacement alone. The
// matching menu action is checked and the placement becomes the current interaction again, without
// passing the mode guard.
void MainWindow::updateActiveTool(int)
{
    QAction* action = nullptr;
    switch (tam::GLView::LastPlacement) {
    case IT::itInsert:
        action = ui->actionInsert;
        break;
    case IT::itPlaceCenterRadius:
        action = ui->actionPlace_Center_Radius;
        break;
    case IT::itPlaceEnds:
    // Drawing shares the End To End action, but the call at the end still passes LastPlacement, so
    // itDraw stays itDraw although the other action is checked.
    case IT::itDraw:
        action = ui->actionPlace_End_To_End;
        break;
    case IT::itInsertPaint:
        action = ui->actionInsertPaint;
        break;
    case IT::itMultiply:
        action = ui->actionMultiply;
        break;
    case IT::itDistributeOnSurface:
        action = ui->actionDistribute_On_Surface;
        break;
    default:
        // Returning here keeps the null action from being used below and leaves the current
        // interaction alone.
        return;
    }
    // setChecked() does not emit triggered(), so the action's own slot does not run. That is why
    // the interaction is set explicitly on the next line.
    action->setChecked(true);
    view().setInteraction(tam::GLView::LastPlacement, false);
}

// --- Draw options ---

void MainWindow::on_actionClosed_triggered()
{
    // The new check state is passed straight on, without the mode guard, so this option can change
    // in either mode.
    view().setDrawClosed(ui->actionClosed->isChecked());
}

void MainWindow::on_actionSmooth_Draw_triggered()
{
    view().setSmoothDraw(ui->actionSmooth_Draw->isChecked());
}

// The draw-symmetry actions are taken off the form when the window is built,
// so these slots are reached only while a form still carries them.

void MainWindow::checkDrawSymmetry(QAction* action, bool mirror, int axis)
{
    // Both tables are indexed by axis, 0 for X, 1 for Y and 2 for Z, and must keep the same order.
    // Entries may be null, which the tests below allow for.
    QAction* const mirrors[3] = {ui->actionDraw_X_Mirror, ui->actionDraw_Y_Mirror, ui->actionDraw_Z_Mirror};
    QAction* const rotations[3] = {ui->actionDraw_X_Rotation, ui->actionDraw_Y_Rotation, ui->actionDraw_Z_Rotation};
    // Switching a rotation on clears rotations and mirrors of the other two axes; switching a
    // mirror on clears only their rotations. With X and Y Mirror on, choosing X Rotation clears Y
    // Mirror and keeps X Mirror. Mirrors on several axes can thus stand together.
    if (action && action->isChecked())
        for (int other = 0; other < 3; ++other) {
            if (other == axis)
                continue;
            if (rotations[other])
                rotations[other]->setChecked(false);
            if (!mirror && mirrors[other])
                mirrors[other]->setChecked(false);
        }
    // Runs after a switch-off too, so the view also learns of a cleared symmetry.
    applyDrawSymmetry();
}

void MainWindow::applyDrawSymmetry()
{
    // A missing action reads as switched off.
    const auto checked = [](const QAction* a) { return a && a->isChecked(); };
    tam::SymmetrySwitches s;
    s.Mirror[0] = checked(ui->actionDraw_X_Mirror);
    s.Mirror[1] = checked(ui->actionDraw_Y_Mirror);
    s.Mirror[2] = checked(ui->actionDraw_Z_Mirror);
    s.Rotation[0] = checked(ui->actionDraw_X_Rotation);
    s.Rotation[1] = checked(ui->actionDraw_Y_Rotation);
    s.Rotation[2] = checked(ui->actionDraw_Z_Rotation);
    // The whole set is handed over below, so the count must be carried across; otherwise a click
    // on a mirror would reset the number of rotations.
    s.Rotations = view().DrawSymmetry.Rotations;
    view().setDrawSymmetry(s);
}

void MainWindow::on_actionDraw_X_Mirror_triggered()
{
    checkDrawSymmetry(ui->actionDraw_X_Mirror, true, 0);
}
void MainWindow::on_actionDraw_Y_Mirror_triggered()
{
    checkDrawSymmetry(ui->actionDraw_Y_Mirror, true, 1);
}
void MainWindow::on_actionDraw_Z_Mirror_triggered()
{
    checkDrawSymmetry(ui->actionDraw_Z_Mirror, true, 2);
}
void MainWindow::on_actionDraw_X_Rotation_triggered()
{
    checkDrawSymmetry(ui->actionDraw_X_Rotation, false, 0);
}
void MainWindow::on_actionDraw_Y_Rotation_triggered()
{
    checkDrawSymmetry(ui->actionDraw_Y_Rotation, false, 1);
}
void MainWindow::on_actionDraw_Z_Rotation_triggered()
{
    checkDrawSymmetry(ui->actionDraw_Z_Rotation, false, 2);
}

void MainWindow::showDrawRotationCount()
{
    if (QAction* action = ui->actionDraw_Rotation_Items) {
        const QString count = QString::number(view().DrawSymmetry.Rotations);
        action->setText(QStringLiteral("Rotation Items (") + count + QLatin1Char(')'));
        // The icon text carries the bare number, for places that show it in place of the full
        // text: a count of 6 gives "Rotation Items (6)" and "6".
        action->setIconText(count);
    }
}

void MainWindow::on_actionDraw_Rotation_Items_2_triggered()
{
    ++view().DrawSymmetry.Rotations;
    showDrawRotationCount();
}

void MainWindow::on_actionDraw_Rotation_Items_3_triggered()
{
    // Counting down stops at 1, so the count never reaches zero by this action.
    if (view().DrawSymmetry.Rotations > 1)
        --view().DrawSymmetry.Rotations;
    showDrawRotationCount();
}

void MainWindow::on_actionDraw_Rotation_Items_triggered()
{
    tam::IntPrompt prompt;
    prompt.parent = this;
    prompt.title = QStringLiteral("Draw Rotation Symmetry");
    prompt.label = QStringLiteral("Items");
    prompt.value = view().DrawSymmetry.Rotations;
    prompt.minimum = 2;
    prompt.maximum = 1000;
    prompt.step = 1;
    // Without an answer the optional is empty and the old count stays.
    if (const std::optional<int> answer = tam::askInt(prompt))
        view().DrawSymmetry.Rotations = *answer;
    showDrawRotationCount();
}
