// New scenes and start scenes, closing over a scene, Save Image and the
// external remesher, through the real window.
#include "FileRoadsSupport.h"
#include "TestPaths.h"

#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Primitives.h"
#include "Viewport/GLView.h"
#include "input/ActionBlock.h"

#include <QAction>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace tam::test {

// --- new scene and start scenes ---

TEST_F(FileRoadsTest, StartScenesBuildWhatTheyNameAndAskBeforeThrowingWorkAway)
{
    // Over an empty scene nothing is asked.
    window->introChoice(IntroChoice::SculptSphere);
    EXPECT_TRUE(questionsAsked.empty());
    ASSERT_EQ(harness->sceneTree(), QStringList{"plain clay"});
    const Tool* sphere = Scene::instance().RootTool->Children[0];
    // The size of the sphere sits in its placement, whose axes have length 0.8.
    EXPECT_NEAR(sphere->matrix().xAxis().x, 0.8, 1e-9);
    EXPECT_NEAR(sphere->matrix().zAxis().z, 0.8, 1e-9);
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmSculpt);
    EXPECT_EQ(Rendering::instance().RenderStyle, RenderStyle::rsMatCap);
    // Building a start scene leaves no step to undo, and recording must be on again afterwards.
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_TRUE(History::instance().Enabled);

    // Cancel keeps everything; No throws the sphere away.
    questionAnswers = {QMessageBox::Cancel};
    // Assigning replaces the whole queue, so just one question is allowed for; a second would find
    // it empty and fail the test.
    window->introChoice(IntroChoice::PbrTest);
    EXPECT_EQ(harness->sceneTree().size(), 1);
    questionAnswers = {QMessageBox::No};
    window->introChoice(IntroChoice::PbrTest);
    EXPECT_EQ(questionsAsked.back(), QStringLiteral("Save current scene?"));
    const auto& spheres = Scene::instance().RootTool->Children;
    // The grid is 7 by 7. An assertion, because the checks below index up to 48.
    ASSERT_EQ(spheres.size(), 49u);
    EXPECT_EQ(Rendering::instance().RenderStyle, RenderStyle::rsPBR);
    EXPECT_EQ(GLView::ModeChosen, ViewMode::vmAssemble);
    // x index 0 and z 0.66: the roughest corner... and the least metal one.
    const dvec3 corner = spheres[0]->matrix().origin();
    EXPECT_NEAR(corner.x, -0.66, 1e-6);
    EXPECT_NEAR(corner.z, 0.66, 1e-6);
    EXPECT_EQ(spheres[0]->Material.Rough, -16383);
    EXPECT_EQ(spheres[0]->Material.Metal, -16383);
    // Index 24 is 3 * 7 + 3, the middle of the grid, where both values cross zero halfway between
    // their ends.
    EXPECT_EQ(spheres[24]->Material.Rough, 0);
    EXPECT_EQ(spheres[24]->Material.Metal, 0);
    EXPECT_EQ(spheres[48]->Material.Rough, 16383);
    EXPECT_EQ(spheres[48]->Material.Metal, 16383);
    EXPECT_NEAR(spheres[0]->matrix().xAxis().x, 0.2, 1e-6);

    // Yes saves first; a save that writes nothing keeps the scene (Save As
    // cancelled).
    {
        // The scene has no file yet, so Yes leads to the Save As dialog. Cancelling it means
        // nothing was saved, and the new scene must then not go ahead.
        FileDialogScript dialogs;
        dialogs.cancel();
        questionAnswers = {QMessageBox::Yes};
        window->introChoice(IntroChoice::Empty);
        EXPECT_EQ(Scene::instance().RootTool->Children.size(), 49u);
    }
    {
        FileDialogScript dialogs;
        dialogs.answer(harness->path(QStringLiteral("grid")));
        questionAnswers = {QMessageBox::Yes};
        // This time the save succeeds, the typed name "grid" becoming grid.tmv, and only then is
        // the scene replaced.
        window->StartScene(7);
        EXPECT_TRUE(harness->sceneTree().isEmpty()) << "an unknown start scene is the empty one";
        EXPECT_TRUE(QFileInfo::exists(harness->path(QStringLiteral("grid.tmv"))));
        EXPECT_EQ(harness->title(), title(QString())) << "a new scene has no file";
        // The saved grid stays in the recent list although the new scene has dropped it as the
        // current file.
        EXPECT_EQ(recent().size(), 1);
    }

    // The shader-layer test shows the render tab and switches the final layer on.
    window->introChoice(IntroChoice::ShaderLayers);
    EXPECT_EQ(window->ui->tabWidget->currentIndex(), 1);
    std::deque<ShaderLayer>& finals = Rendering::instance().LayersFinal;
    // There may be no final layer at all, so this part is conditional. The layer is switched off
    // again because Rendering is a shared instance, not one made by this test.
    if (!finals.empty()) {
        EXPECT_TRUE(finals.front().Enabled);
        finals.front().Enabled = false;
    }
    EXPECT_TRUE(harness->sceneTree().isEmpty());
}

TEST_F(FileRoadsTest, ClearingASceneEmptiesTheSlotsAndThePaletteAndTheHistory)
{
    addCube(0);
    // One tool for the main slot and one for the palette, so that both have something to lose;
    // likewise the command gives the history something to clear.
    slotHoldings().receive(SlotObject{mat34(), SlotKindTool, cubeTool(0)}, false);
    slotHoldings().receive(SlotObject{mat34(), SlotKindCustom, cubeTool(0)}, false);
    History::instance().push(new Command());
    // The path need not exist: it only gives the window a current file, which the empty scene has
    // to forget.
    window->SetCurrentFile(QStringLiteral("/somewhere/file.tmv"));
    questionAnswers = {QMessageBox::No};
    window->EmptyScene();
    EXPECT_TRUE(harness->sceneTree().isEmpty());
    EXPECT_TRUE(slotHoldings().held().empty());
    EXPECT_TRUE(sceneIsEmpty());
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_TRUE(History::instance().Enabled);
    EXPECT_EQ(harness->title(), title(QString()));
    EXPECT_TRUE(CurrentFile.empty());
}

TEST_F(FileRoadsTest, ObjectGroupsOfALoadedSceneGoToTheSlotsAndThePalette)
{
    // A scene file with a main-slot tool and a custom tool.
    const QString file = harness->path(QStringLiteral("slots.tmv"));
    {
        // The slot objects are handed to writeScene through the static list, not through the scene
        // itself.
        Scene scene;
        scene.RootTool = new Root();
        scene.RootTool->addChild(cubeTool(0));
        Tool* slot = cubeTool(0);
        Tool* custom = cubeTool(1);
        Tool::SlotObjects = {SlotObject{mat34(), SlotKindTool, slot}, SlotObject{mat34(), SlotKindCustom, custom}};
        ASSERT_TRUE(scene.writeScene(file.toStdString()));
        // The list is cleared before the two tools are deleted. They were never added under the
        // root, unlike the first cube, so the test has to delete them itself.
        Tool::SlotObjects.clear();
        delete slot;
        delete custom;
    }
    // The scene on screen is empty, so no dialog is expected and no answer is queued.
    open(file);
    std::vector<int> kinds;
    for (const SlotObject& g : slotHoldings().held())
        kinds.push_back(g.Kind);
    EXPECT_EQ(kinds, (std::vector<int>{SlotKindTool, SlotKindCustom}));

    // Appending: the slot that held a tool hands it to the palette first.
    loadAnswers.push_back({QStringLiteral("Append Scene")});
    open(file);
    kinds.clear();
    for (const SlotObject& g : slotHoldings().held())
        kinds.push_back(g.Kind);
    // The slots held a tool and a custom one, and the file brings the same again. The new tool
    // takes the main slot, the old one joins the palette as custom, and with the two custom tools
    // that makes one plus three.
    EXPECT_EQ(kinds, (std::vector<int>{SlotKindTool, SlotKindCustom, SlotKindCustom, SlotKindCustom}));
    EXPECT_EQ(harness->sceneTree().size(), 2);
}

// --- closing ---

TEST_F(FileRoadsTest, ClosingAsksOverASceneAndIsRefusedWhileALoadRuns)
{
    // The pointer is kept to show later that the very same tool is still in the scene, not a
    // rebuilt one.
    Tool* kept = addCube(0);
    History::instance().push(new Command());
    questionAnswers = {QMessageBox::No};
    // close() returns false when the window refuses to close.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(questionsAsked.size(), 1u);
    EXPECT_EQ(questionsAsked[0], QStringLiteral("Unsaved information will be lost!\n\nExit?"));
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(Scene::instance().RootTool->Children.size(), 1u);
    EXPECT_EQ(Scene::instance().RootTool->Children[0], kept);
    EXPECT_EQ(History::instance().count(), 1);

    // While a load runs the window stays, and nothing is asked.
    const QString file = harness->path(QStringLiteral("scene.tmv"));
    ASSERT_TRUE(writeSceneFile(file, 2));
    loadAnswers.push_back({QStringLiteral("New Scene")});
    // Calls OpenFile directly, since the fixture's open() would wait until the load is over. The
    // next assertion makes sure that the load is still running when the window is told to close.
    window->OpenFile(file.toStdString());
    ASSERT_TRUE(allActionsBlocked);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // Still the one question from the first attempt.
    EXPECT_EQ(questionsAsked.size(), 1u);
    ASSERT_TRUE(waitForLoad());
    // The refused close did not break off the load: both cubes of the file arrive.
    EXPECT_EQ(harness->sceneTree().size(), 2);
}

TEST_F(FileRoadsTest, ClosingAnEmptySceneAsksNothing)
{
    // No answer is queued, so a question here would fail the test and be answered with Cancel.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(questionsAsked.empty());
    EXPECT_FALSE(window->isVisible());
}

// --- Save Image ---

TEST_F(FileRoadsTest, SaveImageWritesCaptureIntoTheScenesFolderAndSaysWhere)
{
    // Set by hand because the fixture clears it and no save has filled it in. The path is absolute
    // so that it can be compared with the one in the log.
    ScenesFolder = QFileInfo(harness->path(QString())).absoluteFilePath().toStdString();
    const QString capture = QDir(QString::fromStdString(ScenesFolder)).filePath(QStringLiteral("capture.png"));
    LogCapture log;
    window->ui->actionSave_Image->trigger();
    EXPECT_FALSE(QFileInfo::exists(capture)) << "the image waits for the menus to close";
    // Runs the event loop, in which the delayed capture takes place, until the file appears or 15
    // seconds have passed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(capture); }, 15000));
    const QImage image(capture);
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 100);
    EXPECT_TRUE(log.logs.contains(QStringLiteral("Saved the image ") + capture)) << log.logs.join("|").toStdString();

    // No scenes folder: the pictures folder of the user.
    QTemporaryDir home;
    // On Linux the user's pictures folder depends on HOME and on a setting under the configuration
    // folder. Both are pointed into an empty temporary home, so that the setup of the machine
    // cannot send the image elsewhere.
    const QByteArray previousHome = qgetenv("HOME"), previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    // A folder that is set but was never made has to count as no scenes folder.
    ScenesFolder = harness->path(QStringLiteral("gone")).toStdString();
    window->ui->actionSave_Image->trigger();
    const QString pictures = QDir(home.path()).filePath(QStringLiteral("Pictures/capture.png"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(pictures); }, 15000));
    qputenv("HOME", previousHome);
    // An unset variable comes back from qgetenv as null, which differs from an empty one, so it is
    // unset again and not set to an empty string. The environment belongs to the process and would
    // otherwise carry over into later tests.
    if (previousConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previousConfig);
}

// --- the external remesher ---

namespace {

// The fake remesher installed under a path with blanks and quotes, its runs
// logged in the working folder, and the temporary folders (where the
// exchange file goes) under such a path too.
class FakeRemesher {
public:
    explicit FakeRemesher(const QString& root)
    {
        // Blanks and both kinds of quotes in the path would break a command put together as a
        // single string; only arguments passed as a list come through whole.
        const QString folder = QDir(root).filePath(QStringLiteral("re \"mesh\" er's tools"));
        QDir().mkpath(folder);
        program = QDir(folder).filePath(QStringLiteral("Instant Meshes \"fake\".sh"));
        QFile::copy(QStringLiteral(TAM_FAKE_REMESHER), program);
        // The copy has to be executable, or it could not be started as a program.
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        temporary = QDir(root).filePath(QStringLiteral("temp 'x' \"y\""));
        QDir().mkpath(temporary);
        log = QDir(root).filePath(QStringLiteral("runs.log"));
        // Qt takes its temporary folder from TMPDIR on Unix, which is how the exchange file ends
        // up under the awkward path. The old value is kept for the destructor.
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        // A child process inherits the environment, so the variables set here and in mode() and
        // exitCode() reach the script without extra arguments, which would show up in the logged
        // runs.
        qputenv("TAMVORAL_FAKE_REMESHER_LOG", QFile::encodeName(log));
        InstantMeshesPath = program.toStdString();
    }
    // Restores the environment only. InstantMeshesPath is left as it is, because the fixture's
    // TearDown clears it.
    ~FakeRemesher()
    {
        if (previousTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemp);
        for (const char* name :
             {"TAMVORAL_FAKE_REMESHER_LOG", "TAMVORAL_FAKE_REMESHER_MODE", "TAMVORAL_FAKE_REMESHER_EXIT"})
            qunsetenv(name);
    }

    // Both settings stay in the environment until changed, so they hold for each run started after
    // the call.
    static void mode(const char* m) { qputenv("TAMVORAL_FAKE_REMESHER_MODE", m); }
    static void exitCode(int code) { qputenv("TAMVORAL_FAKE_REMESHER_EXIT", QByteArray::number(code)); }

    // Each run's arguments.
    QList<QStringList> runs() const
    {
        // The log has one line for each run, with tabs between the arguments. No log file means
        // that nothing was run and gives an empty list.
        QList<QStringList> out;
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                out << QString::fromUtf8(line).split(QLatin1Char('\t'));
        return out;
    }

    QString program, temporary, log;
    QByteArray previousTemp;
};

} // namespace

TEST_F(FileRoadsTest, TheRemesherGetsItsArgumentsAsAListAndOneRetopologizeStep)
{
    FakeRemesher fake(harness->path(QString()));
    FakeRemesher::mode("tetrahedron");
    // A user's file of the exchange name in the working folder is not touched.
    {
        // In a block of its own, so that the file is closed and its contents written out before
        // the remesher runs.
        QFile user(harness->path(QStringLiteral("Tamvoral.obj")));
        ASSERT_TRUE(user.open(QIODevice::WriteOnly));
        user.write("mine");
    }
    Tool* cube = addCube(0);
    // Holding a share keeps the old element alive, so a new element cannot sit at its address and
    // pass for it in the comparisons below.
    const Shared<Element> before = cube->ElementRef;
    const mat34 placement = cube->matrix();
    // The shortcut works on the tool under the cursor. No mouse is moved here, so the hover is set
    // by hand and taken back right after the key.
    view().HoverSample.Instance = cube;
    type(Qt::Key_Q, Qt::ShiftModifier);
    view().HoverSample.Instance = nullptr;

    const QList<QStringList> runs = fake.runs();
    ASSERT_EQ(runs.size(), 1);
    ASSERT_EQ(runs[0].size(), 4);
    EXPECT_EQ(runs[0].mid(0, 2), (QStringList{"-b", "-o"}));
    EXPECT_EQ(runs[0][2], runs[0][3]) << "the exchange file is input and output";
    const QFileInfo exchange(runs[0][2]);
    EXPECT_EQ(exchange.fileName(), QStringLiteral("Tamvoral.obj"));
    EXPECT_TRUE(exchange.absoluteFilePath().startsWith(fake.temporary)) << runs[0][2].toStdString();
    EXPECT_FALSE(exchange.exists()) << "the private folder goes with the call";
    EXPECT_EQ(harness->readFile(QStringLiteral("Tamvoral.obj")), QByteArray("mine"));

    EXPECT_EQ(harness->historyNames(), QStringList{"Retopologize"});
    ASSERT_NE(cube->ElementRef.get(), before.get());
    const auto* remeshed = dynamic_cast<const Mesh*>(cube->ElementRef.get());
    ASSERT_NE(remeshed, nullptr);
    EXPECT_EQ(remeshed->TriangleTotal, 4);
    // Only the element is exchanged; the tool keeps its place in the scene.
    EXPECT_TRUE(cube->matrix() == placement);
    History::instance().undo();
    // Undo brings back the same element object, not an equal copy.
    EXPECT_EQ(cube->ElementRef.get(), before.get());

    // The manual road starts the program with the exchange file alone.
    window->InstantMeshes(cube, false);
    // The log goes on growing, so the second run is at index 1. It has a single argument, without
    // the two options of the automatic road.
    ASSERT_EQ(fake.runs().size(), 2);
    EXPECT_EQ(fake.runs()[1].size(), 1);
    EXPECT_EQ(QFileInfo(fake.runs()[1][0]).fileName(), QStringLiteral("Tamvoral.obj"));
}

TEST_F(FileRoadsTest, RemesherFailuresSayWhatWentWrongAndChangeNothing)
{
    FakeRemesher fake(harness->path(QString()));
    Tool* cube = addCube(0);
    const Shared<Element> before = cube->ElementRef;
    struct Failure {
        const char* mode;
        int exit;
        const char* message;
    };
    // The first row uses the mode that gave a good mesh in the test above, so the exit code alone
    // has to make it fail. The second row ends with 0 but leaves no output to read.
    const Failure failures[] = {
        {"tetrahedron", 1, "Instant Meshes finished with error."},
        {"none", 0, "Cannot find output from Instant Meshes."},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.mode);
        FakeRemesher::mode(f.mode);
        FakeRemesher::exitCode(f.exit);
        LogCapture log;
        window->InstantMeshes(cube, true);
        // An assertion, since back() must not be called on an empty list. Only the last line is
        // compared, so other lines may come before it.
        ASSERT_FALSE(log.logs.isEmpty());
        EXPECT_EQ(log.logs.back(), QString::fromUtf8(f.message));
        EXPECT_EQ(log.levels.back(), 2);
        EXPECT_EQ(History::instance().count(), 0);
        EXPECT_EQ(cube->ElementRef.get(), before.get());
    }
    FakeRemesher::exitCode(0);

    // No program: the user is asked once; the answer is kept in the settings.
    InstantMeshesPath = harness->path(QStringLiteral("missing")).toStdString();
    {
        // Cancelling the question for the program ends the call with a single log line.
        LogCapture log;
        FileDialogScript dialogs;
        dialogs.cancel();
        window->InstantMeshes(cube, true);
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.requests()[0].caption, QStringLiteral("Open Instant Meshes"));
        EXPECT_EQ(log.logs, QStringList{"Instant Meshes does not exist!"});
    }
    FakeRemesher::mode("copy");
    FileDialogScript dialogs;
    // Now the dialog is answered with the real location, and the same call must go on to remesh:
    // one step appears in the history.
    dialogs.answer(fake.program);
    window->InstantMeshes(cube, true);
    EXPECT_EQ(QString::fromStdString(InstantMeshesPath), fake.program);
    // The quotes in the program's name are escaped in the XML, so the search is for the escaped
    // form.
    EXPECT_TRUE(QString::fromUtf8(harness->readFile(QStringLiteral("Tamvoral.xml")))
                    .contains(QStringLiteral("Instant Meshes &quot;fake&quot;.sh")));
    // A single step also shows that the failed and cancelled calls before it added none.
    EXPECT_EQ(harness->historyNames(), QStringList{"Retopologize"});
}

TEST_F(FileRoadsTest, AClayRemeshStaysClayAndUndoRestoresIt)
{
    FakeRemesher fake(harness->path(QString()));
    FakeRemesher::mode("copy");
    // The mesh work is done with the main context current. The result is remembered so that the
    // context is released only if it was really taken here.
    const bool current = makeMainContextCurrent();
    // The icosahedron is handed over with SourceMesh::Delete, so only the resulting sphere is left
    // for the test to delete, once the clay has been built from it.
    Mesh* sphere = createIcosahedron()->subdividedSphere(2, SharpMarks::Clear, Subdivision::Smooth, SourceMesh::Delete);
    auto* tool =
        new Tool(Shared<Element>(new Clay(*sphere)), mat34(), mat34::translation(dvec3(0.5, 0, 0)), Material());
    delete sphere;
    if (current)
        doneContextCurrent();
    Scene::instance().RootTool->addChild(tool);
    const Shared<Element> before = tool->ElementRef;
    const mat34 placement = tool->matrix();
    window->InstantMeshes(tool, true);
    EXPECT_EQ(harness->historyNames(), QStringList{"Retopologize"});
    ASSERT_NE(tool->ElementRef.get(), before.get());
    // The replacement must be clay as well, not the plain mesh type the first remesher test gets
    // for a cube.
    EXPECT_EQ(tool->ElementRef->type(), ElementType::etCLAY);
    EXPECT_TRUE(tool->matrix() == placement);
    // The offset belongs to the element, not to the tool, so it has to be carried over to the new
    // element.
    EXPECT_EQ(tool->ElementRef->Offset, before->Offset);
    History::instance().undo();
    EXPECT_EQ(tool->ElementRef.get(), before.get());
    // Steps one frame with the restored clay in the scene, so that going on after the undo is
    // tested too.
    ASSERT_TRUE(stepFrames(1));
}

} // namespace tam::test
