// Object and feature contours over the image (Common/ContourInputs). The
// render flags decide where contours and feature lines are allowed.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Common/ContourInputs.glsl"
out vec4 FragColor;

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 C = texelFetch(Input, p, 0);
    uvec4 oie = uvec4(texelFetch(ObjectItemsElement, p, 0));
    ivec3 cpf = texelFetch(ComponentPatchFaces, p, 0).xyz;
    int f = flagsAt(p);

    bool objectBorder = false;
    bool featureBorder = false;
    bool contours = contoursAllowed(f);
    bool features = featuresAllowed(f);
    for (int k = 0; k < 4; ++k) {
        ivec2 q = neighbourOf(p, k);
        if (greaterIds(oie, uvec4(texelFetch(ObjectItemsElement, q, 0))))
            objectBorder = true;
        ivec3 n = texelFetch(ComponentPatchFaces, q, 0).xyz;
        if (cpf.x > n.x || cpf.y > n.y)
            featureBorder = true;
        int g = flagsAt(q);
        contours = contours && contoursAllowed(g);
        features = features && featuresAllowed(g);
    }
    if (contours && (objectBorder || (features && featureBorder)))
        FragColor = vec4(mix(C.rgb, Contour.rgb, Contour.a), C.a);
    else
        FragColor = C;
}
