// One direction of the 9-tap blur on three channels.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Image;
uniform ivec2 delta;
out vec3 FragColor;
const float weights[9] = float[9](0.05, 0.09, 0.12, 0.155, 0.17, 0.155, 0.12, 0.09, 0.05);
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec3 sum = vec3(0.0);
    for (int k = -4; k <= 4; ++k)
        sum += weights[k + 4] * texelFetch(Image, p + k * delta, 0).rgb;
    FragColor = sum;
}
