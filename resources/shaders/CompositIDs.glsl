// Ids style: two id channels pick a texel of the repeating hue table.
// Mask = (first from the component target, its channel, second from the
// component target, its channel).
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
uniform isampler2D ObjectItemsElement;
uniform isampler2D ComponentPatchFaces;
uniform sampler2D Colors;
uniform ivec4 Mask;
out vec4 FragColor;
int idAt(ivec2 p, int fromComponents, int channel)
{
    // The component target has three channels: its fourth reads 1.
    ivec4 ids = fromComponents != 0 ? texelFetch(ComponentPatchFaces, p, 0) : texelFetch(ObjectItemsElement, p, 0);
    return ids[channel];
}
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    int x = idAt(p, Mask.x, Mask.y) & 0x0FFFFFFF;
    int y = idAt(p, Mask.z, Mask.w) & 0x0FFFFFFF;
    vec2 size = vec2(textureSize(Colors, 0));
    FragColor = texture(Colors, (vec2(x, y) + 0.5) / size);
}
