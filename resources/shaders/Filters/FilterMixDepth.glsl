// Overlay mixing: where the overlay (input 1) lies behind the image only the
// fraction t of it shows.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Input0;
uniform sampler2D Depth0;
uniform sampler2D Input1;
uniform sampler2D Depth1;
uniform float t;
out vec4 FragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    float d0 = texelFetch(Depth0, p, 0).r;
    float d1 = texelFetch(Depth1, p, 0).r;
    float w = d0 < d1 ? t : 1.0;
    FragColor = mix(texelFetch(Input0, p, 0), texelFetch(Input1, p, 0), w);
}
