##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image;
out vec4 FragColor;
void main()
{
    FragColor = texture(Image, vec2(uv.x, 1.0 - uv.y));
}
