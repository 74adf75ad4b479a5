// Lens chroma: each channel blends between the image and the image scaled
// about the centre, by its own weight.
##VERTEX
uniform vec2 center;
uniform float scale;
out vec2 uv;
out vec2 uvScaled;
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    uv = corner;
    uvScaled = center + (corner - center) * scale;
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
in vec2 uv;
in vec2 uvScaled;
uniform sampler2D Image;
uniform vec4 chroma;
out vec4 FragColor;
void main()
{
    FragColor = mix(texture(Image, uv), texture(Image, uvScaled), chroma);
}
