// A frame of an animated image laid on a surface.
##VERTEX
#include "Common/DecalVertex.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler3D Image;
uniform float layer;
uniform vec4 color;
out vec4 FragColor;
void main()
{
    vec4 c = texture(Image, vec3(uv, layer));
    if (c.a <= 0.0)
        discard;
    FragColor = c * color;
}
