// The Sculpt menu: the brush of the next stroke and the component
// selection mode.
#include "MainWindow/mainwindow.h"

#include "Viewport/GLView.h"

namespace {

using SM = tam::SculptMode;
using CS = tam::ComponentSelection;

} // namespace

// Callers must test the result: false means the mode would have had to change while the view was
// busy, and nothing was touched. When Sculpt is already in force the answer is true at once,
// without asking whether the view is idle.
bool MainWindow::enterSculpt()
{
    if (tam::GLView::ModeChosen != tam::ViewMode::vmSculpt) {
        // The mode does not change under a running gesture.
        if (!viewIdle())
            return false;
        // This is the window's own switch into the Sculpt mode, taking a bool; the view's
        // setSculptMode, called in chooseSculptMode, takes the brush.
        setSculptMode(true);
    }
    return true;
}

// The common path of the brush slots below. The window enters Sculpt first and the view gets its
// brush afterwards; if entering is refused, the previous brush stays.
void MainWindow::chooseSculptMode(tam::SculptMode mode)
{
    if (enterSculpt())
        view().setSculptMode(mode);
}

// The names follow Qt's on_object_signal pattern, by which connectSlotsByName finds slots at run
// time. Renaming an action without its slot still compiles, but a connection made that way is
// lost.
void MainWindow::on_actionMove_triggered()
{
    chooseSculptMode(SM::smMove);
}

void MainWindow::on_actionRotate_triggered()
{
    chooseSculptMode(SM::smRotate);
}

void MainWindow::on_actionScale_triggered()
{
    chooseSculptMode(SM::smScale);
}

void MainWindow::on_actionMirror_triggered()
{
    chooseSculptMode(SM::smMirror);
}

void MainWindow::on_actionScale_Direction_triggered()
{
    chooseSculptMode(SM::smScaleDirection);
}

void MainWindow::on_actionChisel_triggered()
{
    chooseSculptMode(SM::smChisel);
}

void MainWindow::on_actionCarve_triggered()
{
    chooseSculptMode(SM::smCarve);
}

void MainWindow::on_actionCrease_triggered()
{
    chooseSculptMode(SM::smCrease);
}

void MainWindow::on_actionRidge_triggered()
{
    chooseSculptMode(SM::smRidge);
}

// Add or Sub and Center or Ends are not separate settings: each of the four combinations is a
// brush of its own, so choosing one replaces the whole choice.
void MainWindow::on_actionAdd_Stamp_Center_triggered()
{
    chooseSculptMode(SM::smAddStampCenter);
}

void MainWindow::on_actionSub_Stamp_Center_triggered()
{
    chooseSculptMode(SM::smSubStampCenter);
}

void MainWindow::on_actionAdd_Stamp_Ends_triggered()
{
    chooseSculptMode(SM::smAddStampEnds);
}

void MainWindow::on_actionSub_Stamp_Ends_triggered()
{
    chooseSculptMode(SM::smSubStampEnds);
}

// Picks smAdd, which is distinct from the two Add Stamp brushes above.
void MainWindow::on_actionSculptAdd_triggered()
{
    chooseSculptMode(SM::smAdd);
}

void MainWindow::on_actionSculptSub_triggered()
{
    chooseSculptMode(SM::smSub);
}

void MainWindow::on_actionSculptClay_triggered()
{
    chooseSculptMode(SM::smClay);
}

void MainWindow::on_actionSculptScrape_triggered()
{
    chooseSculptMode(SM::smScrape);
}

void MainWindow::on_actionDeform_triggered()
{
    chooseSculptMode(SM::smDeform);
}

void MainWindow::on_actionDeform_Volume_triggered()
{
    chooseSculptMode(SM::smDeformVolume);
}

void MainWindow::on_actionRelax_triggered()
{
    chooseSculptMode(SM::smRelax);
}

void MainWindow::on_actionSmooth_triggered()
{
    chooseSculptMode(SM::smSmooth);
}

void MainWindow::on_actionGrow_triggered()
{
    chooseSculptMode(SM::smGrow);
}

void MainWindow::on_actionPinch_triggered()
{
    chooseSculptMode(SM::smPinch);
}

void MainWindow::on_actionTwist_triggered()
{
    chooseSculptMode(SM::smTwist);
}

void MainWindow::on_actionFlatten_triggered()
{
    chooseSculptMode(SM::smFlatten);
}

// Paint, Fill and Gradient choose the enumerators that end in Material, so a search for the action
// name alone misses part of the link.
void MainWindow::on_actionPaint_triggered()
{
    chooseSculptMode(SM::smPaintMaterial);
}

void MainWindow::on_actionFill_triggered()
{
    chooseSculptMode(SM::smFillMaterial);
}

void MainWindow::on_actionGradient_triggered()
{
    chooseSculptMode(SM::smGradientMaterial);
}

void MainWindow::on_actionErase_Component_triggered()
{
    chooseSculptMode(SM::smEraseComponent);
}

void MainWindow::on_actionErase_Patch_triggered()
{
    chooseSculptMode(SM::smErasePatch);
}

void MainWindow::on_actionErase_Feature_triggered()
{
    chooseSculptMode(SM::smEraseFeature);
}

// The plain form and the Scale, Deform and Inflate forms are four separate modes, not one mode
// with an option.
void MainWindow::on_actionExtrude_triggered()
{
    chooseSculptMode(SM::smExtrude);
}

void MainWindow::on_actionExtrude_Scale_triggered()
{
    chooseSculptMode(SM::smExtrudeScale);
}

void MainWindow::on_actionExtrude_Deform_triggered()
{
    chooseSculptMode(SM::smExtrudeDeform);
}

void MainWindow::on_actionExtrude_Inflate_triggered()
{
    chooseSculptMode(SM::smExtrudeInflate);
}

void MainWindow::on_actionBevel_triggered()
{
    chooseSculptMode(SM::smBevel);
}

// The four Tear actions put the variant first, while their enumerators put Tear first: Normal_Tear
// goes with smTearNormal.
void MainWindow::on_actionNormal_Tear_triggered()
{
    chooseSculptMode(SM::smTearNormal);
}

void MainWindow::on_actionScale_Tear_triggered()
{
    chooseSculptMode(SM::smTearScale);
}

void MainWindow::on_actionInflate_Tear_triggered()
{
    chooseSculptMode(SM::smTearInflate);
}

void MainWindow::on_actionDeform_Tear_triggered()
{
    chooseSculptMode(SM::smTearDeform);
}

void MainWindow::on_actionCut_Plane_triggered()
{
    chooseSculptMode(SM::smCutPlane);
}

void MainWindow::on_actionClip_Plane_triggered()
{
    chooseSculptMode(SM::smClipPlane);
}

void MainWindow::on_actionSub_Plane_triggered()
{
    chooseSculptMode(SM::smSubPlane);
}

// The digit in the action matches the digit in the enumerator, from 0 to 4. Nothing is computed
// from it, so a further pattern needs its own action, slot and enumerator.
void MainWindow::on_actionPattern_0_triggered()
{
    chooseSculptMode(SM::smPattern0);
}

void MainWindow::on_actionPattern_1_triggered()
{
    chooseSculptMode(SM::smPattern1);
}

void MainWindow::on_actionPattern_2_triggered()
{
    chooseSculptMode(SM::smPattern2);
}

void MainWindow::on_actionPattern_3_triggered()
{
    chooseSculptMode(SM::smPattern3);
}

void MainWindow::on_actionPattern_4_triggered()
{
    chooseSculptMode(SM::smPattern4);
}

void MainWindow::on_actionSplit_Plane_triggered()
{
    chooseSculptMode(SM::smSplitPlane);
}

// --- component selection ---

void MainWindow::on_actionSelect_Patch_triggered()
{
    // Sets what is selected and leaves the brush alone, though it may switch the window to Sculpt
    // like a brush slot. A refused switch leaves the selection mode unchanged.
    if (enterSculpt())
        view().setSelectionMode(CS::csPatch);
}

void MainWindow::on_actionSelect_All_Patches_triggered()
{
    if (enterSculpt())
        view().setSelectionMode(CS::csAllPatches);
}

void MainWindow::on_actionSelect_Component_triggered()
{
    if (enterSculpt())
        view().setSelectionMode(CS::csComponent);
}

// Unlike the three slots above, this one never enters Sculpt, and it needs an idle view even when
// Sculpt is already in force.
void MainWindow::on_actionSelect_Element_triggered()
{
    // Cycles Element, Component, Patch, All Patches in the mode in force.
    if (!viewIdle())
        return;
    // Steps from the mode the view has now, so a direct choice moves the starting point: after
    // Select Patch, one trigger gives All Patches and the next gives Element. There is no default,
    // so another value would be left as it is.
    switch (view().SelectionModeChosen) {
    case CS::csElement:
        view().setSelectionMode(CS::csComponent);
        break;
    case CS::csComponent:
        view().setSelectionMode(CS::csPatch);
        break;
    case CS::csPatch:
        view().setSelectionMode(CS::csAllPatches);
        break;
    case CS::csAllPatches:
        // Closes the ring. Of these four slots only this one can choose csElement.
        view().setSelectionMode(CS::csElement);
        break;
    }
}
