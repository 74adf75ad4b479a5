// Depth style: nearer is brighter, by the stored offset and scale.
##VERTEX
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
uniform sampler2D Depth;
uniform vec2 offset_scale;
out vec4 FragColor;
void main()
{
    float d = (texelFetch(Depth, ivec2(gl_FragCoord.xy), 0).r + offset_scale.x) * offset_scale.y;
    FragColor = vec4(vec3(1.0 - d), 1.0);
}
