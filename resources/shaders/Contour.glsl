// Object and feature contours over the image. A border is marked on the side
// with the greater identifiers only, so every line is one pixel wide and an
// object's outline stays inside it. The render flags decide where contours
// (bit 30, or no flags at all) and feature lines (bit 29) are allowed.
##VERTEX
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
uniform sampler2D Input;
uniform isampler2D ObjectItemsElement;
uniform isampler2D ComponentPatchFaces;
uniform sampler2D NormalRenderFlags;
uniform vec4 Contour;
out vec4 FragColor;

const ivec2 neighbours[4] = ivec2[4](ivec2(-1, 0), ivec2(1, 0), ivec2(0, -1), ivec2(0, 1));

// a is greater than b, comparing the channels as unsigned numbers in order.
bool greaterIds(uvec4 a, uvec4 b)
{
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i])
            return a[i] > b[i];
    return false;
}

bool contoursAllowed(int flags)
{
    return (flags & 0x40000000) != 0 || flags == 0;
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 C = texelFetch(Input, p, 0);
    uvec4 oie = uvec4(texelFetch(ObjectItemsElement, p, 0));
    ivec3 cpf = texelFetch(ComponentPatchFaces, p, 0).xyz;
    int f = floatBitsToInt(texelFetch(NormalRenderFlags, p, 0).w);

    bool objectBorder = false;
    bool featureBorder = false;
    bool contours = contoursAllowed(f);
    bool features = (f & 0x20000000) != 0;
    for (int k = 0; k < 4; ++k) {
        // Beyond the image edge there is no neighbour to differ from.
        ivec2 q = clamp(p + neighbours[k], ivec2(0), textureSize(ObjectItemsElement, 0) - 1);
        if (greaterIds(oie, uvec4(texelFetch(ObjectItemsElement, q, 0))))
            objectBorder = true;
        ivec3 n = texelFetch(ComponentPatchFaces, q, 0).xyz;
        if (cpf.x > n.x || cpf.y > n.y)
            featureBorder = true;
        int g = floatBitsToInt(texelFetch(NormalRenderFlags, q, 0).w);
        contours = contours && contoursAllowed(g);
        features = features && (g & 0x20000000) != 0;
    }
    if (contours && (objectBorder || (features && featureBorder)))
        FragColor = vec4(mix(C.rgb, Contour.rgb, Contour.a), C.a);
    else
        FragColor = C;
}
