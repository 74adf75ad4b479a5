// An image laid on a surface.
##VERTEX
#include "Common/DecalVertex.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image;
uniform vec4 color;
out vec4 FragColor;
void main()
{
    vec4 c = texture(Image, uv);
    if (c.a <= 0.0)
        discard;
    FragColor = c * color;
}
