// The vertex stage of the snake-bent mesh and clay programs (fragment stage:
// fMeshRender): each copy of the item bent along the axis curve. The
// includer first includes its corners piece, as for CornerVertex.
#include "Common/ViewMatrices.glsl"
#include "Common/SnakeBend.glsl"
void main()
{
    passCorner();
    snakeVertex(cornerPosition(), cornerNormal());
}
