// One glyph cell of the font atlas as a screen quad; texels whose red
// channel is 0 are left out.
##VERTEX
uniform vec2 scale;
uniform vec2 offset;
uniform vec2 texscale;
uniform vec2 texoffset;
out vec2 uv;
void main()
{
    vec2 xy = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    uv = xy * texscale + texoffset;
    gl_Position = vec4(xy * scale + offset, 0.0, 1.0);
}
##FRAGMENT
in vec2 uv;
uniform sampler2D Image;
uniform vec4 color;
out vec4 FragColor;
void main()
{
    if (texture(Image, uv).r == 0.0)
        discard;
    FragColor = color;
}
