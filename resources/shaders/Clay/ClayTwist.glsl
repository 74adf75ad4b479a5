// Twist: the vertices inside the brush turned about the axis through the
// centre, by the full angle at the centre fading to none at the radius.
// PARAMETERS = (1 / r, cos A - 1, sin A).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayBrush.glsl"
uniform vec3 PARAMETERS;
uniform vec3 axis;

void main()
{
    vertexInfo();
    vec3 v = fromCenter();
    float rho2 = dot(v, v) * PARAMETERS.x * PARAMETERS.x;
    if (rho2 >= 1.0) {
        oDisplacement = vec4(0.0);
        return;
    }
    vec3 across = v - dot(v, axis) * axis;
    float w = (1.0 - rho2) * (1.0 - rho2);
    oDisplacement = vec4(w * (PARAMETERS.y * across + PARAMETERS.z * cross(axis, across)), 0.0);
}
