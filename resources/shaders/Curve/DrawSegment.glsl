// The unit segment from the frame's origin along its x axis.
##VERTEX
uniform mat4 ProjectionModelViewMatrix;
void main()
{
    gl_Position = ProjectionModelViewMatrix * vec4(float(gl_VertexID), 0.0, 0.0, 1.0);
}
##FRAGMENT
uniform vec4 color;
out vec4 FragColor;
void main()
{
    FragColor = color;
}
