// Height profile over the unit disc: a flat top with a 45 degree bevel.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
out float FragColor;
void main()
{
    float r = min(length(2.0 * uv - 1.0), 1.0);
    FragColor = min(1.0, 2.0 * (1.0 - r));
}
