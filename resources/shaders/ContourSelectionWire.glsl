// Solid-wire contours as in ContourWire.glsl, with the selection outlined
// in the selection colour (no render-flag substitution in the test).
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

bool selectedAt(ivec2 q)
{
    ivec4 oie = texelFetch(ObjectItemsElement, q, 0);
    ivec4 cpf = ivec4(texelFetch(ComponentPatchFaces, q, 0));
    return all(equal(oie & OIEMask, OIEIds)) && all(equal(cpf & CPFMask, CPFIds));
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 C = texelFetch(Input, p, 0);
    ivec4 oieSigned = texelFetch(ObjectItemsElement, p, 0);
    uvec4 oie = uvec4(oieSigned);
    ivec3 cpf = texelFetch(ComponentPatchFaces, p, 0).xyz;
    bool selected = selectedAt(p);

    bool contour = false;
    bool wire = false;
    bool idBorder = false;
    bool allExt = true;
    bool anyExt = false;
    for (int k = 0; k < 4; ++k) {
        // Beyond the image edge there is no neighbour to differ from.
        ivec2 q = clamp(p + neighbours[k], ivec2(0), textureSize(ObjectItemsElement, 0) - 1);
        ivec4 o = texelFetch(ObjectItemsElement, q, 0);
        ivec3 n = texelFetch(ComponentPatchFaces, q, 0).xyz;
        if (greaterIds(oie, uvec4(o)) || cpf.x > n.x || cpf.y > n.y)
            contour = true;
        if (cpf.z > n.z)
            wire = true;
        if (o.x != oieSigned.x)
            idBorder = true;
        bool ext = selectedAt(q);
        allExt = allExt && ext;
        anyExt = anyExt || ext;
    }
    bool onSelection = (selected && (!allExt || idBorder)) || ((!selected || idBorder) && anyExt);
    if (contour || wire) {
        vec4 c = onSelection ? Selection : Contour;
        float opacity = contour ? c.a : c.a * 0.5;
        FragColor = vec4(mix(C.rgb, c.rgb, opacity), C.a);
    } else {
        FragColor = C;
    }
}
