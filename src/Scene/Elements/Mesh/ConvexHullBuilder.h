#pragma once
#include "math/Vector3.h"

#include <deque>

namespace tam {

class Mesh;

// Replaces mesh by the convex hull of its own vertices together with points.
// A point set that lies in a plane (within 1e-4) gives a flat triangulated
// hull, anything else a closed solid whose faces all point outward. final
// is false while the user is still drawing: every edge is then marked sharp;
// the finished hull (final true) is sharp only where its faces meet at more
// than 1 degree, and its flat hull is a quality triangulation.
//
// Points that are not finite are left out. Too few points, or points on one
// line, leave the mesh empty (with a warning when final). Should the
// triangulation of a flat hull fail, the mesh is left as it was. Nothing
// happens when the mesh has no vertices and points is empty.
void buildConvexHull(Mesh& mesh, const std::deque<vec3>& points, bool final);

} // namespace tam
