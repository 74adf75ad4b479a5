#pragma once
#include <string>

// Folder of the current scene file. Texture records in scene and object files
// are stored relative to it and resolved against it; the main window sets it
// before a scene file is written or read.
extern std::string sceneFolder;
