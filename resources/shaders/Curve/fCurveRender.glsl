##FRAGMENT
// Fragment stage of the curve programs: the ids, zero component and patch
// ids, and the render flags in w of the normal target (the draw masks the
// normal itself, so a curve keeps the normal of what lies beneath). With
// RENDER_PBR the material targets get a plain white, unlit line.
#include "Common/LayerTargets.glsl"
void main()
{
    oIDs0 = ObjectItemsElement;
    oIDs1 = ivec4(0);
    oNormal = vec4(0.0, 0.0, 1.0, RenderFlags);
#ifdef RENDER_PBR
    oRoughMetal = vec2(0.5, 0.0);
    oColorAlpha = vec4(1.0);
    oLightThick = vec4(0.0);
#endif
}
