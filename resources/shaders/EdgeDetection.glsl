// Edges of the depth image (Sobel), drawn in the contour colour.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Depth;
uniform sampler2D Color;
uniform vec4 Contour;
uniform float dz;
out vec4 FragColor;
float depthAt(ivec2 p) { return texelFetch(Depth, p, 0).r; }
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    float gx = depthAt(p + ivec2(1, -1)) + 2.0 * depthAt(p + ivec2(1, 0)) + depthAt(p + ivec2(1, 1))
             - depthAt(p + ivec2(-1, -1)) - 2.0 * depthAt(p + ivec2(-1, 0)) - depthAt(p + ivec2(-1, 1));
    float gy = depthAt(p + ivec2(-1, 1)) + 2.0 * depthAt(p + ivec2(0, 1)) + depthAt(p + ivec2(1, 1))
             - depthAt(p + ivec2(-1, -1)) - 2.0 * depthAt(p + ivec2(0, -1)) - depthAt(p + ivec2(1, -1));
    float e = smoothstep(10.0 * dz, 20.0 * dz, length(vec2(gx, gy)));
    vec4 c = texelFetch(Color, p, 0);
    FragColor = vec4(mix(c.rgb, Contour.rgb, e * Contour.a), c.a);
}
