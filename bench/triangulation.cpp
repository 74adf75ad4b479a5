// Filling a 100,000-point outline: our triangulation functions against the
// constrained Delaunay triangulation of the library underneath them, called
// directly on the same points and segments. The ratio of the times is the
// cost of our layer (argument copies, domain flood, output arrays and, for the
// 3D entry point, the plane fit and the way back to 3D).

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "Scene/Elements/Mesh/Triangulation.h"

namespace {

constexpr int kOutlinePoints = 100000;

// A simple star-shaped polygon with random radii, counter-clockwise.
const tam::PlaneOutline& outline()
{
    static const tam::PlaneOutline points = [] {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> radius(0.5, 1.0);
        tam::PlaneOutline p;
        for (int i = 0; i < kOutlinePoints; ++i) {
            const double a = 2 * tam::kPi * i / kOutlinePoints;
            const double r = radius(rng);
            p.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        return p;
    }();
    return points;
}

struct Arrays {
    std::vector<double> points;
    std::vector<int> segments;
};

const Arrays& arrays()
{
    static const Arrays a = [] {
        Arrays r;
        const tam::PlaneOutline& o = outline();
        const int n = int(o.size());
        for (int i = 0; i < n; ++i) {
            r.points.push_back(o[std::size_t(i)].x);
            r.points.push_back(o[std::size_t(i)].y);
            r.segments.push_back(i == 0 ? n - 1 : i - 1);
            r.segments.push_back(i);
        }
        return r;
    }();
    return a;
}

// The outline in a tilted plane in 3D.
const tam::Outline3& outline3()
{
    static const tam::Outline3 points = [] {
        tam::Outline3 p;
        for (const tam::PlanePoint& q : outline())
            p.emplace_back(q.x, q.y * 0.8, 2 + q.y * 0.6 + q.x * 0.1);
        return p;
    }();
    return points;
}

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::Exact_predicates_tag>;

std::vector<Kernel::Point_2> cgalPoints()
{
    const Arrays& a = arrays();
    std::vector<Kernel::Point_2> points;
    for (std::size_t i = 0; i < a.points.size() / 2; ++i)
        points.emplace_back(a.points[2 * i], a.points[2 * i + 1]);
    return points;
}

// The two ways the library offers to enter an outline in one call: as a
// closed polyline, and as points with index pairs (spatially sorted first).
// Both are slower than entering the points one by one as below.
void CgalDirectPolyline(benchmark::State& state)
{
    const std::vector<Kernel::Point_2> points = cgalPoints();
    for (auto _ : state) {
        Cdt cdt;
        cdt.insert_constraint(points.begin(), points.end(), true);
        benchmark::DoNotOptimize(cdt.number_of_faces());
    }
    state.SetItemsProcessed(state.iterations() * kOutlinePoints);
}

// The same work as our layer does underneath, by hand: each point located
// from its predecessor and each outline edge entered as soon as its ends are
// in. The difference to our functions is the cost of the layer.
void CgalDirectIncremental(benchmark::State& state)
{
    const std::vector<Kernel::Point_2> points = cgalPoints();
    for (auto _ : state) {
        Cdt cdt;
        Cdt::Face_handle hint;
        Cdt::Vertex_handle first, previous;
        for (const Kernel::Point_2& p : points) {
            const Cdt::Vertex_handle v = cdt.insert(p, hint);
            if (previous != Cdt::Vertex_handle())
                cdt.insert_constraint(previous, v);
            else
                first = v;
            previous = v;
            hint = v->face();
        }
        cdt.insert_constraint(previous, first);
        benchmark::DoNotOptimize(cdt.number_of_faces());
    }
    state.SetItemsProcessed(state.iterations() * kOutlinePoints);
}

void CgalDirectIndexed(benchmark::State& state)
{
    const Arrays& a = arrays();
    const std::vector<Kernel::Point_2> points = cgalPoints();
    std::vector<std::pair<std::size_t, std::size_t>> segments;
    for (std::size_t i = 0; i < a.segments.size() / 2; ++i)
        segments.emplace_back(std::size_t(a.segments[2 * i]), std::size_t(a.segments[2 * i + 1]));
    for (auto _ : state) {
        Cdt cdt;
        cdt.insert_constraints(points.begin(), points.end(), segments.begin(), segments.end());
        benchmark::DoNotOptimize(cdt.number_of_faces());
    }
    state.SetItemsProcessed(state.iterations() * kOutlinePoints);
}

void TriangulateSegments(benchmark::State& state)
{
    const Arrays& a = arrays();
    for (auto _ : state) {
        double* points = nullptr;
        int* triangles = nullptr;
        int pointCount = 0, triangleCount = 0;
        tam::triangulateSegments(a.points.data(), kOutlinePoints, a.segments.data(), kOutlinePoints, points, pointCount,
                                 triangles, triangleCount, tam::Refinement::None, tam::TriangulationDomain::Enclosed);
        benchmark::DoNotOptimize(triangleCount);
        std::free(points);
        std::free(triangles);
    }
    state.SetItemsProcessed(state.iterations() * kOutlinePoints);
}

void TriangulateOutline(benchmark::State& state)
{
    for (auto _ : state) {
        tam::PlaneOutline points;
        tam::TriangleList triangles;
        tam::triangulateOutline(outline(), points, triangles, tam::Refinement::None,
                                tam::TriangulationDomain::Enclosed);
        benchmark::DoNotOptimize(triangles.size());
    }
    state.SetItemsProcessed(state.iterations() * kOutlinePoints);
}

void TriangulatePolygon(benchmark::State& state)
{
    for (auto _ : state) {
        tam::Outline3 points;
        tam::TriangleList triangles;
        tam::triangulatePolygon(outline3(), points, triangles, tam::Refinement::None,
                                tam::TriangulationDomain::Enclosed);
        benchmark::DoNotOptimize(triangles.size());
    }
    state.SetItemsProcessed(state.iterations() * kOutlinePoints);
}

} // namespace

BENCHMARK(CgalDirectPolyline)->Unit(benchmark::kMillisecond);
BENCHMARK(CgalDirectIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(CgalDirectIncremental)->Unit(benchmark::kMillisecond);
BENCHMARK(TriangulateSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(TriangulateOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(TriangulatePolygon)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return tam::bench::runWithRatios(argc, argv,
                                     {{"TriangulateSegments", "CgalDirectIncremental"},
                                      {"TriangulateOutline", "CgalDirectIncremental"},
                                      {"TriangulatePolygon", "CgalDirectIncremental"}});
}
