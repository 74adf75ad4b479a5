// Geometry: no GL, no interaction; the scene's element base is fine.
#include "Interaction/Gesture.h"
#include "Scene/Element.h"
#include "Scene/VertexBuffer.h"

#include <QOpenGLFunctions_3_3_Core>
