// Geometry: no GL and no hub; the element base and the stroke records are fine.
#include "Scene/Communicate.h"
#include "Scene/Element.h"
#include "Scene/VertexBuffer.h"
#include "input/Sculptor.h"
#include "util/Log.h"

#include <QOpenGLFunctions_3_3_Core>
