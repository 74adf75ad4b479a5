#pragma once
// When a layer's targets get their storage. Only the depth-stencil texture
// comes with the frame buffer; Material, Color, Light, Normal,
// ObjectItemsElement and ComponentPatchFaces (tens of MiB at a window's size)
// are made by the first draw of a list that holds something, by any other
// bind of the layer for drawing (which makes them all), or by a pass that
// samples one (which makes that one alone); the physically based composite
// makes Color, where it finds the background. Each starts as the layer's
// clears leave it: Color holds the background colour, the others zero. A
// clear, a draw of an empty list and a bind for reading make none. A resize
// drops them again.

namespace tam {

class GLLayer;

// The five other than Color are made. Until they are, the layer was not
// drawn into since it was made or resized: every id, normal, flag and
// material in it reads zero.
bool hasTargets(const GLLayer& layer);
// Makes those of the six not made yet.
void makeTargets(GLLayer& layer);

} // namespace tam
