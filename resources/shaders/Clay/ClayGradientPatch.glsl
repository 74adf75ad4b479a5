// Gradient Patch: the gradient from center to center + direction over the
// whole patch under the brush (the picked sample's), not limited to the
// brush's reach. The shape is left unchanged.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayPaintBrush.glsl"

void main()
{
    vertexInfo();
    writeWeight(gradientWeight());
}
