// The varyings every vertex stage of fMeshRender hands on: the corner's ids,
// its normal in view space and, with MESH_PBR, its painted material.
flat out ivec3 vIds;
out vec3 vNormal;
#ifdef MESH_PBR
out vec2 vRoughMetal;
out vec4 vColor;
out vec4 vLight;
#endif
