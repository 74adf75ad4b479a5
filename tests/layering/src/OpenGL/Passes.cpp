// The passes are below the view that composes with them.
#include "OpenGL/Passes.h"
#include "Viewport/GLLayer.h"
