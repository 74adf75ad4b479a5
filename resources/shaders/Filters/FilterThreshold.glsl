##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image;
uniform float threshold;
out vec4 FragColor;
void main()
{
    vec4 c = texture(Image, uv);
    FragColor = vec4(max(c.rgb - vec3(threshold), vec3(0.0)), c.a);
}
