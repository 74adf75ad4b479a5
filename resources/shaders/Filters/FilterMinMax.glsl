// One step of the depth-range reduction: the minimum and maximum of a 2 x 2
// block. The first step reads the first channel for both and lets the
// background (depth 1) count for the minimum only; later steps carry the
// maximum in the second channel.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Image;
uniform int CarryMax;
out vec2 FragColor;
void main()
{
    ivec2 size = textureSize(Image, 0);
    ivec2 p = 2 * ivec2(gl_FragCoord.xy);
    vec2 x0 = texelFetch(Image, p, 0).rg;
    vec2 x1 = texelFetch(Image, p + ivec2(1, 0), 0).rg;
    vec2 x2 = texelFetch(Image, p + ivec2(0, 1), 0).rg;
    vec2 x3 = texelFetch(Image, p + ivec2(1, 1), 0).rg;
    if (p.x + 1 == size.x) {
        x1 = x0;
        x3 = x0;
    }
    if (p.y + 1 == size.y) {
        x2 = x0;
        x3 = x0;
    }
    float lo = min(min(x0.r, x1.r), min(x2.r, x3.r));
    vec4 highs = CarryMax != 0 ? vec4(x0.g, x1.g, x2.g, x3.g) : vec4(x0.r, x1.r, x2.r, x3.r);
    if (CarryMax == 0)
        highs = mix(highs, vec4(0.0), greaterThan(highs, vec4(0.9999999)));
    float hi = max(max(highs.x, highs.y), max(highs.z, highs.w));
    FragColor = vec2(lo, hi);
}
