#pragma once
// Constrained Delaunay triangulation of a planar straight-line graph, with
// optional quality refinement. The geometry engine stays inside the .cpp so
// that only one file pays for its headers and its rounding-mode flags.

namespace tam {

// What the triangulation may do beyond connecting the given points.
struct TriangulationRules {
    // The segments are constraints, and the triangles outside them are
    // dropped: everything reachable from beyond the convex hull without
    // crossing a segment. Regions closed off by inner loops stay. Without it
    // the segments are ignored and the whole convex hull is filled.
    bool segments = true;
    // Add points until no triangle has an angle below minAngleDegrees, where
    // that terminates and within a bound on the added points that grows
    // with the input size.
    bool refine = false;
    // Refinement may split segments (and, without segments, the hull edges).
    // Without it a point is added only strictly inside the domain, away from
    // every segment's diametral circle.
    bool splitSegments = false;
    double minAngleDegrees = 30.0;
};

// points: pointCount (x, y) pairs; segments: segmentCount index pairs.
// On success outPoints holds the input points in their order followed by the
// points that were added (at segment crossings, and by refinement), and
// outTriangles holds counter-clockwise index triples. Coincident input points
// share the index of the first of them; the later copies stay in the point
// list, unused. Both arrays come from malloc and belong to the caller (free).
// Returns false, with both arrays null and both counts 0, for invalid input
// (negative counts, missing arrays, coordinates that are not finite, segment
// indices out of range) or when the triangulation fails.
bool constrainedTriangulation(const double* points, int pointCount, const int* segments, int segmentCount,
                              const TriangulationRules& rules, double*& outPoints, int& outPointCount,
                              int*& outTriangles, int& outTriangleCount);

} // namespace tam
