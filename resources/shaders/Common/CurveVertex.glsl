// The vertex stage of the plain curve programs: the segment ends of the
// curve's one vertex buffer (location 0) under ProjectionModelViewMatrix.
layout(location = 0) in vec3 Position;
uniform mat4 ProjectionModelViewMatrix;
void main()
{
    gl_Position = ProjectionModelViewMatrix * vec4(Position, 1.0);
}
