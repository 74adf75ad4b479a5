// See-through objects over the opaque image (Common/RefractOpaque).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Common/RefractOpaque.glsl"
out vec4 FragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    FragColor = refractedColor(p, texelFetch(Normal, p, 0).xyz);
}
