// Help opens the user guide that the build places beside the program. The
// system's browser is replaced by a handler for file addresses, so no
// browser starts; a handler that cannot take the address stands for a
// desktop without a browser.
#include "ControllerFixture.h"
#include "TestPaths.h"

#include "Widgets/SmallWidgets.h"

#include <QDesktopServices>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrl>

#include <vector>

namespace {

using tam::test::ControllerTest;

const QString kProgramFolder = QStringLiteral(TAM_PROGRAM_DIR);

class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.push_back(url); }
};

// Hands file addresses to the stand-in's method of that name while it lives.
class FileHandler {
public:
    FileHandler(BrowserStandIn& browser, const char* method)
    {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, method);
    }
    ~FileHandler() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ControllerTest, TheHelpKeyOpensTheShippedGuide)
{
    BrowserStandIn browser;
    const FileHandler handler(browser, "open");
    window->ProgramFolder = kProgramFolder;
    ASSERT_TRUE(harness->typeText(QStringLiteral("?")));
    ASSERT_EQ(browser.opened.size(), 1u);
    const QUrl url = browser.opened.front();
    ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    EXPECT_EQ(url.toLocalFile(), kProgramFolder + QStringLiteral("/user-guide.html"));

    // The page the program opens is the guide of this source tree, whole,
    // and it needs nothing from outside the file.
    const QByteArray page = contents(url.toLocalFile());
    EXPECT_EQ(page, contents(QStringLiteral(TAM_SOURCE_DIR "/docs/user-guide.html")));
    EXPECT_TRUE(page.contains("<title>Tamvoral user guide</title>"));
    EXPECT_FALSE(page.contains("<script"));
    EXPECT_FALSE(page.contains("://")) << "a remote resource";
}

TEST_F(ControllerTest, HelpSaysWhichFileItCouldNotOpen)
{
    BrowserStandIn browser;
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    struct Case {
        const char* name;
        QString folder;
        // The stand-in's method that takes the address; one it lacks makes
        // the opening fail, as on a desktop without a browser.
        const char* method;
        QString line;
    };
    const Case cases[] = {
        {"no browser", kProgramFolder, "noSuchMethod",
         QStringLiteral("No browser could open the user guide: ") + kProgramFolder +
             QStringLiteral("/user-guide.html")},
        {"no guide", empty.path(), "open",
         QStringLiteral("The user guide is missing: it belongs at ") + empty.path() +
             QStringLiteral("/user-guide.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileHandler handler(browser, c.method);
        window->ProgramFolder = c.folder;
        window->ui->actionOnline_help->trigger();
        EXPECT_TRUE(window->StatusLine->text().startsWith(c.line)) << window->StatusLine->text().toStdString();
        EXPECT_TRUE(window->LogView->toPlainText().contains(c.line));
    }
    EXPECT_TRUE(browser.opened.empty());
}

} // namespace

#include "UserGuideTest.moc"
