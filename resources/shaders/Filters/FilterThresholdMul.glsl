// Bright pass of the bloom: a soft step around the threshold, times the multiplier.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Image;
uniform vec2 threshold_multiplier;
out vec4 FragColor;
void main()
{
    vec4 c = texelFetch(Image, ivec2(gl_FragCoord.xy), 0);
    float t = smoothstep(-0.5, 0.5, c.r + c.g + c.b - threshold_multiplier.x) * threshold_multiplier.y;
    FragColor = vec4(t * c.rgb, c.a);
}
