// The sum of the first five mip levels of an image.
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
uniform sampler2D Image;
out vec4 FragColor;
void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 5; ++i)
        sum += textureLod(Image, uv, float(i));
    FragColor = sum;
}
