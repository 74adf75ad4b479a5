// Gradient: within the brush's reach the weight runs from 0 at the
// gradient's start (center) to the strength at its end (center +
// direction). The shape is left unchanged.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayPaintBrush.glsl"

void main()
{
    vertexInfo();
    writeWeight(brushDistance() < 1.0 ? gradientWeight() : 0.0);
}
