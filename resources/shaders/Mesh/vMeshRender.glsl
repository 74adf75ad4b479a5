// Vertex stage of the mesh programs (shared fragment stage: fMeshRender).
// Every vertex stage of fMeshRender writes the same varyings: vIds, vNormal
// (view space) and, with MESH_PBR, vRoughMetal, vColor and vLight.
##VERTEX
#include "Common/MeshCorners.glsl"
#include "Common/CornerVertex.glsl"
