#pragma once
// The program's few lasting settings: the frame-rate cap, the last folder of
// each kind of file, the path of the external remesher, the recent files and
// the asset folders. They live in these variables; the settings file is
// their image, read once at start-up and rewritten whole after every change.
// GUI thread only.
#include <QString>

#include <cstddef>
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
// The recent files kept, read and written.
constexpr std::size_t MaxRecentFiles = 8;
// The asset folders kept, read and written; the asset browser scans each of
// them at start-up.
constexpr std::size_t MaxAssetFolders = 64;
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

// Reads the file into the variables; entries the file lacks keep their
// values, and of the lists only the first entries up to their bounds are
// taken. A missing or empty file leaves every variable as it is.
//
// An existing file that cannot be read (not XML, cut short, of another
// kind) leaves them too, and is kept: it is renamed to "<name>.unreadable"
// (or "<name>.unreadable-2" and so on when that name is taken) so that no
// later save replaces it. The text returned then says so, naming both
// files; it is returned rather than logged because the log does not exist
// yet when the main window reads its settings. Empty otherwise. A file that
// cannot even be renamed stays where it is and is not written in this run.
[[nodiscard]] QString loadSettings();
// Writes every variable to the file through a temporary file that replaces
// it only once complete, so an interrupted write leaves the previous file
// whole. A symbolic link is written through, and the file keeps its mode. A
// read-only file is left alone, with one warning per run. A failure is
// logged as a warning; false then.
bool saveSettings();
// The document saveSettings writes. Control characters in a path (carriage
// return, line feed and tab among them) are written as character
// references, so that each path comes back byte for byte.
std::string settingsDocument();

// Keeps FPS_MAX within the rates the cap accepts; a value that is not a
// number becomes the lowest rate.
void limitFrameRate();

} // namespace tam
