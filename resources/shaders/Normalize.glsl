##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Input;
out vec4 FragColor;
void main()
{
    vec4 n = texelFetch(Input, ivec2(gl_FragCoord.xy), 0);
    FragColor = vec4(normalize(n.xyz), n.w);
}
