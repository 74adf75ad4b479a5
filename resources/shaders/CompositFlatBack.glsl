// Flat style with back faces in red.
##VERTEX
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
uniform sampler2D Normal;
uniform vec4 ColorFront;
out vec4 FragColor;
void main()
{
    int flags = floatBitsToInt(texelFetch(Normal, ivec2(gl_FragCoord.xy), 0).w);
    FragColor = (flags & 4) != 0 ? vec4(1.0, 0.3, 0.3, 1.0) : ColorFront;
}
