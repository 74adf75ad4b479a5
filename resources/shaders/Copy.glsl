// Copy of an image at the texture's own filtering; GREY_MAX keeps the
// brightest of red, green and blue on all three.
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
    vec4 c = texture(Image, uv);
#ifdef GREY_MAX
    float m = max(c.r, max(c.g, c.b));
    c = vec4(m, m, m, c.a);
#endif
    FragColor = c;
}
