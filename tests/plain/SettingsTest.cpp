// The settings file: what the writer puts into it, what the reader takes
// from files of this and older versions and from hand-written ones, and that
// no write, interrupted at any moment, leaves anything but a whole file.
#include "LogCapture.h"
#include "io/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tam;

namespace {

// Every variable the file holds, to compare a whole state at once.
struct State {
    bool cap = true;
    double max = 120.0;
    std::vector<std::string> folders;
    std::deque<std::string> recent, assets;

    static State current()
    {
        return {CAP_FPS,
                FPS_MAX,
                {ScenesFolder, ObjectsFolder, TexturesFolder, AlphasFolder, PreShadersFolder, PostShadersFolder,
                 FinalShadersFolder, InstantMeshesPath},
                RecentFiles,
                AssetFolders};
    }
    void apply() const
    {
        CAP_FPS = cap;
        FPS_MAX = max;
        std::string* variables[] = {&ScenesFolder,     &ObjectsFolder,     &TexturesFolder,     &AlphasFolder,
                                    &PreShadersFolder, &PostShadersFolder, &FinalShadersFolder, &InstantMeshesPath};
        for (std::size_t i = 0; i < 8; ++i)
            *variables[i] = i < folders.size() ? folders[i] : std::string();
        RecentFiles = recent;
        AssetFolders = assets;
    }
    bool operator==(const State& o) const
    {
        return cap == o.cap && max == o.max && folders == o.folders && recent == o.recent && assets == o.assets;
    }
};

std::ostream& operator<<(std::ostream& out, const State& s)
{
    out << "cap " << s.cap << " max " << s.max << " folders";
    for (const std::string& f : s.folders)
        out << " [" << f << "]";
    out << " recent";
    for (const std::string& f : s.recent)
        out << " [" << f << "]";
    out << " assets";
    for (const std::string& f : s.assets)
        out << " [" << f << "]";
    return out;
}

State startState()
{
    return {true, 120.0, std::vector<std::string>(8), {}, {}};
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        savedName = SettingsFileName;
        saved = State::current();
        SettingsFileName = path().toStdString();
        startState().apply();
    }
    void TearDown() override
    {
        SettingsFileName = savedName;
        saved.apply();
    }

    QString path() const { return folder.filePath(QStringLiteral("Tamvoral.xml")); }
    void write(const QByteArray& text) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray read() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    std::string savedName;
    State saved;
};

TEST_F(SettingsTest, WithoutAFileTheStartValuesStay)
{
    EXPECT_EQ(loadSettings(), QString());
    EXPECT_EQ(State::current(), startState());
    EXPECT_EQ(SettingsFileName.substr(SettingsFileName.size() - 12), "Tamvoral.xml");
}

TEST_F(SettingsTest, TheWriterPutsEveryVariableInOrderAndTheReaderTakesThemBack)
{
    const State written{false,
                        123.4567891,
                        {"/scenes", "/objects & more", "/textures \"quoted\"", "/alphas <x>", "/pre", "/post", "/final",
                         "/opt/Instant Meshes/bin"},
                        {"/a.tmv", "/b/\xc3\xa9t\xc3\xa9.tmv"},
                        {"/assets"}};
    written.apply();
    ASSERT_TRUE(saveSettings());
    const QByteArray text = read();
    EXPECT_EQ(text, QByteArray::fromStdString(settingsDocument()));
    EXPECT_TRUE(
        text.startsWith("<Tamvoral>\n    <Version value=\"20210211\"/>\n    <FPS cap=\"0\" max=\"123.457\"/>\n"))
        << text.toStdString();
    const QStringList order = {"Scenes",      "Objects",      "Textures",      "Alphas",      "PreShaders",
                               "PostShaders", "FinalShaders", "InstantMeshes", "RecentFiles", "File0",
                               "File1",       "AssetFolders", "Folder0"};
    int at = 0;
    for (const QString& name : order) {
        const int next = text.indexOf("<" + name.toUtf8(), at);
        EXPECT_GT(next, at) << name.toStdString() << " in order";
        at = std::max(at, next);
    }
    EXPECT_TRUE(text.contains("/objects &amp; more"));

    startState().apply();
    EXPECT_EQ(loadSettings(), QString());
    State expected = written;
    expected.max = 123.457; // six significant digits
    EXPECT_EQ(State::current(), expected);

    // Empty lists write no list element at all; empty folders empty attributes.
    startState().apply();
    ASSERT_TRUE(saveSettings());
    EXPECT_FALSE(read().contains("RecentFiles"));
    EXPECT_FALSE(read().contains("AssetFolders"));
    EXPECT_TRUE(read().contains("<Scenes path=\"\"/>"));
    EXPECT_TRUE(read().contains("<FPS cap=\"1\" max=\"120\"/>"));
    EXPECT_EQ(loadSettings(), QString());
    EXPECT_EQ(State::current(), startState());
}

TEST_F(SettingsTest, HandWrittenFilesOfEveryKind)
{
    struct Case {
        const char* what;
        const char* file;
        // Applied to the start state to give what the reader must leave.
        std::function<void(State&)> expect;
        // An unreadable file is moved out of the way of the next save.
        bool keptAside = false;
    };
    const auto shaders = [](State& s, const std::string& pre, const std::string& post, const std::string& final) {
        s.folders[4] = pre;
        s.folders[5] = post;
        s.folders[6] = final;
    };
    const Case cases[] = {
        {"not XML", "<Tamvoral><FPS cap=\"0\"", [](State&) {}, true},
        {"another root", "<Other><FPS cap=\"0\" max=\"60\"/></Other>", [](State&) {}, true},
        {"an empty file", "", [](State&) {}},
        {"the one shader folder of 20191111",
         "<Tamvoral><Version value=\"20191111\"/><Paths><PreShaders path=\"/ignored\"/><Shaders "
         "path=\"/shaders\"/></Paths></Tamvoral>",
         [&](State& s) { shaders(s, "/shaders", "/shaders", "/shaders"); }},
        {"a version before the shader folders",
         "<Tamvoral><Version value=\"20191110\"/><Paths><Scenes path=\"/s\"/><PreShaders path=\"/pre\"/><Shaders "
         "path=\"/shaders\"/></Paths></Tamvoral>",
         [](State& s) { s.folders[0] = "/s"; }},
        {"no version: the shader folders are not read",
         "<Tamvoral><Paths><Objects path=\"/o\"/><PostShaders path=\"/post\"/></Paths></Tamvoral>",
         [](State& s) { s.folders[1] = "/o"; }},
        {"a version that is not a number",
         "<Tamvoral><Version value=\"new\"/><Paths><FinalShaders path=\"/f\"/></Paths></Tamvoral>", [](State&) {}},
        {"the three shader folders of a newer version",
         "<Tamvoral><Version value=\"20210211\"/><Paths><PreShaders path=\"/a\"/><FinalShaders "
         "path=\"/c\"/></Paths></Tamvoral>",
         [&](State& s) { shaders(s, "/a", "", "/c"); }},
        {"an FPS element without attributes: cap off, the lowest rate", "<Tamvoral><FPS/></Tamvoral>",
         [](State& s) {
             s.cap = false;
             s.max = 60.0;
         }},
        {"a rate above the range", "<Tamvoral><FPS cap=\"1\" max=\"1000\"/></Tamvoral>",
         [](State& s) { s.max = 300.0; }},
        {"a rate below the range", "<Tamvoral><FPS cap=\"7\" max=\"10\"/></Tamvoral>", [](State& s) { s.max = 60.0; }},
        {"a negative rate", "<Tamvoral><FPS cap=\"1\" max=\"-5\"/></Tamvoral>", [](State& s) { s.max = 60.0; }},
        {"a rate that is not a number", "<Tamvoral><FPS cap=\"1\" max=\"nan\"/></Tamvoral>",
         [](State& s) { s.max = 60.0; }},
        {"an infinite rate", "<Tamvoral><FPS cap=\"1\" max=\"inf\"/></Tamvoral>", [](State& s) { s.max = 300.0; }},
        {"words for numbers", "<Tamvoral><FPS cap=\"yes\" max=\"fast\"/></Tamvoral>",
         [](State& s) {
             s.cap = false;
             s.max = 60.0;
         }},
        {"a gap in the recent list ends it",
         "<Tamvoral><RecentFiles><File0 path=\"/0\"/><File1 path=\"/1\"/><File3 "
         "path=\"/3\"/></RecentFiles></Tamvoral>",
         [](State& s) {
             s.recent = {"/0", "/1"};
         }},
        {"a recent entry without its path is skipped",
         "<Tamvoral><RecentFiles><File0 path=\"/0\"/><File1/><File2 path=\"/2\"/></RecentFiles></Tamvoral>",
         [](State& s) {
             s.recent = {"/0", "/2"};
         }},
        {"a list that does not start at 0 is empty",
         "<Tamvoral><AssetFolders><Folder1 path=\"/1\"/></AssetFolders></Tamvoral>", [](State&) {}},
        {"entries in any order; the first of each name; no leading zeros",
         "<Tamvoral><RecentFiles><File1 path=\"/1\"/><File01 path=\"/x\"/><File0 path=\"/0\"/><File0 "
         "path=\"/again\"/><File path=\"/y\"/><File2 path=\"/2\"/></RecentFiles></Tamvoral>",
         [](State& s) {
             s.recent = {"/0", "/1", "/2"};
         }},
        {"raw control characters of files written before",
         "<Tamvoral><Paths><Scenes path=\"/a\x01\tb\x7f\"/></Paths></Tamvoral>",
         [](State& s) { s.folders[0] = "/a\x01\tb\x7f"; }},
        {"asset folders up to the first gap",
         "<Tamvoral><AssetFolders><Folder0 path=\"/a\"/><Folder1 path=\"/b\"/><Folder4 "
         "path=\"/e\"/></AssetFolders></Tamvoral>",
         [](State& s) {
             s.assets = {"/a", "/b"};
         }},
        {"a folder without its path keeps the value before",
         "<Tamvoral><Paths><Scenes/><Textures path=\"/t\"/></Paths></Tamvoral>",
         [](State& s) {
             s.folders[0] = "/kept";
             s.folders[2] = "/t";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State before = startState();
        before.folders[0] = "/kept";
        before.apply();
        write(c.file);
        const QString problem = loadSettings();
        limitFrameRate();
        State expected = before;
        c.expect(expected);
        EXPECT_EQ(State::current(), expected);
        EXPECT_EQ(problem.isEmpty(), !c.keptAside) << problem.toStdString();
        EXPECT_EQ(QFile::exists(path()), !c.keptAside);
        QFile::remove(path() + QStringLiteral(".unreadable"));
    }
}

// A child process rewrites the file over and over, alternating two states,
// and is killed at a moment that moves through the writes: whatever the
// moment, the file is one of the two documents, whole.
TEST_F(SettingsTest, AWriteKilledAtAnyMomentLeavesAWholeFile)
{
    State a = startState();
    a.folders[0] = "/first";
    a.recent = {"/one.tmv"};
    State b = startState();
    b.cap = false;
    b.folders = {"/second", "/o", "/t", "/a", "/p", "/q", "/f", std::string(3000, 'x')};
    b.recent = {"/two.tmv", "/three.tmv"};
    a.apply();
    const QByteArray documentA = QByteArray::fromStdString(settingsDocument());
    b.apply();
    const QByteArray documentB = QByteArray::fromStdString(settingsDocument());
    a.apply();
    ASSERT_TRUE(saveSettings());

    int inBetween = 0;
    // Short delays kill the child at many moments of its first writes; on a
    // slow machine none of them may reach the second state, so more rounds
    // with longer delays follow until one does.
    for (int round = 0; round < 40 || (inBetween == 0 && round < 60); ++round) {
        const useconds_t delay = round < 40 ? useconds_t(round * 250) : std::min(10000u << (round - 40), 200000u);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                b.apply();
                saveSettings();
                a.apply();
                saveSettings();
            }
        }
        usleep(delay);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const QByteArray text = read();
        EXPECT_TRUE(text == documentA || text == documentB) << "round " << round << ": " << text.size() << " bytes";
        inBetween += text == documentB ? 1 : 0;
    }
    // The rounds did catch the child writing (some end on the second state).
    EXPECT_GT(inBetween, 0);
    startState().apply();
    EXPECT_EQ(loadSettings(), QString());
    const State back = State::current();
    EXPECT_TRUE(back == a || back == b) << back;
}

TEST_F(SettingsTest, AFailedWriteIsLoggedAndLeavesTheOldFile)
{
    test::LogCapture log;
    // The folder does not exist: no temporary file can be made.
    SettingsFileName = folder.filePath(QStringLiteral("missing/Tamvoral.xml")).toStdString();
    EXPECT_FALSE(saveSettings());
    ASSERT_EQ(log.logs.size(), 1);
    EXPECT_EQ(log.levels[0], 1);
    EXPECT_TRUE(log.logs[0].contains(QStringLiteral("missing/Tamvoral.xml"))) << log.logs[0].toStdString();

    // A folder stands where the file should be: the rename fails.
    SettingsFileName = path().toStdString();
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Tamvoral.xml")));
    QFile inside(folder.filePath(QStringLiteral("Tamvoral.xml/keep")));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    EXPECT_FALSE(saveSettings());
    EXPECT_EQ(log.logs.size(), 2);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Tamvoral.xml/keep"))));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no temporary file left";
}

// A settings file that does not read is the user's data all the same: it is
// moved out of the way of the next save under a name no other file has, and
// the warning names both files. An empty file holds nothing to keep.
TEST_F(SettingsTest, AnUnreadableFileIsKeptUnderANameOfItsOwn)
{
    State written = startState();
    written.folders[7] = "/opt/remesher";
    written.recent = {"/a.tmv", "/b.tmv"};
    written.apply();
    ASSERT_TRUE(saveSettings());
    QByteArray shortened = read();
    shortened.remove(shortened.lastIndexOf('>'), 1);
    // A name already taken, by a link that leads nowhere.
    ASSERT_EQ(::symlink("nowhere", (path() + QStringLiteral(".unreadable-3")).toUtf8().constData()), 0);

    const struct {
        QByteArray bytes;
        const char* keptAs;
    } damaged[] = {
        {shortened, ".unreadable"}, {QByteArray("\x00\xff<Tam", 6), ".unreadable-2"}, {"<a/>", ".unreadable-4"}};
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.keptAs);
        write(d.bytes);
        startState().apply();
        const QString problem = loadSettings();
        EXPECT_EQ(State::current(), startState());
        const QString kept = path() + QLatin1String(d.keptAs);
        EXPECT_TRUE(problem.contains(path() + QLatin1Char(' '))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(kept + QLatin1Char(','))) << problem.toStdString();
        EXPECT_FALSE(QFile::exists(path()));
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), d.bytes);
        ASSERT_TRUE(saveSettings());
    }
    QFile first(path() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), shortened) << "later ones take other names";
    EXPECT_TRUE(QFileInfo(path() + QStringLiteral(".unreadable-3")).isSymLink());

    write("");
    EXPECT_EQ(loadSettings(), QString());
    EXPECT_TRUE(QFile::exists(path()));
}

// Reads the thread's processor time: unlike the clock it does not grow
// while a loaded machine runs other work.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// 100,000 entries of each list, the first ones last: a reader that looks
// each entry up from the first child took minutes. Only the bounds of each
// list are kept, and written back.
TEST_F(SettingsTest, LongListsAreReadInOnePassAndKeptWithinTheirBounds)
{
    const int count = 100000;
    QByteArray text = "<Tamvoral><Version value=\"20210211\"/>";
    for (const char* list : {"RecentFiles", "AssetFolders"}) {
        const QByteArray entry = list[0] == 'R' ? "File" : "Folder";
        text += "<" + QByteArray(list) + ">";
        for (int i = count - 1; i >= 0; --i)
            text += "<" + entry + QByteArray::number(i) + " path=\"/" + entry + QByteArray::number(i) + "\"/>";
        text += "</" + QByteArray(list) + ">";
    }
    write(text + "</Tamvoral>");

    const double start = threadSeconds();
    EXPECT_EQ(loadSettings(), QString());
    // Loosely bounded: the reading takes a few hundredths of a second.
    EXPECT_LT(threadSeconds() - start, 10.0);
    ASSERT_EQ(RecentFiles.size(), MaxRecentFiles);
    ASSERT_EQ(AssetFolders.size(), MaxAssetFolders);
    for (std::size_t i = 0; i < MaxRecentFiles; ++i)
        EXPECT_EQ(RecentFiles[i], "/File" + std::to_string(i));
    EXPECT_EQ(AssetFolders.back(), "/Folder" + std::to_string(MaxAssetFolders - 1));

    ASSERT_TRUE(saveSettings());
    const QByteArray back = read();
    EXPECT_TRUE(back.contains("<File7 ") && !back.contains("<File8 "));
    EXPECT_TRUE(back.contains("<Folder" + QByteArray::number(int(MaxAssetFolders) - 1) + " "));
    EXPECT_FALSE(back.contains("<Folder" + QByteArray::number(int(MaxAssetFolders)) + " "));
}

mode_t modeOf(const QString& file)
{
    struct stat st { };
    return ::stat(file.toUtf8().constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A save keeps the file's mode, special bits and all, whoever runs the
// program (the super-user may write anything, which is no reason to widen a
// file's mode). The settings file may be a link to a file kept elsewhere: a
// save writes the file the link leads to, and the link stays.
TEST_F(SettingsTest, TheFileKeepsItsModeAndALinkStaysALink)
{
    ASSERT_TRUE(saveSettings());
    for (const mode_t mode : {0600, 0604, 02664, 0640}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path().toUtf8().constData(), mode), 0);
        ASSERT_TRUE(saveSettings());
        EXPECT_EQ(modeOf(path()), mode);
    }

    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("shared")));
    const QString target = folder.filePath(QStringLiteral("shared/settings.xml"));
    ASSERT_TRUE(QFile::rename(path(), target));
    ASSERT_EQ(::symlink("shared/settings.xml", path().toUtf8().constData()), 0);
    ScenesFolder = "/through the link";
    ASSERT_TRUE(saveSettings());
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(QFileInfo(path()).symLinkTarget(), target);
    EXPECT_EQ(modeOf(target), mode_t(0640));
    ScenesFolder.clear();
    EXPECT_EQ(loadSettings(), QString());
    EXPECT_EQ(ScenesFolder, "/through the link");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("Tamvoral.xml")})
        << "nothing but the link beside it";
}

// A file made read-only is not replaced, directly or through a link, and
// the log says so once.
TEST_F(SettingsTest, AReadOnlyFileIsNotReplaced)
{
    ASSERT_TRUE(saveSettings());
    const QByteArray before = read();
    ASSERT_EQ(::chmod(path().toUtf8().constData(), 0444), 0);
    const QString link = folder.filePath(QStringLiteral("link.xml"));
    ASSERT_EQ(::symlink("Tamvoral.xml", link.toUtf8().constData()), 0);

    test::LogCapture log;
    ScenesFolder = "/changed";
    EXPECT_FALSE(saveSettings());
    EXPECT_FALSE(saveSettings());
    SettingsFileName = link.toStdString();
    EXPECT_FALSE(saveSettings());
    EXPECT_EQ(read(), before);
    EXPECT_EQ(modeOf(path()), mode_t(0444));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    ASSERT_EQ(log.logs.size(), 1) << "one warning for the file";
    EXPECT_EQ(log.levels[0], 1);
    EXPECT_TRUE(log.logs[0].contains(path())) << log.logs[0].toStdString();
}

// Every path comes back byte for byte: a carriage return is not turned into
// a line feed, nor a line feed or a tab into a space, and no control
// character is written raw.
TEST_F(SettingsTest, PathsWithControlCharactersComeBackByteForByte)
{
    State written = startState();
    written.folders = {"/cr\rin",          "/crlf\r\n",  "/lf\n",  "/tab\t",
                       "\x01\x07\x1f\x7f", "  spaced  ", "/&#13;", "/\"'<>&"};
    written.recent = {"/r\r.tmv", "/\xc3\xa9\r\n\t.tmv"};
    written.assets = {"/a\rb"};
    written.apply();
    ASSERT_TRUE(saveSettings());
    const QByteArray text = read();
    for (const char raw : {'\r', '\t', '\x01', '\x07', '\x1f', '\x7f'})
        EXPECT_FALSE(text.contains(raw)) << int(raw);
    EXPECT_TRUE(text.contains("<Scenes path=\"/cr&#13;in\"/>")) << text.toStdString();
    startState().apply();
    EXPECT_EQ(loadSettings(), QString());
    EXPECT_EQ(State::current(), written);
}

// The process's locale may use a decimal comma, as the program's does on a
// German desktop: the rate reads and writes the same.
TEST_F(SettingsTest, TheRateDoesNotFollowTheLocale)
{
    struct Restore {
        std::string name = std::setlocale(LC_NUMERIC, nullptr);
        ~Restore() { std::setlocale(LC_NUMERIC, name.c_str()); }
    } restore;
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) && std::string(std::localeconv()->decimal_point) == ",") {
            comma = true;
            break;
        }
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma here (scripts/install-deps.sh makes de_DE.UTF-8)";

    FPS_MAX = 144.5;
    ASSERT_TRUE(saveSettings());
    EXPECT_TRUE(read().contains("max=\"144.5\"")) << read().toStdString();
    FPS_MAX = 0;
    EXPECT_EQ(loadSettings(), QString());
    EXPECT_EQ(FPS_MAX, 144.5);
    write("<Tamvoral><FPS cap=\"1\" max=\" +2.5e1 fps\"/></Tamvoral>");
    EXPECT_EQ(loadSettings(), QString());
    EXPECT_EQ(FPS_MAX, 25.0);
}

} // namespace
