// Contours over a solid-wire image: object and feature borders in the
// contour colour, face borders at half its opacity; the render flags are not
// consulted. Each border is marked on the side with the greater identifiers.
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

bool greaterIds(uvec4 a, uvec4 b)
{
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i])
            return a[i] > b[i];
    return false;
}

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 C = texelFetch(Input, p, 0);
    uvec4 oie = uvec4(texelFetch(ObjectItemsElement, p, 0));
    ivec3 cpf = texelFetch(ComponentPatchFaces, p, 0).xyz;

    bool contour = false;
    bool wire = false;
    for (int k = 0; k < 4; ++k) {
        // Beyond the image edge there is no neighbour to differ from.
        ivec2 q = clamp(p + neighbours[k], ivec2(0), textureSize(ObjectItemsElement, 0) - 1);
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
