// The File menu: the file roads, the recent files, the end of background
// jobs, undo and redo, the licence, help and the shortcuts window.
#include "MainWindow/mainwindow.h"

#include "Scene/Communicate.h"
#include "Scene/SceneHistory.h"
#include "Widgets/Prompts.h"
#include "io/Settings.h"
#include "util/Log.h"

#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// --- file roads ---
// New, Open, Save, Save As and Save Image work through the file roads of
// the window, which are built on their own; until then these slots leave
// the scene and the files as they are.

void MainWindow::on_actionNew_triggered() { }

void MainWindow::on_actionOpen_triggered() { }

void MainWindow::on_actionSave_triggered() { }

void MainWindow::on_actionSave_As_triggered() { }

void MainWindow::on_actionSave_Image_triggered() { }

void MainWindow::OpenFile(const std::string&) { }

void MainWindow::ShowIntroWidget(QPoint)
{
    // The start screen is shown centred on the point once it exists.
}

void MainWindow::UpdateRecentFiles()
{
    const std::size_t shown = std::min(tam::RecentFiles.size(), RecentFileActions.size());
    for (std::size_t i = 0; i < RecentFileActions.size(); ++i) {
        QAction* action = RecentFileActions[i];
        if (i < shown)
            action->setText(QString::fromStdString(tam::RecentFiles[i]));
        action->setVisible(i < shown);
    }
}

void MainWindow::FinalizeThread(void*, int)
{
    // The jobs that hand results over here (scene loads, tool-slot loads,
    // custom tools) come with the file roads and the tool panels; every job
    // ends with the interface unblocked.
    Q_EMIT Communicate::instance().BlockAllActions(false, std::string());
}

// --- undo and redo ---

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

// --- licence and help ---

void MainWindow::on_actionLicense_triggered()
{
    QFile file(QStringLiteral(":/License/License.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    auto dialog = std::make_unique<QDialog>(this);
    dialog->setFixedSize(800, 400);
    auto* layout = new QVBoxLayout(dialog.get());
    auto* text = new QPlainTextEdit(QTextStream(&file).readAll());
    text->setReadOnly(true);
    layout->addWidget(text);
    tam::runModal(*dialog);
}

void MainWindow::on_actionOnline_help_triggered()
{
    // No user guide is installed with the program.
    tam::logLine(QStringLiteral("No user guide is installed with this build of Tamvoral."), tam::LogLevel::Info);
}
