#pragma once
// The path of a drawing: the recorded samples become one polyline with a
// radius and a sharp flag per point, running straight, along circular arcs
// or along cubic Bezier segments through the recorded points as their kinds
// ask. Pure geometry: no GL, no scene.
//
// No fitting here ever divides by a vanishing length: three points on one
// line, a tangent along its chord or coincident points give a straight run
// instead of a circle, so every point handed on is finite when the samples
// are.
#include "input/Sculptor.h"
#include "math/Transform.h"
#include "math/Vector3.h"

#include <vector>

namespace tam {

class Assemblor;

// Segments per arc or Bezier piece of a general path, and per half of the
// loop that a closed path of two points becomes.
constexpr int kPathPieceSegments = 20;
constexpr int kPathLoopSegments = 32;

// A circle fitted through points. straight: the points define no circle
// (they lie on one line or coincide); centre is then the middle of the run,
// radius 0 and the tangents run along it.
struct CircleFit {
    vec3 centre;
    float radius = 0;
    vec3 tangents[3];
    bool straight = true;
};

// The circle that leaves a point along a tangent and passes through another.
// straight: the tangent runs along the chord (or is zero, or the points
// coincide); the piece is then the straight run and endTangent its direction.
struct ArcFit {
    vec3 centre;
    float radius = 0;
    vec3 endTangent;
    bool straight = true;
};

struct DrawnPath {
    std::vector<vec3> points;
    std::vector<float> radii;
    std::vector<bool> sharp;
    mat34 frame;
};

// The n + 1 points from p to q along the circle about c of radius r, leaving
// p along t. A radius that is not positive and finite gives the straight run
// from p to q instead.
std::vector<vec3> arcPoints(const vec3& p, const vec3& t, const vec3& q, const vec3& c, float r, int n);
// The circle through a, b and c with its unit tangents at the three points,
// oriented from a through b to c.
CircleFit circleThroughPoints(const vec3& a, const vec3& b, const vec3& c);
// The circle leaving p along the unit tangent t through q, and its unit
// tangent at q in the same turning direction.
ArcFit tangentArc(const vec3& p, const vec3& t, const vec3& q);
// The n + 1 points B(k / n) of the cubic Bezier curve with control points p0..p3.
std::vector<vec3> bezierPoints(const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3, int n);
// The same for values; (r0, r0, r1, r1) eases from r0 to r1 with zero slope
// at both ends.
std::vector<float> bezierValues(float v0, float v1, float v2, float v3, int n);

// Each pass moves every point halfway towards the mean of its two
// neighbours; sharp points and the two ends of an open path stay.
void smoothPathPoints(std::vector<vec3>& points, const std::vector<bool>& sharp, bool closed, int passes);
void smoothPathValues(std::vector<float>& values, const std::vector<bool>& sharp, bool closed, int passes);

// The path through the points by their kinds (BrushPoint::kind: 0 free,
// 1 sharp, 2 arc, 3 Bezier); frame is left as the identity. Points whose
// position or radius is not finite are left out.
DrawnPath buildPath(const std::vector<BrushPoint>& points, bool closed);

// Brush points of every stroke sample of the recorder, in order, expressed
// in the inverse of F (radii scaled by the inverse's size). When the
// recorder holds exactly two current samples (an axis drawn first), the
// points are expressed in the axis frame (origin the first, Z towards the
// second) and that frame is returned; otherwise the identity. A singular F
// is taken as the identity.
mat34 brushPoints(const Assemblor& recorder, const mat34& F, std::vector<BrushPoint>& out);
// buildPath over brushPoints, with the frame they return.
DrawnPath buildPath(const Assemblor& recorder, bool closed, const mat34& F);

} // namespace tam
