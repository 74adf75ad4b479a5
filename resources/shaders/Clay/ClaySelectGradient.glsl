// Select Gradient: a soft selection that runs from 0 at the gradient's start
// (center) to 1 at its end (center + direction), whatever the strength.
// The shape is left unchanged.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayPaintBrush.glsl"

void main()
{
    vertexInfo();
    writeWeight(gradientPosition());
}
