// The per-corner inputs of the clay vertex stages and the varyings they hand
// to fMeshRender (the same as the mesh vertex stages hand on). The one
// attribute, at location 0, is the corner's (vertex, half-edge) pair of
// texel codes; everything else is fetched from the clay's textures.
#include "Clay/ClayTexels.glsl"
layout(location = 0) in ivec2 Corner;
uniform sampler2D Positions;
uniform isampler2D EdgesHalfFaceStart;
uniform isampler2D FacesEdgeComponentPatch;
#ifndef RENDER_FAST
uniform sampler2D EdgesNormal;
#endif
#ifdef MESH_PBR
uniform isampler2D EdgesColorLight;
uniform isampler2D EdgesMetalRough;
#endif
#include "Common/MeshVaryings.glsl"

vec3 cornerPosition()
{
    return texelFetch(Positions, ENCODE(Corner.x), 0).xyz;
}

// The corner's normal in element coordinates (unused by the fast programs).
vec3 cornerNormal()
{
#ifdef RENDER_FAST
    return vec3(0.0, 0.0, 1.0);
#else
    return texelFetch(EdgesNormal, ENCODE(Corner.y), 0).xyz;
#endif
}

// Hands on the corner's component, patch and face index (the face's place
// in the face list, as meshes write it) and, with MESH_PBR, its painted
// colour, glow, roughness and metalness.
void passCorner()
{
    ivec2 e = ENCODE(Corner.y);
    ivec2 f = ENCODE(NOFLAGS(texelFetch(EdgesHalfFaceStart, e, 0).y));
    ivec3 face = texelFetch(FacesEdgeComponentPatch, f, 0).xyz;
    int index = f.y * textureSize(FacesEdgeComponentPatch, 0).x + f.x;
    vIds = ivec3(face.y, face.z, index);
#ifdef MESH_PBR
    ivec4 colorLight = texelFetch(EdgesColorLight, e, 0);
    vColor = vec4((colorLight >> 16) & 0xffff) / 65535.0;
    vLight = vec4(colorLight & 0xffff) / 65535.0;
    // Corner roughness and metalness span -32766..32766 for 0..1.
    vRoughMetal = vec2(texelFetch(EdgesMetalRough, e, 0).rg) / 65532.0 + 0.5;
#endif
}
