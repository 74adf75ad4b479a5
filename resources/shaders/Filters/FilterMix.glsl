##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image0;
uniform sampler2D Image1;
uniform float t;
out vec4 FragColor;
void main()
{
    FragColor = mix(texture(Image0, uv), texture(Image1, uv), t);
}
