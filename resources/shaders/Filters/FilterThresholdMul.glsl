// Bright pass of the bloom: a soft step around the threshold, times the multiplier.
##VERTEX
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
uniform sampler2D Image;
uniform vec2 threshold_multiplier;
out vec4 FragColor;
void main()
{
    vec4 c = texelFetch(Image, ivec2(gl_FragCoord.xy), 0);
    float t = smoothstep(-0.5, 0.5, c.r + c.g + c.b - threshold_multiplier.x) * threshold_multiplier.y;
    FragColor = vec4(t * c.rgb, c.a);
}
