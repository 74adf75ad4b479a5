// The undo and the redo of a finished sculpt stroke on a polygon mesh of a
// million vertices, each with the compile that shows it (normals and vertex
// buffers), against the stroke's own last step: the Clay brush on a tenth of
// the vertices and the upload that follows it (mesh_sculpt_step.cpp). The
// undo and the redo refresh only the region the stroke moved, and copy in
// the normals the command keeps of the state they lead to.
//
// Needs a display (run under xvfb-run).
#include "BenchGL.h"
#include "SculptStroke.h"
#include "Scene/SceneHistory.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tam;
using bench::StrokeOnMesh;

// The stroke's last step, before the stroke ends.
void BM_StrokeLastStep(benchmark::State& state)
{
    StrokeOnMesh stroke;
    stroke.step(); // the first touch of the working memory, untimed
    for (auto _ : state) {
        stroke.step();
        gl->glFinish();
    }
}
BENCHMARK(BM_StrokeLastStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// A finished stroke, shown; the history holds its command.
struct FinishedStroke {
    StrokeOnMesh stroke;
    FinishedStroke()
    {
        History::instance().clear();
        stroke.step();
        stroke.finish();
        stroke.mesh().compile();
    }
    ~FinishedStroke() { History::instance().clear(); }

    // One undo or redo and the compile that shows it.
    void exchange(bool undo)
    {
        if (undo)
            History::instance().undo();
        else
            History::instance().redo();
        stroke.mesh().compile();
        gl->glFinish();
    }
};

// Undo (or redo) timed, the other one untimed between them.
void timeExchange(benchmark::State& state, bool undo)
{
    FinishedStroke f;
    if (!undo)
        f.exchange(true);
    for (auto _ : state) {
        f.exchange(undo);
        state.PauseTiming();
        f.exchange(!undo);
        state.ResumeTiming();
    }
}

// The first undo of a stroke just shown: the stroke's end taught the
// command what later swaps take from it.
void BM_FirstUndoStroke(benchmark::State& state)
{
    FinishedStroke f;
    for (auto _ : state) {
        state.PauseTiming();
        f.stroke.restart();
        f.stroke.step();
        f.stroke.finish();
        f.stroke.mesh().compile();
        gl->glFinish();
        state.ResumeTiming();
        f.exchange(true);
    }
}
BENCHMARK(BM_FirstUndoStroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UndoStroke(benchmark::State& state)
{
    timeExchange(state, true);
}
BENCHMARK(BM_UndoStroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RedoStroke(benchmark::State& state)
{
    timeExchange(state, false);
}
BENCHMARK(BM_RedoStroke)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::runInHiddenContext(argc, argv, "mesh_stroke_undo",
                                     {{"BM_UndoStroke", "BM_StrokeLastStep"},
                                      {"BM_RedoStroke", "BM_StrokeLastStep"},
                                      {"BM_FirstUndoStroke", "BM_StrokeLastStep"}});
}
