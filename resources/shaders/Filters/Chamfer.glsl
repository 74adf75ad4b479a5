// Height profile over the unit disc: a flat top with a 45 degree bevel.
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
out float FragColor;
void main()
{
    float r = min(length(2.0 * uv - 1.0), 1.0);
    FragColor = min(1.0, 2.0 * (1.0 - r));
}
