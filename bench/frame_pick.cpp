// The pick of one frame: what the view reads back under the cursor each
// frame (the curve flags of the small window about the cursor, its depths
// when a curve lies within it, then the depth and stencil, normal, object ids
// and component ids of the picked pixel), on an object at the centre of a
// 1280 x 720 view. The peer is a plain read-back of single pixels (the six
// the pick read when it drew its search window) and nothing else: every
// read-back waits for the drawing before it, which is what a pick costs on
// any driver.
//
// Needs a display (run under xvfb-run).
#include "BenchGL.h"
#include "OpenGL/ReadPixel.h"
#include "OpenGL/Rendering.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/Primitives.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "input/InteractionTypes.h"
#include "util/Assert.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>
#include <memory>

namespace {

using namespace tam;

constexpr int kWidth = 1280, kHeight = 720;

// Lines through the cube's middle along the three axes: the one along the
// view sticks out towards the camera right under the cursor, so curve pixels
// lie within the pick's search window.
void addCurvesAcross()
{
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<vec3> p;
        for (float t : {-0.8f, -0.3f, 0.3f, 0.8f}) {
            vec3 q(0.0f, 0.0f, 0.25f);
            q[axis] += t;
            p.push_back(q);
        }
        Shared<Element> curve(new Curve(p, false, BoundsMode::BoxOnly));
        Scene::instance().RootTool->addChild(new Tool(curve, mat34(), mat34(), Material()));
    }
}

// A view that drew one frame of a cube under the cursor at its centre.
std::unique_ptr<GLView> viewOverACube(bool withCurves = false)
{
    auto view = std::make_unique<GLView>(kWidth, kHeight);
    view->resize(kWidth, kHeight);
    view->PostProcess = PostProcessMode::ppNone;
    Matrix3<double> scale;
    scale[0][0] = scale[1][1] = scale[2][2] = 0.5;
    Shared<Element> cube(createCube());
    Scene::instance().RootTool->addChild(new Tool(cube, mat34(scale, dvec3(-0.25, -0.25, 0.0)), mat34(), Material()));
    if (withCurves)
        addCurvesAcross();
    view->render();
    gl->glFinish();
    // The frame polled the cursor; the picks read under the middle of what
    // the cube covers.
    std::vector<uint8_t> stencil(std::size_t(kWidth) * kHeight);
    TAM_ASSERT(view->Layers->enableRead());
    gl->glReadPixels(0, 0, kWidth, kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    FBO::bindDefault(FboBind::Read);
    int box[4] = {kWidth, kHeight, -1, -1};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (stencil[std::size_t(y) * kWidth + std::size_t(x)]) {
                box[0] = std::min(box[0], x);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
    view->MouseX = (box[0] + box[2]) / 2;
    view->MouseY = (box[1] + box[3]) / 2;
    return view;
}

// Without a curve pixel near the cursor the pick reads the window's flags and
// the picked pixel; with one, it reads the window's depths and searches them
// as well.
void BM_FramePick(benchmark::State& state)
{
    auto view = viewOverACube(state.range(0) != 0);
    if (state.range(0) != 0 && !view->curveNearCursor(*view->Layers)) {
        state.SkipWithError("no curve pixel near the cursor");
        return;
    }
    const PickSample first = view->pickAtMouse(PickProjection::pjOnObject, nullptr);
    if (!first.Hit) {
        state.SkipWithError("the pick missed the cube");
        return;
    }
    for (auto _ : state) {
        const PickSample s = view->pickAtMouse(PickProjection::pjOnObject, nullptr);
        benchmark::DoNotOptimize(s.Ids[0]);
    }
    view.reset();
    Scene::instance().clear(true);
}
BENCHMARK(BM_FramePick)->ArgName("curve")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainReadBack(benchmark::State& state)
{
    auto view = viewOverACube();
    const int x = view->MouseX, y = view->MouseY, r = view->SelectionRadius;
    GLLayer& layer = *view->Layers;
    for (auto _ : state) {
        TAM_ASSERT(view->SelectionWindow->enableRead());
        gl->glReadBuffer(GLenum(view->SelectionWindow->texture.back()->attachment));
        Ints4 sum = readPixel<Ints4>(r, r, GL_RG_INTEGER, GL_INT);
        TAM_ASSERT(layer.enableRead());
        sum.v[0] += readPixel<uint8_t>(x, y, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);
        sum.v[1] += int(readPixel<float>(x, y, GL_DEPTH_COMPONENT, GL_FLOAT));
        gl->glReadBuffer(GLenum(layer.Normal->attachment));
        sum.v[2] += readPixel<Ints4>(x, y, GL_RGBA, GL_FLOAT).v[0];
        gl->glReadBuffer(GLenum(layer.ObjectItemsElement->attachment));
        sum.v[3] += readPixel<Ints4>(x, y, GL_RGBA_INTEGER, GL_INT).v[0];
        gl->glReadBuffer(GLenum(layer.ComponentPatchFaces->attachment));
        sum.v[0] += readPixel<Ints4>(x, y, GL_RGBA_INTEGER, GL_INT).v[0];
        FBO::bindDefault(FboBind::Read);
        benchmark::DoNotOptimize(sum);
    }
    view.reset();
    Scene::instance().clear(true);
}
BENCHMARK(BM_PlainReadBack)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::runInHiddenContext(
        argc, argv, "frame_pick",
        {{"BM_FramePick/curve:0", "BM_PlainReadBack"}, {"BM_FramePick/curve:1", "BM_PlainReadBack"}},
        bench::DrawingNeeds::FrameResources);
}
