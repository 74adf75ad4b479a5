// The selection outline of the contour passes: a pixel is selected when its
// identifiers, ANDed with the masks, equal the given ones. The outline takes
// the selection colour and its alpha.
uniform vec4 Selection;
uniform ivec4 OIEMask;
uniform ivec4 OIEIds;
uniform ivec4 CPFMask;
uniform ivec4 CPFIds;

bool selectedIds(ivec4 oie, ivec4 cpf)
{
    return all(equal(oie & OIEMask, OIEIds)) && all(equal(cpf & CPFMask, CPFIds));
}

// A pixel is on the outline when it is selected and not every neighbour is
// (or a neighbour belongs to another object), or when it is not selected (or
// borders another object) and some neighbour is.
bool onSelectionOutline(bool selected, bool allNeighbours, bool anyNeighbour, bool idBorder)
{
    return (selected && (!allNeighbours || idBorder)) || ((!selected || idBorder) && anyNeighbour);
}
