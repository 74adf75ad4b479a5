// One blur step of the environment: the centre sample and a ring of six at
// half a texel, the ring turned from the face's centre to this direction.
##VERTEX
#include "Common/CubeFaceVertex.glsl"
##FRAGMENT
in vec3 eye;
uniform samplerCube box;
uniform vec3 samples[7];
out vec4 FragColor;
void main()
{
    vec3 e = normalize(eye);
    vec3 s0 = samples[0];
    vec3 axis = cross(s0, e);
    float sine = length(axis);
    float cosine = dot(s0, e);
    vec3 k = sine > 1e-8 ? axis / sine : vec3(0.0);
    vec3 sum = vec3(0.0);
    for (int i = 1; i < 7; ++i) {
        vec3 v = samples[i];
        vec3 r = v * cosine + cross(k, v) * sine + k * dot(k, v) * (1.0 - cosine);
        sum += texture(box, r).rgb;
    }
    FragColor = vec4(0.5 * texture(box, e).rgb + sum / 12.0, 1.0);
}
