// The view matrices of the lit vertex stages: points to clip space, and
// normals to view space (the fast programs of a sculpt stroke light nothing).
uniform mat4 ProjectionModelViewMatrix;
#ifndef RENDER_FAST
uniform mat3 NormalMatrix;
#endif
