// Paint: weighs the vertices under the brush by its falloff and strength
// (ClayPaintBrush.glsl); the shape is left unchanged.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayPaintBrush.glsl"

void main()
{
    vertexInfo();
    writeWeight(brushWeight());
}
