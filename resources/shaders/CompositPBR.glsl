// Physically based style: image-based lighting from the environment with
// the split-sum approximation; with GLOW the layer's light is added.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform samplerCube sky;
uniform sampler2D brdfLUT;
uniform sampler2D Material;
uniform sampler2D Color;
uniform sampler2D Normal;
#ifdef GLOW
uniform sampler2D Light;
uniform float glowStrength;
#endif
uniform vec3 whLens;
uniform float levels;
uniform mat3 rotation;
out vec4 FragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 nf = texelFetch(Normal, p, 0);
    int flags = floatBitsToInt(nf.w);
    if ((flags & 0x100000) != 0) {
        FragColor = vec4(0.0, 1.0, 0.0, 1.0);
        return;
    }
    vec2 rm = clamp(texelFetch(Material, p, 0).rg, 0.02, 0.98);
    float roughness = rm.r;
    float metalness = rm.g;
    vec4 albedo = texelFetch(Color, p, 0);
    bool lit = (flags & 1) != 0;

    // The eye sits whLens.z pixels in front of the image centre.
    vec3 V = normalize(whLens - vec3(vec2(p), 0.0));
    vec3 N = nf.xyz;
    vec3 R = reflect(-V, N) * rotation;
    float NV = clamp(dot(N, V), 0.0, 1.0);

    vec3 F0 = mix(vec3(0.04), albedo.rgb, metalness);
    vec3 F = F0 + (max(vec3(1.0 - roughness), F0) - F0) * pow(1.0 - NV, 5.0);
    vec3 kD = (1.0 - F) * (1.0 - metalness);
    // The most blurred level stands in for the irradiance.
    vec3 diffuse = textureLod(sky, N, levels).rgb * albedo.rgb;
    vec3 prefiltered = textureLod(sky, R, roughness * levels).rgb;
    vec2 ab = texture(brdfLUT, vec2(NV, roughness)).rg;
    vec3 fresnel = F * ab.x + ab.y;
    vec3 ambient = kD * diffuse + prefiltered * fresnel;
    float alpha = mix(albedo.a, 1.0, (fresnel.r + fresnel.g + fresnel.b) / 3.0);
    vec3 rgb = lit ? ambient : albedo.rgb;
#ifdef GLOW
    vec4 glow = texelFetch(Light, p, 0);
    glow.rgb *= glowStrength;
    if ((flags & 2) != 0)
        glow *= albedo;
    rgb += glow.rgb;
#endif
    FragColor = vec4(rgb, alpha);
}
