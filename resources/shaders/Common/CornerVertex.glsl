// The vertex stage of the mesh and clay programs (fragment stage:
// fMeshRender). The includer first includes its corners piece, which gives
// cornerPosition, cornerNormal and passCorner and declares the varyings.
#include "Common/ViewMatrices.glsl"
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
