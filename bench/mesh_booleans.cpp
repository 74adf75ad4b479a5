// Union of two overlapping spheres against CGAL's corefinement
// (corefine_and_compute_union), on the same placed vertices and triangles,
// at about 100,000 and 1,000,000 triangles per sphere. The corefinement runs
// on one thread; ours runs its independent loops on every core. The counter
// "closed" tells whether the result of the last run is a closed mesh.
#include "BenchMain.h"
#include "SpherePair.h"

#include "Booleans/MeshBoolean.h"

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

using tam::bench::Sphere;
using tam::bench::toMesh;
using Pair = tam::bench::SpherePair;

// Builds the CGAL mesh with the same vertex order as the sphere, so v[i] is the handle of point i
// and triangles that share an index share a vertex. Without that sharing the surface would fall
// apart into loose triangles and not be closed.
SurfaceMesh toSurfaceMesh(const Sphere& s)
{
    SurfaceMesh m;
    std::vector<SurfaceMesh::Vertex_index> v;
    for (const tam::vec3& p : s.points)
        v.push_back(m.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    // The indices lie flat, three to a triangle: triangle 2 takes entries 6, 7 and 8. The length
    // must be a multiple of three, or the last step reads past the end.
    for (std::size_t i = 0; i < s.triangles.size(); i += 3)
        m.add_face(v[std::size_t(s.triangles[i])], v[std::size_t(s.triangles[i + 1])],
                   v[std::size_t(s.triangles[i + 2])]);
    return m;
}

// Both pairs are built on the first call, whatever the size, and live until the program ends, so
// the references stay valid. The benchmarks call this ahead of their timed loops. Any size other
// than 0 gives the large pair.
const Pair& pairOf(int size)
{
    static const Pair small(250, 200), large(tam::bench::kLargeSegments, tam::bench::kLargeRings);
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
        // The union overwrites its first operand, so each run needs a fresh copy of a, made while
        // the clock stands still.
        std::unique_ptr<tam::Mesh> target(new tam::Mesh(*a));
        faults.resume();
        state.ResumeTiming();
        done = bool(tam::meshBoolean(*target, *b, tam::mat34(), tam::mat34(), tam::BooleanOp::Union));
        state.PauseTiming();
        faults.pause();
        closed = done && tam::isClosedMesh(*target);
        // Freed here by hand, since at the end of the scope the clock would be running again.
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
        // Corefinement also cuts the input meshes along the intersection, so it works on copies
        // and leaves a and b whole for the next run.
        SurfaceMesh ca = a, cb = b, out;
        faults.resume();
        state.ResumeTiming();
        done = CGAL::Polygon_mesh_processing::corefine_and_compute_union(ca, cb, out);
        state.PauseTiming();
        faults.pause();
        // The closed test is skipped when the union failed.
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
// Each repetition calls the function anew and converts the spheres again, but reuses those held by
// pairOf.
BENCHMARK(BM_TamvoralUnion)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_CgalUnion)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    // The suffix is the Arg value, so each pair compares both unions at the same size.
    return tam::bench::runWithRatios(
        argc, argv, {{"BM_TamvoralUnion/0", "BM_CgalUnion/0"}, {"BM_TamvoralUnion/1", "BM_CgalUnion/1"}});
}
