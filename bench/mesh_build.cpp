// Building a closed triangle mesh of about one million triangles with its
// twins paired: raw faces appended and one rebuild, against building the
// same faces into OpenMesh's array-kernel triangle mesh, which pairs
// half-edges as each face is added.
#include "Scene/Elements/Mesh/Mesh.h"

// GCC 12 sees OpenMesh's default-constructed points through inlined
// property containers as possibly uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A torus of n x n quads, each split into two triangles: 2 n^2 triangles,
// every edge shared by two of them.
struct Torus {
    std::vector<tam::vec3> points;
    std::vector<int> triangles; // three vertex indices each

    explicit Torus(int n)
    {
        const float step = 6.28318530718f / float(n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const float u = float(i) * step, v = float(j) * step;
                const float r = 2.0f + 0.7f * std::cos(v);
                points.emplace_back(r * std::cos(u), r * std::sin(u), 0.7f * std::sin(v));
            }
        }
        auto at = [n](int i, int j) { return (i % n) * n + (j % n); };
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                triangles.insert(triangles.end(), {a, b, c, a, c, d});
            }
        }
    }
};

const Torus& torus()
{
    static const Torus t(708); // 1,002,528 triangles
    return t;
}

void buildTamvoral(const Torus& t, benchmark::State* state)
{
    tam::Mesh mesh;
    for (const tam::vec3& p : t.points)
        mesh.addVertex(p);
    std::vector<int> corners(3);
    for (std::size_t k = 0; k < t.triangles.size(); k += 3) {
        corners[0] = t.triangles[k];
        corners[1] = t.triangles[k + 1];
        corners[2] = t.triangles[k + 2];
        mesh.addFace(corners);
    }
    mesh.rebuild(0);
    benchmark::DoNotOptimize(mesh.edges[0].twin);
    if (state)
        state->counters["triangles"] = double(mesh.TriangleTotal);
}

// Each benchmark first runs once untimed, so that neither side pays for the
// first touch of fresh memory (very costly on virtual machines) in its
// measurement.
void BM_TamvoralBuildAndRebuild(benchmark::State& state)
{
    const Torus& t = torus();
    buildTamvoral(t, nullptr);
    for (auto _ : state)
        buildTamvoral(t, &state);
}
BENCHMARK(BM_TamvoralBuildAndRebuild)->Unit(benchmark::kMillisecond);

// Only the twin pairing and repair pass of the rebuild, on raw records.
void BM_TamvoralRebuildTopologyOnly(benchmark::State& state)
{
    const Torus& t = torus();
    tam::Mesh raw;
    for (const tam::vec3& p : t.points)
        raw.addVertex(p);
    std::vector<int> corners(3);
    for (std::size_t k = 0; k < t.triangles.size(); k += 3) {
        corners.assign(t.triangles.begin() + std::ptrdiff_t(k), t.triangles.begin() + std::ptrdiff_t(k + 3));
        raw.addFace(corners);
    }
    tam::Mesh(raw).rebuildTopology();
    for (auto _ : state) {
        state.PauseTiming();
        tam::Mesh mesh(raw);
        state.ResumeTiming();
        mesh.rebuildTopology();
        benchmark::DoNotOptimize(mesh.edges[0].twin);
    }
}
BENCHMARK(BM_TamvoralRebuildTopologyOnly)->Unit(benchmark::kMillisecond);

void buildOpenMesh(const Torus& t, benchmark::State* state)
{
    using TriMesh = OpenMesh::TriMesh_ArrayKernelT<>;
    TriMesh mesh;
    std::vector<TriMesh::VertexHandle> handles;
    handles.reserve(t.points.size());
    for (const tam::vec3& p : t.points)
        handles.push_back(mesh.add_vertex(TriMesh::Point(p.x, p.y, p.z)));
    for (std::size_t k = 0; k < t.triangles.size(); k += 3)
        mesh.add_face(handles[std::size_t(t.triangles[k])], handles[std::size_t(t.triangles[k + 1])],
                      handles[std::size_t(t.triangles[k + 2])]);
    benchmark::DoNotOptimize(mesh.n_halfedges());
    if (state)
        state->counters["triangles"] = double(mesh.n_faces());
}

void BM_OpenMeshBuild(benchmark::State& state)
{
    const Torus& t = torus();
    buildOpenMesh(t, nullptr);
    for (auto _ : state)
        buildOpenMesh(t, &state);
}
BENCHMARK(BM_OpenMeshBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return tam::bench::runKeepingFreedMemory(argc, argv, {{"BM_TamvoralBuildAndRebuild", "BM_OpenMeshBuild"}}); }
