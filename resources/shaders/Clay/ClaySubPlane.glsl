// Sub Plane: the vertices inside the brush that stand above its plane (the
// plane through the centre raised `height` radii along the normal) are cut
// back towards it, by the falloff times the strength; those below stay.
// PARAMETERS = (1 / r, falloff, height, strength).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayBrush.glsl"
uniform vec4 PARAMETERS;
uniform vec3 normal;

void main()
{
    vertexInfo();
    vec3 p = fromCenter() * PARAMETERS.x;
    float f = falloff(length(p), PARAMETERS.y);
    float above = max(dot(p, normal) - PARAMETERS.z, 0.0) / PARAMETERS.x;
    oDisplacement = vec4(-f * PARAMETERS.w * above * normal, 0.0);
}
