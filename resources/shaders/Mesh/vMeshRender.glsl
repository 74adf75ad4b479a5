// Vertex stage of the mesh programs (shared fragment stage: fMeshRender).
// Every vertex stage of fMeshRender writes the same varyings: vIds, vNormal
// (view space) and, with MESH_PBR, vRoughMetal, vColor and vLight.
##VERTEX
uniform mat4 ProjectionModelViewMatrix;
#ifndef RENDER_FAST
uniform mat3 NormalMatrix;
#endif
#include "Common/MeshCorners.glsl"
void main()
{
    passCorner();
#ifdef RENDER_FAST
    vNormal = vec3(0.0, 0.0, 1.0);
#else
    vNormal = NormalMatrix * Normal;
#endif
    gl_Position = ProjectionModelViewMatrix * vec4(Position, 1.0);
}
