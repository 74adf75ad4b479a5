// Base layer: the scene is above it.
#include "Scene/Scene.h"
#include "io/FileStream.h"
