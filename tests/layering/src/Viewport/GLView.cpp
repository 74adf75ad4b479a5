// The view draws the scene; the interaction and the panels are above it.
#include "Viewport/GLView.h"
#include "Scene/Scene.h"
#include "Interaction/Step.h"
#include "Widgets/Panel.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>
