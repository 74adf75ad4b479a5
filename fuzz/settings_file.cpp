// The settings file on arbitrary bytes. A file the reader takes comes back
// from a save and a reload unchanged (every path byte for byte, the rate to
// six digits, the lists within their bounds); a file it cannot read leaves
// the settings as they were and is kept, byte for byte, under another name.
#include "io/Settings.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace {

QTemporaryDir* folder = nullptr;

// The order matters: State pairs entry i here with folders[i], and its default and apply() both
// count on exactly eight entries.
std::string* const kFolders[] = {&tam::ScenesFolder,       &tam::ObjectsFolder,    &tam::TexturesFolder,
                                 &tam::AlphasFolder,       &tam::PreShadersFolder, &tam::PostShadersFolder,
                                 &tam::FinalShadersFolder, &tam::InstantMeshesPath};

// A snapshot of the settings globals. A default-constructed one is the known baseline that the
// checks start from: capped at 120, eight empty paths, empty lists.
struct State {
    bool cap = true;
    double max = 120.0;
    std::vector<std::string> folders = std::vector<std::string>(8);
    std::deque<std::string> recent, assets;

    static State current()
    {
        // The folders start empty here, not with the default eight, so the loop's pushes end at
        // eight and compare equal to a default State.
        State s{CAP_FPS, FPS_MAX, {}, tam::RecentFiles, tam::AssetFolders};
        for (const std::string* f : kFolders)
            s.folders.push_back(*f);
        return s;
    }
    void apply() const
    {
        CAP_FPS = cap;
        FPS_MAX = max;
        for (std::size_t i = 0; i < 8; ++i)
            *kFolders[i] = folders[i];
        tam::RecentFiles = recent;
        tam::AssetFolders = assets;
    }
    // Leaves out the rate, which a save may round to six digits.
    bool sameTexts(const State& o) const
    {
        return cap == o.cap && folders == o.folders && recent == o.recent && assets == o.assets;
    }
    bool operator==(const State& o) const
    {
        // NaN differs from itself, so two NaN rates are matched explicitly; otherwise a rate that
        // reloads as NaN would count as changed.
        return sameTexts(o) && (max == o.max || (std::isnan(max) && std::isnan(o.max)));
    }
};

void expect(bool condition, const char* what)
{
    // An explicit abort also works where NDEBUG turns assert off, and the fuzzer records it as a
    // crash.
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void unreadable(const QByteArray& bytes)
{
    // Holds only because the caller applied a default State just before loading.
    expect(State::current() == State(), "an unreadable file changed the settings");
    const QString path = QString::fromStdString(tam::SettingsFileName);
    const QString kept = path + QStringLiteral(".unreadable");
    expect(!QFile::exists(path), "an unreadable file stayed under its name");
    expect(contents(kept) == bytes, "an unreadable file was not kept as it was");
    // Removed so that the next input cannot meet this one's copy.
    QFile::remove(kept);
}

// Saves what is loaded and reads it back.
State saveAndReload()
{
    expect(tam::saveSettings(), "the settings cannot be saved");
    // Back to the baseline first, so a setting the file fails to restore shows up as a difference
    // instead of surviving in memory.
    State().apply();
    expect(tam::loadSettings().isEmpty(), "a saved file cannot be read");
    return State::current();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir dir;
    folder = &dir;
    tam::SettingsFileName = dir.filePath(QStringLiteral("Tamvoral.xml")).toStdString();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    {
        // The inner scope closes the file, which flushes the bytes before loadSettings() reads
        // them.
        QFile file(QString::fromStdString(tam::SettingsFileName));
        expect(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the file cannot be written");
        file.write(bytes);
    }
    State().apply();
    if (!tam::loadSettings().isEmpty()) {
        unreadable(bytes);
        return 0;
    }
    const State read = State::current();
    expect(read.recent.size() <= tam::MaxRecentFiles && read.assets.size() <= tam::MaxAssetFolders,
           "a list went past its bound");
    const State once = saveAndReload();
    expect(once.sameTexts(read), "a setting changed on a save and reload");
    // The first save may round the rate, say 59.94006 to 59.9401; from then on it must stay put,
    // so this comparison includes it.
    expect(saveAndReload() == once, "a setting changed on a second save and reload");
    return 0;
}
