#pragma once
// How a constrained triangulation treats its input (Triangulation.h,
// Mesh::fillPolygon).

namespace tam {

// Which points the triangulation may add. With refinement, points are added
// until no angle is below 30 degrees where that terminates (within a bound on
// the number of points): strictly inside the domain, or also on its boundary
// and on any segment.
enum class Refinement { None, Inside, InsideAndBoundary };

// What the triangles cover: the region the segments bound (triangles outside
// them removed), or the convex hull of the points with the segments ignored.
enum class TriangulationDomain { Enclosed, ConvexHull };

} // namespace tam
