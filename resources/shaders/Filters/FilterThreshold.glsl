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
uniform float threshold;
out vec4 FragColor;
void main()
{
    vec4 c = texture(Image, uv);
    FragColor = vec4(max(c.rgb - vec3(threshold), vec3(0.0)), c.a);
}
