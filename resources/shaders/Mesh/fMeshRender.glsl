##FRAGMENT
// Fragment stage of the mesh, clay and snake-bent mesh programs: the layer
// targets of LayerTargets, with the painted corners of MESH_PBR.
#include "Common/LayerTargets.glsl"
#ifdef RENDER_PBR
uniform vec4 ObjectColor;
uniform vec4 ObjectLight;
uniform ivec2 ObjectMaterial;
#endif
flat in ivec3 vIds;
in vec3 vNormal;
#ifdef MESH_PBR
in vec2 vRoughMetal;
in vec4 vColor;
in vec4 vLight;
#endif
void main()
{
    oIDs0 = ObjectItemsElement;
    oIDs1 = ivec4(vIds, 0);
    // A back face shows its normal turned towards the viewer; a mirrored
    // object (its normal matrix negated, its front faces culled) thus shows
    // outward normals again.
    oNormal = layerNormal(vNormal, gl_FrontFacing);
#ifdef RENDER_PBR
    // ObjectMaterial holds twice the material values, -65532..65532 for 0..1.
    vec2 roughMetal = vec2(ObjectMaterial) / 131064.0 + 0.5;
    vec4 color = ObjectColor;
    vec4 light = ObjectLight;
#ifdef MESH_PBR
    // Painted corners: their colour tints the object's, their glow adds to
    // it, their roughness and metalness replace the object's.
    roughMetal = vRoughMetal;
    color *= vColor;
    light.rgb += vLight.rgb;
#endif
    oRoughMetal = clamp(roughMetal, 0.0, 1.0);
    oColorAlpha = color;
    oLightThick = light;
#endif
}
