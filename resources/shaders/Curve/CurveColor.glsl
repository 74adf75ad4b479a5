// A curve drawn in the one colour `Color` (the edit curve over the image).
##VERTEX
#include "Common/CurveVertex.glsl"
##FRAGMENT
uniform vec4 Color;
out vec4 FragColor;
void main()
{
    FragColor = Color;
}
