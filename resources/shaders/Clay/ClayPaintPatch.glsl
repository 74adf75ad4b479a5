// Paint Patch: the patch under the brush takes the paint whole, so every
// vertex the pass is drawn over weighs the full strength; which patch is
// the picked sample's. The shape is left unchanged.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayPaintBrush.glsl"

void main()
{
    vertexInfo();
    writeWeight(PARAMETERS.z);
}
