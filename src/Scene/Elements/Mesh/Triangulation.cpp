#include "Scene/Elements/Mesh/Triangulation.h"

#include "Scene/Elements/Mesh/ConstrainedTriangulator.h"
#include "math/Rotation.h"
#include "memory/ScratchLease.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace tam {

namespace {

dvec3 unit(const dvec3& v)
{
    const double l = v.length();
    return l > 0 ? v / l : v;
}

dvec3 axisVector(int axis)
{
    dvec3 v;
    v[axis] = 1;
    return v;
}

// Grid cell of a point for the near-duplicate search. Cell numbers are kept
// as doubles so that far points never share a clamped cell: a clamped cell
// gathers every point beyond it and makes the search quadratic. Where a
// coordinate is 2^53 cells or more from the origin, the tolerance is below
// half its spacing, so only an equal coordinate can be near it: that axis is
// keyed by the coordinate itself and has no neighbouring cells.
struct CellKey {
    double c[3];
    unsigned exact;
    friend bool operator==(const CellKey& a, const CellKey& b)
    {
        return a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2] && a.exact == b.exact;
    }
};

struct CellHash {
    std::size_t operator()(const CellKey& k) const
    {
        uint64_t bits[3];
        std::memcpy(bits, k.c, sizeof bits);
        uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull + k.exact;
        h ^= bits[1] * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= bits[2] * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return std::size_t(h);
    }
};

// Adding zero turns -0 into +0, which hashes alike.
CellKey cellOf(const dvec3& p, double cellSize)
{
    CellKey key{{0, 0, 0}, 0};
    for (int axis = 0; axis < 3; ++axis) {
        const double q = p[axis] / cellSize;
        if (std::abs(q) < 0x1p53) {
            key.c[axis] = std::floor(q) + 0.0;
        } else {
            key.c[axis] = p[axis] + 0.0;
            key.exact |= 1u << axis;
        }
    }
    return key;
}

bool nearKeptPoint(const std::unordered_map<CellKey, std::vector<std::size_t>, CellHash>& kept, const Outline3& result,
                   const dvec3& p, const CellKey& key, double t2)
{
    const auto span = [&](int axis) { return key.exact >> axis & 1u ? 0 : 1; };
    for (int dx = -span(0); dx <= span(0); ++dx) {
        for (int dy = -span(1); dy <= span(1); ++dy) {
            for (int dz = -span(2); dz <= span(2); ++dz) {
                const auto found = kept.find(CellKey{{key.c[0] + dx, key.c[1] + dy, key.c[2] + dz}, key.exact});
                if (found == kept.end())
                    continue;
                for (const std::size_t k : found->second)
                    if ((result[k] - p).lengthSquared() < t2)
                        return true;
            }
        }
    }
    return false;
}

// Every point closer than tolerance to an earlier point that stays is dropped.
// Only the points in the 27 cells around a point can be that close. A point
// with a coordinate that is not finite is never that close to any point, so
// it stays without a search.
void removeNearDuplicates(Outline3& points, double tolerance)
{
    const double t2 = tolerance * tolerance;
    if (!(t2 > 0) || points.size() < 2)
        return;
    const double cell = std::abs(tolerance);
    std::unordered_map<CellKey, std::vector<std::size_t>, CellHash> kept;
    Outline3 result;
    for (const dvec3& p : points) {
        if (!isFinite(p)) {
            result.push_back(p);
            continue;
        }
        const CellKey key = cellOf(p, cell);
        if (!nearKeptPoint(kept, result, p, key, t2)) {
            kept[key].push_back(result.size());
            result.push_back(p);
        }
    }
    points.swap(result);
}

// One walk from the first corner: a dropped corner's successor is tested next
// against the same predecessor. The first corner's predecessor is the last
// point as it stands when the first corner is tested; the last corner's
// successor is the first corner that stayed.
void removeStraightCorners(Outline3& points, double tolerance)
{
    const std::size_t n = points.size();
    const double t2 = tolerance * tolerance;
    Outline3 kept;
    for (std::size_t i = 0; i < n; ++i) {
        const dvec3& p = points[i];
        const dvec3& a = !kept.empty() ? kept.back() : points[n - 1];
        const dvec3& b = i + 1 < n ? points[i + 1] : (!kept.empty() ? kept.front() : p);
        const dvec3 u = a - p;
        const dvec3 v = b - p;
        if (!(t2 * u.lengthSquared() * v.lengthSquared() > cross(u, v).lengthSquared()))
            kept.push_back(p);
    }
    points.swap(kept);
}

// Normal of the plane through the first point and the two points that span
// the widest triangle with it: exact for planar points whatever way the plane
// faces, which the least-squares fit along one axis is not. Points on a line
// get a plane that holds the line, coincident points the plane across the
// dependent axis. The normal leans away from the dependent axis like the
// fitted one.
dvec3 spanningNormal(const Outline3& points, int dependentAxis)
{
    const dvec3& p0 = points.front();
    dvec3 d;
    for (const dvec3& p : points)
        if ((p - p0).lengthSquared() > d.lengthSquared())
            d = p - p0;
    dvec3 n;
    for (const dvec3& p : points) {
        const dvec3 c = cross(d, p - p0);
        if (c.lengthSquared() > n.lengthSquared())
            n = c;
    }
    if (n.lengthSquared() == 0) {
        if (d.lengthSquared() == 0)
            return -axisVector(dependentAxis);
        n = cross(d, axisVector(dependentAxis));
        if (n.lengthSquared() == 0)
            n = perpendicular(d);
    }
    n = unit(n);
    return n[dependentAxis] > 0 ? -n : n;
}

// Least squares: the dependent coordinate as an affine function of the other
// two. Centred sums keep the normal equations well conditioned far from the
// origin. When the other two coordinates alone cannot tell the points apart
// (they lie on a line in that projection, which happens for points on one
// line and for planes that hold the dependent axis) the system is singular
// and the spanning plane stands in.
dvec3 fittedNormal(const Outline3& points, int k)
{
    const int i = k == 0 ? 1 : 0;
    const int j = k == 2 ? 1 : 2;
    dvec3 centre;
    for (const dvec3& p : points)
        centre += p;
    centre /= double(points.size());
    double sii = 0, sjj = 0, sij = 0, sik = 0, sjk = 0;
    for (const dvec3& point : points) {
        const dvec3 p = point - centre;
        sii += p[i] * p[i];
        sjj += p[j] * p[j];
        sij += p[i] * p[j];
        sik += p[i] * p[k];
        sjk += p[j] * p[k];
    }
    const double det = sii * sjj - sij * sij;
    if (det > 1e-12 * sii * sjj) {
        dvec3 n;
        n[k] = -1;
        n[i] = (sik * sjj - sjk * sij) / det;
        n[j] = (sjk * sii - sik * sij) / det;
        if (isFinite(n))
            return normalized(n);
    }
    return spanningNormal(points, k);
}

// Whether the plane points span an area: false when they all coincide or all
// lie within a hair (relative to their spread and to the size of the
// coordinates they came from) of one line.
bool spansArea(const PlaneOutline& points, double coordinateScale)
{
    const PlanePoint& o = points.front();
    PlanePoint far = o;
    double d2 = 0;
    for (const PlanePoint& p : points) {
        const double e2 = (p.x - o.x) * (p.x - o.x) + (p.y - o.y) * (p.y - o.y);
        if (e2 > d2) {
            d2 = e2;
            far = p;
        }
    }
    if (!(d2 > 0))
        return false;
    const double length = std::sqrt(d2);
    double widest = 0;
    for (const PlanePoint& p : points)
        widest = std::max(widest, std::abs((far.x - o.x) * (p.y - o.y) - (far.y - o.y) * (p.x - o.x)) / length);
    return widest > 1e-10 * std::max(length, coordinateScale);
}

} // namespace

void cleanPolygon(Outline3& points, double tolerance)
{
    removeNearDuplicates(points, tolerance);
    removeStraightCorners(points, tolerance);
}

bool projectToBestFitPlane(const Outline3& points, PlaneOutline& out2d, mat34& planeToWorld, double tolerance)
{
    out2d.resize(points.size());
    if (points.empty()) {
        planeToWorld = mat34::identity();
        return true;
    }
    double box[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    extendBounds(points, box, mat34::identity());
    const double dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
    int k = 0;
    if (dx < dy && dx < dz)
        k = 0;
    else if (dy < dz && dy < dx)
        k = 1;
    else if (dz < dy && dz < dx)
        k = 2;
    const double smallestExtent = k == 0 ? dx : (k == 1 ? dy : dz);

    dvec3 normal = fittedNormal(points, k);
    dvec3 up(0, 0, 1);
    Matrix3<double> r = rotationBetween(normal, up);
    // A half turn built from the double nearest pi leaves residues of 1e-16
    // where the exact matrix has zeros; without them an outline in an axis
    // plane maps to plane coordinates and back without rounding.
    for (double& e : r.m)
        if (std::abs(e) < 4 * DBL_EPSILON)
            e = 0;

    const dvec3 p0 = points.front();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const dvec3 q = (points[i] - p0) * r;
        out2d[i] = PlanePoint(q.x, q.y);
    }
    planeToWorld = mat34(transposed(r), p0);

    bool planar = true;
    for (const dvec3& p : points)
        if (!isFinite(p))
            planar = false;
    if (!planar || smallestExtent < tolerance)
        return planar;
    for (const dvec3& p : points)
        if (std::abs(dot(normal, p - p0)) > tolerance)
            return false;
    return true;
}

bool triangulateSegments(const double* points, int pointCount, const int* segments, int segmentCount,
                         double*& outPoints, int& outPointCount, int*& outTriangles, int& outTriangleCount,
                         Refinement refinement, TriangulationDomain domain)
{
    TriangulationRules rules;
    rules.segments = domain == TriangulationDomain::Enclosed;
    rules.refine = refinement != Refinement::None;
    rules.splitSegments = refinement == Refinement::InsideAndBoundary;
    rules.minAngleDegrees = 30.0;
    return constrainedTriangulation(points, pointCount, segments, segmentCount, rules, outPoints, outPointCount,
                                    outTriangles, outTriangleCount);
}

bool triangulateOutline(const PlaneOutline& outline, PlaneOutline& outPoints, TriangleList& outTriangles,
                        Refinement refinement, TriangulationDomain domain)
{
    const std::size_t n = outline.size();
    if (n > std::size_t(INT_MAX / 2))
        return false;
    ScratchLease<ScratchPad0> workspace(n * (2 * sizeof(double) + 2 * sizeof(int)));
    double* points = workspace.as<double>();
    int* segments = reinterpret_cast<int*>(points + 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        points[2 * i] = outline[i].x;
        points[2 * i + 1] = outline[i].y;
        segments[2 * i] = int(i == 0 ? n - 1 : i - 1);
        segments[2 * i + 1] = int(i);
    }

    double* resultPoints = nullptr;
    int* resultTriangles = nullptr;
    int pointCount = 0, triangleCount = 0;
    if (!triangulateSegments(points, int(n), segments, int(n), resultPoints, pointCount, resultTriangles, triangleCount,
                             refinement, domain))
        return false;
    outPoints.resize(std::size_t(pointCount));
    for (int i = 0; i < pointCount; ++i)
        outPoints[std::size_t(i)] = PlanePoint(resultPoints[2 * i], resultPoints[2 * i + 1]);
    outTriangles.resize(std::size_t(triangleCount));
    for (int i = 0; i < triangleCount; ++i)
        for (int c = 0; c < 3; ++c)
            outTriangles[std::size_t(i)][c] = resultTriangles[3 * i + c];
    std::free(resultPoints);
    std::free(resultTriangles);
    return true;
}

bool triangulatePolygon(const Outline3& outline, Outline3& outPoints, TriangleList& outTriangles, Refinement refinement,
                        TriangulationDomain domain)
{
    if (outline.size() < 3)
        return false;
    PlaneOutline plane;
    mat34 planeToWorld;
    // Planarity is not required: an outline that is not planar is filled in
    // its projection onto the fitted plane.
    projectToBestFitPlane(outline, plane, planeToWorld, 1e-4);
    double scale = 0;
    for (const dvec3& p : outline)
        scale = std::max({scale, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    // Points on a line enclose nothing; leave the caller's data alone.
    if (!spansArea(plane, scale))
        return false;

    PlaneOutline points;
    TriangleList triangles;
    if (!triangulateOutline(plane, points, triangles, refinement, domain))
        return false;
    for (const PlanePoint& p : points)
        outPoints.push_back(planeToWorld.transformPoint(dvec3(p.x, p.y, 0)));
    outTriangles.swap(triangles);
    return true;
}

} // namespace tam
