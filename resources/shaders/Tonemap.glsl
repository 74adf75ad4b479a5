// Filmic tone curve with a white point of 11.2, then the display gamma.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform sampler2D Image;
uniform vec4 InvGamma_Exposure;
out vec4 FragColor;

const float A = 0.15;
const float B = 0.50;
const float C = 0.10;
const float D = 0.20;
const float E = 0.02;
const float F = 0.30;
const float W = 11.2;

vec3 filmic(vec3 x)
{
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

void main()
{
    vec4 c = texelFetch(Image, ivec2(gl_FragCoord.xy), 0);
    vec3 mapped = filmic(c.rgb * InvGamma_Exposure.w) / filmic(vec3(W));
    FragColor = vec4(pow(mapped, InvGamma_Exposure.xyz), c.a);
}
