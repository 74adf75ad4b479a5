#pragma once
// When a layer's targets get their storage. Only Color (the background the
// composite shows where nothing is drawn) and the depth-stencil texture come
// with the frame buffer; Material, Light, Normal, ObjectItemsElement and
// ComponentPatchFaces (tens of MiB at a window's size) are made, cleared to
// zero, by the first draw of a list that holds something, by any other bind
// of the layer for drawing (which makes them all), or by a pass that samples
// one (which makes that one alone). A clear, a draw of an empty list and a
// bind for reading make none. A resize drops them again.

namespace tam {

class GLLayer;

// All five are made. Until they are, the layer was not drawn into since it
// was made or resized: every id, normal, flag and material in it reads zero.
bool hasTargets(const GLLayer& layer);
// Makes those of the five not made yet, cleared to zero.
void makeTargets(GLLayer& layer);

} // namespace tam
