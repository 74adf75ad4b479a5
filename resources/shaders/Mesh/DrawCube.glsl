// The unit cube [0, 1]^3 as two triangle strips of eight vertices each,
// taken from the vertex number: draw vertices 0..7 and 8..15.
##VERTEX
uniform mat4 ProjectionModelViewMatrix;
const vec3 corners[16] = vec3[16](
    vec3(1, 0, 0), vec3(0, 0, 0), vec3(1, 1, 0), vec3(0, 1, 0),
    vec3(1, 1, 1), vec3(0, 1, 1), vec3(1, 0, 1), vec3(0, 0, 1),
    vec3(1, 1, 0), vec3(1, 1, 1), vec3(1, 0, 0), vec3(1, 0, 1),
    vec3(0, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0), vec3(0, 1, 1));
void main()
{
    gl_Position = ProjectionModelViewMatrix * vec4(corners[gl_VertexID], 1.0);
}
##FRAGMENT
uniform vec4 color;
out vec4 FragColor;
void main()
{
    FragColor = color;
}
