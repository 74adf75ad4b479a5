// As MixRefract.glsl, for frames with two scene passes: a transparent
// surface behind opaque geometry of a later pass keeps the opaque image.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Common/RefractOpaque.glsl"
uniform sampler2D OpaqueDepth;
uniform sampler2D TransparentDepth;
out vec4 FragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    if (texelFetch(TransparentDepth, p, 0).r > texelFetch(OpaqueDepth, p, 0).r)
        discard;
    FragColor = refractedColor(p, normalize(texelFetch(Normal, p, 0).xyz));
}
