##FRAGMENT
// Fragment stage of the sprite programs; the layer targets as fMeshRender
// writes them (component, patch and face ids 0). The physically based
// programs cut the image out: texels with alpha below 0.5 and fragments
// whose colour is fully zero are discarded.
uniform ivec4 ObjectItemsElement;
#ifdef RENDER_BACK
uniform vec2 RenderFlags;
#else
uniform float RenderFlags;
#endif
#ifdef RENDER_PBR
#ifdef ANIMATED
uniform sampler3D Sprite;
uniform float Time;
#else
uniform sampler2D Sprite;
#endif
uniform vec4 ObjectColor;
uniform vec4 ObjectLight;
uniform ivec2 ObjectMaterial;
#endif
in vec2 vCorner;
in vec3 vNormal;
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
#ifdef RENDER_PBR
#ifdef ANIMATED
    vec4 texel = texture(Sprite, vec3(vCorner, Time));
#else
    vec4 texel = texture(Sprite, vCorner);
#endif
    if (texel.a < 0.5)
        discard;
    vec4 color = ObjectColor * texel;
    if (color == vec4(0.0))
        discard;
#endif
    // The strip winds clockwise seen from the side the image reads right on.
    bool front = !gl_FrontFacing;
    oIDs0 = ObjectItemsElement;
    oIDs1 = ivec4(0);
#ifdef RENDER_FAST
    vec3 n = vec3(0.0, 0.0, 1.0);
#else
    float len = length(vNormal);
    vec3 n = len > 0.0 ? vNormal / len : vec3(0.0, 0.0, 1.0);
    if (!front)
        n = -n;
#endif
#ifdef RENDER_BACK
    float flags = front ? RenderFlags.x : RenderFlags.y;
#else
    float flags = RenderFlags;
#endif
    oNormal = vec4(n, flags);
#ifdef RENDER_PBR
    oRoughMetal = clamp(vec2(ObjectMaterial) / 131064.0 + 0.5, 0.0, 1.0);
    oColorAlpha = color;
    oLightThick = ObjectLight;
#endif
}
