// The extremum of each 2 x 2 block of the first channel; the includer defines
// EXTREMUM as min or max.
uniform sampler2D Image;
out float FragColor;
void main()
{
    ivec2 p = 2 * ivec2(gl_FragCoord.xy);
    float a = EXTREMUM(texelFetch(Image, p, 0).r, texelFetch(Image, p + ivec2(1, 0), 0).r);
    float b = EXTREMUM(texelFetch(Image, p + ivec2(0, 1), 0).r, texelFetch(Image, p + ivec2(1, 1), 0).r);
    FragColor = EXTREMUM(a, b);
}
