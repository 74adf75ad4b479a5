// One processor sculpt step on a polygon mesh of a million vertices, as the
// view runs it each frame of a stroke: the Clay brush on the stroke copy and
// the vertex buffer upload that follows it (the view uploads every second
// frame, so the step here is the brush and the compile that uploads). While
// a stroke runs the shown normals follow the sculpted depth on the graphics
// card; the normals of the mesh itself are updated once, when the stroke
// ends, which BM_StrokeEndNormals measures on its own.
//
// The peer is the memory floor of the step: a plain copy of the vertex
// positions the brush touches (a tenth of the mesh).
//
// Needs a display (run under xvfb-run).
#include "BenchGL.h"
#include "SculptStroke.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace tam;
using bench::Setup;
using bench::setup;
using bench::StrokeOnMesh;

void BM_SculptStep(benchmark::State& state)
{
    StrokeOnMesh stroke;
    stroke.step(); // the first touch of the working memory, untimed
    for (auto _ : state) {
        stroke.step();
        gl->glFinish();
    }
    state.counters["touched"] = double(setup().touched.size());
}
BENCHMARK(BM_SculptStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyTouched(benchmark::State& state)
{
    const Setup& s = setup();
    std::vector<vec3> from(s.torus.points), to(s.touched.size());
    for (auto _ : state) {
        std::size_t k = 0;
        for (int i : s.touched)
            to[k++] = from[std::size_t(i)];
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["touched"] = double(s.touched.size());
}
BENCHMARK(BM_CopyTouched)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StrokeEndNormals(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        StrokeOnMesh stroke;
        stroke.step();
        stroke.finish();
        state.ResumeTiming();
        stroke.mesh().compile();
        gl->glFinish();
    }
}
BENCHMARK(BM_StrokeEndNormals)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::runInHiddenContext(argc, argv, "mesh_sculpt_step", {{"BM_SculptStep", "BM_CopyTouched"}});
}
