// The view is above the scene: nothing to report.
#include "OpenGL/GLView.h"
#include "Scene/Scene.h"

#include <QOpenGLFunctions_3_3_Core>
