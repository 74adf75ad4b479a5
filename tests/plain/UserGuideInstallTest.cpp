// The install rule and the program agree on where the user guide goes: the
// installed program finds the installed guide, outside its own folder.
#include "MainWindow/UserGuide.h"
#include "TestPaths.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(UserGuideInstall, TheInstalledProgramFindsTheInstalledGuide)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.start(QStringLiteral(TAM_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(TAM_BUILD_TREE), QStringLiteral("--prefix"),
                   prefix.path(), QStringLiteral("--component"), QStringLiteral("UserGuide")});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QDir root(prefix.path());
    const QString installed = root.filePath(QStringLiteral(TAM_INSTALL_DOCDIR "/user-guide.html"));
    ASSERT_TRUE(QFileInfo(installed).isFile());
    EXPECT_EQ(tam::findUserGuide(root.filePath(QStringLiteral(TAM_INSTALL_BINDIR))), installed);
}

} // namespace
