// The texture layer is below the scene.
#include "OpenGL/Texture.h"
#include "Scene/Sprite.h"
#include "io/FileStream.h"
