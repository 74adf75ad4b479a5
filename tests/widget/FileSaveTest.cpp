// Saving through the real window: the naming rules, the bookkeeping that
// follows only a written file, a folder that cannot be written, the drawn
// template left out without touching the history, and the recent list.
#include "FakeCommands.h"
#include "FileRoadsSupport.h"

#include "Scene/Command.h"
#include "Viewport/ToolSlot.h"
#include "input/CreationKind.h"

#include <QAction>

#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tam::test {

namespace {

using tam::test::NamedCommand;

// A folder nobody may write, not even the superuser: write permission off
// and, where the file system allows it, the immutable flag. Undone when it
// goes.
class LockedFolder {
public:
    // The permission bits go first and the flag is tried only if a file can still be made, so an
    // ordinary user, stopped by the bits, never gets to the ioctl. The outcome is kept so that the
    // destructor lifts the flag only if it was set here.
    explicit LockedFolder(const QString& path) : path_(path)
    {
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (writable())
            immutable_ = setImmutable(true);
    }
    ~LockedFolder()
    {
        // The flag has to go before the permissions: Linux refuses to change the mode of an
        // immutable folder, which would then stay locked and could not be cleaned up.
        if (immutable_)
            setImmutable(false);
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Not copyable, since the first copy to go would unlock the folder while the other still
    // counts on it.
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    // Whether a file can still be made there.
    bool writable() const
    {
        // Really makes a file instead of reading the permission bits, because the superuser passes
        // over those bits. The probe is removed at once, so it does not turn up in a later listing
        // of the folder.
        QFile probe(QDir(path_).filePath(QStringLiteral(".probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.remove();
        return true;
    }

private:
    bool setImmutable(bool on) const
    {
        // Opening for reading is enough for the flag calls, and the constructor leaves the owner's
        // read permission on for it.
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        // Reads the flags before changing them, so that the folder's other flags survive. A file
        // system without such flags, or a user without the right to set them, ends in false here;
        // the test then skips itself if the folder is still writable.
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString path_;
    bool immutable_ = false;
};

// A name as typed in the dialog, the file that must come of it, both relative to the working
// folder, and whether its contents must be OBJ.
struct NamingCase {
    const char* entered;
    const char* written;
    bool obj;
};

} // namespace

TEST_F(FileRoadsTest, SaveAsNamesTheFileByItsExtensionAndTheWindowNamesWhatWasWritten)
{
    addCube(0);
    ASSERT_TRUE(QDir().mkpath(harness->path(QStringLiteral("dir.v2"))));
    // The rows cover a missing extension, a scene extension in capitals that stays as typed, an
    // OBJ extension that is written in lower case, a foreign extension that is replaced, and a dot
    // in a folder name, which must not be taken for the start of an extension.
    const NamingCase cases[] = {
        {"scene", "scene.tmv", false},
        {"Upper.TMV", "Upper.TMV", false},
        {"mesh.Obj", "mesh.obj", true},
        {"picture.png", "picture.tmv", false},
        {"dir.v2/plain", "dir.v2/plain.tmv", false},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.entered);
        // A new script for each row, so that the request count below is for this row alone.
        FileDialogScript dialogs;
        dialogs.answer(harness->path(QString::fromUtf8(c.entered)));
        window->ui->actionSave_As->trigger();
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.requests()[0].caption, QStringLiteral("Save"));
        EXPECT_EQ(dialogs.requests()[0].kind, FileDialogKind::Save);
        const QString written = QFileInfo(harness->path(QString::fromUtf8(c.written))).absoluteFilePath();
        // bytesOf gives an empty array for a missing file too, so the next check covers both a
        // file not written and one written empty.
        const QByteArray bytes = bytesOf(written);
        ASSERT_FALSE(bytes.isEmpty()) << "written as " << c.written;
        EXPECT_EQ(bytes.startsWith("# Tamvoral OBJ export"), c.obj);
        EXPECT_EQ(harness->title(), title(written));
        EXPECT_EQ(QString::fromStdString(CurrentFile), written);
        EXPECT_EQ(recent().value(0), written);
        EXPECT_EQ(QString::fromStdString(ScenesFolder), QFileInfo(written).path());
    }
    EXPECT_FALSE(QFileInfo::exists(harness->path(QStringLiteral("picture.png"))));

    // Save writes the current file again without asking.
    const QByteArray before = bytesOf(QString::fromStdString(CurrentFile));
    // The extra cube makes the scene differ from the file, so changed bytes prove that Save wrote.
    // The current file is the one from the last row, dir.v2/plain.tmv.
    addCube(2);
    FileDialogScript none;
    window->ui->actionSave->trigger();
    EXPECT_NE(bytesOf(QString::fromStdString(CurrentFile)), before);

    // With no current file, Save asks for a name as Save As does.
    window->SetCurrentFile(QString());
    FileDialogScript dialogs;
    dialogs.cancel();
    window->ui->actionSave->trigger();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].caption, QStringLiteral("Save"));
    // The dialog opens in the folder of the last save, which the loop left at dir.v2.
    EXPECT_EQ(dialogs.requests()[0].folder, QString::fromStdString(ScenesFolder));
}

// The dialog confirmed the name as typed; when the file written is named
// otherwise (an extension added or replaced) and exists, the window asks
// again before replacing it.
TEST_F(FileRoadsTest, SaveAsAsksBeforeAChangedNameReplacesAnotherFile)
{
    // Three cubes in the old file against one in the scene, so that a replacement is bound to
    // change the bytes.
    const QString robot = QFileInfo(harness->path(QStringLiteral("robot.tmv"))).absoluteFilePath();
    ASSERT_TRUE(writeSceneFile(robot, 3));
    const QByteArray before = bytesOf(robot);
    addCube(0);
    // Runs one Save As through the keyboard. Without an answer nothing is queued, so a question
    // that comes up anyway fails the test in the fixture. The list of questions is cleared first
    // to make its size count for this call only.
    const auto saveAs = [&](const QString& typed, std::optional<QMessageBox::StandardButton> answer) {
        questionsAsked.clear();
        if (answer)
            questionAnswers.push_back(*answer);
        FileDialogScript dialogs;
        dialogs.answer(harness->path(typed));
        type(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(dialogs.requests().size(), 1u);
    };

    // Both names lead to robot.tmv, one by adding the extension and one by replacing it. These
    // refusals run before the accepted save, while the window still has no current file and the
    // recent list is empty.
    for (const QString& typed : {QStringLiteral("robot"), QStringLiteral("robot.png")}) {
        SCOPED_TRACE(typed.toStdString());
        saveAs(typed, QMessageBox::No);
        ASSERT_EQ(questionsAsked.size(), 1u);
        EXPECT_TRUE(questionsAsked[0].contains(robot)) << questionsAsked[0].toStdString();
        EXPECT_EQ(bytesOf(robot), before) << "No leaves the file as it was";
        // The listing also shows that no file was left under the name as typed.
        EXPECT_EQ(QDir(harness->path(QString())).entryList({"robot*"}, QDir::Files), QStringList{"robot.tmv"});
        EXPECT_EQ(harness->title(), title(QString()));
        EXPECT_TRUE(CurrentFile.empty());
        EXPECT_TRUE(recent().isEmpty());
    }

    // Yes replaces it.
    saveAs(QStringLiteral("robot"), QMessageBox::Yes);
    EXPECT_EQ(questionsAsked.size(), 1u);
    EXPECT_NE(bytesOf(robot), before);
    EXPECT_EQ(harness->title(), title(robot));
    EXPECT_EQ(recent(), QStringList{robot});

    // The name the dialog itself confirmed is not asked about again.
    addCube(2);
    // Read before the save, so it holds the one-cube scene; the save then writes two cubes.
    const QByteArray second = bytesOf(robot);
    saveAs(QStringLiteral("robot.tmv"), std::nullopt);
    EXPECT_TRUE(questionsAsked.empty());
    EXPECT_NE(bytesOf(robot), second);
}

TEST_F(FileRoadsTest, AnEmptySceneIsNotSaved)
{
    LogCapture log;
    FileDialogScript none;
    window->ui->actionSave->trigger();
    window->ui->actionSave_As->trigger();
    // One line for each action, at level 1; the failed writes in the next test are logged at level
    // 2.
    EXPECT_EQ(log.logs, (QStringList{"Scene is empty!", "Scene is empty!"}));
    EXPECT_EQ(log.levels, (std::vector<int>{1, 1}));
    EXPECT_TRUE(QDir(harness->path(QString())).entryList({"*.tmv"}, QDir::Files).isEmpty());
    EXPECT_TRUE(recent().isEmpty());
}

TEST_F(FileRoadsTest, AFailedSaveKeepsThePreviousFileTheTitleAndTheRecentList)
{
    const QString folder = harness->path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString kept = QFileInfo(QDir(folder).filePath(QStringLiteral("kept.tmv"))).absoluteFilePath();
    addCube(0);
    // Saved while the folder can still be written, so that the title, the recent list and the
    // settings all speak of kept.tmv before the failures start.
    ASSERT_TRUE(window->SaveFile(kept.toStdString()));
    const QByteArray before = bytesOf(kept);
    // The settings lie outside the locked folder, where a write would still succeed, so
    // bookkeeping done after a failed save would show as a difference.
    const QString settings = QString::fromUtf8(harness->readFile(QStringLiteral("Tamvoral.xml")));
    addCube(2);

    // Unlocks on each way out of the test, the skip included, and so before the fixture's
    // TearDown.
    LockedFolder lock(folder);
    if (lock.writable())
        GTEST_SKIP() << "this file system lets the superuser write into any folder";
    LogCapture log;
    FileDialogScript dialogs;
    window->ui->actionSave->trigger();
    // Queued only after Save has run: Save must go straight to kept.tmv, and the answer is meant
    // for Save As.
    dialogs.answer(QDir(folder).filePath(QStringLiteral("other")));
    window->ui->actionSave_As->trigger();

    EXPECT_EQ(bytesOf(kept), before) << "the previous file is whole";
    // Hidden files are listed too, so that a half-written file under a dotted name would be
    // noticed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.tmv"});
    EXPECT_EQ(harness->title(), title(kept));
    EXPECT_EQ(recent(), QStringList{kept});
    EXPECT_EQ(QString::fromUtf8(harness->readFile(QStringLiteral("Tamvoral.xml"))), settings);
    ASSERT_EQ(log.levels.size(), 2u);
    EXPECT_EQ(log.levels, (std::vector<int>{2, 2}));
    EXPECT_TRUE(log.logs[0].contains(kept)) << log.logs[0].toStdString();
}

TEST_F(FileRoadsTest, TheTemplateBeingDrawnStaysOutOfTheFileAndTheHistoryKeepsItsRedo)
{
    addCube(0);
    // A template in the main slot and a curve kind: a drawing is under way.
    slotHoldings().receive(SlotObject{mat34(), SlotKindTool, cubeTool(0)}, false);
    // A second slot object of another kind, which has to reach the file even while the template is
    // left out.
    slotHoldings().receive(SlotObject{mat34::translation(dvec3(0, 1, 0)), SlotKindItem, cubeTool(0)}, false);
    // The creation kind is a global, so it is put back at the end.
    const CreationKind previousKind = creationKind;
    creationKind = CreationKind::tcCurve;
    History& history = History::instance();
    for (const char* name : {"first", "second", "third"})
        history.push(new NamedCommand(name));
    // Of the three commands, at indexes 0 to 2, the last is undone: Current goes to 1 and "third"
    // is left to redo. A save that pushed a command of its own would change the count, the
    // position or the lines compared below.
    history.undo();
    const QStringList lines = harness->historyLines();
    ASSERT_EQ(history.Current, 1);

    const QString drawing = harness->path(QStringLiteral("drawing.tmv"));
    ASSERT_TRUE(window->SaveFile(drawing.toStdString()));
    EXPECT_EQ(history.count(), 3);
    EXPECT_EQ(history.Current, 1) << "the redo part stays";
    EXPECT_EQ(harness->historyLines(), lines);
    EXPECT_NE(mainSlot().SlotTool, nullptr);

    // Loads the file into a scene of its own and reads the slot kinds from the static list that
    // the load fills. A failed load gives an empty list, which matches neither expectation.
    const auto slotKinds = [](const QString& path) {
        Scene scene;
        scene.RootTool = new Root();
        std::vector<int> kinds;
        if (scene.load(path.toStdString()))
            for (const SlotObject& g : Tool::SlotObjects)
                kinds.push_back(g.Kind);
        // The pointers are set aside and the static list cleared before the tools are deleted, so
        // that the list never holds dead tools.
        std::vector<Tool*> tools;
        for (const SlotObject& g : Tool::SlotObjects)
            tools.push_back(g.Object);
        Tool::SlotObjects.clear();
        for (Tool* t : tools)
            delete t;
        return kinds;
    };
    EXPECT_EQ(slotKinds(drawing), std::vector<int>{SlotKindItem});

    // With a kind that is not drawn, the main slot's tool is kept too.
    creationKind = CreationKind::tcSimple;
    // Only the creation kind has changed since the first file, so the extra entry in this one
    // comes from that alone.
    const QString plain = harness->path(QStringLiteral("plain.tmv"));
    ASSERT_TRUE(window->SaveFile(plain.toStdString()));
    EXPECT_EQ(slotKinds(plain), (std::vector<int>{SlotKindTool, SlotKindItem}));
    creationKind = previousKind;
    history.clear();
}

TEST_F(FileRoadsTest, TheRecentListKeepsEightNewestFirstAndTheMenuShowsThem)
{
    for (QAction* action : window->RecentFileActions)
        EXPECT_FALSE(action->isVisible());
    addCube(0);
    QStringList paths;
    // One save more than the list holds. After the third save (i = 2) shown is 3 and entries 0 to
    // 2 are visible; after the ninth it is still 8.
    for (int i = 0; i < 9; ++i) {
        paths << QFileInfo(harness->path(QStringLiteral("scene%1.tmv").arg(i))).absoluteFilePath();
        ASSERT_TRUE(window->SaveFile(paths.back().toStdString()));
        const int shown = std::min(i + 1, 8);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(window->RecentFileActions[k]->isVisible(), k < shown) << i << " " << k;
    }
    QStringList expected;
    for (int i = 8; i >= 1; --i)
        expected << paths[i];
    EXPECT_EQ(recent(), expected) << "the oldest went";

    // A file already listed moves to the front; the length stays.
    ASSERT_TRUE(window->SaveFile(paths[4].toStdString()));
    // From 8, 7, 6, 5, 4, 3, 2, 1 the order becomes 4, 8, 7, 6, 5, 3, 2, 1.
    expected.removeAll(paths[4]);
    expected.prepend(paths[4]);
    EXPECT_EQ(recent(), expected);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(window->RecentFileActions[k]->text(), expected[k]);
    const QString settings = QString::fromUtf8(harness->readFile(QStringLiteral("Tamvoral.xml")));
    EXPECT_LT(settings.indexOf(paths[4]), settings.indexOf(paths[8]));

    // A recent entry opens its file through the open road.
    loadAnswers.push_back({QStringLiteral("New Scene")});
    // Entry 2 is scene7 after the reordering. The scene on screen still has its cube, so the open
    // dialog comes up and takes the queued answer.
    window->RecentFileActions[2]->trigger();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(harness->title(), title(expected[2]));
    EXPECT_EQ(recent().value(0), expected[2]);
}

} // namespace tam::test
