// Building a closed triangle mesh of about one million triangles with its
// twins paired: raw faces appended and one rebuild, against building the
// same faces into OpenMesh's array-kernel triangle mesh, sized beforehand,
// which pairs half-edges as each face is added.
#include "Scene/Elements/Mesh/Mesh.h"

// GCC 12 sees OpenMesh's default-constructed points through inlined
// property containers as possibly uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include "BenchMain.h"
#include "Torus.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using tam::bench::Torus;

// 2 n^2 triangles, every edge shared by two of them.
const Torus& torus()
{
    static const Torus t(708, 3); // 1,002,528 triangles
    return t;
}

void buildTamvoral(const Torus& t, benchmark::State* state)
{
    tam::Mesh mesh;
    tam::bench::addTorus(mesh, t);
    mesh.rebuild(tam::BoundsMode::BoxOnly);
    benchmark::DoNotOptimize(mesh.edges[0].twin);
    if (state)
        state->counters["triangles"] = double(mesh.TriangleTotal);
}

void BM_TamvoralBuildAndRebuild(benchmark::State& state)
{
    const Torus& t = torus();
    for (auto _ : state)
        buildTamvoral(t, &state);
}
BENCHMARK(BM_TamvoralBuildAndRebuild)->Unit(benchmark::kMillisecond);

// Only the twin pairing and repair pass of the rebuild, on raw records.
void BM_TamvoralRebuildTopologyOnly(benchmark::State& state)
{
    const Torus& t = torus();
    tam::Mesh raw;
    tam::bench::addTorus(raw, t);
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
    // Sized once, as a caller knowing the counts would.
    mesh.reserve(t.points.size(), t.faces.size() / 2, t.faces.size() / 3);
    std::vector<TriMesh::VertexHandle> handles;
    handles.reserve(t.points.size());
    for (const tam::vec3& p : t.points)
        handles.push_back(mesh.add_vertex(TriMesh::Point(p.x, p.y, p.z)));
    for (std::size_t k = 0; k < t.faces.size(); k += 3)
        mesh.add_face(handles[std::size_t(t.faces[k])], handles[std::size_t(t.faces[k + 1])],
                      handles[std::size_t(t.faces[k + 2])]);
    benchmark::DoNotOptimize(mesh.n_halfedges());
    if (state)
        state->counters["triangles"] = double(mesh.n_faces());
}

void BM_OpenMeshBuild(benchmark::State& state)
{
    const Torus& t = torus();
    for (auto _ : state)
        buildOpenMesh(t, &state);
}
BENCHMARK(BM_OpenMeshBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tam::bench::runWithRatios(argc, argv, {{"BM_TamvoralBuildAndRebuild", "BM_OpenMeshBuild"}});
}
