// Continuous Add: every pass raises the vertices inside the brush along the
// normal by the brush's falloff times r * strength, with no height to stop
// at (Add stops at one radius above the centre). PARAMETERS = (1 / r,
// falloff, r * strength); the normal is negated to dig instead.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayBrush.glsl"
uniform vec3 PARAMETERS;
uniform vec3 normal;

void main()
{
    vertexInfo();
    float f = falloff(length(fromCenter()) * PARAMETERS.x, PARAMETERS.y);
    oDisplacement = vec4(f * PARAMETERS.z * normal, 0.0);
}
