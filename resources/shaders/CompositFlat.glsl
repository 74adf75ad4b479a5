// Flat style: every covered pixel in the objects colour.
##VERTEX
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
uniform vec4 ColorFront;
out vec4 FragColor;
void main()
{
    FragColor = ColorFront;
}
