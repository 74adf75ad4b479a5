// MatCap style with back faces at half brightness.
##VERTEX
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
##FRAGMENT
uniform sampler2D iNormal;
uniform sampler2D iMatCap;
out vec4 FragColor;
void main()
{
    vec4 nf = texelFetch(iNormal, ivec2(gl_FragCoord.xy), 0);
    int flags = floatBitsToInt(nf.w);
    if ((flags & 0x100000) != 0) {
        FragColor = vec4(0.0, 1.0, 0.0, 1.0);
        return;
    }
    FragColor = textureLod(iMatCap, nf.xy * 0.48 + 0.5, 0.0);
    if ((flags & 4) != 0)
        FragColor *= 0.5;
}
