#pragma once
// Base layer: may include the standard library and its own layer only.
#include "OpenGL/Shader.h"
#include "math/Vector3.h"

#include <cmath>
