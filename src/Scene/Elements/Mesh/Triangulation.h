#pragma once
// Filling planar outlines with triangles: cleaning a 3D outline, expressing it
// in the frame of its best-fit plane, the constrained triangulation itself and
// the way back to 3D. Nothing here touches a mesh; callers build faces from
// the returned points and index triples.

#include "Scene/Elements/Mesh/TriangulationOptions.h"
#include "math/Transform.h"
#include "math/Vector3.h"

#include <deque>

namespace tam {

// A point in plane coordinates.
struct PlanePoint {
    double x = 0, y = 0;

    constexpr PlanePoint() = default;
    constexpr PlanePoint(double x_, double y_) : x(x_), y(y_) { }

    friend bool operator==(const PlanePoint& a, const PlanePoint& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const PlanePoint& a, const PlanePoint& b) { return !(a == b); }
};

// Three zero-based indices into the point list that comes with it.
struct TriangleIndices {
    int v[3] = {0, 0, 0};

    int& operator[](int i) { return v[i]; }
    const int& operator[](int i) const { return v[i]; }

    friend bool operator==(const TriangleIndices& a, const TriangleIndices& b)
    {
        return a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2];
    }
    friend bool operator!=(const TriangleIndices& a, const TriangleIndices& b) { return !(a == b); }
};

using Outline3 = std::deque<dvec3>; // corners of one closed polygon in order
using PlaneOutline = std::deque<PlanePoint>;
using TriangleList = std::deque<TriangleIndices>;

// Drops, in place, every point closer than tolerance to an earlier point that
// stays, then walks the corners once from the first and drops each corner
// whose angle has a sine below tolerance (a straight or folded-back corner).
void cleanPolygon(Outline3& points, double tolerance);

// Fits a plane to the points (least squares along the axis of the smallest
// bounding-box extent) and fills out2d with the points' plane coordinates, in
// input order, and planeToWorld with the map from plane coordinates
// (x, y, height) back to 3D; height 0 is the plane through the first point.
// Returns true when the points lie within tolerance of the plane (always when
// the smallest extent is below tolerance). Points on one line, or all equal,
// get a plane that contains them. out2d and planeToWorld are filled in every
// case; no points give an empty out2d and the identity.
bool projectToBestFitPlane(const Outline3& points, PlaneOutline& out2d, mat34& planeToWorld, double tolerance);

// One constrained triangulation of pointCount (x, y) pairs and segmentCount
// index pairs, refined and bounded as TriangulationOptions.h describes.
// Segments that cross are split at their crossing. The output points are the
// input points in input order followed by the added points; the triangles
// are counter-clockwise. The caller releases both arrays with free. Returns
// false, with null arrays and zero counts, on invalid input (coordinates that
// are not finite, segment indices out of range) or a failed triangulation.
bool triangulateSegments(const double* points, int pointCount, const int* segments, int segmentCount,
                         double*& outPoints, int& outPointCount, int*& outTriangles, int& outTriangleCount,
                         Refinement refinement, TriangulationDomain domain);

// Triangulates a closed 2D outline (segment i joins point i - 1 to point i,
// segment 0 joins the last point to the first) with the rules of
// triangulateSegments. outPoints and outTriangles are replaced on success and
// left as they were on failure.
bool triangulateOutline(const PlaneOutline& outline, PlaneOutline& outPoints, TriangleList& outTriangles,
                        Refinement refinement, TriangulationDomain domain);

// Triangulates a closed 3D outline in its best-fit plane (an outline that is
// not planar is triangulated in its projection). The output points, mapped
// back to the plane in 3D, are appended to outPoints; outTriangles is replaced
// and indexes the appended points. Returns false, changing nothing, for fewer
// than 3 points, for points that all lie on one line or coincide, and when the
// triangulation fails.
bool triangulatePolygon(const Outline3& outline, Outline3& outPoints, TriangleList& outTriangles, Refinement refinement,
                        TriangulationDomain domain);

} // namespace tam
