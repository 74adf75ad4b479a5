// One point of `size` pixels at a clip position given with w = 1.
##VERTEX
uniform vec3 Position;
uniform float size;
void main()
{
    gl_Position = vec4(Position, 1.0);
    gl_PointSize = size;
}
##FRAGMENT
uniform vec4 color;
out vec4 FragColor;
void main()
{
    FragColor = color;
}
