// The sum of the first five mip levels of an image.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image;
out vec4 FragColor;
void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 5; ++i)
        sum += textureLod(Image, uv, float(i));
    FragColor = sum;
}
