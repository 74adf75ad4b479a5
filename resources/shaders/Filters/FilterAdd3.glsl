// Three levels of a pyramid, each finer one weighted half of the next.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image0;
uniform sampler2D Image1;
uniform sampler2D Image2;
out vec4 FragColor;
void main()
{
    FragColor = texture(Image0, uv) + 2.0 * texture(Image1, uv) + 4.0 * texture(Image2, uv);
}
