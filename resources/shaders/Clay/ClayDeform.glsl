// Deform: the vertices inside the brush follow the drag, fading out by the
// falloff. PARAMETERS = (1 / r, falloff).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayBrush.glsl"
uniform vec2 PARAMETERS;
uniform vec3 displacement;

void main()
{
    vertexInfo();
    vec3 p = fromCenter() * PARAMETERS.x;
    oDisplacement = vec4(falloff(length(p), PARAMETERS.y) * displacement, 0.0);
}
