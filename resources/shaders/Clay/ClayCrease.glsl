// Crease and Ridge: a groove (or ridge) along the stroke direction. frame
// holds (direction, side, normal); normal carries strength and radius, its
// sign choosing groove or ridge. PARAMETERS = (1 / r, falloff).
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
    vec3 p = fromCenter() * PARAMETERS.x;
    vec3 q = abs(p * frame);
    float a = 1.0 - q.y;
    a *= a;
    a *= a;
    a *= a;
    float d = falloff(length(p), PARAMETERS.y) * falloff(q.x, 0.0) * a;
    oDisplacement = vec4(d * normal, 0.0);
}
