##VERTEX
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
uniform sampler2D Input;
out vec4 FragColor;
void main()
{
    vec4 n = texelFetch(Input, ivec2(gl_FragCoord.xy), 0);
    FragColor = vec4(normalize(n.xyz), n.w);
}
