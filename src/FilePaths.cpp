/*
 * Defines the program-wide string sceneFolder, which starts out empty.
 */
#include "FilePaths.h"

std::string sceneFolder;
