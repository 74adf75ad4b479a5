// Vertex stage of the snake-bent sprite programs: the sprite's square bent
// along the axis curve as vMeshSnakeRender bends a mesh.
##VERTEX
#include "Common/ViewMatrices.glsl"
out vec2 vCorner;
out vec3 vNormal;
#include "Common/SnakeBend.glsl"
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    vCorner = corner;
    snakeVertex(vec3(corner, 0.0), vec3(0.0, 0.0, 1.0));
}
