// Pixels of the selected object in the selection colour.
##VERTEX
out vec2 uv;
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    uv = corner;
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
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
