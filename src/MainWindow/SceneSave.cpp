// Saving: File > Save and Save As, the naming of the written file, the tools
// of the slots and the palette handed to the writer, and the question asked
// before a scene is thrown away. The bookkeeping (title, current file,
// recent list, settings) follows a save only once the file was written.
#include "MainWindow/FileRoads.h"
#include "MainWindow/SlotHoldings.h"
#include "MainWindow/mainwindow.h"

#include "OpenGL/GLAtom.h"
#include "Scene/Communicate.h"
#include "Scene/Scene.h"
#include "Viewport/ToolSlot.h"
#include "Widgets/FileChooser.h"
#include "Widgets/Prompts.h"
#include "input/CreationKind.h"
#include "io/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace tam {

QString savedScenePath(const QString& name)
{
    if (name.isEmpty())
        return QString();
    const QString fileName = QFileInfo(name).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name + QStringLiteral(".tmv");
    const QString extension = fileName.mid(dot).toLower();
    if (extension == QLatin1String(".tmv"))
        return name;
    // The OBJ export names its file with the extension in lower case.
    const QString stem = name.left(name.size() - (fileName.size() - dot));
    return stem + (extension == QLatin1String(".obj") ? QStringLiteral(".obj") : QStringLiteral(".tmv"));
}

namespace {

// Save and Save As say so and write nothing when there is nothing to keep.
bool refuseEmptyScene()
{
    if (!sceneIsEmpty())
        return false;
    Communicate::instance().logUnlessMuted(QStringLiteral("Scene is empty!"), 1);
    return true;
}

// The tools the file keeps besides the tree. A template that is being drawn
// in the main slot stays out: the file holds no unfinished drawing.
std::vector<SlotObject> savedGroups()
{
    std::vector<SlotObject> groups = slotHoldings().held();
    if (mainSlot().SlotTool && isDrawnKind(creationKind))
        groups.erase(std::remove_if(
                         groups.begin(), groups.end(),
                         [](const SlotObject& g) { return g.Kind == SlotKindTool && g.Object == mainSlot().SlotTool; }),
                     groups.end());
    return groups;
}

// The file dialog confirmed the name as given. When the file written is
// named otherwise (an extension added or replaced) and exists, replacing it
// is a question the dialog never asked.
bool mayReplace(QWidget* parent, const QString& given, const QString& written)
{
    if (written == given || !QFileInfo::exists(written))
        return true;
    QuestionPrompt prompt;
    prompt.parent = parent;
    prompt.title = QStringLiteral("Save");
    prompt.text = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                      .arg(QDir::toNativeSeparators(QFileInfo(written).absoluteFilePath()));
    prompt.buttons = QMessageBox::Yes | QMessageBox::No;
    prompt.defaultButton = QMessageBox::No;
    return askQuestion(prompt) == QMessageBox::Yes;
}

} // namespace

} // namespace tam

void MainWindow::on_actionSave_triggered()
{
    saveCurrentScene();
}

void MainWindow::on_actionSave_As_triggered()
{
    saveSceneAs();
}

bool MainWindow::saveCurrentScene()
{
    if (tam::refuseEmptyScene())
        return false;
    if (tam::CurrentFile.empty())
        return saveSceneAs();
    return SaveFile(tam::CurrentFile);
}

bool MainWindow::saveSceneAs()
{
    if (tam::refuseEmptyScene())
        return false;
    tam::FileRequest request;
    request.kind = tam::FileDialogKind::Save;
    request.parent = this;
    request.caption = QStringLiteral("Save");
    request.folder = QString::fromStdString(tam::ScenesFolder);
    request.filter = QStringLiteral("All (*.tmv *.obj);;Scenes (*.tmv);;Meshes (*.obj)");
    return SaveFile(tam::chooseFile(request).toStdString());
}

bool MainWindow::SaveFile(const std::string& filename)
{
    const QString given = QString::fromStdString(filename);
    const QString written = tam::savedScenePath(given);
    if (written.isEmpty() || !tam::mayReplace(this, given, written))
        return false;
    const QFileInfo file(written);
    const bool current = makeMainContextCurrent();
    tam::Tool::SlotObjects = tam::savedGroups();
    const bool saved = tam::Scene::instance().save(written.toStdString());
    tam::Tool::SlotObjects.clear();
    if (current)
        doneContextCurrent();
    // The writer has said why it failed; the previous file is whole, and
    // the window still names the file it was.
    if (!saved)
        return false;
    const QString path = file.absoluteFilePath();
    SetCurrentFile(path);
    tam::ScenesFolder = file.path().toStdString();
    tam::addRecentFile(path.toStdString());
    UpdateRecentFiles();
    tam::saveSettings();
    return true;
}

bool MainWindow::BackupScene(bool checkSceneEmpty, bool forceUserInput)
{
    if (checkSceneEmpty && tam::sceneIsEmpty())
        return true;
    if (forceUserInput) {
        tam::QuestionPrompt prompt;
        prompt.parent = this;
        prompt.title = QStringLiteral("Tamvoral");
        prompt.text = QStringLiteral("Save current scene?");
        prompt.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        const QMessageBox::StandardButton answer = tam::askQuestion(prompt);
        if (answer == QMessageBox::No)
            return true;
        if (answer != QMessageBox::Yes)
            return false;
    }
    // An empty scene has nothing to lose; any other goes on only once saved.
    return tam::sceneIsEmpty() || saveCurrentScene();
}
