// A listed exception: the mesh's buffer upload.
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/VertexBuffer.h"
