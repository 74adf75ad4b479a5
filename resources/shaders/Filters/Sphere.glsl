// Height profile over the unit disc: the upper half of the unit sphere.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
out float FragColor;
void main()
{
    float r = min(length(2.0 * uv - 1.0), 1.0);
    FragColor = sqrt(1.0 - r * r);
}
