// The View menu and the window as a whole: view switches, the keys the
// window handles itself, the shortcuts window, the side panel, and blocking
// the interface while a background job or an interaction runs.
#include "MainWindow/mainwindow.h"

#include "Scene/Commands/ElementCommands.h"
#include "Scene/Commands/TreeCommands.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/Popups.h"
#include "input/ActionBlock.h"
#include "platform/KeyboardState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The highlighted style marks the table whose keys apply in the current mode; the plain one greys
// out the other.
const char* const kHighlightedTable =
    "QWidget { background-color: #333; color: #fff; }QHeaderView::section {background-color: #222;padding: "
    "4px;border: 1px solid #efba00;color: #efba00;}";
const char* const kPlainTable =
    "QWidget { background-color: #333; color: #aaa; }QHeaderView::section {background-color: #222;padding: "
    "4px;border: 1px solid #aaa;color: #aaa;}";

// Without scroll bars, focus or selection the table is a plain picture of its rows. What does not
// fit cannot be scrolled to, so the caller has to give it enough height.
QTableWidget* shortcutTable(const QString& title, bool highlighted)
{
    auto* table = new QTableWidget(0, 2);
    table->setHorizontalHeaderLabels({title, QStringLiteral("Keys")});
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(16);
    table->setStyleSheet(QLatin1String(highlighted ? kHighlightedTable : kPlainTable));
    return table;
}

void addRow(QTableWidget* table, const QString& name, const QString& key)
{
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(name));
    table->setItem(row, 1, new QTableWidgetItem(key));
}

// One row per action: its text without the padding, and the key it has in
// its own mode.
void addActionRows(QTableWidget* table, const MainWindow::TextTable& texts, const MainWindow::ShortcutTable& keys)
{
    // The first three characters of each text are dropped as padding, so the tables must hold
    // texts that begin with it. An action without an entry in keys gets an empty key cell.
    for (auto it = texts.begin(); it != texts.end(); ++it)
        addRow(table, it.value().mid(3), keys.value(it.key()).toString(QKeySequence::NativeText));
}

// Call it once all rows are in. addRow fills two cells by row number, and with sorting on, setting
// the first could move the row before the second is set; hence sorting is on just for this one
// pass.
void finishTable(QTableWidget* table, bool stretchFirst)
{
    table->setSortingEnabled(true);
    table->sortItems(0, Qt::AscendingOrder);
    table->setSortingEnabled(false);
    table->horizontalHeader()->setSectionResizeMode(0, stretchFirst ? QHeaderView::Stretch
                                                                    : QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
}

} // namespace

// --- View menu ---

void MainWindow::on_actionDisplayInfo_triggered()
{
    // Flips the view's own flag rather than reading the action's check mark, and InfoShown copies
    // the result, so the two agree.
    view().DisplayInfo = !view().DisplayInfo;
    InfoShown = view().DisplayInfo;
    view().Dirty = true;
}

void MainWindow::on_actionFull_Screen_triggered()
{
    // No window is active while another program has the focus; the main window is used then.
    // Leaving full screen maximizes the window, whatever size it had before.
    QWidget* window = QApplication::activeWindow() ? QApplication::activeWindow() : this;
    if (ui->actionFull_Screen->isChecked())
        window->showFullScreen();
    else
        window->showMaximized();
}

void MainWindow::on_actionShow_Panel_triggered()
{
    OnPanelShow();
}

void MainWindow::on_actionTrace_Mode_triggered()
{
    // At 0.85 whatever lies behind the window shines through.
    setWindowOpacity(ui->actionTrace_Mode->isChecked() ? 0.85 : 1.0);
}

void MainWindow::OnPanelShow()
{
    QList<int> sizes = ui->splitter->sizes();
    // A hidden panel has width 0, and value(1) also gives 0 if there is no second pane. This test
    // comes first, so a hidden panel opens even with a popup showing or Ctrl held.
    if (sizes.value(1) == 0) {
        ui->splitter->setSizes({1, 202});
        return;
    }
    if (currentPopup)
        return;
    // Ctrl turns the pages of the panel instead of hiding it.
    if (tam::keyboardState.isDown(tam::KeyboardState::Control)) {
        // Wraps around: with three pages, page 2 is followed by (2 + 1) % 3 = 0.
        ui->tabWidget->setCurrentIndex((ui->tabWidget->currentIndex() + 1) % ui->tabWidget->count());
        return;
    }
    ui->splitter->setSizes({1, 0});
}

// --- the shortcuts window ---

void MainWindow::on_actionShortcuts_triggered()
{
    onShowShortcuts();
}

void MainWindow::onShowShortcuts()
{
    // Works as a switch: one call opens the window, the next closes it. The flag is flipped first,
    // so below it tells what is wanted now.
    ShortcutsShown = !ShortcutsShown;
    if (!ShortcutsShown) {
        if (currentPopup)
            currentPopup->close();
        return;
    }
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* row = new QHBoxLayout(content);
    row->setSpacing(6);
    row->setContentsMargins(6, 6, 6, 6);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->setContentsMargins(0, 0, 0, 0);

    // Read once at opening; the highlight does not follow a mode change while the window shows.
    // The General table is highlighted in both modes.
    const tam::ViewMode mode = tam::GLView::ModeChosen;
    QTableWidget* assemble = shortcutTable(QStringLiteral("Assemble"), mode == tam::ViewMode::vmAssemble);
    addActionRows(assemble, AssemblePlainTexts, AssembleShortcuts);
    finishTable(assemble, true);
    QTableWidget* sculpt = shortcutTable(QStringLiteral("Sculpt"), mode == tam::ViewMode::vmSculpt);
    addActionRows(sculpt, SculptPlainTexts, SculptShortcuts);
    finishTable(sculpt, true);
    QTableWidget* general = shortcutTable(QStringLiteral("General"), true);
    addActionRows(general, CommonPlainTexts, CommonShortcuts);
    // Keys that belong to no action come from this list of names; they are added before
    // finishTable so that they sort in among the actions.
    for (const auto& [name, key] : GeneralShortcuts)
        addRow(general, QString::fromStdString(name), QString::fromStdString(key));
    finishTable(general, false);

    column->addWidget(assemble);
    column->addWidget(sculpt);
    row->addLayout(column);
    row->addWidget(general, 1);
    // The longest single table sets the height: with 10, 12 and 20 rows it is 25 * 20 + 47 = 547
    // pixels.
    const int rows = std::max({assemble->rowCount(), sculpt->rowCount(), general->rowCount()});
    content->setFixedHeight(25 * rows + 47);

    showPopupWidget(content, viewport->mapToGlobal(QPoint(0, 0)), true);
    // currentPopup is the popup just shown, so this has to follow showPopupWidget. It also catches
    // the popup being closed by other means than the action; otherwise the flag would stay true
    // and the next call would only close, not open.
    connect(currentPopup, &QMenu::aboutToHide, this, [this] { ShortcutsShown = false; });
}

// --- keys ---

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Accepted up front, so a key goes no further even when the view is busy or no case below
    // handles it.
    event->accept();
    if (!viewIdle())
        return;
    // The object under the cursor, not the selection, and possibly null. The letters act only with
    // Shift, and other modifiers held along with it are not looked at; Delete works with or
    // without it.
    tam::Tool* t = view().HoverSample.Instance;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_D:
        if (shift)
            on_Subdivide(t);
        break;
    case Qt::Key_M:
        // Gives the mesh under the cursor a material record per corner.
        // (the command applies itself when made).
        if (shift && t && dynamic_cast<tam::Mesh*>(t->ElementRef.get()))
            tam::History::instance().push(new tam::CommandMeshType(t->ElementRef, tam::AttributeLayout::Materials));
        break;
    case Qt::Key_Q:
        if (shift)
            InstantMeshes(t, true);
        break;
    case Qt::Key_U:
        if (shift)
            view().makeUnique(t);
        break;
    case Qt::Key_Delete:
        if (view().deleteSelected(t, tam::DeleteLevel::dlObject)) {
            // With the history off the object is gone at once: nothing may
            // point at it until the next frame picks again.
            view().PickedSample = tam::PickSample();
            view().HoverSample = tam::PickSample();
        }
        break;
    default:
        break;
    }
}

// What Tab does depends on the object under the cursor: an array changes its placement, a swept
// shape switches between editing its section and not, a cloth starts or stops simulating. Of
// these, only the array change is put in the history here.
void MainWindow::OnTabPressed()
{
    if (!viewport || !viewIdle())
        return;
    tam::Tool* t = view().HoverSample.Instance;
    if (!t || !t->ElementRef)
        return;
    // Asked before the element's type and always left by return, so a tool of an array never
    // reaches the switches below, whatever element it holds.
    if (t->isArrayFamily()) {
        // An ender has no choice of placement.
        if (!t->isEnder()) {
            t->flipPlacementMode();
            // Made after the flip, so the command is built from a tool that already has its new
            // placement.
            tam::History::instance().push(new tam::CommandArrayEdgeVert(t));
        }
        return;
    }
    tam::Element* element = t->ElementRef.get();
    const tam::ElementType type = element->type();
    // A range over the enum's order: the cast below is valid only while every type from
    // etREVOLUTON to etSOLIDTUBE is an AxisSection. A new type put between them must be one too.
    if (type >= tam::ElementType::etREVOLUTON && type <= tam::ElementType::etSOLIDTUBE) {
        auto* swept = static_cast<tam::AxisSection*>(element);
        swept->EditSection = !swept->EditSection;
        element->endEdit();
    } else if (type == tam::ElementType::etCLOTH) {
        auto* cloth = static_cast<tam::Cloth*>(element);
        cloth->Simulating = !cloth->Simulating;
    }
}

// --- blocking ---

void MainWindow::setAllBlocked(bool v, std::string name)
{
    // Blocks are not counted. A second block changes nothing, so the first name and the saved mode
    // stay, and a single release ends the block however many asked for it.
    if (v == allActionsBlocked)
        return;
    allActionsBlocked = v;
    // The name is replaced on release as well; the overload without a name leaves it empty.
    allActionsBlockedName = std::move(name);
    if (v)
        ModeBeforeBlock = tam::GLView::ModeChosen;
    // The mode is saved before setMode below puts vmInside in its place, and the release goes back
    // to it.
    ui->tabWidget->setEnabled(!v);
    for (QToolBar* bar : findChildren<QToolBar*>())
        bar->setEnabled(!v);
    // The mouse still moves the camera but starts no interaction.
    view().setMode(v ? tam::ViewMode::vmInside : ModeBeforeBlock);
}

void MainWindow::setAllBlocked(bool v)
{
    setAllBlocked(v, std::string());
}

// Does nothing during a block, so an interaction that ends meanwhile cannot switch actions back on
// under a running job.
void MainWindow::setInAction(bool InAction)
{
    if (allActionsBlocked)
        return;
    const bool e = !InAction;
    // Whole menus and bars are switched first and the exceptions turned back on afterwards. An
    // action reached by both keeps the later state, so the order must stay.
    setActionsEnabled(ui->menuFile, e);
    setActionsEnabled(AssembleToolBar, e);
    setActionsEnabled(ui->menuAssembly, e);
    // The tree mode and the display switches stay usable during an interaction.
    ui->menuHierarchy->menuAction()->setEnabled(true);
    setActionsEnabled(ui->menuHierarchy, true);
    for (QAction* action : {ui->actionGroups, ui->actionHandles, ui->actionClosed, ui->actionSmooth_Draw})
        action->setEnabled(true);
    ui->historyTab->setEnabled(e);
    setActionsEnabled(ui->menuClay, e);
}

void MainWindow::resetAction()
{
    // The view becomes idle even during a block; the actions then keep their state, because
    // setInAction returns early.
    view().InAction = tam::asIdle;
    setInAction(false);
}
