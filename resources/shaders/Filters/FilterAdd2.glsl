##VERTEX
out vec2 uv;
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    uv = corner;
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
in vec2 uv;
uniform sampler2D Image0;
uniform sampler2D Image1;
out vec4 FragColor;
void main()
{
    FragColor = texture(Image0, uv) + texture(Image1, uv);
}
