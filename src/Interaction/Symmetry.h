#pragma once
// The symmetry engine of placing and sculpting: a pose is aligned with the
// symmetry axes of a frame and multiplied into its mirror and rotation copies.
#include "input/InteractionTypes.h"
#include "math/Transform.h"

#include <vector>

namespace tam {

// Fills copies (cleared first) with world poses: the pose aligned to the
// rotation axes first, then its mirrors in X, Y and Z (each doubling the
// list), then its rotation copies about X, Y and Z. The copies are made in
// the frame's own coordinates and carried back to the world. With snapAxes
// the pose is snapped to the frame's axes (facing away from a rotation axis);
// with alignToAxes only its X axis turns towards the radial or tangential
// direction of a rotation axis.
//
// A frame without an inverse (a zero scale) has no coordinates to mirror in:
// the pose alone is returned.
void symmetryCopies(const mat34& pose, const mat34& frame, const SymmetrySwitches& symmetry, std::vector<mat34>& copies,
                    bool snapAxes, bool alignToAxes);

} // namespace tam
