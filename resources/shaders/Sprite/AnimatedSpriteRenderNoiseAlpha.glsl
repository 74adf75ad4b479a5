// A frame of an animated image whose alpha is dithered by the noise texture:
// each pixel is either drawn opaque or left out.
##VERTEX
#include "Common/DecalVertex.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler3D Image;
uniform sampler2D Noise;
uniform float layer;
uniform vec4 color;
out vec4 FragColor;
void main()
{
    vec4 c = texture(Image, vec3(uv, layer));
    float threshold = 0.5 + 0.5 * texelFetch(Noise, ivec2(gl_FragCoord.xy) % 512, 0).r;
    if (c.a <= threshold)
        discard;
    FragColor = vec4(c.rgb, 1.0) * color;
}
