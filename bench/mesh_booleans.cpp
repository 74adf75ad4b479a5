// Union of two overlapping spheres against CGAL's corefinement
// (corefine_and_compute_union), on the same placed vertices and triangles,
// at about 100,000 and 1,000,000 triangles per sphere. The corefinement runs
// on one thread; ours runs its independent loops on every core. The counter
// "closed" tells whether the result of the last run is a closed mesh.
#include "BenchMain.h"

#include "Booleans/MeshBoolean.h"
#include "math/Rotation.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// A latitude/longitude sphere of radius 1: triangles around the poles,
// two per quad elsewhere, about 2 x segments x (rings - 1) triangles.
struct Sphere {
    std::vector<tam::vec3> points;
    std::vector<int> triangles;
};

Sphere makeSphere(int segments, int rings, const tam::mat34& place)
{
    Sphere s;
    s.points.push_back(tam::vec3(place.transformPoint(tam::dvec3(0, 0, 1))));
    for (int r = 1; r < rings; ++r) {
        const double theta = tam::kPi * r / rings;
        for (int k = 0; k < segments; ++k) {
            const double phi = 2 * tam::kPi * k / segments;
            const tam::dvec3 p(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            s.points.push_back(tam::vec3(place.transformPoint(p)));
        }
    }
    s.points.push_back(tam::vec3(place.transformPoint(tam::dvec3(0, 0, -1))));
    const int south = int(s.points.size()) - 1;
    const auto at = [&](int r, int k) { return 1 + (r - 1) * segments + (k % segments); };
    const auto add = [&](int a, int b, int c) { s.triangles.insert(s.triangles.end(), {a, b, c}); };
    for (int k = 0; k < segments; ++k) {
        add(0, at(1, k), at(1, k + 1));
        add(south, at(rings - 1, k + 1), at(rings - 1, k));
        for (int r = 1; r + 1 < rings; ++r) {
            add(at(r, k), at(r + 1, k), at(r + 1, k + 1));
            add(at(r, k), at(r + 1, k + 1), at(r, k + 1));
        }
    }
    return s;
}

std::unique_ptr<tam::Mesh> toMesh(const Sphere& s)
{
    std::unique_ptr<tam::Mesh> m(new tam::Mesh());
    for (const tam::vec3& p : s.points)
        m->addVertex(p);
    for (std::size_t i = 0; i < s.triangles.size(); i += 3)
        m->addFace({s.triangles[i], s.triangles[i + 1], s.triangles[i + 2]});
    m->rebuild(tam::BoundsMode::BoxOnly);
    return m;
}

SurfaceMesh toSurfaceMesh(const Sphere& s)
{
    SurfaceMesh m;
    std::vector<SurfaceMesh::Vertex_index> v;
    for (const tam::vec3& p : s.points)
        v.push_back(m.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (std::size_t i = 0; i < s.triangles.size(); i += 3)
        m.add_face(v[std::size_t(s.triangles[i])], v[std::size_t(s.triangles[i + 1])],
                   v[std::size_t(s.triangles[i + 2])]);
    return m;
}

// The pair of one size: B shifted along an irregular direction by 1.5 radii
// (so that the spheres overlap by half a radius) and turned a little.
struct Pair {
    Sphere a, b;
    explicit Pair(int segments, int rings)
    {
        a = makeSphere(segments, rings, tam::mat34());
        tam::dvec3 axis(0.3, 0.5, 0.8), dir(1, 0.31, 0.17);
        axis /= axis.length();
        dir /= dir.length();
        const tam::mat34 place(tam::rotationAboutAxis(axis, std::sin(0.37), std::cos(0.37)), dir * 1.5);
        b = makeSphere(segments, rings, place);
    }
};

const Pair& pairOf(int size)
{
    static const Pair small(250, 200), large(1000, 500);
    return size == 0 ? small : large;
}

void BM_TamvoralUnion(benchmark::State& state)
{
    const Pair& p = pairOf(int(state.range(0)));
    const std::unique_ptr<tam::Mesh> a = toMesh(p.a), b = toMesh(p.b);
    bool closed = false, done = false;
    tam::bench::FaultMeter faults;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<tam::Mesh> target(new tam::Mesh(*a));
        faults.resume();
        state.ResumeTiming();
        done = bool(tam::meshBoolean(*target, *b, tam::mat34(), tam::mat34(), tam::BooleanOp::Union));
        state.PauseTiming();
        faults.pause();
        closed = done && tam::isClosedMesh(*target);
        target.reset();
        state.ResumeTiming();
    }
    faults.report(state);
    state.counters["triangles"] = double(p.a.triangles.size() / 3);
    state.counters["done"] = done ? 1 : 0;
    state.counters["closed"] = closed ? 1 : 0;
}

void BM_CgalUnion(benchmark::State& state)
{
    const Pair& p = pairOf(int(state.range(0)));
    const SurfaceMesh a = toSurfaceMesh(p.a), b = toSurfaceMesh(p.b);
    bool closed = false, done = false;
    tam::bench::FaultMeter faults;
    for (auto _ : state) {
        state.PauseTiming();
        SurfaceMesh ca = a, cb = b, out;
        faults.resume();
        state.ResumeTiming();
        done = CGAL::Polygon_mesh_processing::corefine_and_compute_union(ca, cb, out);
        state.PauseTiming();
        faults.pause();
        closed = done && CGAL::is_closed(out);
        state.ResumeTiming();
    }
    faults.report(state);
    state.counters["triangles"] = double(p.a.triangles.size() / 3);
    state.counters["done"] = done ? 1 : 0;
    state.counters["closed"] = closed ? 1 : 0;
}

// Size 0: about 100,000 triangles per sphere; 1: about 1,000,000, with fewer
// repetitions since one run takes seconds.
BENCHMARK(BM_TamvoralUnion)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CgalUnion)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TamvoralUnion)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_CgalUnion)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    return tam::bench::runWithRatios(
        argc, argv, {{"BM_TamvoralUnion/0", "BM_CgalUnion/0"}, {"BM_TamvoralUnion/1", "BM_CgalUnion/1"}});
}
