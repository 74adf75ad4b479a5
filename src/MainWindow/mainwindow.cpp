#include "MainWindow/mainwindow.h"

#include "util/Assert.h"
#include "MainWindow/BrushDefaults.h"
#include "input/BrushProperties.h"
#include "Scene/Communicate.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Scene/Command.h"
#include "Scene/SceneHistory.h"
#include "memory/ScratchpadMemory.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QListWidget>
#include <QMessageBox>

#include <algorithm>

MainWindow* mainWindowInstance = nullptr;

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    // Reserved once, in this order, before any scene exists; their pages are
    // only committed when first written.
    tam::ScratchPad0::instance();
    tam::ScratchPad1::instance();
    tam::ScratchPad2::instance();
    tam::ScratchPad3::instance();

    mainWindowInstance = this;
    tam::installBrushDefaults();

    // The form binds the on_<action>_triggered slots by name.
    ui = new Ui_MainWindow;
    ui->setupUi(this);
    viewport = new GLWidget(ui->mainDisplay);
    ui->horizontalLayout_2->addWidget(viewport);
    connect(viewport, &GLWidget::setInAction, this, &MainWindow::setInAction);

    viewport->UndoAction = ui->actionUndo;
    viewport->RedoAction = ui->actionRedo;
    Communicate& hub = Communicate::instance();
    connect(&hub, &Communicate::historyGroup, this, &MainWindow::historyGroup);
    connect(&hub, &Communicate::historyUpdate, this, &MainWindow::historyUpdate);
    connect(&hub, &Communicate::historyPop, this, &MainWindow::historyPop);
    connect(&hub, &Communicate::historyPopFront, this, &MainWindow::historyPopFront);
    // Clicks on the list walk the history; the keyboard stays with the viewport.
    ui->historyList->setFocusPolicy(Qt::NoFocus);
    connect(ui->historyList, &QListWidget::itemClicked, this, &MainWindow::historyCheckState);

    setWindowTitle(QStringLiteral("Tamvoral ") + QCoreApplication::applicationVersion());
}

MainWindow::~MainWindow()
{
    if (mainWindowInstance == this)
        mainWindowInstance = nullptr;
    delete ui;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Erased objects live on in their commands; they must be gone before the
    // viewport checks at its destruction that nothing is left.
    tam::History& history = tam::History::instance();
    history.Notify = false;
    history.clear();
    history.Enabled = false;
    Communicate::instance().disconnect(this);
    QMainWindow::closeEvent(event);
}

void MainWindow::OnTabPressed()
{
    // No tool can be current before the view's interaction exists.
}

void MainWindow::onShowShortcuts()
{
    ShortcutsShown = !ShortcutsShown;
}

void MainWindow::setInAction(bool) { }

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

void MainWindow::on_actionUndo_triggered()
{
    // The actions may still be enabled from the last frame: with nothing
    // applied a click on the first line would redo it instead.
    const tam::History& history = tam::History::instance();
    if (!history.Enabled || history.Current < 0)
        return;
    if (QListWidgetItem* item = ui->historyList->item(std::max(history.Current - 1, 0)))
        historyCheckState(item);
}

void MainWindow::on_actionRedo_triggered()
{
    // With nothing undone a click on the last line would undo it instead.
    const tam::History& history = tam::History::instance();
    if (!history.Enabled || history.Current + 1 >= history.count())
        return;
    if (QListWidgetItem* item = ui->historyList->item(std::min(history.Current + 1, history.count() - 1)))
        historyCheckState(item);
}

bool MainWindow::confirmClearHistory()
{
    return QMessageBox::question(this, QStringLiteral("Tamvoral"), QStringLiteral("Clear History?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) == QMessageBox::Yes;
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
    if (viewport && viewport->View && !viewport->View->isIdle()) {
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
