// Fills the target with one value.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
uniform vec4 value;
out vec4 FragColor;
void main()
{
    FragColor = value;
}
