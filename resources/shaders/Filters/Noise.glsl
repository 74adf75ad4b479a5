// Film grain: one channel of the 512 x 512 noise texture per frame, the
// texture shifted by 111 texels every fourth frame.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Image;
uniform sampler2D Noise;
uniform ivec2 frame_coord;
uniform float amount;
out vec4 FragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 q = (p + ivec2(frame_coord.x * 111)) % 512;
    float n = texelFetch(Noise, q, 0)[clamp(frame_coord.y, 0, 3)];
    FragColor = texelFetch(Image, p, 0) + vec4(vec3(amount * n), 0.0);
}
