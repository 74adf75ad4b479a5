// Pinch and Grow: the vertices inside the brush pulled towards its centre
// (pushed away for a negative intensity). PARAMETERS = (1 / r, intensity).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayBrush.glsl"
uniform vec2 PARAMETERS;

void main()
{
    vertexInfo();
    vec3 v = fromCenter();
    float rho2 = dot(v, v) * PARAMETERS.x * PARAMETERS.x;
    float w = 1.0 - min(rho2, 1.0);
    oDisplacement = vec4(-w * w * PARAMETERS.y * v, 0.0);
}
