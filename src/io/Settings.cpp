#include "io/Settings.h"

#include "io/SafeSave.h"
#include "util/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// Entries named prefix0, prefix1, ... up to the first missing one; an entry
// without its path is skipped.
void readList(const tinyxml2::XMLElement* parent, const char* prefix, std::deque<std::string>& list)
{
    for (int i = 0;; ++i) {
        const std::string name = prefix + std::to_string(i);
        const tinyxml2::XMLElement* e = parent->FirstChildElement(name.c_str());
        if (!e)
            return;
        if (const char* path = e->Attribute("path"))
            list.push_back(path);
    }
}

void readFrameRate(const tinyxml2::XMLElement* fps)
{
    int cap = 0;
    const char* capText = fps->Attribute("cap");
    if (!capText || std::sscanf(capText, "%d", &cap) != 1)
        cap = 0;
    double rate = 0.0;
    const char* maxText = fps->Attribute("max");
    if (!maxText || std::sscanf(maxText, "%lf", &rate) != 1)
        rate = 0.0;
    CAP_FPS = cap != 0;
    FPS_MAX = rate;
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

void writeList(tinyxml2::XMLElement* root, const char* name, const char* prefix, const std::deque<std::string>& list)
{
    if (list.empty())
        return;
    tinyxml2::XMLElement* element = root->InsertNewChildElement(name);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string entry = prefix + std::to_string(i);
        element->InsertNewChildElement(entry.c_str())->SetAttribute("path", list[i].c_str());
    }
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

} // namespace

void loadSettings()
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.LoadFile(SettingsFileName.c_str()) != tinyxml2::XML_SUCCESS)
        return;
    const tinyxml2::XMLElement* root = document.FirstChildElement(kRoot);
    if (!root)
        return;

    int version = 0;
    if (const tinyxml2::XMLElement* e = root->FirstChildElement("Version"))
        version = QString::fromUtf8(e->Attribute("value")).toInt();
    if (const tinyxml2::XMLElement* fps = root->FirstChildElement("FPS"))
        readFrameRate(fps);
    if (const tinyxml2::XMLElement* paths = root->FirstChildElement("Paths"))
        readPaths(paths, version);
    if (const tinyxml2::XMLElement* recent = root->FirstChildElement("RecentFiles"))
        readList(recent, "File", RecentFiles);
    if (const tinyxml2::XMLElement* assets = root->FirstChildElement("AssetFolders"))
        readList(assets, "Folder", AssetFolders);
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
    writeList(root, "RecentFiles", "File", RecentFiles);
    writeList(root, "AssetFolders", "Folder", AssetFolders);

    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    return std::string(printer.CStr(), std::size_t(printer.CStrSize() - 1));
}

bool saveSettings()
{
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
