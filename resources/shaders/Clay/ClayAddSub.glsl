// Add, Sub, Clay, Scrape and Flatten: raises the vertices inside the brush
// along the normal up to the height `height` (in radii) above the centre.
// PARAMETERS = (1 / r, falloff, height, r * strength); the normal is negated
// when subtracting.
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
    oDisplacement = vec4(f * PARAMETERS.w * max(PARAMETERS.z - dot(p, normal), 0.0) * normal, 0.0);
}
