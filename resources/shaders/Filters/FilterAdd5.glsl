// Glow: the blurred levels fade with their width.
##VERTEX
out vec2 uv;
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    uv = corner;
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
in vec2 uv;
uniform sampler2D Image0;
uniform sampler2D Image1;
uniform sampler2D Image2;
uniform sampler2D Image3;
uniform sampler2D Image4;
out vec4 FragColor;
void main()
{
    FragColor = textureLod(Image0, uv, 0.0) + 0.5 * textureLod(Image1, uv, 0.0) + 0.2 * textureLod(Image2, uv, 0.0)
              + 0.1 * textureLod(Image3, uv, 0.0) + 0.05 * textureLod(Image4, uv, 0.0);
}
