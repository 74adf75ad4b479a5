// The stamps: the stamp image pressed into the surface over the square the
// stroke spans. frame turns (x - center) * PARAMETERS.z into the image's
// axes; normal carries strength and the stroke length.
// PARAMETERS = (0.707 m / image width, 0.707 m / image height,
// 1 / (length * sqrt 2)) with m the larger image side.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayBrush.glsl"
uniform vec3 PARAMETERS;
uniform vec3 normal;
uniform mat3 frame;
uniform sampler2D Alpha;

void main()
{
    vertexInfo();
    vec3 s = fromCenter() * PARAMETERS.z;
    vec3 q = s * frame;
    float alpha = textureLod(Alpha, PARAMETERS.xy * q.xy + 0.5, 0.0).r;
    bool inside = dot(s, s) <= 1.0 && abs(q.x) < 0.707 && abs(q.y) < 0.707;
    oDisplacement = vec4(inside ? alpha * normal : vec3(0.0), 0.0);
}
