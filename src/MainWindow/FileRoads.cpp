// Opening and appending: from a file name to a scene on screen, through a
// job on the thread pool that builds a scene of its own, and the GUI-thread
// end of every background job. Also the recent files and the window title.
#include "MainWindow/FileRoads.h"

#include "MainWindow/SlotHoldings.h"
#include "MainWindow/mainwindow.h"
#include "OpenGL/GLAtom.h"
#include "Scene/Commands/ToolDeletion.h"
#include "Scene/Communicate.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Startup.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/FileChooser.h"
#include "Widgets/Popups.h"
#include "Widgets/Prompts.h"
#include "Widgets/Tools/ToolView.h"
#include "Widgets/Tools/ToolsPanel.h"
#include "io/Settings.h"
#include "util/Assert.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <deque>

namespace tam {

// Opening a file runs in two halves around a thread pool job. OpenFile settles the name and the
// user's choice, blocks the actions and starts the job, which reads the file into a separate scene
// and sends it off as a LoadResult. FinalizeThread takes ownership back, and finishSceneLoad moves
// the tools into the scene on screen. Both halves rely on static members of Scene and Tool (the
// version flags and the collected slot objects), so one load has to end before the next begins.
std::string CurrentFile;

LoadResult::LoadResult() = default;
// What is left to delete depends on finishSceneLoad, which empties Groups once the slots have
// received them. Without that step this destructor would delete tools the slots now hold.
LoadResult::~LoadResult()
{
    // Groups never handed out go with the record.
    std::vector<Tool*> tools;
    for (const SlotObject& group : Groups)
        tools.push_back(group.Object);
    deleteTools(tools, false, true);
}

namespace {

const QString kSceneFilter = QStringLiteral("All (*.tmv *.obj);;Scenes (*.tmv);;Meshes (*.obj)");

std::unique_ptr<Scene> newScene()
{
    // The root has to exist before anything is read: importObjScene adds its object to RootTool
    // without testing the pointer.
    auto scene = std::make_unique<Scene>();
    scene->RootTool = new Root();
    return scene;
}

// An OBJ file becomes one object under the root, placed where the file's
// coordinates put it.
bool importObjScene(Scene& scene, const std::string& path)
{
    Tool* object = scene.import(path);
    if (!object)
        return false;
    object->Flags |= Tool::InScene;
    // An object may come without an element; its offset then stays as the import left it.
    if (object->ElementRef)
        object->Offset = object->ElementRef->toElementMatrix();
    scene.RootTool->addChild(object);
    return true;
}

} // namespace

std::unique_ptr<LoadResult> loadSceneFile(const QFileInfo& file, bool append)
{
    auto result = std::make_unique<LoadResult>();
    result->File = QFileInfo(file.absoluteFilePath());
    result->Append = append;
    const std::string path = result->File.absoluteFilePath().toStdString();
    std::unique_ptr<Scene> scene = newScene();
    bool loaded = false;
    // The test ignores case and looks only behind the last dot: "cup.OBJ" is imported as a mesh,
    // "cup.obj.tmv" is read as a scene.
    if (result->File.suffix().toLower() == QLatin1String("obj")) {
        result->FromObj = true;
        loaded = importObjScene(*scene, path);
    } else {
        loaded = scene->load(path);
        if (Scene::ForeignElement) {
            // Files of one era carry element records in a layout that only
            // their lack of a version record tells apart.
            scene = newScene();
            // The retry starts from a fresh scene, because the first attempt may have filled part
            // of the old one. VersionlessAsCurrent stays false afterwards, which is why OpenFile
            // sets it again for each load.
            Scene::VersionlessAsCurrent = false;
            Scene::ForeignElement = false;
            Communicate::instance().logUnlessMuted(QStringLiteral("Try to load using different format..."), 1);
            loaded = scene->load(path);
        }
    }
    if (loaded) {
        result->Loaded = std::move(scene);
        result->Groups = std::move(Tool::SlotObjects);
    }
    // The list is static, so entries left in it would turn up among the groups of the next load.
    // It is cleared on both paths, since a failed load does not move it out.
    Tool::SlotObjects.clear();
    return result;
}

QString existingSceneFile(const QString& name)
{
    // Without this test an empty name would be tried as a file called just ".tmv" or ".obj".
    if (name.isEmpty())
        return QString();
    for (const QString& candidate : {name, name + QStringLiteral(".tmv"), name + QStringLiteral(".obj")})
        if (QFileInfo::exists(candidate))
            return candidate;
    return QString();
}

void addRecentFile(const std::string& path)
{
    const auto same = std::find(RecentFiles.begin(), RecentFiles.end(), path);
    if (same != RecentFiles.end())
        RecentFiles.erase(same);
    // The equal entry is erased first, so reopening a listed file costs no other entry: a full
    // list of eight shrinks to seven and the loop does nothing. A new path finds eight, drops the
    // last one and brings the list back to eight.
    while (RecentFiles.size() >= RecentFileCount)
        RecentFiles.pop_back();
    RecentFiles.push_front(path);
}

} // namespace tam

// --- File > Open ---

void MainWindow::on_actionOpen_triggered()
{
    tam::FileRequest request;
    request.kind = tam::FileDialogKind::Open;
    request.parent = this;
    request.caption = QStringLiteral("Open Tamvoral Scene");
    request.folder = QString::fromStdString(tam::ScenesFolder);
    request.filter = tam::kSceneFilter;
    // A dialog closed without a choice gives an empty name, and OpenFile then returns before it
    // asks or blocks anything.
    OpenFile(tam::chooseFile(request).toStdString());
}

LoadChoice MainWindow::askLoadChoice()
{
    // The buttons write into this local by reference, which relies on runModal returning only
    // after the dialog has closed. Cancel and the window's own close button leave Action at its
    // default.
    LoadChoice choice;
    QDialog dialog(this);
    auto* layout = new QVBoxLayout(&dialog);
    auto* save = new QCheckBox(QStringLiteral("Save Current Scene"));
    auto* replace = new QPushButton(QStringLiteral("New Scene"));
    auto* append = new QPushButton(QStringLiteral("Append Scene"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    for (QWidget* w : std::initializer_list<QWidget*>{save, replace, append, cancel})
        layout->addWidget(w);
    connect(save, &QCheckBox::pressed, &dialog, [&choice] { choice.SaveFirst = !choice.SaveFirst; });
    connect(replace, &QPushButton::pressed, &dialog, [&] {
        choice.Action = LoadAction::Replace;
        dialog.close();
    });
    connect(append, &QPushButton::pressed, &dialog, [&] {
        choice.Action = LoadAction::Append;
        dialog.close();
    });
    connect(cancel, &QPushButton::pressed, &dialog, &QDialog::close);
    tam::runModal(dialog);
    return choice;
}

void MainWindow::OpenFile(const std::string& path)
{
    tam::Scene::VersionlessAsCurrent = true;
    tam::Scene::ForeignElement = false;
    const QString name = tam::existingSceneFile(QString::fromStdString(path));
    if (name.isEmpty())
        return;
    bool append = false;
    // An empty scene has nothing to save or append to, so the question is skipped and the file
    // replaces it.
    if (!tam::sceneIsEmpty()) {
        const LoadChoice choice = askLoadChoice();
        if (choice.Action == LoadAction::Cancel)
            return;
        // The scene is not thrown away unless the save asked for wrote it.
        if (choice.SaveFirst && !saveCurrentScene()) {
            tam::logLine(QStringLiteral("The current scene was not saved: nothing was opened."),
                         tam::LogLevel::Warning);
            return;
        }
        append = choice.Action == LoadAction::Append;
    }
    const QFileInfo file(QFileInfo(name).absoluteFilePath());
    // The block comes before the job starts, because a second load would share the static flags
    // and slot list with this one. FinalizeThread lifts it.
    Q_EMIT Communicate::instance().BlockAllActions(true, std::string("Loading"));
    QtConcurrent::run(QThreadPool::globalInstance(), [file, append] {
        std::unique_ptr<tam::LoadResult> result = tam::loadSceneFile(file, append);
        // The signal carries a plain pointer, so ownership is released here and taken up again by
        // the unique_ptr in FinalizeThread. A failed load is sent as well; otherwise the actions
        // would stay blocked.
        Q_EMIT Communicate::instance().DoneThread(result.release(), tam::ThreadSceneLoaded);
    });
}

// --- the end of background jobs ---

void MainWindow::FinalizeThread(void* payload, int thread_command)
{
    switch (thread_command) {
    case tam::ThreadSceneLoaded:
        finishSceneLoad(std::unique_ptr<tam::LoadResult>(static_cast<tam::LoadResult*>(payload)));
        break;
    case tam::ThreadSlotLoaded:
        TAM_ASSERT(payload);
        finishSlotJob(payload);
        break;
    case tam::ThreadMeshCaptured:
        TAM_ASSERT(payload);
        break;
    case tam::ThreadCustomTools:
        TAM_ASSERT(payload);
        tam::ToolsPanel::instance()->takeLoadedTools(static_cast<std::deque<tam::Tool*>*>(payload));
        break;
    default:
        break;
    }
    // The early returns in finishSlotJob and finishSceneLoad leave only those methods, so the
    // block is lifted after a failed job too.
    Q_EMIT Communicate::instance().BlockAllActions(false, std::string());
}

void MainWindow::finishSlotJob(void* payload)
{
    // The payload is a slot; only the slot views load assets. The tool
    // also becomes a custom tool, and the group opened for it closes.
    auto* slotView = dynamic_cast<tam::ToolView*>(static_cast<tam::ToolSlot*>(payload));
    if (slotView && slotView->AssetPending) {
        slotView->finishAssetLoad();
        return;
    }
    // Otherwise a mesh capture ended (a refused asset left nothing to
    // register): its "Capture Mesh" group closes as one step.
    if (!viewport || !viewport->View)
        return;
    tam::GLView& v = view();
    // The tool is registered before endMeshCapture so that it still falls into the open group; the
    // group closes even when there is nothing to register.
    if (v.CaptureWaiting && slotView)
        slotView->registerTool(true);
    v.endMeshCapture();
}

void MainWindow::finishSceneLoad(std::unique_ptr<tam::LoadResult> result)
{
    tam::History& history = tam::History::instance();
    if (!result || !result->Loaded) {
        // A failed load leaves the scene and the history's entries as they
        // were; the history records again.
        history.Enabled = true;
        return;
    }
    // Appending empties the history as well. It then stays off until the last line, so that none
    // of the changes below is recorded.
    history.clear();
    history.Enabled = false;
    tam::Scene& scene = tam::Scene::instance();
    if (result->Append) {
        scene.append(result->Loaded.release());
    } else {
        ClearScene(false);
        const bool current = makeMainContextCurrent();
        if (scene.RootTool)
            tam::deleteTools({scene.RootTool}, false, false);
        scene.RootTool = result->Loaded->RootTool;
        // The tree now belongs to the scene on screen. Clearing the pointer keeps the loaded scene
        // from referring to it when it is destroyed on the next line.
        result->Loaded->RootTool = nullptr;
        result->Loaded.reset();
        if (current)
            doneContextCurrent();
    }
    scene.rebuildIdMap();
    for (const tam::SlotObject& group : result->Groups)
        tam::slotHoldings().receive(group, result->Append);
    result->Groups.clear();

    const QString path = result->File.absoluteFilePath();
    tam::ScenesFolder = result->File.path().toStdString();
    tam::addRecentFile(path.toStdString());
    UpdateRecentFiles();
    tam::saveSettings();
    // An OBJ opened here does not become the current file: after replacing the scene the name is
    // emptied, after appending the earlier name stays.
    if (!result->FromObj)
        SetCurrentFile(path);
    else if (!result->Append)
        SetCurrentFile(QString());
    if (viewport && viewport->View)
        view().Dirty = true;
    history.Enabled = true;
}

// --- recent files and title ---

void MainWindow::UpdateRecentFiles()
{
    // The smaller of the two counts guards both lists. With three files and eight actions, the
    // first three show a path and the other five are hidden.
    const std::size_t shown = std::min(tam::RecentFiles.size(), RecentFileActions.size());
    for (std::size_t i = 0; i < RecentFileActions.size(); ++i) {
        QAction* action = RecentFileActions[i];
        if (i < shown)
            action->setText(QString::fromStdString(tam::RecentFiles[i]));
        action->setVisible(i < shown);
    }
}

void MainWindow::SetCurrentFile(const QString& file)
{
    tam::CurrentFile = file.toStdString();
    QString title = QStringLiteral("Tamvoral ") + QLatin1String(tam::ApplicationVersion);
    if (!file.isEmpty())
        title += QStringLiteral(" - ") + file;
    setWindowTitle(title);
}
