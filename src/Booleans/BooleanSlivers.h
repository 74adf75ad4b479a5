#pragma once
// The last pass of the booleans: faces of (near) zero area that the seams of
// touching operands leave behind are collapsed or flipped away, so that the
// result can be the operand of the next operation.

#include "Booleans/MeshBoolean.h"

namespace tam {

// The area below which a face counts as a sliver, for operands whose joint
// box has the given largest extent.
double sliverArea(double size);

// The sliver area for the operands a and b placed by ma and mb.
double booleanSliverLimit(const Mesh& a, const Mesh& b, const mat34& ma, const mat34& mb);

// Removes the slivers of a finished boolean result (closed, compact, in a's
// local frame) that the operands a and b (placed by ma and mb) did not
// already hold: a sliver with an edge shorter than the seams' rounding loses
// that edge by a collapse, a cap (one corner on its longest edge) has that
// edge flipped, which splits the neighbour at the corner, or is taken into
// a polygon neighbour; a seam shrunk to a point between two solids that
// touch there is cut open (also a neck between two coincident corners),
// a shell shrunk to a point or pressed flat goes, and a cap held by a fin
// folded flat in its plane goes with the fin. Each change
// keeps the mesh closed and manifold, moves no vertex farther than the
// short edge it collapses and keeps the volume up to that move. Some
// slivers may stay (where no such change applies). slivers, when given,
// are the result's faces below the sliver area, in order. Returns false
// when the result could not be finished again (it is then not closed and
// must be dropped).
bool removeBooleanSlivers(Mesh& result, const Mesh& a, const Mesh& b, const mat34& ma, const mat34& mb,
                          const std::vector<int>* slivers = nullptr);

} // namespace tam
