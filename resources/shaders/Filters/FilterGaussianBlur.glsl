// One direction of a 9-tap Gaussian blur (sigma 2 texels).
##VERTEX
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
uniform sampler2D Image;
uniform ivec2 delta;
out vec4 FragColor;
const float weights[5] = float[5](0.2042, 0.1802, 0.1238, 0.0663, 0.0276);
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 sum = weights[0] * texelFetch(Image, p, 0);
    for (int k = 1; k < 5; ++k)
        sum += weights[k] * (texelFetch(Image, p + k * delta, 0) + texelFetch(Image, p - k * delta, 0));
    FragColor = sum;
}
