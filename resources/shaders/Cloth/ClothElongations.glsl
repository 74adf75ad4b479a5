// One relaxation of every cloth constraint: the correction that takes back
// the share K.x of its stretch (or compression), written per constraint
// texel. The first end moves by it, the second by its opposite. Spare
// texels (x = -1) are skipped, and so are ends that coincide, which give no
// direction to pull along.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform isampler2D iConstraints;
uniform sampler2D iLengths;
uniform sampler2D iPositions;
uniform vec4 K;
layout(location = 0) out vec4 oElongation;

void main()
{
    ivec2 me = ivec2(gl_FragCoord.xy);
    ivec4 ends = texelFetch(iConstraints, me, 0);
    if (ends.x == -1)
        discard;
    float rest = texelFetch(iLengths, me, 0).x;
    vec3 d = texelFetch(iPositions, ends.zw, 0).xyz - texelFetch(iPositions, ends.xy, 0).xyz;
    float len = length(d);
    oElongation = len < 1e-12 ? vec4(0.0) : vec4(d * ((1.0 - rest / len) * K.x), 0.0);
}
