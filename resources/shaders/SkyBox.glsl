// The environment as the background, seen through the current view.
##VERTEX
uniform mat4 ScreenToWorld;
out vec3 eye;
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    vec4 far = ScreenToWorld * vec4(2.0 * corner - 1.0, 1.0, 1.0);
    vec4 near = ScreenToWorld * vec4(2.0 * corner - 1.0, -1.0, 1.0);
    eye = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(2.0 * corner - 1.0, 0.9999, 1.0);
}
##FRAGMENT
in vec3 eye;
uniform samplerCube sky;
out vec4 FragColor;
void main()
{
    FragColor = vec4(texture(sky, eye).rgb, 1.0);
}
