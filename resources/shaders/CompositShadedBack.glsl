// Shaded style with back faces in red.
##VERTEX
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
uniform sampler2D Normal;
uniform vec3 LightDirection;
uniform vec4 ColorFront;
out vec4 FragColor;
void main()
{
    vec4 nf = texelFetch(Normal, ivec2(gl_FragCoord.xy), 0);
    int flags = floatBitsToInt(nf.w);
    if ((flags & 0x100000) != 0) {
        FragColor = vec4(0.0, 1.0, 0.0, 1.0);
        return;
    }
    float p = dot(nf.xyz, LightDirection);
    if (p < 0.0)
        p = -0.25 * p;
    p = mix(p, 1.0, 0.2);
    vec4 base = ColorFront;
    if ((flags & 4) != 0)
        base = vec4(1.0, 0.3, 0.3, 1.0);
    vec4 c = p * base;
    FragColor = (3.0 * c + sqrt(c)) / 4.0;
}
