// One face of a cube map drawn from another cube: the face's quad at z = -1
// turned onto the face's directions.
##VERTEX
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
##FRAGMENT
in vec3 eye;
uniform samplerCube box;
out vec4 FragColor;
void main()
{
    FragColor = vec4(texture(box, eye).rgb, 1.0);
}
