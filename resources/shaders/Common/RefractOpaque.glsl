// See-through surfaces over the opaque image: the opaque image is seen
// through them displaced by their normals (scaled by the refraction amount)
// and blurred by their roughness, which picks between five pre-blurred levels.
uniform sampler2D Opaques[5];
uniform sampler2D Transparent;
uniform sampler2D Refraction;
uniform sampler2D Normal;
uniform sampler2D Material;
uniform vec2 wh;

// Sampler arrays take constant indices only.
vec4 opaqueLevel(int k, vec2 uv)
{
    if (k == 0)
        return textureLod(Opaques[0], uv, 0.0);
    if (k == 1)
        return textureLod(Opaques[1], uv, 0.0);
    if (k == 2)
        return textureLod(Opaques[2], uv, 0.0);
    if (k == 3)
        return textureLod(Opaques[3], uv, 0.0);
    return textureLod(Opaques[4], uv, 0.0);
}

// The colour of pixel p: the transparent layer over the opaque image seen
// through it along the normal n.
vec4 refractedColor(ivec2 p, vec3 n)
{
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(Opaques[0], 0));
    float refraction = texelFetch(Refraction, p, 0).a;
    float roughness = clamp(texelFetch(Material, p, 0).r, 0.0, 1.0);
    vec4 T = texelFetch(Transparent, p, 0);
    vec2 offset = T.a == 0.0 ? vec2(0.0) : refraction * wh * n.xy;
    float r = sqrt(roughness) * 4.0;
    int k0 = int(r);
    int k1 = min(k0 + 1, 4);
    vec4 opaque = mix(opaqueLevel(k0, uv - offset), opaqueLevel(k1, uv - offset), fract(r));
    return vec4(mix(opaque.rgb, T.rgb, T.a), 1.0);
}
