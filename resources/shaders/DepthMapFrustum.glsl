// Depth map of a perspective view: the depth-buffer value made linear
// before the offset and scale; nearer is brighter.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
uniform sampler2D Depth;
uniform vec2 offset_scale;
uniform vec2 NearFar;
out vec4 FragColor;
void main()
{
    float z = texelFetch(Depth, ivec2(gl_FragCoord.xy), 0).r * 2.0 - 1.0;
    float n = NearFar.x, f = NearFar.y;
    float linear = (2.0 * n * f / (f + n - z * (f - n)) - n) / max(f - n, 1e-6);
    float d = (linear + offset_scale.x) * offset_scale.y;
    FragColor = vec4(vec3(1.0 - d), 1.0);
}
