// The per-corner inputs of the mesh vertex stages and the varyings they hand
// to fMeshRender. Attributes by location: Position 0 (or CornerRecord 6, see
// MeshPosition), ComponentPatchFace 1, then with MESH_PBR the per-corner
// Material, Color and Light at 2 to 4 and Normal at 5, else Normal at 2; the
// fast programs of a sculpt stroke read no normal.
#include "Common/MeshPosition.glsl"
layout(location = 1) in ivec3 ComponentPatchFace;
#ifdef MESH_PBR
layout(location = 2) in ivec2 Material;
layout(location = 3) in vec4 Color;
layout(location = 4) in vec4 Light;
layout(location = 5) in vec3 Normal;
#else
#ifndef RENDER_FAST
layout(location = 2) in vec3 Normal;
#endif
#endif
#include "Common/MeshVaryings.glsl"

vec3 cornerPosition()
{
    return meshPosition();
}

// The corner's normal in element coordinates (unused by the fast programs).
vec3 cornerNormal()
{
#ifdef RENDER_FAST
    return vec3(0.0, 0.0, 1.0);
#else
    return Normal;
#endif
}

// Hands on the corner's ids and, with MESH_PBR, its painted material; the
// normal is the caller's.
void passCorner()
{
    vIds = ComponentPatchFace;
#ifdef MESH_PBR
    // Corner roughness and metalness span -32766..32766 for 0..1.
    vRoughMetal = vec2(Material) / 65532.0 + 0.5;
    vColor = Color;
    vLight = Light;
#endif
}
