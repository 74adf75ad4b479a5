// Vertex stage of the snake-bent clay programs (fragment stage:
// fMeshRender): each copy of the item bent along the axis curve.
##VERTEX
#include "Clay/ClayCorners.glsl"
#include "Common/CornerSnakeVertex.glsl"
