// Triangles of a vertex buffer in one colour.
##VERTEX
layout(location = 0) in vec3 position;
uniform mat4 ProjectionModelViewMatrix;
void main()
{
    gl_Position = ProjectionModelViewMatrix * vec4(position, 1.0);
}
##FRAGMENT
uniform vec4 color;
out vec4 FragColor;
void main()
{
    FragColor = color;
}
