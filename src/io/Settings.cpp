#include "io/Settings.h"

#include "io/SafeSave.h"
#include "util/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

bool CAP_FPS = true;
double FPS_MAX = 120.0;

namespace tam {

std::string SettingsFileName = "Tamvoral.xml";
std::string ScenesFolder;
std::string ObjectsFolder;
std::string TexturesFolder;
std::string AlphasFolder;
std::string PreShadersFolder;
std::string PostShadersFolder;
std::string FinalShadersFolder;
std::string InstantMeshesPath;
std::deque<std::string> RecentFiles;
std::deque<std::string> AssetFolders;

namespace {

const char* const kRoot = "Tamvoral";
// An unreadable settings file is kept under its name with this added.
const char* const kUnreadable = ".unreadable";
constexpr int kMaxKeptNames = 1000;

// A settings file that could be neither read nor renamed: it is never
// written over in this run.
std::string unreadableLeftInPlace;
// The read-only settings file already warned about in this run.
std::string readOnlyWarned;

struct PathEntry {
    const char* name;
    std::string* variable;
};

// The "Paths" children in the order the writer puts them.
const PathEntry kPaths[] = {
    {"Scenes", &ScenesFolder},
    {"Objects", &ObjectsFolder},
    {"Textures", &TexturesFolder},
    {"Alphas", &AlphasFolder},
    {"PreShaders", &PreShadersFolder},
    {"PostShaders", &PostShadersFolder},
    {"FinalShaders", &FinalShadersFolder},
    {"InstantMeshes", &InstantMeshesPath},
};

bool isShaderFolder(const PathEntry& entry)
{
    return entry.variable == &PreShadersFolder || entry.variable == &PostShadersFolder ||
           entry.variable == &FinalShadersFolder;
}

// The "path" of a child element; false (and the variable kept) when the
// element or its attribute is missing.
bool readPath(const tinyxml2::XMLElement* parent, const char* name, std::string& variable)
{
    const tinyxml2::XMLElement* e = parent->FirstChildElement(name);
    const char* path = e ? e->Attribute("path") : nullptr;
    if (!path)
        return false;
    variable = path;
    return true;
}

// The number of an entry named prefix followed by a number in decimal
// without leading zeros, when it is below limit.
std::optional<std::size_t> entryIndex(const char* name, const std::string& prefix, std::size_t limit)
{
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return std::nullopt;
    const char* digits = name + prefix.size();
    if (*digits == '\0' || (digits[0] == '0' && digits[1] != '\0'))
        return std::nullopt;
    std::size_t index = 0;
    for (const char* d = digits; *d; ++d) {
        if (*d < '0' || *d > '9')
            return std::nullopt;
        index = index * 10 + std::size_t(*d - '0');
        if (index >= limit)
            return std::nullopt;
    }
    return index;
}

// Entries named prefix0, prefix1, ... up to the first missing one, at most
// limit of them; an entry without its path is skipped. The children are
// looked at once each, in one pass, however many a file holds; the first
// entry of each name counts.
void readList(const tinyxml2::XMLElement* parent, const std::string& prefix, std::size_t limit,
              std::deque<std::string>& list)
{
    std::vector<const tinyxml2::XMLElement*> entries(limit, nullptr);
    for (const tinyxml2::XMLElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::optional<std::size_t> index = entryIndex(e->Name(), prefix, limit);
        if (index && !entries[*index])
            entries[*index] = e;
    }
    for (std::size_t i = 0; i < limit && entries[i] && list.size() < limit; ++i)
        if (const char* path = entries[i]->Attribute("path"))
            list.push_back(path);
}

// The number text starts with, read the same in every locale (the
// process's own may use a decimal comma); empty when it starts with none.
std::optional<double> leadingNumber(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    if (text[0] == '+' && text[1] != '-')
        ++text;
    double value = 0.0;
    const char* end = text + std::strlen(text);
    if (std::from_chars(text, end, value).ec != std::errc())
        return std::nullopt;
    return value;
}

void readFrameRate(const tinyxml2::XMLElement* fps)
{
    int cap = 0;
    const char* capText = fps->Attribute("cap");
    if (!capText || std::sscanf(capText, "%d", &cap) != 1)
        cap = 0;
    const char* maxText = fps->Attribute("max");
    const std::optional<double> rate = maxText ? leadingNumber(maxText) : std::nullopt;
    CAP_FPS = cap != 0;
    FPS_MAX = rate.value_or(0.0);
}

void readPaths(const tinyxml2::XMLElement* paths, int version)
{
    for (const PathEntry& entry : kPaths)
        if (!isShaderFolder(entry))
            readPath(paths, entry.name, *entry.variable);
    if (version == SettingsVersionOneShaderFolder) {
        if (readPath(paths, "Shaders", PreShadersFolder))
            PostShadersFolder = FinalShadersFolder = PreShadersFolder;
    } else if (version > SettingsVersionOneShaderFolder) {
        for (const PathEntry& entry : kPaths)
            if (isShaderFolder(entry))
                readPath(paths, entry.name, *entry.variable);
    }
}

void writeList(tinyxml2::XMLElement* root, const char* name, const char* prefix, std::size_t limit,
               const std::deque<std::string>& list)
{
    if (list.empty())
        return;
    tinyxml2::XMLElement* element = root->InsertNewChildElement(name);
    for (std::size_t i = 0; i < std::min(list.size(), limit); ++i) {
        const std::string entry = prefix + std::to_string(i);
        element->InsertNewChildElement(entry.c_str())->SetAttribute("path", list[i].c_str());
    }
}

// The printer writes control characters raw: a carriage return would come
// back as a line feed, a line feed or tab could be read as a space, and the
// others are not XML at all. In the printed document every '"' opens or
// closes an attribute value (one inside a value is printed as "&quot;"), so
// the control characters between them are written as character references.
std::string referToControlCharacters(const std::string& printed)
{
    std::string text;
    text.reserve(printed.size());
    bool inValue = false;
    for (const char c : printed) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"')
            inValue = !inValue;
        if (inValue && (byte < 0x20 || byte == 0x7f))
            text += "&#" + std::to_string(int(byte)) + ';';
        else
            text += c;
    }
    return text;
}

bool writeWhole(const std::string& target, const std::string& text)
{
    SafeSave save(target);
    if (save.temporaryPath().empty())
        return false;
    QFile file(QString::fromStdString(save.temporaryPath()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 size = qint64(text.size());
    const bool written = file.write(text.data(), size) == size;
    file.close();
    return written && file.error() == QFileDevice::NoError && save.commit();
}

QString shownPath(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
}

// Moves an unreadable settings file out of the way of the next save, under a
// name no other file has, and says what became of it.
QString keepUnreadable(const std::string& file)
{
    for (int n = 1; n <= kMaxKeptNames; ++n) {
        const std::string kept = file + kUnreadable + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (renameWithoutReplacing(file, kept))
            return QStringLiteral("The settings file %1 could not be read: it was kept as %2, and the program starts "
                                  "with the default settings.")
                .arg(shownPath(file), shownPath(kept));
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::u8path(kept), error)))
            break;
    }
    unreadableLeftInPlace = file;
    return QStringLiteral("The settings file %1 could not be read nor renamed: it is left as it is, the program "
                          "starts with the default settings and does not save them.")
        .arg(shownPath(file));
}

// No write bit at all (as the super-user may still write it), or none for
// this user.
bool isReadOnly(const std::string& file)
{
    const QFileInfo info(QString::fromStdString(file));
    if (!info.isFile())
        return false;
    const QFileDevice::Permissions permissions = info.permissions();
    return !(permissions & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)) ||
           !(permissions & QFileDevice::WriteUser);
}

void readDocument(const tinyxml2::XMLElement* root)
{
    int version = 0;
    if (const tinyxml2::XMLElement* e = root->FirstChildElement("Version"))
        version = QString::fromUtf8(e->Attribute("value")).toInt();
    if (const tinyxml2::XMLElement* fps = root->FirstChildElement("FPS"))
        readFrameRate(fps);
    if (const tinyxml2::XMLElement* paths = root->FirstChildElement("Paths"))
        readPaths(paths, version);
    if (const tinyxml2::XMLElement* recent = root->FirstChildElement("RecentFiles"))
        readList(recent, "File", MaxRecentFiles, RecentFiles);
    if (const tinyxml2::XMLElement* assets = root->FirstChildElement("AssetFolders"))
        readList(assets, "Folder", MaxAssetFolders, AssetFolders);
}

} // namespace

QString loadSettings()
{
    const std::string file = followLinks(SettingsFileName);
    const QFileInfo info(QString::fromStdString(file));
    // Nothing to keep: the next save writes the file. Anything but a file
    // (a folder, a pipe) is not read, and the save reports it.
    if (file.empty() || !info.isFile() || info.size() == 0)
        return QString();
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLElement* root =
        document.LoadFile(file.c_str()) == tinyxml2::XML_SUCCESS ? document.FirstChildElement(kRoot) : nullptr;
    if (!root)
        return keepUnreadable(file);
    readDocument(root);
    return QString();
}

std::string settingsDocument()
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* root = document.NewElement(kRoot);
    document.InsertEndChild(root);
    root->InsertNewChildElement("Version")->SetAttribute("value", std::to_string(SettingsVersion).c_str());
    tinyxml2::XMLElement* fps = root->InsertNewChildElement("FPS");
    fps->SetAttribute("cap", CAP_FPS ? "1" : "0");
    fps->SetAttribute("max", QString::number(FPS_MAX, 'g', 6).toUtf8().constData());
    tinyxml2::XMLElement* paths = root->InsertNewChildElement("Paths");
    for (const PathEntry& entry : kPaths)
        paths->InsertNewChildElement(entry.name)->SetAttribute("path", entry.variable->c_str());
    writeList(root, "RecentFiles", "File", MaxRecentFiles, RecentFiles);
    writeList(root, "AssetFolders", "Folder", MaxAssetFolders, AssetFolders);

    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    return referToControlCharacters(std::string(printer.CStr(), std::size_t(printer.CStrSize() - 1)));
}

bool saveSettings()
{
    const std::string file = followLinks(SettingsFileName);
    if (!file.empty() && file == unreadableLeftInPlace)
        return false;
    if (!file.empty() && isReadOnly(file)) {
        if (readOnlyWarned != file)
            logLine(QStringLiteral("The settings file %1 is read-only: the settings are not saved to it.")
                        .arg(shownPath(file)),
                    LogLevel::Warning);
        readOnlyWarned = file;
        return false;
    }
    if (writeWhole(SettingsFileName, settingsDocument()))
        return true;
    const QString path = QFileInfo(QString::fromStdString(SettingsFileName)).absoluteFilePath();
    logLine(QStringLiteral("The settings could not be saved to %1.").arg(path), LogLevel::Warning);
    return false;
}

void limitFrameRate()
{
    if (std::isnan(FPS_MAX))
        FPS_MAX = MinFrameRate;
    FPS_MAX = std::min(std::max(FPS_MAX, MinFrameRate), MaxFrameRate);
}

} // namespace tam
