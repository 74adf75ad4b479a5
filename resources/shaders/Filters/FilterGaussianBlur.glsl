// One direction of a 9-tap Gaussian blur (sigma 2 texels).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Image;
uniform ivec2 delta;
out vec4 FragColor;
const float weights[5] = float[5](0.2042, 0.1802, 0.1238, 0.0663, 0.0276);
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 sum = weights[0] * texelFetch(Image, p, 0);
    for (int k = 1; k < 5; ++k)
        sum += weights[k] * (texelFetch(Image, p + k * delta, 0) + texelFetch(Image, p - k * delta, 0));
    FragColor = sum;
}
