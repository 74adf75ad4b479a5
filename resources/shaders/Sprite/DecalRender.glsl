// An image laid on a surface.
##VERTEX
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;
uniform mat4 ProjectionModelViewMatrix;
out vec2 uv;
void main()
{
    uv = texcoord;
    gl_Position = ProjectionModelViewMatrix * vec4(position, 1.0);
}
##FRAGMENT
in vec2 uv;
uniform sampler2D Image;
uniform vec4 color;
out vec4 FragColor;
void main()
{
    vec4 c = texture(Image, uv);
    if (c.a <= 0.0)
        discard;
    FragColor = c * color;
}
