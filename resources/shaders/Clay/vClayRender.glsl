// Vertex stage of the clay programs (fragment stage: fMeshRender): every
// corner fetches its position, normal and attributes from the clay's
// textures by the texel codes it carries.
##VERTEX
uniform mat4 ProjectionModelViewMatrix;
#ifndef RENDER_FAST
uniform mat3 NormalMatrix;
#endif
#include "Clay/ClayCorners.glsl"
void main()
{
    passCorner();
#ifdef RENDER_FAST
    vNormal = vec3(0.0, 0.0, 1.0);
#else
    vNormal = NormalMatrix * cornerNormal();
#endif
    gl_Position = ProjectionModelViewMatrix * vec4(cornerPosition(), 1.0);
}
