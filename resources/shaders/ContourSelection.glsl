// Contours as in Contour.glsl, with the selection outlined
// (Common/SelectionInputs). The fourth component channel is replaced by the
// render flags before the selection test, so the component mask's fourth
// channel tests flag bits.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Common/ContourInputs.glsl"
#include "Common/SelectionInputs.glsl"
out vec4 FragColor;

bool selectedAt(ivec2 q)
{
    ivec4 cpf = ivec4(texelFetch(ComponentPatchFaces, q, 0).xyz, flagsAt(q));
    return selectedIds(texelFetch(ObjectItemsElement, q, 0), cpf);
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
    bool features = featuresAllowed(f);
    bool allExt = true;
    bool anyExt = false;
    for (int k = 0; k < 4; ++k) {
        ivec2 q = neighbourOf(p, k);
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
        features = features && featuresAllowed(g);
        bool ext = selectedAt(q);
        allExt = allExt && ext;
        anyExt = anyExt || ext;
    }
    bool onSelection = onSelectionOutline(selected, allExt, anyExt, idBorder);
    contours = contours || selected || onSelection;
    if (contours && (objectBorder || (features && featureBorder))) {
        vec4 c = onSelection ? Selection : Contour;
        FragColor = vec4(mix(C.rgb, c.rgb, c.a), onSelection ? c.a : C.a);
    } else {
        FragColor = C;
    }
}
