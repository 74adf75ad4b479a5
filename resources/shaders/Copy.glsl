// Copy of an image at the texture's own filtering; GREY_MAX keeps the
// brightest of red, green and blue on all three.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image;
out vec4 FragColor;
void main()
{
    vec4 c = texture(Image, uv);
#ifdef GREY_MAX
    float m = max(c.r, max(c.g, c.b));
    c = vec4(m, m, m, c.a);
#endif
    FragColor = c;
}
