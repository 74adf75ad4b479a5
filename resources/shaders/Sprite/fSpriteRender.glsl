##FRAGMENT
// Fragment stage of the sprite programs; the layer targets of LayerTargets
// (component, patch and face ids 0). The physically based programs cut the
// image out: texels with alpha below 0.5 and fragments whose colour is fully
// zero are discarded.
#include "Common/LayerTargets.glsl"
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
    oIDs0 = ObjectItemsElement;
    oIDs1 = ivec4(0);
    // The strip winds clockwise seen from the side the image reads right on.
    oNormal = layerNormal(vNormal, !gl_FrontFacing);
#ifdef RENDER_PBR
    oRoughMetal = clamp(vec2(ObjectMaterial) / 131064.0 + 0.5, 0.0, 1.0);
    oColorAlpha = color;
    oLightThick = ObjectLight;
#endif
}
