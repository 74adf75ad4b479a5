// Smooth: each vertex inside the brush moved towards the mean of its
// neighbours on its own side of the sharp edges (along a crease for a sharp
// vertex). Anchors, corners where more than two sharp edges meet and
// vertices without a counted neighbour stay. PARAMETERS = (1 / r, intensity).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayBrush.glsl"
uniform vec2 PARAMETERS;
uniform isampler2D EdgesHFE;
uniform isampler2D EdgesVE;

vec3 position(int code)
{
    return texelFetch(Positions, ENCODE(NOFLAGS(code)), 0).xyz;
}

void main()
{
    int info = vertexInfo();
    vec3 x = vertexPosition();
    vec3 p = (x - center) * PARAMETERS.x;
    float rho2 = dot(p, p);
    oDisplacement = vec4(0.0);
    int start = NOFLAGS(info);
    if (ANCHOR(info) || rho2 >= 1.0 || start == 0x0fffffff)
        return;
    bool sharp = SHARP(info);
    vec3 sum = vec3(0.0);
    int count = 0;
    int e = start;
    int next = 0;
    for (int k = 0; k < MAX_WALK; ++k) {
        ivec4 ve = texelFetch(EdgesVE, ENCODE(e), 0);
        next = ve.w;
        if (SHARP(ve.x) == sharp) {
            sum += position(ve.x);
            ++count;
        }
        e = NOFLAGS(texelFetch(EdgesHFE, ENCODE(next), 0).x);
        if (e == 0x0fffffff) {
            // A border: the far end of the last outgoing half-edge counts too.
            sum += position(texelFetch(EdgesVE, ENCODE(next), 0).y);
            ++count;
            break;
        }
        if (e == start)
            break;
    }
    if (count == 0 || (sharp && count > 2))
        return;
    float w = (1.0 - rho2) * (1.0 - rho2) * PARAMETERS.y;
    oDisplacement = vec4(w * (sum / float(count) - x), 0.0);
}
