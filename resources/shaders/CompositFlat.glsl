// Flat style: every covered pixel in the objects colour.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform vec4 ColorFront;
out vec4 FragColor;
void main()
{
    FragColor = ColorFront;
}
