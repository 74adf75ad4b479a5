// Face normals of a clay: per face texel, the sum of the cross products of
// the fan from the first corner, normalised (zero for a face without area).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayTexels.glsl"
uniform sampler2D Positions;
uniform isampler2D FacesE;
uniform isampler2D EdgesVE;
layout(location = 0) out vec4 oNormal;

vec3 position(int code)
{
    return texelFetch(Positions, ENCODE(NOFLAGS(code)), 0).xyz;
}

void main()
{
    int e = texelFetch(FacesE, ivec2(gl_FragCoord.xy), 0).x;
    if (INVALID(e) || NONE(e))
        discard;
    ivec4 ve = texelFetch(EdgesVE, ENCODE(e), 0);
    vec3 p0 = position(ve.x);
    vec3 p1 = position(ve.y) - p0;
    int start = ve.z;
    e = ve.w;
    vec3 normal = vec3(0.0);
    for (int k = 0; k < MAX_WALK && e != start; ++k) {
        ivec4 h = texelFetch(EdgesVE, ENCODE(e), 0);
        vec3 p2 = position(h.y) - p0;
        normal += cross(p1, p2);
        p1 = p2;
        e = h.w;
    }
    float len = length(normal);
    oNormal = vec4(len > 0.0 ? normal / len : vec3(0.0), 0.0);
}
