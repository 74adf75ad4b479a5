// The fake external remesher of the tests: it logs how it was started and
// writes the output each mode promises, which the program's importer reads.
#include "MeshBuilders.h"
#include "Scene/Elements/Mesh/MeshObj.h"
#include "TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct RemesherRun {
    // Stays -1 unless the process ended normally, so a crash can't pass for exit code 0.
    int exitCode = -1;
    QByteArray output; // the exchange file after the run
};

class FakeRemesherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without its folder.
        ASSERT_TRUE(dir.isValid());
        QFile in(exchange);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write(triangle);
    }

    // Started as the program starts it: batch mode reads and writes the same file.
    RemesherRun run(const QString& mode, const QString& exitCode, bool batch = true)
    {
        QProcess process;
        // The mode and the exit code reach the fake through its environment; the change is made on
        // a copy, so the test process keeps its own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAMVORAL_FAKE_REMESHER_MODE", mode);
        env.insert("TAMVORAL_FAKE_REMESHER_EXIT", exitCode);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        // The arguments go as a list, so the space in the exchange file's name needs no quoting.
        process.start(TAM_FAKE_REMESHER, batch ? QStringList{"-b", "-o", exchange, exchange} : QStringList{exchange});
        EXPECT_TRUE(process.waitForFinished(30000));
        RemesherRun result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        QFile out(exchange);
        // A run may have removed the file; output then stays empty.
        if (out.open(QIODevice::ReadOnly))
            result.output = out.readAll();
        return result;
    }

    QTemporaryDir dir;
    // Must be declared after dir, whose path its initializer uses.
    const QString exchange = dir.filePath("Tamvoral export.obj");
    const QByteArray triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
};

TEST_F(FakeRemesherTest, LogsEachStartAndKeepsOrRemovesTheFileAsAsked)
{
    const RemesherRun copy = run("copy", "0");
    EXPECT_EQ(copy.exitCode, 0);
    EXPECT_EQ(copy.output, triangle);
    const RemesherRun failing = run("copy", "1", false);
    EXPECT_EQ(failing.exitCode, 1);
    EXPECT_EQ(failing.output, triangle) << "the exported mesh stays";
    const RemesherRun none = run("none", "0");
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_FALSE(QFile::exists(exchange));

    QFile log(dir.filePath("fake-remesher.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString e = exchange;
    // One line per start, in order, with the arguments joined by tabs: the second run was not a
    // batch run, so its line holds only the file name.
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              "-b\t-o\t" + e + "\t" + e + "\n" + e + "\n" + "-b\t-o\t" + e + "\t" + e + "\n");
}

TEST_F(FakeRemesherTest, ItsMeshesAreAClosedTetrahedronAndAFanOnOneEdge)
{
    // Checked before importing, since the exchange file holds the triangle from SetUp until a run
    // replaces it.
    ASSERT_EQ(run("tetrahedron", "0").exitCode, 0);
    tam::Mesh closed;
    ASSERT_TRUE(tam::importObj(closed, exchange.toStdString(), true));
    EXPECT_MESH_VALID(closed);
    EXPECT_FALSE(closed.Invalid);
    EXPECT_EQ(closed.faces.size(), 4u);
    EXPECT_EQ(closed.verts.size(), 4u);

    ASSERT_EQ(run("nonmanifold", "0").exitCode, 0);
    tam::Mesh fan;
    ASSERT_TRUE(tam::importObj(fan, exchange.toStdString(), true));
    // Three faces around one edge all survive the import.
    EXPECT_EQ(fan.faces.size(), 3u);
    EXPECT_FALSE(fan.Invalid) << "the import cuts the shared edge apart rather than reject the mesh";
}

} // namespace
