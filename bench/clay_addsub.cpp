// One Add brush step on a clay of about a million vertices on the graphics
// card (the pass over every vertex texel and the addition into the
// positions, waited for with glFinish), against the processor kernel of the
// same brush on the same points. The brush covers about a tenth of the grid.
// Under llvmpipe both run on the processor, so the ratio there says little
// about a real graphics card; absolute times only mean something on one.
//
// Needs a display (run under xvfb-run).
#include "util/Assert.h"
#include "BenchGL.h"
#include "Deformers/Deformers.h"
#include "OpenGL/FBO.h"
#include "OpenGL/GLAtom.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/ClayGL.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 1000; // quads per side: 1,002,001 vertices
const float kRadius = float(kSide) * std::sqrt(0.1f / 3.14159265f);

tam::Mesh* gridMesh()
{
    auto* m = new tam::Mesh;
    const int n = kSide;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            m->addVertex(tam::vec3(float(x), float(y), 0.0f));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = x + (n + 1) * y;
            m->addFace({a, a + 1, a + n + 2, a + n + 1});
        }
    m->rebuild(tam::BoundsMode::BoxOnly);
    return m;
}

const std::vector<tam::vec3> kCentres = {tam::vec3(kSide * 0.5f, kSide * 0.5f, 0.0f)};
const std::vector<tam::vec3> kNormals = {tam::vec3(0.0f, 0.0f, 1.0f)};

void BM_ClayAddSubPass(benchmark::State& state)
{
    std::unique_ptr<tam::Mesh> mesh(gridMesh());
    tam::Clay clay(*mesh);
    mesh.reset();
    TAM_ASSERT(clay.compile());
    const auto step = [&] {
        tam::DrawStateKeeper keep;
        TAM_ASSERT(clay.fboV->enableDraw());
        gl->glViewport(0, 0, clay.fboV->Width, clay.fboV->Height);
        tam::switchOffTests();
        clay.addSub(kCentres, kNormals, kRadius, 0.3f, 0.01f, 1.0f, true);
        clay.applyDeformations();
        tam::FBO::bindDefault(tam::FboBind::Draw);
        gl->glFinish();
    };
    step(); // first use: program compiles
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["vertices"] = double(clay.verts.size());
}

void BM_KernelAddSub(benchmark::State& state)
{
    std::unique_ptr<tam::Mesh> mesh(gridMesh());
    std::vector<tam::vec3> points;
    for (const auto& v : mesh->verts)
        points.push_back(v.position);
    mesh.reset();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tam::deformerAddSub(int(points.size()), points.data(), kCentres, kNormals, kRadius, 0.3f, 0.01f, 1.0f, true);
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["vertices"] = double(points.size());
}

} // namespace

BENCHMARK(BM_ClayAddSubPass)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_KernelAddSub)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    return tam::bench::runInHiddenContext(argc, argv, "clay_addsub", {{"BM_ClayAddSubPass", "BM_KernelAddSub"}});
}
