// Select: marks the vertices the brush reaches (weight 1 where its falloff
// is above 0, else 0), whatever the strength. The shape is left unchanged.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayPaintBrush.glsl"

void main()
{
    vertexInfo();
    writeWeight(falloff(brushDistance(), PARAMETERS.y) > 0.0 ? 1.0 : 0.0);
}
