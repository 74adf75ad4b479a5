// A listed exception: the context lives in the widget.
#include "OpenGL/GLAtom.h"

#include <QOpenGLWidget>
