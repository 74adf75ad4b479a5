// Vertex stage of the snake-bent sprite programs: the sprite's square bent
// along the axis curve as vMeshSnakeRender bends a mesh.
##VERTEX
uniform mat4 ProjectionModelViewMatrix;
#ifndef RENDER_FAST
uniform mat3 NormalMatrix;
#endif
out vec2 vCorner;
out vec3 vNormal;
#include "Common/SnakeBend.glsl"
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    vCorner = corner;
    int c = gl_InstanceID;
    vec3 q = ItemMatrix[c & 1] * vec4(corner, 0.0, 1.0);
#ifdef RENDER_FAST
    vec3 nq = vec3(0.0, 0.0, 1.0);
#else
    vec3 nq = ItemNormalMatrix[c & 1] * vec3(0.0, 0.0, 1.0);
#endif
    vec3 p;
    vec3 n;
    snakeBend(c, q, nq, p, n);
#ifdef RENDER_FAST
    vNormal = vec3(0.0, 0.0, 1.0);
#else
    vNormal = NormalMatrix * n;
#endif
    gl_Position = ProjectionModelViewMatrix * vec4(p, 1.0);
}
