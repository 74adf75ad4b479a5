// A circle of the unit frame as a line loop (or points): vertex i lies at the
// angle i x delta_angle.
##VERTEX
uniform mat4 ProjectionModelViewMatrix;
uniform float delta_angle;
void main()
{
    float a = float(gl_VertexID) * delta_angle;
    gl_Position = ProjectionModelViewMatrix * vec4(cos(a), sin(a), 0.0, 1.0);
}
##FRAGMENT
uniform vec4 color;
out vec4 FragColor;
void main()
{
    FragColor = color;
}
