// Depth map of a perspective view: the depth-buffer value made linear
// before the offset and scale; nearer is brighter.
##VERTEX
out vec2 uv;
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    uv = corner;
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
uniform sampler2D Depth;
uniform vec2 offset_scale;
uniform vec2 NearFar;
out vec4 FragColor;
void main()
{
    float z = texelFetch(Depth, ivec2(gl_FragCoord.xy), 0).r * 2.0 - 1.0;
    float n = NearFar.x, f = NearFar.y;
    float linear = (2.0 * n * f / (f + n - z * (f - n)) - n) / max(f - n, 1e-6);
    float d = (linear + offset_scale.x) * offset_scale.y;
    FragColor = vec4(vec3(1.0 - d), 1.0);
}
