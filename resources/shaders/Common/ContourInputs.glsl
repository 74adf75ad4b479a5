// The inputs of the contour passes: the image to draw over, the layer's id
// targets and its normal target (render flags in w), and the contour colour.
// A border is marked on the side with the greater identifiers only, so every
// line is one pixel wide and an object's outline stays inside it.
uniform sampler2D Input;
uniform isampler2D ObjectItemsElement;
uniform isampler2D ComponentPatchFaces;
uniform sampler2D NormalRenderFlags;
uniform vec4 Contour;

const ivec2 neighbours[4] = ivec2[4](ivec2(-1, 0), ivec2(1, 0), ivec2(0, -1), ivec2(0, 1));

// Neighbour k of p; beyond the image edge there is no neighbour to differ
// from, so the edge pixel stands in for it.
ivec2 neighbourOf(ivec2 p, int k)
{
    return clamp(p + neighbours[k], ivec2(0), textureSize(ObjectItemsElement, 0) - 1);
}

// a is greater than b, comparing the channels as unsigned numbers in order.
bool greaterIds(uvec4 a, uvec4 b)
{
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i])
            return a[i] > b[i];
    return false;
}

int flagsAt(ivec2 q)
{
    return floatBitsToInt(texelFetch(NormalRenderFlags, q, 0).w);
}

// Contours are drawn where the contour flag (bit 30) is set or no flag at all.
bool contoursAllowed(int flags)
{
    return (flags & 0x40000000) != 0 || flags == 0;
}

// Feature lines are drawn where the feature flag (bit 29) is set.
bool featuresAllowed(int flags)
{
    return (flags & 0x20000000) != 0;
}
