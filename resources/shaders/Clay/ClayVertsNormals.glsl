// Corner normals of a clay: per half-edge texel, the normals of the faces of
// its smooth group, walked around the corner's vertex from the group's first
// incoming half-edge across twins until a sharp or border edge or the start.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Clay/ClayTexels.glsl"
uniform isampler2D EdgesHFE;
uniform isampler2D EdgesVE;
uniform sampler2D FacesN;
layout(location = 0) out vec4 oNormal;

void main()
{
    int e = texelFetch(EdgesHFE, ivec2(gl_FragCoord.xy), 0).z;
    if (INVALID(e) || NONE(e))
        discard;
    int start = e;
    vec3 normal = vec3(0.0);
    for (int k = 0; k < MAX_WALK; ++k) {
        e = texelFetch(EdgesVE, ENCODE(e), 0).w;
        ivec2 hf = texelFetch(EdgesHFE, ENCODE(e), 0).xy;
        normal += texelFetch(FacesN, ENCODE(NOFLAGS(hf.y)), 0).xyz;
        e = hf.x;
        if (SHARP(e) || e == start)
            break;
    }
    float len = length(normal);
    oNormal = vec4(len > 0.0 ? normal / len : vec3(0.0), 0.0);
}
