// Vertex stage of the snake-bent clay programs (fragment stage:
// fMeshRender): each copy of the item bent along the axis curve.
##VERTEX
uniform mat4 ProjectionModelViewMatrix;
#ifndef RENDER_FAST
uniform mat3 NormalMatrix;
#endif
#include "Clay/ClayCorners.glsl"
#include "Common/SnakeBend.glsl"
void main()
{
    int c = gl_InstanceID;
    vec3 q = ItemMatrix[c & 1] * vec4(cornerPosition(), 1.0);
#ifdef RENDER_FAST
    vec3 nq = vec3(0.0, 0.0, 1.0);
#else
    vec3 nq = ItemNormalMatrix[c & 1] * cornerNormal();
#endif
    vec3 p;
    vec3 n;
    snakeBend(c, q, nq, p, n);
    passCorner();
#ifdef RENDER_FAST
    vNormal = vec3(0.0, 0.0, 1.0);
#else
    vNormal = NormalMatrix * n;
#endif
    gl_Position = ProjectionModelViewMatrix * vec4(p, 1.0);
}
