// Pixels of the selected object in the selection colour.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
uniform isampler2D ObjectItemsElement;
uniform int SelectedId;
uniform vec4 SelectionColor;
out vec4 FragColor;
void main()
{
    int id = texelFetch(ObjectItemsElement, ivec2(gl_FragCoord.xy), 0).r & 0x3fffffff;
    if (id != SelectedId)
        discard;
    FragColor = SelectionColor;
}
