// The position of a mesh corner in element coordinates. From a stroke on a
// mesh, the positions of its vertex records sit in VertexPositions (x, y and
// z per record) and each corner names its record: a step, an undo or a redo
// then uploads what it moved once, rather than once for every triangle
// around it. VertexPositions is bound to its own unit when the program is
// linked.
layout(location = 0) in vec3 Position;
layout(location = 6) in int CornerRecord;
uniform bool FetchPositions;
uniform samplerBuffer VertexPositions;

vec3 meshPosition()
{
    if (!FetchPositions)
        return Position;
    int i = 3 * CornerRecord;
    return vec3(texelFetch(VertexPositions, i).r, texelFetch(VertexPositions, i + 1).r,
                texelFetch(VertexPositions, i + 2).r);
}
