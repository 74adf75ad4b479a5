// Saves that replace a file only when complete, and the temporary files of
// saves that were killed before their rename.
#include "FileBytes.h"
#include "LogCapture.h"
#include "MeshBuilders.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshObj.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "io/SafeSave.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using namespace tam;

QStringList filesIn(const QTemporaryDir& dir)
{
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

void touch(const QTemporaryDir& dir, const char* name)
{
    ASSERT_TRUE(test::writeFile(dir.filePath(QLatin1String(name)).toStdString(), {1, 2, 3}));
}

TEST(SafeSaveTest, TemporaryFilesFollowOnePatternPerTarget)
{
    QTemporaryDir dir;
    const std::string target = dir.filePath(QStringLiteral("a.tmv")).toStdString();
    ASSERT_TRUE(test::writeFile(target, {9}));
    {
        SafeSave save(target);
        ASSERT_FALSE(save.temporaryPath().empty());
        const QString name = QFileInfo(QString::fromStdString(save.temporaryPath())).fileName();
        EXPECT_TRUE(QDir::match(QString::fromStdString(SafeSave::temporaryPattern("a.tmv")), name))
            << name.toStdString();
        EXPECT_TRUE(name.startsWith(QLatin1String("a.tmv.saving-")));
        ASSERT_TRUE(test::writeFile(save.temporaryPath(), {4, 5}));
        // Not committed: the target stays and the temporary file goes.
    }
    EXPECT_EQ(test::readFile(target), (std::vector<uint8_t>{9}));
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("a.tmv")});

    SafeSave save(target);
    ASSERT_TRUE(test::writeFile(save.temporaryPath(), {4, 5}));
    EXPECT_TRUE(save.commit());
    EXPECT_FALSE(save.commit()) << "once only";
    EXPECT_EQ(test::readFile(target), (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("a.tmv")});
}

// A save killed before its rename leaves its temporary file: the next save
// of the same target removes it, and nothing that merely looks alike.
TEST(SafeSaveTest, StaleTemporaryFilesGoAtTheNextSaveOfTheirTarget)
{
    QTemporaryDir dir;
    const char* stale[] = {"scene.tmv.saving-Ab12Cd", "scene.tmv.saving-zzzzzz", "[1].tmv.saving-Ab12Cd"};
    const char* kept[] = {"scene.tmv.saving-Ab12C",  "scene.tmv.saving-Ab12Cd7", "scene.tmv.saving-Ab_2Cd",
                          "other.tmv.saving-Ab12Cd", "scene.tmv.Ab12Cd",         "scene.tmv"};
    for (const char* name : stale)
        touch(dir, name);
    for (const char* name : kept)
        touch(dir, name);

    Scene scene;
    scene.clear(false);
    ASSERT_TRUE(scene.writeScene(dir.filePath(QStringLiteral("scene.tmv")).toStdString()));
    QStringList expected;
    for (const char* name : kept)
        expected << QLatin1String(name);
    expected.sort();
    EXPECT_EQ(filesIn(dir).filter(QStringLiteral("scene.tmv")), expected.filter(QStringLiteral("scene.tmv")));
    ASSERT_TRUE(scene.writeScene(dir.filePath(QStringLiteral("[1].tmv")).toStdString()));
    expected << QStringLiteral("[1].tmv");
    expected.sort();
    EXPECT_EQ(filesIn(dir), expected);

    // The OBJ exporter saves the same way.
    touch(dir, "mesh.obj.saving-Qw3rty");
    Mesh mesh;
    ASSERT_TRUE(exportObj(mesh, dir.filePath(QStringLiteral("mesh.obj")).toStdString()));
    EXPECT_FALSE(filesIn(dir).contains(QStringLiteral("mesh.obj.saving-Qw3rty")));
    EXPECT_TRUE(filesIn(dir).contains(QStringLiteral("mesh.obj")));
}

// A large mesh is written in blocks from several threads at once: a block
// that cannot be written fails the save, which reports it and leaves the
// previous file as it was. The file size limit makes every block past it
// fail while those before it succeed.
TEST(SafeSaveTest, AFailedBlockFailsTheSaveAndKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const std::string target = dir.filePath(QStringLiteral("big.tmv")).toStdString();
    ASSERT_TRUE(test::writeFile(target, {7, 7, 7}));
    Scene scene;
    scene.clear(false);
    auto* mesh = new Mesh(test::builtGrid(300)); // about 4.4 MB of entries
    scene.RootTool->addChild(new Tool(Shared<Element>(mesh), mat34(), mat34(), Material()));

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
    for (const rlim_t limit : {rlim_t(1) << 20, rlim_t(mesh->recordSize() - 100)}) {
        SCOPED_TRACE(limit);
        rlimit lower = previous;
        lower.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
        test::LogCapture log;
        const bool saved = scene.writeScene(target);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
        EXPECT_FALSE(saved);
        ASSERT_FALSE(log.logs.isEmpty());
        EXPECT_TRUE(log.logs.last().startsWith(QStringLiteral("Cannot save"))) << log.logs.last().toStdString();
        EXPECT_EQ(log.levels.back(), 2);
        EXPECT_EQ(test::readFile(target), (std::vector<uint8_t>{7, 7, 7}));
        EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("big.tmv")});
    }
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(scene.writeScene(target)) << "without the limit the same save goes through";
    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(target));
    ASSERT_EQ(loaded.RootTool->Children.size(), 1u);
    const auto* back = dynamic_cast<const Mesh*>(loaded.RootTool->Children[0]->ElementRef.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->verts.size(), mesh->verts.size());
    EXPECT_EQ(back->edges.size(), mesh->edges.size());
}

} // namespace
