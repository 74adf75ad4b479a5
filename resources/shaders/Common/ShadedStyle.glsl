// Fragment stage of the shaded style: one fixed light, the back side lit a
// quarter as much; with BACK_FACES_RED, back faces are drawn in red.
#include "Common/StyleFlags.glsl"
uniform sampler2D Normal;
uniform vec3 LightDirection;
uniform vec4 ColorFront;
out vec4 FragColor;
void main()
{
    vec4 nf = texelFetch(Normal, ivec2(gl_FragCoord.xy), 0);
    int flags = floatBitsToInt(nf.w);
    if ((flags & FLAG_CURVE) != 0) {
        FragColor = CURVE_COLOR;
        return;
    }
    float p = dot(nf.xyz, LightDirection);
    if (p < 0.0)
        p = -0.25 * p;
    p = mix(p, 1.0, 0.2);
    vec4 base = ColorFront;
#ifdef BACK_FACES_RED
    if ((flags & FLAG_BACK_FACE) != 0)
        base = vec4(1.0, 0.3, 0.3, 1.0);
#endif
    vec4 c = p * base;
    FragColor = (3.0 * c + sqrt(c)) / 4.0;
}
