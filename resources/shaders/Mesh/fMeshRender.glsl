##FRAGMENT
// Fragment stage of the mesh, clay and snake-bent mesh programs. It writes
// the layer targets: 0 the object, draw, item and element ids, 1 the
// component, patch and face ids, 2 the view-space normal (facing the viewer
// on the side seen) with the render flags as the bits of w; the physically
// based programs also 3 roughness and metalness (0..1), 4 albedo and alpha,
// 5 glow light and thickness (the composition and transparency passes read
// these targets with exactly this meaning).
uniform ivec4 ObjectItemsElement;
#ifdef RENDER_BACK
uniform vec2 RenderFlags;
#else
uniform float RenderFlags;
#endif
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
layout(location = 0) out ivec4 oIDs0;
layout(location = 1) out ivec4 oIDs1;
layout(location = 2) out vec4 oNormal;
#ifdef RENDER_PBR
layout(location = 3) out vec2 oRoughMetal;
layout(location = 4) out vec4 oColorAlpha;
layout(location = 5) out vec4 oLightThick;
#endif
void main()
{
    oIDs0 = ObjectItemsElement;
    oIDs1 = ivec4(vIds, 0);
#ifdef RENDER_FAST
    // Replaced by normals from depth after the pass.
    vec3 n = vec3(0.0, 0.0, 1.0);
#else
    float len = length(vNormal);
    vec3 n = len > 0.0 ? vNormal / len : vec3(0.0, 0.0, 1.0);
    // A back face shows its normal turned towards the viewer; a mirrored
    // object (its normal matrix negated, its front faces culled) thus shows
    // outward normals again.
    if (!gl_FrontFacing)
        n = -n;
#endif
#ifdef RENDER_BACK
    float flags = gl_FrontFacing ? RenderFlags.x : RenderFlags.y;
#else
    float flags = RenderFlags;
#endif
    oNormal = vec4(n, flags);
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
