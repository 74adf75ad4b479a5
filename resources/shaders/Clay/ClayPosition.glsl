// Adds a brush step's displacements to the positions. With BLEND only the
// displacement is written, added onto the current positions by blending;
// without, the sum of Positions and Deformations is written (a stamp stroke
// writing its other positions texture). Spare texels add zero.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Deformations;
#ifndef BLEND
uniform sampler2D Positions;
#endif
layout(location = 0) out vec4 oPosition;

void main()
{
    ivec2 me = ivec2(gl_FragCoord.xy);
    vec3 d = texelFetch(Deformations, me, 0).xyz;
#ifdef BLEND
    oPosition = vec4(d, 0.0);
#else
    oPosition = vec4(texelFetch(Positions, me, 0).xyz + d, 0.0);
#endif
}
