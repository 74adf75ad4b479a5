// Vertex stage of the passes that draw one face of a cube map: the face's
// quad at z = -1, turned by Rotation onto the face's directions (eye).
uniform mat4 ProjectionModelViewMatrix;
uniform mat3 Rotation;
out vec3 eye;
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    vec3 p = vec3(2.0 * corner - 1.0, -1.0);
    eye = Rotation * p;
    gl_Position = ProjectionModelViewMatrix * vec4(p, 1.0);
}
