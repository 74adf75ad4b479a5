// Sums the corrections of every constraint of a vertex into its
// displacement. The vertex's list starts at its iVertsStartConstraints texel
// ((-1, -1): no constraints) and runs until an entry whose x is not positive
// (the first entry of the next list, or the terminator). Entry (X, Y): the
// constraint's texel is (|X| - 1, |Y| - 1) when Y > 0 (the vertex is its
// first end, which takes the correction) and (|X| - 1, -Y - 1) otherwise
// (its second end, which takes the opposite).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform isampler2D iVertsInfo;
uniform isampler2D iVertsStartConstraints;
uniform isampler2D iVertsConstraints;
uniform sampler2D iElongations;
layout(location = 0) out vec4 oDeformation;

void main()
{
    ivec2 me = ivec2(gl_FragCoord.xy);
    if (texelFetch(iVertsInfo, me, 0).x == -1)
        discard;
    oDeformation = vec4(0.0);
    ivec2 index = texelFetch(iVertsStartConstraints, me, 0).xy;
    if (index.x < 0)
        return;
    ivec2 size = textureSize(iVertsConstraints, 0);
    // The walk never leaves the texture, whatever its contents.
    int left = size.x * size.y - (index.y * size.x + index.x);
    ivec2 entry = texelFetch(iVertsConstraints, index, 0).xy;
    for (int k = 0; k < left; ++k) {
        ivec2 s = ivec2(sign(entry));
        oDeformation.xyz += float(s.y) * texelFetch(iElongations, s * entry - 1, 0).xyz;
        index.x += 1;
        if (index.x == size.x) {
            index.x = 0;
            index.y += 1;
        }
        if (k + 1 == left)
            break;
        entry = texelFetch(iVertsConstraints, index, 0).xy;
        if (entry.x <= 0)
            break;
    }
}
