// Contours over a solid-wire image: object and feature borders in the
// contour colour, face borders at half its opacity; the render flags are not
// consulted (Common/ContourInputs).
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

    bool contour = false;
    bool wire = false;
    for (int k = 0; k < 4; ++k) {
        ivec2 q = neighbourOf(p, k);
        ivec3 n = texelFetch(ComponentPatchFaces, q, 0).xyz;
        if (greaterIds(oie, uvec4(texelFetch(ObjectItemsElement, q, 0))) || cpf.x > n.x || cpf.y > n.y)
            contour = true;
        if (cpf.z > n.z)
            wire = true;
    }
    if (contour || wire) {
        float opacity = contour ? Contour.a : Contour.a * 0.5;
        FragColor = vec4(mix(C.rgb, Contour.rgb, opacity), C.a);
    } else {
        FragColor = C;
    }
}
