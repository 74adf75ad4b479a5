// The File menu: undo and redo, the licence, help and the shortcuts window.
#include "MainWindow/mainwindow.h"

#include "MainWindow/UserGuide.h"
#include "Scene/Communicate.h"
#include "Scene/SceneHistory.h"
#include "Widgets/Prompts.h"
#include "io/Settings.h"

#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// --- file roads ---
// New, Open, Save, Save As, Save Image, the recent files and the end of
// background jobs are the file roads: FileRoads.cpp, SceneSave.cpp,
// StartScenes.cpp and WindowEvents.cpp.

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
    tam::openUserGuide(ProgramFolder);
}
