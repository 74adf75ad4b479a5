// The material values of the layer (roughness, metalness) as a colour.
##VERTEX
out vec2 uv;
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    uv = corner;
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
uniform sampler2D Material;
out vec4 FragColor;
void main()
{
    vec2 m = texelFetch(Material, ivec2(gl_FragCoord.xy), 0).rg;
    FragColor = vec4(m, 0.0, 1.0);
}
