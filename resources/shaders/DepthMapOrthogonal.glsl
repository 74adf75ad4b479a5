// Depth style: nearer is brighter, by the stored offset and scale.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Depth;
uniform vec2 offset_scale;
out vec4 FragColor;
void main()
{
    float d = (texelFetch(Depth, ivec2(gl_FragCoord.xy), 0).r + offset_scale.x) * offset_scale.y;
    FragColor = vec4(vec3(1.0 - d), 1.0);
}
