// The Auxiliary menu: the object context menus and the history panel.
#include "MainWindow/mainwindow.h"

#include "OpenGL/GLAtom.h"
#include "Scene/Command.h"
#include "Scene/Commands/ElementCommands.h"
#include "Scene/ElementConversions.h"
#include "Scene/Elements/Curve/CurveCommands.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Elements/Mesh/MeshCommands.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/Prompts.h"
#include "util/Assert.h"

#include <QListWidget>

#include <algorithm>

// --- the object menus ---
// The object menus open over the object under the cursor and act on it
// through the selection operations of the view and the value pop-ups, which
// are built on their own; until then the menu does not open and these
// slots change nothing.

void MainWindow::openMenu(tam::Tool*) { }

void MainWindow::on_actionConvert_To_Mesh_triggered() { }
void MainWindow::on_actionConvert_To_Mesh_2_triggered() { }
void MainWindow::on_actionConvert_To_Mesh_3_triggered() { }
void MainWindow::on_actionConvert_To_Clay_triggered() { }
void MainWindow::on_actionConvert_To_Clay_2_triggered() { }
void MainWindow::on_actionConvert_To_Clay_3_triggered() { }
void MainWindow::on_actionConvert_To_Cloth_triggered() { }
void MainWindow::on_actionConvert_To_Cloth_2_triggered() { }
void MainWindow::on_actionConvert_To_Cloth_3_triggered() { }
void MainWindow::on_actionUnique_triggered() { }
void MainWindow::on_actionSculpt_Unique_triggered() { }
void MainWindow::on_actionPick_Object_triggered() { }
void MainWindow::on_actionPick_Object_2_triggered() { }
void MainWindow::on_actionPick_Element_triggered() { }
void MainWindow::on_actionPick_Element_2_triggered() { }
void MainWindow::on_actionPick_Component_triggered() { }
void MainWindow::on_actionPick_Patch_triggered() { }
void MainWindow::on_actionPick_Feature_triggered() { }
void MainWindow::on_actionDelete_Object_triggered() { }
void MainWindow::on_actionDelete_Object_Axis_Section_triggered() { }
void MainWindow::on_actionSimple_Delete_triggered() { }
void MainWindow::on_actionSimple_Delete_2_triggered() { }
void MainWindow::on_actionDelete_Element_triggered() { }
void MainWindow::on_actionDelete_Element_Axis_Section_triggered() { }
void MainWindow::on_actionDelete_Component_triggered() { }
void MainWindow::on_actionDelete_Axis_Component_triggered() { }
void MainWindow::on_actionDelete_Section_Component_triggered() { }
void MainWindow::on_actionDelete_Patch_triggered() { }
void MainWindow::on_actionDelete_Axis_Patch_triggered() { }
void MainWindow::on_actionDelete_Section_Patch_triggered() { }
void MainWindow::on_actionDelete_Feature_triggered() { }
void MainWindow::on_actionDelete_Axis_Feature_triggered() { }
void MainWindow::on_actionDelete_Section_Feature_triggered() { }
void MainWindow::on_actionExplode_triggered() { }
void MainWindow::on_actionSubdivide_triggered() { }
void MainWindow::on_actionAxisSectionSubdivide_triggered() { }
void MainWindow::on_actionAxis_Subdivide_triggered() { }
void MainWindow::on_actionSection_Subdivide_triggered() { }
void MainWindow::on_actionAuto_Instant_Meshes_triggered() { }
void MainWindow::on_actionManual_Instant_Meshes_triggered() { }
void MainWindow::on_actionQuick_Save_triggered() { }
void MainWindow::actionVoxelize_triggered() { }
void MainWindow::on_Explode(tam::Tool*) { }
void MainWindow::openMaterialDialog(tam::Material) { }
void MainWindow::openRotationMultiplicityDialog(double) { }
void MainWindow::ChangeVoxelSizeObjects(double) { }

void MainWindow::on_Subdivide(tam::Tool* t)
{
    if (!t || !t->ElementRef)
        return;
    tam::History& history = tam::History::instance();
    tam::Element* element = t->ElementRef.get();
    switch (element->type()) {
    case tam::ElementType::etMESH:
        tam::pushSubdivideMesh(t->ElementRef);
        break;
    case tam::ElementType::etCLAY:
    case tam::ElementType::etCLOTH: {
        const bool cloth = element->type() == tam::ElementType::etCLOTH;
        history.beginGroup(cloth ? 47 : 46, cloth ? "Subdivide Cloth" : "Subdivide Clay", false);
        const bool current = makeMainContextCurrent();
        tam::Mesh* mesh = tam::asMesh(element);
        if (mesh) {
            const tam::Shared<tam::Element> polygons(mesh);
            mesh->subdivide(true);
            history.push(new tam::CommandReplaceElement(t, polygons));
            tam::Shared<tam::Element> remade(cloth ? static_cast<tam::Element*>(new tam::Cloth(*mesh))
                                                   : static_cast<tam::Element*>(new tam::Clay(*mesh)));
            history.push(new tam::CommandReplaceElement(t, remade));
        }
        if (current)
            doneContextCurrent();
        history.endGroup();
        break;
    }
    case tam::ElementType::etCURVE:
    case tam::ElementType::etUCURVE:
        history.push(new tam::CommandSubdivideCurve(t->ElementRef));
        break;
    case tam::ElementType::etREVOLUTON:
    case tam::ElementType::etTUBE:
    case tam::ElementType::etSOLIDTUBE: {
        auto* swept = static_cast<tam::AxisSection*>(element);
        if (tam::GLView::ModeChosen == tam::ViewMode::vmSculpt) {
            history.push(new tam::CommandSubdivideCurve(swept->EditSection ? tam::Shared<tam::Element>(swept->Section)
                                                                           : tam::Shared<tam::Element>(swept->Axis)));
        } else {
            history.beginGroup(60, "Subdivide Axis-Section", false);
            history.push(new tam::CommandSubdivideCurve(tam::Shared<tam::Element>(swept->Axis)));
            history.push(new tam::CommandSubdivideCurve(tam::Shared<tam::Element>(swept->Section)));
            history.endGroup();
        }
        break;
    }
    default:
        // Sprites and other kinds have no subdivision.
        break;
    }
    view().Dirty = true;
}

// --- the history panel ---

namespace {

void showApplied(QListWidgetItem* item, bool applied)
{
    item->setCheckState(applied ? Qt::Checked : Qt::Unchecked);
    item->setForeground(QColor(applied ? 0xCCCCCC : 0x888888));
}

} // namespace

void MainWindow::historyUpdate()
{
    const tam::Command* last = tam::History::instance().last();
    auto* item = new QListWidgetItem(last ? QString::fromStdString(last->name()) : QString(), ui->historyList);
    // Lines are clicked, never ticked by hand: the check mark shows the state.
    item->setFlags(Qt::ItemIsEnabled);
    showApplied(item, true);
    ui->historyList->setCurrentItem(item);
}

void MainWindow::historyGroup(int steps)
{
    for (int i = std::min(steps, ui->historyList->count()); i > 0; --i)
        delete ui->historyList->takeItem(ui->historyList->count() - 1);
    historyUpdate();
}

void MainWindow::historyPop()
{
    const int index = ui->historyList->count() - 1;
    TAM_ASSERT(index >= 0);
    delete ui->historyList->takeItem(index);
    if (index >= 1)
        ui->historyList->setCurrentRow(index - 1);
}

void MainWindow::historyPopFront()
{
    QListWidget* h = ui->historyList;
    TAM_ASSERT(h->count() > 0);
    delete h->takeItem(0);
}

void MainWindow::historyCheckState(QListWidgetItem* item)
{
    const QSignalBlocker blocker(ui->historyList);
    // The applied line at the cursor is undone by its click, an undone line
    // is redone up to and including it; older applied lines stay applied.
    if (ui->historyList->row(item) >= tam::History::instance().Current)
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    historyState(item);
}

void MainWindow::historyState(QListWidgetItem* item)
{
    const QSignalBlocker blocker(ui->historyList);
    int applied = ui->historyList->row(item);
    if (item->checkState() != Qt::Checked)
        --applied;
    ui->historyList->setCurrentItem(item);
    for (int i = 0; i < ui->historyList->count(); ++i)
        showApplied(ui->historyList->item(i), i <= applied);

    tam::History& history = tam::History::instance();
    const int target = applied >= -1 ? std::min(history.count() - 1, applied) : -1;
    while (history.Enabled && history.Current < target)
        history.redo();
    while (history.Enabled && history.Current > target)
        history.undo();
}

bool MainWindow::confirmClearHistory()
{
    tam::QuestionPrompt prompt;
    prompt.parent = this;
    prompt.title = QStringLiteral("Tamvoral");
    prompt.text = QStringLiteral("Clear History?");
    return tam::askQuestion(prompt) == QMessageBox::Yes;
}

void MainWindow::on_actionClear_History_triggered()
{
    tam::History& history = tam::History::instance();
    if (history.Enabled && !history.Commands.empty() && confirmClearHistory())
        history.clear();
}

void MainWindow::on_actionEnable_History_triggered()
{
    tam::History& history = tam::History::instance();
    // During an interaction the switch does nothing: the click has already
    // toggled the check mark, which goes back to the history's state.
    if (viewport && viewport->View && !viewIdle()) {
        ui->actionEnable_History->setChecked(history.Enabled);
        return;
    }
    bool on = ui->actionEnable_History->isChecked();
    if (!on && !history.Commands.empty() && !confirmClearHistory())
        on = true;
    if (on) {
        history.Enabled = true;
    } else if (history.Enabled) {
        history.clear();
        history.Enabled = false;
    }
    ui->actionEnable_History->setChecked(on);
    ui->actionEnable_History->setText(on ? QStringLiteral("History ON") : QStringLiteral("History OFF"));
}
