// Fragment stage of the matcap style: the lit sphere image looked up by the
// view-space normal; with BACK_FACES_DIMMED, back faces at half brightness.
#include "Common/StyleFlags.glsl"
uniform sampler2D iNormal;
uniform sampler2D iMatCap;
out vec4 FragColor;
void main()
{
    vec4 nf = texelFetch(iNormal, ivec2(gl_FragCoord.xy), 0);
    int flags = floatBitsToInt(nf.w);
    if ((flags & FLAG_CURVE) != 0) {
        FragColor = CURVE_COLOR;
        return;
    }
    FragColor = textureLod(iMatCap, nf.xy * 0.48 + 0.5, 0.0);
#ifdef BACK_FACES_DIMMED
    if ((flags & FLAG_BACK_FACE) != 0)
        FragColor *= 0.5;
#endif
}
