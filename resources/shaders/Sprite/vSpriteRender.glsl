// Vertex stage of the sprite programs (fragment stage: fSpriteRender): the
// unit square from the vertex number, corner (i >> 1, i & 1), as a
// four-vertex strip; its normal is +z.
##VERTEX
#include "Common/ViewMatrices.glsl"
out vec2 vCorner;
out vec3 vNormal;
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    vCorner = corner;
#ifdef RENDER_FAST
    vNormal = vec3(0.0, 0.0, 1.0);
#else
    vNormal = NormalMatrix * vec3(0.0, 0.0, 1.0);
#endif
    gl_Position = ProjectionModelViewMatrix * vec4(corner, 0.0, 1.0);
}
