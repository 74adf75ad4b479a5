// Normals style: the normal mapped from -1..1 to 0..1.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Normal;
out vec4 FragColor;
void main()
{
    vec3 n = texelFetch(Normal, ivec2(gl_FragCoord.xy), 0).xyz;
    FragColor = vec4(n * 0.5 + 0.5, 1.0);
}
