// A whole program: the points of a vertex buffer (position at location 0)
// under ProjectionModelViewMatrix, drawn in the one colour `color`.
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
