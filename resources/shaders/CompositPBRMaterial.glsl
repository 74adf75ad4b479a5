// The material values of the layer (roughness, metalness) as a colour.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
uniform sampler2D Material;
out vec4 FragColor;
void main()
{
    vec2 m = texelFetch(Material, ivec2(gl_FragCoord.xy), 0).rg;
    FragColor = vec4(m, 0.0, 1.0);
}
