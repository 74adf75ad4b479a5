// Height profile over the unit disc: 1 - r^2.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
out float FragColor;
void main()
{
    float r = min(length(2.0 * uv - 1.0), 1.0);
    FragColor = 1.0 - r * r;
}
