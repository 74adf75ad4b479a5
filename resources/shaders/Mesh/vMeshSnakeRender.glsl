// Vertex stage of the snake-bent mesh programs (fragment stage: fMeshRender):
// each copy of the item bent along the axis curve.
##VERTEX
#include "Common/MeshCorners.glsl"
#include "Common/CornerSnakeVertex.glsl"
