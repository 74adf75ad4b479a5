// Screen-space ambient occlusion: a spiral of samples around each pixel,
// turned by a per-pixel random phase, each weighing how much the surface
// rises above the tangent plane nearby.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Color;
uniform sampler2D Depth;
uniform sampler2D Normal;
uniform mat4 ProjectionMatrixInv;
uniform int SAMPLES;
uniform vec2 INTENSITY_RADIUS;
uniform vec4 Shade;
uniform float Time;
out vec4 FragColor;

vec3 position(vec2 u)
{
    vec4 p = ProjectionMatrixInv * vec4(u, textureLod(Depth, u, 0.0).r, 1.0);
    return p.xyz / p.w;
}

float hash(vec2 q)
{
    vec3 h = fract(vec3(q.x, q.y, Time) * vec3(0.1031, 0.11369, 0.13787));
    h += dot(h, h.yzx + 19.19);
    return fract((h.x + h.y) * h.z);
}

float occlusion(vec2 u, vec3 P, vec3 N)
{
    vec3 D = position(u) - P;
    float l = length(D);
    vec3 v = D / l;
    return max(0.0, dot(N, v) - 0.05) / (1.0 + 2.5 * l) * (1.0 - smoothstep(0.085, 0.17, l));
}

void main()
{
    vec4 colour = textureLod(Color, uv, 0.0);
    vec3 P = position(uv);
    vec3 N = textureLod(Normal, uv, 0.0).xyz;
    float phase = hash(uv * 10000.0) * 6.28;
    float ao = 0.0;
    float r = 0.0;
    for (int i = 0; i < SAMPLES; ++i) {
        r += INTENSITY_RADIUS.y;
        ao += occlusion(uv + vec2(sin(phase), cos(phase)) * r, P, N);
        phase += 2.4;
    }
    ao = min(ao * INTENSITY_RADIUS.x, 1.0);
    FragColor = vec4(mix(colour.rgb, Shade.rgb, ao), colour.a);
}
