// The picking window: for each pixel of a 17 x 17 window around the cursor,
// the layer pixel that picking reads there. A curve pixel within eight pixels
// that lies nearer than the surface under the pixel wins over it, so thin
// curves can be picked over what is behind them; equal depths keep the first
// found (smaller x offset, then smaller y offset).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Common/StyleFlags.glsl"

uniform sampler2D iDepth;
uniform sampler2D iNormal;
// The layer pixel of the window's corner (0, 0).
uniform ivec2 iMouse;
layout(location = 0) out ivec2 oPixel;

const int RADIUS = 8;

// Reads stay on the layer when the window reaches past its edge.
ivec2 onLayer(ivec2 p)
{
    return clamp(p, ivec2(0), textureSize(iDepth, 0) - 1);
}

void main()
{
    ivec2 w = ivec2(gl_FragCoord.xy);
    ivec2 result = w + iMouse;
    float depth = texelFetch(iDepth, onLayer(result), 0).r;
    for (int i = -RADIUS; i <= RADIUS; ++i) {
        for (int j = -RADIUS; j <= RADIUS; ++j) {
            ivec2 p = clamp(w + ivec2(i, j), ivec2(0), ivec2(2 * RADIUS)) + iMouse;
            int flags = floatBitsToInt(texelFetch(iNormal, onLayer(p), 0).w);
            if ((flags & FLAG_CURVE) != 0) {
                float d = texelFetch(iDepth, onLayer(p), 0).r;
                if (d < depth) {
                    depth = d;
                    result = p;
                }
            }
        }
    }
    oPixel = result;
}
