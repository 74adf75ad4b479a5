#pragma once
// The program's few lasting settings: the frame-rate cap, the last folder of
// each kind of file, the path of the external remesher, the recent files and
// the asset folders. They live in these variables; the settings file is
// their image, read once at start-up and rewritten whole after every change.
// GUI thread only.
#include <deque>
#include <string>

// Frame-rate cap of the viewport: with CAP_FPS set, a timer paces the frames
// at FPS_MAX frames a second.
extern bool CAP_FPS;
extern double FPS_MAX;

namespace tam {

// The format version the writer puts into the file.
constexpr int SettingsVersion = 20210211;
// The last version with one shared folder for the three shader stages.
constexpr int SettingsVersionOneShaderFolder = 20191111;
// The rates the cap accepts.
constexpr double MinFrameRate = 60.0;
constexpr double MaxFrameRate = 300.0;

// The bare file name, "Tamvoral.xml": the file lives in the working folder.
extern std::string SettingsFileName;

// Folders (UTF-8, empty when not chosen yet).
extern std::string ScenesFolder;
extern std::string ObjectsFolder;
extern std::string TexturesFolder;
extern std::string AlphasFolder;
extern std::string PreShadersFolder;
extern std::string PostShadersFolder;
extern std::string FinalShadersFolder;
extern std::string InstantMeshesPath;
// Newest first.
extern std::deque<std::string> RecentFiles;
extern std::deque<std::string> AssetFolders;

// Reads the file into the variables. A missing, unreadable or malformed file
// leaves them as they are; entries the file lacks keep their values.
void loadSettings();
// Writes every variable to the file through a temporary file that replaces
// it only once complete, so an interrupted write leaves the previous file
// whole. A failure is logged as a warning; false then.
bool saveSettings();
// The document saveSettings writes.
std::string settingsDocument();

// Keeps FPS_MAX within the rates the cap accepts; a value that is not a
// number becomes the lowest rate.
void limitFrameRate();

} // namespace tam
