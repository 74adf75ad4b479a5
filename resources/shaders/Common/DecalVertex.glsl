// Vertex stage of the image and decal programs: positions at location 0,
// texture coordinates at 1, handed on as uv.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;
uniform mat4 ProjectionModelViewMatrix;
out vec2 uv;
void main()
{
    uv = texcoord;
    gl_Position = ProjectionModelViewMatrix * vec4(position, 1.0);
}
