// Solid-wire contours as in ContourWire.glsl, with the selection outlined
// (Common/SelectionInputs; no render-flag substitution in the test).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Common/ContourInputs.glsl"
#include "Common/SelectionInputs.glsl"
out vec4 FragColor;

bool selectedAt(ivec2 q)
{
    return selectedIds(texelFetch(ObjectItemsElement, q, 0), ivec4(texelFetch(ComponentPatchFaces, q, 0)));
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
        ivec2 q = neighbourOf(p, k);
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
    bool onSelection = onSelectionOutline(selected, allExt, anyExt, idBorder);
    if (contour || wire) {
        vec4 c = onSelection ? Selection : Contour;
        float opacity = contour ? c.a : c.a * 0.5;
        FragColor = vec4(mix(C.rgb, c.rgb, opacity), C.a);
    } else {
        FragColor = C;
    }
}
