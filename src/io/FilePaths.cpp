/*
 * Defines the shared scene folder string, which starts empty until assigned.
 */
#include "io/FilePaths.h"

std::string sceneFolder;
