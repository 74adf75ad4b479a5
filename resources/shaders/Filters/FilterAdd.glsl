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
uniform sampler2D Image;
uniform vec4 value;
out vec4 FragColor;
void main()
{
    FragColor = texture(Image, uv) + value;
}
