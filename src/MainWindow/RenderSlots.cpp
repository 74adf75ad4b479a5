// The Render menu and the render setters: render switches, colours, the
// render style with the panel sections that depend on it, the background
// and the environment. A change that shows in the image is announced with
// the hub's signalUpdateViews.
#include "MainWindow/mainwindow.h"

#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "Scene/Communicate.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/Collapsible.h"
#include "Widgets/ColorWidgets.h"
#include "Widgets/Tools/ToolView.h"

#include <QApplication>

namespace {

// The alpha the contour colour and the lens chroma keep, whatever is chosen.
constexpr uint16_t kContourAlpha = 32768;
constexpr uint16_t kLensChromaAlpha = 2816;

// Returned by reference, so the slots write straight into the one shared settings object and can
// hand its fields on to setRenderToggle and setColor.
tam::Rendering& rendering()
{
    return tam::Rendering::instance();
}

// The setting must be written before this is called: with a direct connection Qt runs the
// receivers inside the emit, and they would still read the old value.
void announce()
{
    Q_EMIT Communicate::instance().signalUpdateViews();
}

using RS = tam::RenderStyle;

// Depth, Ids and Normals show neither colours nor post-processing.
bool isDataStyle(RS style)
{
    // setRenderStyle uses this to disable post-processing and hide the background section; Flat,
    // Shaded, MatCap and PBR give false.
    return style == RS::rsDepth || style == RS::rsIDs || style == RS::rsNormals;
}

// Null is accepted, so setRenderStyle can run while a panel section pointer is unset.
template <class W>
void enableWidget(W* widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

template <class W>
void showWidget(W* widget, bool visible)
{
    if (widget)
        widget->setVisible(visible);
}

} // namespace

// --- switches ---

void MainWindow::setRenderToggle(QAction* action, uint8_t& field)
{
    // Reduced to exactly 0 or 1, so that the comparison with the byte field below is exact.
    const uint8_t c = action->isChecked() ? 1 : 0;
    if (field != c) {
        field = c;
        announce();
    }
}

void MainWindow::on_actionDepth_Test_triggered()
{
    setRenderToggle(ui->actionDepth_Test, rendering().DepthTest);
}

void MainWindow::on_actionGroups_triggered()
{
    // Groups go through a method of the settings instead of a plain field, so this slot neither
    // compares nor announces.
    rendering().setGroups(ui->actionGroups->isChecked());
}

void MainWindow::on_action2_Sided_triggered()
{
    setRenderToggle(ui->action2_Sided, rendering().TwoSided);
}

void MainWindow::on_actionBackface_triggered()
{
    setRenderToggle(ui->actionBackface, rendering().Backface);
}

void MainWindow::on_actionEdge_Detection_triggered()
{
    setRenderToggle(ui->actionEdge_Detection, rendering().EdgeDetection);
}

void MainWindow::on_actionSSAO_triggered()
{
    setRenderToggle(ui->actionSSAO, rendering().SSAO);
}

void MainWindow::on_actionShow_Curves_triggered()
{
    setRenderToggle(ui->actionShow_Curves, rendering().ShowCurves);
}

void MainWindow::on_actionShow_Transparent_triggered()
{
    setRenderToggle(ui->actionShow_Transparent, rendering().ShowTransparent);
}

void MainWindow::on_actionContour_triggered()
{
    rendering().Contour = ui->actionContour->isChecked() ? 1 : 0;
}

void MainWindow::on_actionCompute_Depth_triggered()
{
    // A request of one new depth range, whatever the check mark says.
    if (!rendering().ComputeDepthRange) {
        // The flag doubles as the pending mark: while it is still 1, a second trigger changes and
        // announces nothing.
        rendering().ComputeDepthRange = 1;
        announce();
    }
}

void MainWindow::on_actionSolid_Wire_triggered()
{
    tam::Rendering& r = rendering();
    const uint8_t c = ui->actionSolid_Wire->isChecked() ? 1 : 0;
    // Worked out before either field is written. With SolidWire 0, Wireframe 1 and the action just
    // checked, c is 1 and changed is true; the fields then become 1 and 0.
    const bool changed = r.SolidWire != c || (c && r.Wireframe);
    r.SolidWire = c;
    if (c)
        r.Wireframe = 0;
    // Brings the partner's check mark in line. setChecked emits toggled but not triggered, so the
    // other slot does not run in turn.
    ui->actionWireframe->setChecked(r.Wireframe);
    if (changed)
        announce();
}

void MainWindow::on_actionWireframe_triggered()
{
    tam::Rendering& r = rendering();
    const uint8_t c = ui->actionWireframe->isChecked() ? 1 : 0;
    // Mirror of the Solid Wire slot. The second half matters only if both fields were already 1:
    // Wireframe then stays the same, yet clearing SolidWire still has to be announced.
    const bool changed = r.Wireframe != c || (c && r.SolidWire);
    r.Wireframe = c;
    // Unchecking leaves SolidWire as it is, so both may be off, but both are never on after this
    // slot.
    if (c)
        r.SolidWire = 0;
    ui->actionSolid_Wire->setChecked(r.SolidWire);
    if (changed)
        announce();
}

void MainWindow::on_actionDeactivate_Shader_Layers_triggered()
{
    tam::shaderLayersDeactivated = ui->actionDeactivate_Shader_Layers->isChecked();
}

// --- setters of the render panel ---

void MainWindow::setGlow(bool v)
{
    // Compared as booleans: any nonzero Glow counts as on, so asking for true with a stored 2
    // writes and announces nothing.
    if (bool(rendering().Glow) != v) {
        rendering().Glow = v ? 1 : 0;
        announce();
    }
}

void MainWindow::setColor(tam::wvec4& field, const tam::wvec4& v)
{
    if (field != v) {
        field = v;
        announce();
    }
}

void MainWindow::setBackgroundColor(tam::wvec4 v)
{
    setColor(rendering().BackgroundColor, v);
}

void MainWindow::setObjectsColor(tam::wvec4 v)
{
    setColor(rendering().ObjectsColor, v);
}

void MainWindow::setSelectionColor(tam::wvec4 v)
{
    setColor(rendering().SelectionColor, v);
}

void MainWindow::setContourColor(tam::wvec4 v)
{
    // Set before the comparison in setColor: once the stored colour has this alpha, a choice that
    // differs only in alpha causes no announcement.
    v.w = kContourAlpha;
    setColor(rendering().ContourColor, v);
}

void MainWindow::setLensChroma(tam::wvec4 v)
{
    // This colour belongs to the view, not to the shared settings, and is written without a
    // comparison.
    v.w = kLensChromaAlpha;
    view().LensChromaColor = v;
}

void MainWindow::setIDsRender0(int v)
{
    // The cast keeps the low eight bits: 256 becomes 0 and -1 becomes 255, so callers have to stay
    // within 0 to 255.
    rendering().IDsRender0 = uint8_t(v);
}

void MainWindow::setIDsRender1(int v)
{
    rendering().IDsRender1 = uint8_t(v);
}

void MainWindow::setDepthMapOffset(double v)
{
    rendering().DepthMapOffset = float(v);
}

void MainWindow::setDepthMapScale(double v)
{
    rendering().DepthMapScale = float(v);
}

void MainWindow::changeEnvironmentBlur(int val)
{
    // Narrowed to a byte like the ID settings, with the same 0 to 255 range.
    rendering().EnvironmentBlur = uint8_t(val);
}

void MainWindow::setAnimate(bool v)
{
    view().setAnimate(v);
}

void MainWindow::setRenderPostProcess(int v)
{
    // The number is cast unchecked, so it must be the value of a PostProcessMode enumerator.
    view().setPostProcess(static_cast<tam::PostProcessMode>(v));
}

void MainWindow::setQuickDraw(bool v)
{
    tam::quickDraw = v;
}

void MainWindow::on_updateViews()
{
    // The previews of the slots and of the palette's custom tools keep their
    // picture until told: they are drawn with the render settings too.
    for (tam::ToolView* slot : tam::ToolView::All)
        slot->markChanged();
    // Checked before view() is used, as the signal may come while there is no view; the previews
    // above are marked either way.
    if (viewport && viewport->View)
        view().Dirty = true;
}

// --- view switches of the Render menu ---

void MainWindow::on_actionAnimate_triggered()
{
    view().setAnimate(ui->actionAnimate->isChecked());
}

void MainWindow::on_actionAnimate_Camera_triggered()
{
    if (ui->actionAnimate_Camera)
        view().AnimateCamera = ui->actionAnimate_Camera->isChecked();
}

void MainWindow::on_actionTurntable_triggered()
{
    view().Turntable = ui->actionTurntable->isChecked();
}

void MainWindow::on_actionQuick_Draw_triggered()
{
    tam::quickDraw = ui->actionQuick_Draw->isChecked();
}

void MainWindow::on_actionHandles_triggered()
{
    // Assigned from right to left: the current view takes the check mark first, then the static
    // member of GLView takes the same value.
    tam::GLView::HandlesShown = view().Handles = ui->actionHandles->isChecked();
}

void MainWindow::on_actionPivots_triggered()
{
    // Flips the view's own flag instead of reading the check mark, which Qt has already toggled by
    // now. Outside Assemble the flag stays, and the last line puts the mark back to match it.
    if (tam::GLView::ModeChosen == tam::ViewMode::vmAssemble)
        view().ShowPivots = !view().ShowPivots;
    ui->actionPivots->setChecked(view().ShowPivots);
}

void MainWindow::on_actionHi_res_triggered()
{
    viewport->setRenderScale(ui->actionHi_res->isChecked() ? 2.0f : 1.0f);
}

void MainWindow::on_actionLens_Chroma_triggered()
{
    if (viewIdle()) {
        // The flag belongs to this view, so the view is marked dirty directly instead of
        // announcing to the hub.
        view().LensChroma = ui->actionLens_Chroma->isChecked();
        view().Dirty = true;
    }
}

void MainWindow::on_actionObject_Chroma_triggered()
{
    if (viewIdle()) {
        view().ObjectChroma = ui->actionObject_Chroma->isChecked();
        view().Dirty = true;
    }
}

void MainWindow::on_actionColor_4_triggered()
{
    if (viewIdle()) {
        view().EnvironmentBackground = false;
        // A click on the already checked action would uncheck it; this puts the mark back, as
        // choosing the colour background twice is still that choice.
        ui->actionColor_4->setChecked(true);
    }
}

void MainWindow::on_actionEnvironment_triggered()
{
    if (viewIdle()) {
        view().EnvironmentBackground = true;
        ui->actionEnvironment->setChecked(true);
    }
}

void MainWindow::on_actionEnvironment_Rotation_triggered()
{
    // The environment turns with the camera while the option is on: turning
    // it off again with the camera unchanged restores the matrix.
    tam::Rendering& r = rendering();
    const bool c = ui->actionEnvironment_Rotation->isChecked();
    r.RotateEnvironment = c ? 1 : 0;
    const tam::Matrix3<double>& camera = view().ViewCamera.Rotation;
    // The transpose of a rotation is its inverse, so the factor applied on switching on and the
    // one applied on switching off cancel. The product accumulates in place: each switch has to be
    // paired with its opposite.
    tam::multiply3x3InPlace(r.EnvironmentRotation, c ? tam::transposed(camera) : camera);
}

void MainWindow::on_actionDefaultEnv_triggered()
{
    // The built-in environment is the only one; there is nothing to restore.
}

void MainWindow::loadEnvironment_triggered()
{
    // The built-in environment is the only one the program lights with.
}

// --- render style ---

void MainWindow::on_actionRender_Flat_triggered()
{
    setRenderStyle(static_cast<int>(RS::rsFlat));
}
void MainWindow::on_actionRender_Depth_triggered()
{
    setRenderStyle(static_cast<int>(RS::rsDepth));
}
void MainWindow::on_actionRender_IDs_triggered()
{
    setRenderStyle(static_cast<int>(RS::rsIDs));
}
void MainWindow::on_actionRender_Normals_triggered()
{
    setRenderStyle(static_cast<int>(RS::rsNormals));
}
void MainWindow::on_actionRender_Shaded_triggered()
{
    setRenderStyle(static_cast<int>(RS::rsShaded));
}
void MainWindow::on_actionRender_MatCap_triggered()
{
    setRenderStyle(static_cast<int>(RS::rsMatCap));
}
void MainWindow::on_actionRender_PBR_triggered()
{
    setRenderStyle(static_cast<int>(RS::rsPBR));
}

void MainWindow::on_actionRender_Circulate_triggered()
{
    // Indexed by the numeric value of the style, so the entries must stand in the order of the
    // RenderStyle enumerators; a new style needs its action here.
    QAction* const styles[tam::kRenderStyleCount] = {
        ui->actionRender_Flat,   ui->actionRender_Depth,  ui->actionRender_IDs, ui->actionRender_Normals,
        ui->actionRender_Shaded, ui->actionRender_MatCap, ui->actionRender_PBR};
    // The remainder wraps the end to the start: with seven entries, index 6 gives 7 % 7 = 0, the
    // Flat action. Triggering the action, rather than calling setRenderStyle, moves the check mark
    // along.
    styles[(static_cast<int>(rendering().RenderStyle) + 1) % tam::kRenderStyleCount]->activate(QAction::Trigger);
}

void MainWindow::on_actionRender_Switch_triggered()
{
    // Any style but PBR leads to PBR: from Flat the first trigger gives PBR, the second MatCap.
    if (rendering().RenderStyle == RS::rsPBR)
        ui->actionRender_MatCap->activate(QAction::Trigger);
    else
        ui->actionRender_PBR->activate(QAction::Trigger);
}

// The style is stored and announced only when it differs, but the panel and menu states below are
// set on every call, so a call with the current style brings them back in line.
void MainWindow::setRenderStyle(int v)
{
    tam::Rendering& r = rendering();
    const RS style = static_cast<RS>(v);
    if (style != r.RenderStyle) {
        r.RenderStyle = style;
        announce();
        Q_EMIT Communicate::instance().SetRenderStyle();
    }
    const bool pbr = style == RS::rsPBR;
    // These lists are used without the null check of enableWidget, so they must hold no null
    // entries.
    for (QWidget* widget : PBRWidgets)
        widget->setEnabled(pbr);
    for (QAction* action : PBRActions)
        action->setEnabled(pbr);

    const bool dataStyle = isDataStyle(style);
    enableWidget(PostProcessSection, !dataStyle);
    ui->actionBackface->setEnabled(!dataStyle);
    ui->actionSSAO->setEnabled(!dataStyle);
    ui->actionEdge_Detection->setEnabled(!dataStyle);
    ui->actionBrush_Material->setEnabled(pbr);
    showWidget(BackgroundSection, !dataStyle);
    showWidget(DepthSection, style == RS::rsDepth);
    if (style == RS::rsDepth) {
        // Stands outside the change test above, so choosing Depth again while it is shown asks for
        // a fresh range. A request still pending is not repeated.
        if (!r.ComputeDepthRange) {
            r.ComputeDepthRange = 1;
            announce();
        }
        enableWidget(ObjectsColorRow, false);
    } else {
        // Among the styles other than Depth, only Flat and Shaded leave the row enabled; IDs,
        // Normals, MatCap and PBR disable it.
        enableWidget(ObjectsColorRow, style == RS::rsFlat || style == RS::rsShaded);
    }
    // IDs keeps this section visible although it counts as a data style, so isDataStyle cannot
    // stand in for the test.
    showWidget(ColorsSection, style != RS::rsDepth && style != RS::rsNormals);
    showWidget(IDsSection, style == RS::rsIDs);

    const bool environment = view().EnvironmentBackground;
    // Checkable comes before checked: Qt shows a mark only on a checkable action, so outside PBR
    // this one has none, and on return to PBR the mark is set on an action that can show it.
    ui->actionColor_4->setCheckable(pbr);
    ui->actionColor_4->setChecked(!environment);
    ui->actionEnvironment->setChecked(environment);
    ui->actionEnvironment_Rotation->setEnabled(pbr);
    ui->actionDefaultEnv->setEnabled(pbr);
    ui->actionMaterial_2->setEnabled(pbr);
    ui->actionMaterial_2->setVisible(pbr);
}
