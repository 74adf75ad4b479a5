// Chisel and Carve: a box along the stroke direction pushed along the
// normal up to the elevation. frame maps x - center to (along, across,
// along the normal) in radii; normal carries strength and radius.
// PARAMETERS = (falloff, elevation).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayBrush.glsl"
uniform vec2 PARAMETERS;
uniform vec3 normal;
uniform mat3 frame;

void main()
{
    vertexInfo();
    vec3 q = fromCenter() * frame;
    float elevation = PARAMETERS.y;
    float inside = abs(q.x) <= 1.0 && abs(q.y) <= 1.0 ? 1.0 : 0.0;
    float h = elevation * inside - q.z;
    float d = max(h, 0.0) * falloff(abs(q.x), 0.2) * falloff(abs(q.y), 0.7) * (abs(q.z) <= elevation ? 1.0 : 0.0);
    oDisplacement = vec4(d * normal, 0.0);
}
