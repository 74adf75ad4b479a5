// The frame render of the view at 1280 x 720: the whole pipeline (layers,
// composition in the default physically based style, contours, transparency,
// post chain, status text and gizmo) for an empty scene and for 1,000 small
// objects, against a baseline that only clears and copies the same targets.
// The ratio to the baseline is what counts: it is the cost of the pipeline
// over the bare memory traffic of its targets on this driver.
//
// Needs a display (run under xvfb-run).
#include "util/Assert.h"
#include "BenchGL.h"
#include "OpenGL/GLAtom.h"
#include "Viewport/GLView.h"
#include "OpenGL/Rendering.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/Primitives.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Mean seconds per frame of the baseline, set by its benchmark (run first).
double baselineSeconds = 0.0;

std::unique_ptr<tam::GLView> makeView()
{
    auto view = std::make_unique<tam::GLView>(kWidth, kHeight);
    view->resize(kWidth, kHeight);
    // No accumulation: every frame is a full, fresh frame.
    view->PostProcess = tam::PostProcessMode::ppNone;
    return view;
}

// 1,000 cubes of 0.02 world units (about 14 pixels) on a 40 x 25 grid that
// fills the view; each object has its own mesh.
void addSmallObjects(int count)
{
    tam::Scene& scene = tam::Scene::instance();
    const int columns = 40;
    for (int i = 0; i < count; ++i) {
        const double x = -0.8 + 1.6 * double(i % columns) / double(columns - 1);
        const double y = -0.45 + 0.9 * double(i / columns) / double((count - 1) / columns);
        tam::Matrix3<double> scale;
        scale[0][0] = scale[1][1] = scale[2][2] = 0.02;
        const tam::mat34 frame(scale, tam::dvec3(x, y, 0.0));
        tam::Shared<tam::Element> mesh(tam::createCube());
        scene.RootTool->addChild(new tam::Tool(mesh, frame, tam::mat34(), tam::Material()));
    }
}

template <class Frame>
double timeFrames(benchmark::State& state, Frame frame)
{
    // One untimed frame: first uploads and program compiles.
    frame();
    gl->glFinish();
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        gl->glFinish();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
    }
    const double mean = state.iterations() > 0 ? total / double(state.iterations()) : 0.0;
    state.counters["ms_per_frame"] = mean * 1e3;
    return mean;
}

void BM_Baseline_ClearAndCopyTargets(benchmark::State& state)
{
    auto view = makeView();
    baselineSeconds = timeFrames(state, [&] {
        // The layer targets and both image targets cleared, then the image
        // and the layer copied as the pipeline copies them.
        view->clearLayers();
        TAM_ASSERT(view->enableDraw());
        const float zero[4] = {0, 0, 0, 0};
        for (tam::Texture2D* target : view->Targets) {
            gl->glDrawBuffer(GLenum(target->attachment));
            gl->glClearBufferfv(GL_COLOR, 0, zero);
        }
        TAM_ASSERT(view->enableRead());
        gl->glReadBuffer(GLenum(view->currentTarget()->attachment));
        gl->glDrawBuffer(GLenum(view->otherTarget()->attachment));
        gl->glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        tam::FBO::bindDefault(tam::FboBind::Read);
        view->LayersCopy->copyFrom(view->Layers.get());
        tam::FBO::bindDefault(tam::FboBind::Draw);
    });
    view.reset();
}

void pipeline(benchmark::State& state, int objects)
{
    auto view = makeView();
    addSmallObjects(objects);
    const double mean = timeFrames(state, [&] { view->render(); });
    state.counters["objects"] = objects;
    if (baselineSeconds > 0.0)
        state.counters["ratio_to_baseline"] = mean / baselineSeconds;
    view.reset();
}

void BM_FullPipeline_EmptyScene(benchmark::State& state)
{
    pipeline(state, 0);
}

void BM_FullPipeline_1000SmallObjects(benchmark::State& state)
{
    pipeline(state, 1000);
}

} // namespace

BENCHMARK(BM_Baseline_ClearAndCopyTargets)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullPipeline_EmptyScene)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullPipeline_1000SmallObjects)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    return tam::bench::runInHiddenContext(argc, argv, "frame_render", {}, tam::bench::DrawingNeeds::FrameResources);
}
