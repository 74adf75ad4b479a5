// The extremum of the first channel over the 3 x 3 neighbourhood; the includer
// defines EXTREMUM as min or max.
uniform sampler2D Image;
out float FragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    float v = texelFetch(Image, p, 0).r;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            v = EXTREMUM(v, texelFetch(Image, p + ivec2(x, y), 0).r);
    FragColor = v;
}
