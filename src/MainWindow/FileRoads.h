#pragma once
// The roads between files and the scene on screen that the main window's
// slots share: the load job, the names of the files saved, the recent list
// and the current file.
#include "Scene/Tool.h"
#include "io/Settings.h"

#include <QFileInfo>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace tam {

class Scene;

// The thread commands of Communicate::DoneThread: what the data pointer is.
constexpr int ThreadSceneLoaded = 0;  // a LoadResult, owned by the receiver
constexpr int ThreadSlotLoaded = 1;   // the ToolSlot that received a tool, as a ToolSlot*
constexpr int ThreadMeshCaptured = 2; // any non-null pointer
constexpr int ThreadCustomTools = 3;  // a std::deque<Tool*>, owned by the receiver

// The scene file in use (UTF-8); empty when there is none.
extern std::string CurrentFile;

// What a load job hands to the GUI thread.
struct LoadResult {
    // The file read, with its absolute path.
    QFileInfo File;
    // The scene the job built, with its own root; null when the load failed
    // (the reader has said why in the log).
    std::unique_ptr<Scene> Loaded;
    // The file's object groups: the tools it kept for the slots and the
    // palette (owned until handed out).
    std::vector<SlotObject> Groups;
    bool FromObj = false;
    bool Append = false;

    LoadResult();
    ~LoadResult();
    LoadResult(const LoadResult&) = delete;
    LoadResult& operator=(const LoadResult&) = delete;
};

// The load job's work: reads the scene or OBJ file at path into a scene of
// its own. Touches neither the scene on screen, nor the history, nor any
// widget, so it runs on any thread; one load at a time.
std::unique_ptr<LoadResult> loadSceneFile(const QFileInfo& file, bool append);

// The file a name asked for: the name itself when it exists, else the name
// with ".tmv", else with ".obj"; empty when none exists.
QString existingSceneFile(const QString& name);

// The path a scene saved under name is written to: ".tmv" is appended to a
// file name without a dot; ".tmv" in any case is kept, ".obj" in any case
// becomes ".obj" (as the OBJ export writes it), any other extension is
// replaced by ".tmv". Empty for an empty name.
QString savedScenePath(const QString& name);

// Puts path at the front of the recent files; an equal entry moves there
// and the list keeps at most eight.
void addRecentFile(const std::string& path);
constexpr std::size_t RecentFileCount = MaxRecentFiles;

} // namespace tam
