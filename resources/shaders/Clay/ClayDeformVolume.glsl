// Deform Volume: a volume-keeping drag of the ball of radius r along the
// frame's third axis (the unit drag direction). PARAMETERS = (1 / r^2,
// drag length).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayBrush.glsl"
uniform vec2 PARAMETERS;
uniform mat3 frame;

void main()
{
    vertexInfo();
    vec3 v = fromCenter();
    float t2 = dot(v, v) * PARAMETERS.x;
    if (t2 >= 1.0) {
        oDisplacement = vec4(0.0);
        return;
    }
    float t = sqrt(t2);
    float a = 1.0 - t2 * t * (4.0 - 3.0 * t);
    float b = 12.0 * (t - t2) * PARAMETERS.x;
    vec3 f0 = frame[0];
    vec3 f1 = frame[1];
    vec3 f2 = frame[2];
    vec3 swirl = dot(v, f1) * cross(v, f0) - dot(v, f0) * cross(v, f1);
    oDisplacement = vec4(PARAMETERS.y * a * (a * f2 + b * swirl), 0.0);
}
