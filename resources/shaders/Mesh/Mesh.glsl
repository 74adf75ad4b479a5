// Triangles of a vertex buffer in one colour.
#include "Common/SolidColor.glsl"
