##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image;
uniform vec4 value;
out vec4 FragColor;
void main()
{
    FragColor = texture(Image, uv) * value;
}
