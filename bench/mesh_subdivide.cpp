// One smoothing subdivision step of a closed quad mesh of 250,000 faces,
// against OpenSubdiv's uniform Catmull-Clark refinement of the same faces
// (the full topology of the next level, as our half-edge result has it, plus
// the vertex positions), with and without building its base topology.
#include "Scene/Elements/Mesh/Mesh.h"

#include "BenchMain.h"
#include "Torus.h"

#include <benchmark/benchmark.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <memory>
#include <vector>

namespace {

using namespace OpenSubdiv;

using tam::bench::Torus;

const Torus& torus()
{
    static const Torus t(500, 4); // 250,000 quads
    return t;
}

void BM_TamvoralSubdivide(benchmark::State& state)
{
    const Torus& t = torus();
    tam::Mesh base;
    tam::bench::addTorus(base, t);
    base.rebuild(tam::BoundsMode::BoxOnly);
    for (auto _ : state) {
        state.PauseTiming();
        tam::Mesh mesh(base);
        state.ResumeTiming();
        mesh.subdivide(true);
        benchmark::DoNotOptimize(mesh.verts[0].position);
        state.counters["faces"] = double(mesh.faces.size());
    }
}
BENCHMARK(BM_TamvoralSubdivide)->Unit(benchmark::kMillisecond);

struct Vertex {
    float p[3];
    void Clear(void* = nullptr) { p[0] = p[1] = p[2] = 0.0f; }
    void AddWithWeight(const Vertex& src, float weight)
    {
        p[0] += weight * src.p[0];
        p[1] += weight * src.p[1];
        p[2] += weight * src.p[2];
    }
};

std::unique_ptr<Far::TopologyRefiner> makeRefiner(const Torus& t, std::vector<int>& counts)
{
    counts.assign(t.faces.size() / 4, 4);
    Far::TopologyDescriptor desc;
    desc.numVertices = int(t.points.size());
    desc.numFaces = int(counts.size());
    desc.numVertsPerFace = counts.data();
    desc.vertIndicesPerFace = t.faces.data();
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    return std::unique_ptr<Far::TopologyRefiner>(Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, options)));
}

void refineAndInterpolate(Far::TopologyRefiner& refiner, const Torus& t, std::vector<Vertex>& out)
{
    Far::TopologyRefiner::UniformOptions options(1);
    options.fullTopologyInLastLevel = true;
    refiner.RefineUniform(options);
    std::vector<Vertex> base(t.points.size());
    for (std::size_t i = 0; i < t.points.size(); ++i)
        base[i] = Vertex{{t.points[i].x, t.points[i].y, t.points[i].z}};
    out.resize(std::size_t(refiner.GetLevel(1).GetNumVertices()));
    const Vertex* source = base.data();
    Vertex* target = out.data();
    Far::PrimvarRefiner(refiner).Interpolate(1, source, target);
}

// The base topology is built from the face list inside the timing, as a
// caller holding a mesh of its own would have to.
void BM_OpenSubdivCreateRefineInterpolate(benchmark::State& state)
{
    const Torus& t = torus();
    std::vector<int> counts;
    std::vector<Vertex> out;
    for (auto _ : state) {
        std::unique_ptr<Far::TopologyRefiner> refiner = makeRefiner(t, counts);
        refineAndInterpolate(*refiner, t, out);
        benchmark::DoNotOptimize(out.data());
        state.counters["faces"] = double(refiner->GetLevel(1).GetNumFaces());
    }
}
BENCHMARK(BM_OpenSubdivCreateRefineInterpolate)->Unit(benchmark::kMillisecond);

// The base topology already built, like the half-edge mesh above.
void BM_OpenSubdivRefineInterpolate(benchmark::State& state)
{
    const Torus& t = torus();
    std::vector<int> counts;
    std::vector<Vertex> out;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Far::TopologyRefiner> refiner = makeRefiner(t, counts);
        state.ResumeTiming();
        refineAndInterpolate(*refiner, t, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_OpenSubdivRefineInterpolate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tam::bench::runWithRatios(argc, argv,
                                     {{"BM_TamvoralSubdivide", "BM_OpenSubdivCreateRefineInterpolate"},
                                      {"BM_TamvoralSubdivide", "BM_OpenSubdivRefineInterpolate"}});
}
