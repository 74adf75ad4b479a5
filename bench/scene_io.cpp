// Saving and loading a scene that holds one closed mesh of 2,000,000
// triangles, against writing and reading the same number of bytes raw: the
// physical limit of the file system path (page cache, no fsync in either).
// The ratio of the two is the cost of the record code, the checks and, on
// loading, of rebuilding the mesh from its stored half-edges.
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/Predicates.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"

#include <QTemporaryDir>

#include "BenchMain.h"
#include "Torus.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A torus of n x n quads, each split into two triangles.
tam::Mesh* torusMesh(int n)
{
    auto* mesh = new tam::Mesh(0);
    tam::bench::addTorus(*mesh, tam::bench::Torus(n, 3));
    mesh->rebuild(1);
    return mesh;
}

struct Fixture {
    QTemporaryDir dir;
    tam::Scene scene;
    std::string scenePath;
    std::string rawPath;
    std::size_t bytes = 0;

    Fixture()
    {
        tam::exactinit();
        scene.clear(false);
        scene.RootTool->addChild(
            new tam::Tool(tam::Shared<tam::Element>(torusMesh(1000)), tam::mat34(), tam::mat34(), tam::Material()));
        scenePath = dir.filePath(QStringLiteral("torus.tmv")).toStdString();
        rawPath = dir.filePath(QStringLiteral("raw.bin")).toStdString();
        scene.writeScene(scenePath);
        std::ifstream in(scenePath, std::ios::binary | std::ios::ate);
        bytes = std::size_t(in.tellg());
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_SaveScene(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!f.scene.writeScene(f.scenePath))
            state.SkipWithError("writing failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
    state.counters["file_MB"] = double(f.bytes) / 1e6;
}

void BM_WriteRaw(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::vector<char> data(f.bytes, 'x');
    for (auto _ : state) {
        std::ofstream out(f.rawPath, std::ios::binary | std::ios::trunc);
        out.write(data.data(), std::streamsize(data.size()));
        out.close();
        if (!out)
            state.SkipWithError("writing failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

void BM_LoadScene(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        tam::Scene loaded;
        loaded.clear(false);
        if (!loaded.load(f.scenePath) || loaded.RootTool->Children.size() != 1)
            state.SkipWithError("loading failed");
        state.PauseTiming(); // deleting the scene is not part of loading
        loaded.clear(true);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

void BM_ReadRaw(benchmark::State& state)
{
    Fixture& f = fixture();
    {
        std::ofstream out(f.rawPath, std::ios::binary | std::ios::trunc);
        const std::vector<char> data(f.bytes, 'x');
        out.write(data.data(), std::streamsize(data.size()));
    }
    for (auto _ : state) {
        std::ifstream in(f.rawPath, std::ios::binary);
        std::vector<char> data(f.bytes);
        in.read(data.data(), std::streamsize(data.size()));
        benchmark::DoNotOptimize(data.data());
        if (!in)
            state.SkipWithError("reading failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

} // namespace

BENCHMARK(BM_SaveScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteRaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    return tam::bench::runWithRatios(argc, argv, {{"BM_SaveScene", "BM_WriteRaw"}, {"BM_LoadScene", "BM_ReadRaw"}});
}
