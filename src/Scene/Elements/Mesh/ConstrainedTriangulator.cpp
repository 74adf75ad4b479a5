#include "Scene/Elements/Mesh/ConstrainedTriangulator.h"

#include "math/Vector3.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <numeric>
#include <vector>

namespace tam {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;

// -1 marks a vertex the triangulation made itself (a segment crossing or a
// refinement point) until it is numbered after the input points.
constexpr int kFrameVertex = -2; // scaffolding for refinement, never output

struct VertexIndex {
    int index = -1;
};

struct FaceMark {
    bool inside = false;
};

using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<VertexIndex, Kernel>;
using FaceBase =
    CGAL::Constrained_triangulation_face_base_2<Kernel, CGAL::Triangulation_face_base_with_info_2<FaceMark, Kernel>>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
// Exact predicates with computed crossing points: constraints that cross are
// both split at a new vertex instead of being rejected.
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;
using VertexHandle = Cdt::Vertex_handle;
using FaceHandle = Cdt::Face_handle;

inline int ccw(int i)
{
    return Cdt::ccw(i);
}
inline int cw(int i)
{
    return Cdt::cw(i);
}

bool finite(const Point& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// c lies strictly inside the circle whose diameter is the segment a b.
bool encroaches(const Point& c, const Point& a, const Point& b)
{
    return (c.x() - a.x()) * (c.x() - b.x()) + (c.y() - a.y()) * (c.y() - b.y()) < 0;
}

class Triangulator {
public:
    Triangulator(const TriangulationRules& rules_, int inputCount_) : rules(rules_), inputCount(inputCount_) { }

    // Points and segments. With segments the points go in in input order,
    // each segment as soon as both its ends are in: callers pass outlines,
    // whose consecutive points are neighbours, so every point location is a
    // step from the last and every segment goes into a triangulation that is
    // still small around it. Bare point sets come in any order and are
    // sorted along a space-filling curve first.
    void insert(const double* xy, const int* segments, int segmentCount)
    {
        std::vector<Point> points;
        points.reserve(std::size_t(inputCount));
        for (int i = 0; i < inputCount; ++i)
            points.emplace_back(xy[2 * i], xy[2 * i + 1]);

        std::vector<std::size_t> order(points.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        // Segments bucketed by their later end: start[i] .. start[i + 1].
        std::vector<int> start, bucket;
        if (rules.segments) {
            start.assign(std::size_t(inputCount) + 1, 0);
            for (int s = 0; s < segmentCount; ++s)
                ++start[std::size_t(std::max(segments[2 * s], segments[2 * s + 1])) + 1];
            for (std::size_t i = 1; i < start.size(); ++i)
                start[i] += start[i - 1];
            bucket.resize(std::size_t(segmentCount));
            std::vector<int> fill(start.begin(), start.end() - 1);
            for (int s = 0; s < segmentCount; ++s)
                bucket[std::size_t(fill[std::size_t(std::max(segments[2 * s], segments[2 * s + 1]))]++)] = s;
        } else {
            using PointMap = CGAL::Pointer_property_map<Point>::type;
            using SortTraits = CGAL::Spatial_sort_traits_adapter_2<Kernel, PointMap>;
            CGAL::spatial_sort(order.begin(), order.end(), SortTraits(CGAL::make_property_map(points)));
        }

        inputVertex.resize(points.size());
        FaceHandle hint;
        for (const std::size_t i : order) {
            const VertexHandle v = cdt.insert(points[i], hint);
            // Coincident points share one vertex, which carries the index of
            // the first of them in input order whatever the insertion order.
            int& index = v->info().index;
            if (index < 0 || int(i) < index)
                index = int(i);
            inputVertex[i] = v;
            if (rules.segments) {
                for (int k = start[i]; k < start[i + 1]; ++k) {
                    const int s = bucket[std::size_t(k)];
                    const VertexHandle a = inputVertex[std::size_t(segments[2 * s])];
                    const VertexHandle b = inputVertex[std::size_t(segments[2 * s + 1])];
                    if (a != b)
                        cdt.insert_constraint(a, b);
                }
            }
            // Taken after the segments, which may have replaced v's face.
            hint = v->face();
        }
    }

    // Crossing points of the segments, numbered after the input points.
    void numberNewVertices()
    {
        for (const VertexHandle v : cdt.finite_vertex_handles())
            if (v->info().index < 0)
                adopt(v);
    }

    // Without segments the whole convex hull is the domain. With them, the
    // outside is what a flood from beyond the hull reaches without crossing a
    // segment; this keeps regions that inner loops close off (an even-odd
    // nesting count would drop them).
    void markDomain()
    {
        for (const FaceHandle f : cdt.all_face_handles())
            f->info().inside = !cdt.is_infinite(f);
        if (!rules.segments)
            return;
        std::vector<FaceHandle> stack;
        for (const FaceHandle f : cdt.all_face_handles())
            if (cdt.is_infinite(f))
                stack.push_back(f);
        while (!stack.empty()) {
            const FaceHandle f = stack.back();
            stack.pop_back();
            for (int i = 0; i < 3; ++i) {
                if (f->is_constrained(i))
                    continue;
                const FaceHandle n = f->neighbor(i);
                if (n->info().inside) {
                    n->info().inside = false;
                    stack.push_back(n);
                }
            }
        }
    }

    void refine()
    {
        if (cdt.dimension() < 2)
            return;
        const double s = std::sin(rules.minAngleDegrees * (kPi / 180.0));
        // A hair below the bound, so that triangles that meet it exactly but
        // come out a rounding error short are not refined forever.
        sineSquaredBound = s * s * (1.0 - 1e-9);
        budget = 10000 + 10LL * inputCount;

        if (!rules.segments) {
            // The hull edges bound the domain like segments do.
            std::vector<std::pair<VertexHandle, VertexHandle>> hull;
            for (const FaceHandle f : cdt.all_face_handles()) {
                if (!cdt.is_infinite(f))
                    continue;
                const int i = f->index(cdt.infinite_vertex());
                hull.emplace_back(f->vertex(ccw(i)), f->vertex(cw(i)));
            }
            for (const auto& e : hull)
                cdt.insert_constraint(e.first, e.second);
        }

        if (rules.splitSegments)
            addFrame();

        for (const FaceHandle f : cdt.finite_face_handles())
            queueIfBad(f);
        if (rules.splitSegments)
            for (const auto& e : cdt.finite_edges())
                if (e.first->is_constrained(e.second))
                    segmentTasks.push_back({e.first->vertex(ccw(e.second)), e.first->vertex(cw(e.second)), false});

        // Encroached segments go first: a circumcentre is only trusted once
        // no segment near it is encroached.
        while (budget > 0) {
            if (!segmentTasks.empty()) {
                const SegmentTask task = segmentTasks.front();
                segmentTasks.pop_front();
                splitSegment(task);
            } else if (!badFaces.empty()) {
                const FaceTask task = badFaces.front();
                badFaces.pop_front();
                refineFace(task);
            } else {
                break;
            }
        }
    }

    bool write(const double* xy, double*& outPoints, int& outPointCount, int*& outTriangles, int& outTriangleCount)
    {
        const std::size_t pointCount = std::size_t(inputCount) + added.size();
        std::size_t triangleCount = 0;
        if (cdt.dimension() == 2)
            for (const FaceHandle f : cdt.finite_face_handles())
                if (f->info().inside)
                    ++triangleCount;
        if (pointCount > std::size_t(1 << 30) || triangleCount > std::size_t(1 << 29))
            return false;

        double* points = pointCount ? static_cast<double*>(std::malloc(2 * pointCount * sizeof(double))) : nullptr;
        int* triangles = triangleCount ? static_cast<int*>(std::malloc(3 * triangleCount * sizeof(int))) : nullptr;
        if ((pointCount && !points) || (triangleCount && !triangles)) {
            std::free(points);
            std::free(triangles);
            return false;
        }
        // The input points go back as given, not as the triangulation holds
        // them, so that callers can rely on bit-identical coordinates.
        std::copy(xy, xy + 2 * std::size_t(inputCount), points);
        double* p = points + 2 * std::size_t(inputCount);
        for (const VertexHandle v : added) {
            *p++ = v->point().x();
            *p++ = v->point().y();
        }
        if (triangleCount) {
            int* t = triangles;
            for (const FaceHandle f : cdt.finite_face_handles()) {
                if (!f->info().inside)
                    continue;
                for (int i = 0; i < 3; ++i)
                    *t++ = f->vertex(i)->info().index;
            }
        }
        outPoints = points;
        outPointCount = int(pointCount);
        outTriangles = triangles;
        outTriangleCount = int(triangleCount);
        return true;
    }

private:
    struct FaceTask {
        VertexHandle v[3];
    };
    struct SegmentTask {
        VertexHandle a, b;
        bool force; // split even when no vertex encroaches it (a circumcentre would)
    };

    void adopt(const VertexHandle& v)
    {
        v->info().index = inputCount + int(added.size());
        added.push_back(v);
    }

    bool inside(const FaceHandle& f) const { return !cdt.is_infinite(f) && f->info().inside; }

    // Index of the vertex at the smallest angle of f when that angle is below
    // the bound, else -1.
    int smallAngleVertex(const FaceHandle& f) const
    {
        const Point& p0 = f->vertex(0)->point();
        const Point& p1 = f->vertex(1)->point();
        const Point& p2 = f->vertex(2)->point();
        // Squared length of the edge opposite each vertex.
        const double l[3] = {CGAL::squared_distance(p1, p2), CGAL::squared_distance(p2, p0),
                             CGAL::squared_distance(p0, p1)};
        // The smallest angle is opposite the shortest edge; its sine is the
        // cross product over the lengths of the two edges that meet there.
        const int m = l[0] <= l[1] ? (l[0] <= l[2] ? 0 : 2) : (l[1] <= l[2] ? 1 : 2);
        const double cross = (p1.x() - p0.x()) * (p2.y() - p0.y()) - (p1.y() - p0.y()) * (p2.x() - p0.x());
        return cross * cross < sineSquaredBound * l[(m + 1) % 3] * l[(m + 2) % 3] ? m : -1;
    }

    void queueIfBad(const FaceHandle& f)
    {
        if (!inside(f))
            return;
        const int m = smallAngleVertex(f);
        // An angle between two constraints comes from the input: no point
        // added anywhere can widen it.
        if (m < 0 || (f->is_constrained(ccw(m)) && f->is_constrained(cw(m))))
            return;
        badFaces.push_back({{f->vertex(0), f->vertex(1), f->vertex(2)}});
    }

    bool encroachedByApex(const FaceHandle& f, int i) const
    {
        const Point& a = f->vertex(ccw(i))->point();
        const Point& b = f->vertex(cw(i))->point();
        if (inside(f) && encroaches(f->vertex(i)->point(), a, b))
            return true;
        const FaceHandle n = f->neighbor(i);
        return inside(n) && encroaches(n->vertex(cdt.mirror_index(f, i))->point(), a, b);
    }

    // Segments that end at an input vertex are split on circles of
    // power-of-two radius around it, so that segments meeting there at a
    // small angle are cut at matching distances and stop encroaching on each
    // other.
    Point splitPoint(const VertexHandle& a, const VertexHandle& b) const
    {
        const bool aInput = a->info().index >= 0 && a->info().index < inputCount;
        const bool bInput = b->info().index >= 0 && b->info().index < inputCount;
        const Point& pa = a->point();
        const Point& pb = b->point();
        if (aInput == bInput)
            return CGAL::midpoint(pa, pb);
        const Point& from = aInput ? pa : pb;
        const Point& to = aInput ? pb : pa;
        const double length = std::sqrt(CGAL::squared_distance(from, to));
        const double t = std::exp2(std::round(std::log2(0.5 * length))) / length;
        return Point(from.x() + t * (to.x() - from.x()), from.y() + t * (to.y() - from.y()));
    }

    // The point that splits the constrained edge (f, i), when there is one.
    // It is computed, so it may miss the segment by a rounding error; it is
    // only taken when the four triangles it makes with the two apexes all
    // keep their orientation, so that the split leaves a valid
    // triangulation. (The frame keeps segments off the convex hull, where a
    // point beside the edge could break convexity.) Segments too short to
    // hold a distinct point stay whole.
    bool splitPointOf(const FaceHandle& f, int i, Point& m) const
    {
        const FaceHandle n = f->neighbor(i);
        if (cdt.is_infinite(f) || cdt.is_infinite(n))
            return false;
        const VertexHandle start = f->vertex(ccw(i));
        const VertexHandle end = f->vertex(cw(i));
        m = splitPoint(start, end);
        const Point& s = start->point();
        const Point& e = end->point();
        if (!finite(m) || m == s || m == e)
            return false;
        const Point& x = f->vertex(i)->point();
        const Point& y = n->vertex(cdt.mirror_index(f, i))->point();
        return CGAL::orientation(s, m, x) == CGAL::LEFT_TURN && CGAL::orientation(m, e, x) == CGAL::LEFT_TURN &&
               CGAL::orientation(e, m, y) == CGAL::LEFT_TURN && CGAL::orientation(m, s, y) == CGAL::LEFT_TURN;
    }

    // Four points far outside the input, so that no segment of the domain
    // lies on the convex hull. They and the faces they touch are outside the
    // domain: the domain is walled in by constraints (or by the constrained
    // hull), which the insertions do not cross. They never reach the output.
    void addFrame()
    {
        double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
        for (const VertexHandle v : cdt.finite_vertex_handles()) {
            lo[0] = std::min(lo[0], v->point().x());
            lo[1] = std::min(lo[1], v->point().y());
            hi[0] = std::max(hi[0], v->point().x());
            hi[1] = std::max(hi[1], v->point().y());
        }
        const double margin = std::max(hi[0] - lo[0], hi[1] - lo[1]);
        const Point corners[4] = {Point(lo[0] - margin, lo[1] - margin), Point(hi[0] + margin, lo[1] - margin),
                                  Point(hi[0] + margin, hi[1] + margin), Point(lo[0] - margin, hi[1] + margin)};
        for (const Point& p : corners)
            cdt.insert(p)->info().index = kFrameVertex;
    }

    void splitSegment(const SegmentTask& task)
    {
        FaceHandle f;
        int i = 0;
        if (!cdt.is_edge(task.a, task.b, f, i) || !f->is_constrained(i))
            return;
        const FaceHandle n = f->neighbor(i);
        if (!inside(f) && !inside(n))
            return;
        if (!task.force && !encroachedByApex(f, i))
            return;
        Point m;
        if (!splitPointOf(f, i, m))
            return;
        const VertexHandle start = f->vertex(ccw(i));
        const VertexHandle end = f->vertex(cw(i));
        const bool leftInside = inside(f); // f lies left of start -> end
        const bool rightInside = inside(n);

        const VertexHandle v = cdt.insert(m, Cdt::EDGE, f, i);
        adopt(v);
        --budget;

        // Turning counter-clockwise around v from the direction of end, the
        // faces left of start -> end come first, up to the one that reaches
        // start; the rest lie right of it.
        FaceHandle g = v->face();
        while (g->vertex(ccw(g->index(v))) != end)
            g = g->neighbor(ccw(g->index(v)));
        const FaceHandle first = g;
        bool left = true;
        do {
            const int k = g->index(v);
            g->info().inside = !cdt.is_infinite(g) && (left ? leftInside : rightInside);
            if (g->vertex(cw(k)) == start)
                left = false;
            g = g->neighbor(ccw(k));
        } while (g != first);
        afterInsertion(v);
    }

    // Computed here rather than by the kernel, which asserts on triangles
    // that are flat in floating point (the exact predicates still tell them
    // apart, so the triangulation does hold them).
    static bool circumcentre(const FaceHandle& f, Point& c)
    {
        const Point& p = f->vertex(0)->point();
        const double ax = f->vertex(1)->point().x() - p.x(), ay = f->vertex(1)->point().y() - p.y();
        const double bx = f->vertex(2)->point().x() - p.x(), by = f->vertex(2)->point().y() - p.y();
        const double den = 2 * (ax * by - ay * bx);
        if (!(den != 0))
            return false;
        const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
        c = Point(p.x() + (by * a2 - ay * b2) / den, p.y() + (ax * b2 - bx * a2) / den);
        return finite(c);
    }

    void refineFace(const FaceTask& task)
    {
        FaceHandle f;
        if (!cdt.is_face(task.v[0], task.v[1], task.v[2], f) || !inside(f) || smallAngleVertex(f) < 0)
            return;
        Point c;
        if (!circumcentre(f, c))
            return;

        // The cavity of c. It stops at constraints, so when f is not in it a
        // segment hides c from f and inserting c would not remove f.
        zone.clear();
        cdt.get_conflicts(c, std::back_inserter(zone), f);
        if (std::find(zone.begin(), zone.end(), f) == zone.end())
            return;
        encroached.clear();
        for (const FaceHandle& g : zone) {
            if (!inside(g))
                return; // c lies outside the domain
            for (int i = 0; i < 3; ++i)
                if (g->is_constrained(i) && encroaches(c, g->vertex(ccw(i))->point(), g->vertex(cw(i))->point()))
                    encroached.emplace_back(g, i);
        }
        if (!encroached.empty()) {
            if (!rules.splitSegments)
                return;
            bool split = false;
            Point m;
            for (const auto& e : encroached) {
                if (splitPointOf(e.first, e.second, m)) {
                    segmentTasks.push_back({e.first->vertex(ccw(e.second)), e.first->vertex(cw(e.second)), true});
                    split = true;
                }
            }
            if (split)
                badFaces.push_back(task); // try again once the segments are split
            return;
        }

        const auto before = cdt.number_of_vertices();
        const VertexHandle v = cdt.insert(c, f);
        if (cdt.number_of_vertices() == before)
            return; // c fell on an existing vertex
        adopt(v);
        --budget;
        // The cavity held only inside faces and crossed no constraint.
        FaceHandle g = v->face();
        const FaceHandle first = g;
        do {
            g->info().inside = true;
            g = g->neighbor(ccw(g->index(v)));
        } while (g != first);
        afterInsertion(v);
    }

    void afterInsertion(const VertexHandle& v)
    {
        FaceHandle g = v->face();
        const FaceHandle first = g;
        do {
            queueIfBad(g);
            if (rules.splitSegments && inside(g))
                for (int i = 0; i < 3; ++i)
                    if (g->is_constrained(i))
                        segmentTasks.push_back({g->vertex(ccw(i)), g->vertex(cw(i)), false});
            g = g->neighbor(ccw(g->index(v)));
        } while (g != first);
    }

    const TriangulationRules& rules;
    const int inputCount;
    Cdt cdt;
    std::vector<VertexHandle> inputVertex;
    std::vector<VertexHandle> added;

    double sineSquaredBound = 0.25;
    long long budget = 0;
    std::deque<FaceTask> badFaces;
    std::deque<SegmentTask> segmentTasks;
    std::vector<FaceHandle> zone;
    std::vector<std::pair<FaceHandle, int>> encroached;
};

bool validInput(const double* points, int pointCount, const int* segments, int segmentCount, bool useSegments)
{
    if (pointCount < 0 || segmentCount < 0 || (pointCount > 0 && !points))
        return false;
    for (long long i = 0; i < 2LL * pointCount; ++i)
        if (!std::isfinite(points[i]))
            return false;
    if (!useSegments)
        return true;
    if (segmentCount > 0 && !segments)
        return false;
    for (long long i = 0; i < 2LL * segmentCount; ++i)
        if (segments[i] < 0 || segments[i] >= pointCount)
            return false;
    return true;
}

} // namespace

bool constrainedTriangulation(const double* points, int pointCount, const int* segments, int segmentCount,
                              const TriangulationRules& rules, double*& outPoints, int& outPointCount,
                              int*& outTriangles, int& outTriangleCount)
{
    outPoints = nullptr;
    outTriangles = nullptr;
    outPointCount = 0;
    outTriangleCount = 0;
    if (!validInput(points, pointCount, segments, segmentCount, rules.segments))
        return false;
    try {
        Triangulator t(rules, pointCount);
        t.insert(points, segments, segmentCount);
        t.numberNewVertices();
        t.markDomain();
        if (rules.refine)
            t.refine();
        return t.write(points, outPoints, outPointCount, outTriangles, outTriangleCount);
    } catch (...) {
        // CGAL reports broken preconditions and allocation failures by
        // exceptions; the caller only needs to know that nothing came out.
        return false;
    }
}

} // namespace tam
