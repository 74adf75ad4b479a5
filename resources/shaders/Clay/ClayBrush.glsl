// The frame of every clay brush pass: one fragment per vertex texel of the
// bound vertex targets. VertsInfo marks spare texels, which keep no
// displacement; Positions holds the positions the pass reads and center is
// the brush's centre.
#include "Clay/ClayTexels.glsl"
uniform isampler2D VertsInfo;
uniform sampler2D Positions;
uniform vec3 center;
layout(location = 0) out vec4 oDisplacement;

// The texel's topology word; a spare texel is discarded.
int vertexInfo()
{
    int info = texelFetch(VertsInfo, ivec2(gl_FragCoord.xy), 0).r;
    if (INVALID(info))
        discard;
    return info;
}

vec3 vertexPosition()
{
    return texelFetch(Positions, ivec2(gl_FragCoord.xy), 0).xyz;
}

// The texel's position relative to the brush's centre.
vec3 fromCenter()
{
    return vertexPosition() - center;
}

// 1 for rho <= e, 0 for rho >= 1 and smooth in between: smoothstep(1, e, rho)
// written out, since smoothstep with its first edge above the second is
// undefined. A falloff e of 1 or more has no transition: 1 inside, 0 outside.
float falloff(float rho, float e)
{
    if (e >= 1.0)
        return rho < 1.0 ? 1.0 : 0.0;
    float t = clamp((rho - 1.0) / (e - 1.0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
