// How the mesh build and the OBJ import scale: closed tori of about 100 k,
// 1 M and 4 M triangles, built from raw faces with one rebuild, and imported
// from a plain OBJ file of the same torus. The "ns_per_triangle" counter (of
// real time, printed with a seconds suffix) is the figure to compare across
// the sizes; both sides are ours, so no ratio is printed.
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshObj.h"

#include "BenchMain.h"
#include "Torus.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using tam::bench::Torus;

// Rings of the tori: 2 n^2 triangles each.
constexpr int kRings[] = {224, 708, 1414};

const Torus& torus(int n)
{
    static std::map<int, Torus> tori;
    auto it = tori.find(n);
    if (it == tori.end())
        it = tori.emplace(n, Torus(n, 3)).first;
    return it->second;
}

void perTriangle(benchmark::State& state, double triangles)
{
    state.counters["triangles"] = triangles;
    state.counters["ns_per_triangle"] = benchmark::Counter(
        triangles * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildAndRebuild(benchmark::State& state)
{
    const Torus& t = torus(int(state.range(0)));
    for (auto _ : state) {
        tam::Mesh mesh;
        tam::bench::addTorus(mesh, t);
        mesh.rebuild(tam::BoundsMode::BoxOnly);
        benchmark::DoNotOptimize(mesh.edges[0].twin);
    }
    perTriangle(state, double(t.faces.size() / 3));
}

// The torus as a plain OBJ file ("v x y z", "f a b c"), written once per size.
std::string objFile(int n)
{
    static std::map<int, std::string> paths;
    auto it = paths.find(n);
    if (it != paths.end())
        return it->second;
    const std::string path = "/tmp/tamvoral_scaling_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".obj";
    const Torus& t = torus(n);
    std::ofstream out(path);
    char line[128];
    for (const tam::vec3& p : t.points) {
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", double(p.x), double(p.y), double(p.z));
        out << line;
    }
    for (std::size_t k = 0; k < t.faces.size(); k += 3) {
        std::snprintf(line, sizeof line, "f %d %d %d\n", t.faces[k] + 1, t.faces[k + 1] + 1, t.faces[k + 2] + 1);
        out << line;
    }
    paths.emplace(n, path);
    return path;
}

void BM_ImportObj(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::string path = objFile(n);
    for (auto _ : state) {
        tam::Mesh mesh;
        if (!tam::importObj(mesh, path, false))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(mesh.edges[0].twin);
    }
    perTriangle(state, double(torus(n).faces.size() / 3));
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int n : kRings)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_BuildAndRebuild)->Apply(sizes);
BENCHMARK(BM_ImportObj)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    const int result = tam::bench::runWithRatios(argc, argv, {});
    for (int n : kRings)
        std::remove(("/tmp/tamvoral_scaling_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".obj").c_str());
    return result;
}
