// Converting a tube to a mesh: 2,000 axis segments by 64 section segments.
// There is no peer library; the floor it is set against is writing the same
// bytes (the vertex, half-edge and face records of the result) without any
// sweep or topology work.
#include "BenchMain.h"

#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Swept/AxisSection.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kAxisSegments = 2000;
constexpr int kSectionSegments = 64;

tam::Tube& tube()
{
    static tam::Tube t(tam::Shared<tam::Curve>(tam::createHelixCurve(kAxisSegments, 20)),
                       tam::Shared<tam::Curve>(tam::createPolygonCurve(kSectionSegments, false)), tam::mat34());
    return t;
}

void BM_TubeToMesh(benchmark::State& state)
{
    tam::Tube& t = tube();
    std::size_t vertices = 0;
    for (auto _ : state) {
        std::unique_ptr<tam::Mesh> m(t.toMesh());
        vertices = m->verts.size();
        benchmark::DoNotOptimize(m->edges.size());
    }
    state.counters["vertices/s"] = benchmark::Counter(double(vertices), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TubeToMesh)->Unit(benchmark::kMillisecond);

// The records of the same mesh written once each, into fresh memory.
void BM_WriteSameBytes(benchmark::State& state)
{
    const std::size_t V = std::size_t(kAxisSegments + 1) * kSectionSegments;
    const std::size_t F = std::size_t(kAxisSegments) * kSectionSegments;
    const std::size_t bytes = V * sizeof(tam::Mesh::Vertex) +
                              4 * F * (sizeof(tam::Mesh::Edge) + sizeof(tam::Mesh::CornerNormal)) +
                              F * (sizeof(tam::Mesh::Face) + sizeof(tam::Mesh::FaceShading));
    for (auto _ : state) {
        std::unique_ptr<char[]> out(new char[bytes]);
        std::memset(out.get(), 1, bytes);
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.counters["vertices/s"] = benchmark::Counter(double(V), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tam::bench::runWithRatios(argc, argv, {{"BM_TubeToMesh", "BM_WriteSameBytes"}});
}
