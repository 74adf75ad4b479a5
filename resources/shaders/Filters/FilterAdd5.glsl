// Glow: the blurred levels fade with their width.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image0;
uniform sampler2D Image1;
uniform sampler2D Image2;
uniform sampler2D Image3;
uniform sampler2D Image4;
out vec4 FragColor;
void main()
{
    FragColor = textureLod(Image0, uv, 0.0) + 0.5 * textureLod(Image1, uv, 0.0) + 0.2 * textureLod(Image2, uv, 0.0)
              + 0.1 * textureLod(Image3, uv, 0.0) + 0.05 * textureLod(Image4, uv, 0.0);
}
