##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image0;
uniform sampler2D Image1;
uniform sampler2D Image2;
uniform sampler2D Image3;
out vec4 FragColor;
void main()
{
    FragColor = texture(Image0, uv) + texture(Image1, uv) + texture(Image2, uv) + texture(Image3, uv);
}
