// Flat style with back faces in red.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Normal;
uniform vec4 ColorFront;
out vec4 FragColor;
void main()
{
    int flags = floatBitsToInt(texelFetch(Normal, ivec2(gl_FragCoord.xy), 0).w);
    FragColor = (flags & 4) != 0 ? vec4(1.0, 0.3, 0.3, 1.0) : ColorFront;
}
