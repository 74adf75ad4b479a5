##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image0;
uniform sampler2D Image1;
uniform float lod;
out vec4 FragColor;
void main()
{
    FragColor = textureLod(Image0, uv, lod) + textureLod(Image1, uv, lod);
}
