// Contour colour where depth or normal jump to the right or upper neighbour.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Depth;
uniform sampler2D Normal;
uniform sampler2D Color;
uniform vec4 Contour;
uniform float dz;
out vec4 FragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    // The last row and column compare with themselves: no contour at the image border.
    ivec2 last = textureSize(Depth, 0) - 1;
    ivec2 px = ivec2(min(p.x + 1, last.x), p.y);
    ivec2 py = ivec2(p.x, min(p.y + 1, last.y));
    float d0 = texelFetch(Depth, p, 0).r;
    float d = max(abs(texelFetch(Depth, px, 0).r - d0), abs(texelFetch(Depth, py, 0).r - d0));
    float e = 1.0 - smoothstep(10.0 * dz, 20.0 * dz, d);
    vec3 n = texelFetch(Normal, p, 0).xyz;
    vec3 m = max(abs(texelFetch(Normal, px, 0).xyz - n), abs(texelFetch(Normal, py, 0).xyz - n));
    e *= 1.0 - smoothstep(0.0, 0.3, dot(m, m));
    vec4 colour = texelFetch(Color, p, 0);
    vec3 c0 = mix(colour.rgb, Contour.rgb, Contour.a);
    FragColor = vec4(mix(c0, colour.rgb, e), colour.a);
}
