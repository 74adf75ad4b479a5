// Contours as in Contour.glsl, with the selection outlined: a pixel is
// selected when its identifiers, ANDed with the masks, equal the given ones.
// The fourth component channel is replaced by the render flags before the
// test, so the component mask's fourth channel tests flag bits. The
// selection outline takes the selection colour and its alpha.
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
uniform vec4 Selection;
uniform ivec4 OIEMask;
uniform ivec4 OIEIds;
uniform ivec4 CPFMask;
uniform ivec4 CPFIds;
out vec4 FragColor;

const ivec2 neighbours[4] = ivec2[4](ivec2(-1, 0), ivec2(1, 0), ivec2(0, -1), ivec2(0, 1));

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

int flagsAt(ivec2 q)
{
    return floatBitsToInt(texelFetch(NormalRenderFlags, q, 0).w);
}

bool selectedAt(ivec2 q)
{
    ivec4 oie = texelFetch(ObjectItemsElement, q, 0);
    ivec4 cpf = ivec4(texelFetch(ComponentPatchFaces, q, 0).xyz, flagsAt(q));
    return all(equal(oie & OIEMask, OIEIds)) && all(equal(cpf & CPFMask, CPFIds));
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 C = texelFetch(Input, p, 0);
    ivec4 oieSigned = texelFetch(ObjectItemsElement, p, 0);
    uvec4 oie = uvec4(oieSigned);
    ivec3 cpf = texelFetch(ComponentPatchFaces, p, 0).xyz;
    int f = flagsAt(p);
    bool selected = selectedAt(p);

    bool objectBorder = false;
    bool featureBorder = false;
    bool idBorder = false;
    bool contours = contoursAllowed(f);
    bool features = (f & 0x20000000) != 0;
    bool allExt = true;
    bool anyExt = false;
    for (int k = 0; k < 4; ++k) {
        // Beyond the image edge there is no neighbour to differ from.
        ivec2 q = clamp(p + neighbours[k], ivec2(0), textureSize(ObjectItemsElement, 0) - 1);
        ivec4 o = texelFetch(ObjectItemsElement, q, 0);
        if (greaterIds(oie, uvec4(o)))
            objectBorder = true;
        if (o.x != oieSigned.x)
            idBorder = true;
        ivec3 n = texelFetch(ComponentPatchFaces, q, 0).xyz;
        if (cpf.x > n.x || cpf.y > n.y)
            featureBorder = true;
        int g = flagsAt(q);
        contours = contours && contoursAllowed(g);
        features = features && (g & 0x20000000) != 0;
        bool ext = selectedAt(q);
        allExt = allExt && ext;
        anyExt = anyExt || ext;
    }
    bool onSelection = (selected && (!allExt || idBorder)) || ((!selected || idBorder) && anyExt);
    contours = contours || selected || onSelection;
    if (contours && (objectBorder || (features && featureBorder))) {
        vec4 c = onSelection ? Selection : Contour;
        FragColor = vec4(mix(C.rgb, c.rgb, c.a), onSelection ? c.a : C.a);
    } else {
        FragColor = C;
    }
}
