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
#include "Torus.h"
#include "input/Sculptor.h"
#include "input/InteractionTypes.h"
#include "Scene/Elements/Mesh/Mesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace tam;

struct Setup {
    bench::Torus torus{1000, 4};    // 1,000,000 vertices
    vec3 centre = vec3(2.7f, 0, 0); // on the outer equator
    vec3 normal = vec3(1, 0, 0);
    float radius = 0; // holds a tenth of the vertices
    std::vector<int> touched;
};

const Setup& setup()
{
    static const Setup s = [] {
        Setup t;
        std::vector<float> d;
        for (const vec3& p : t.torus.points)
            d.push_back((p - t.centre).lengthSquared());
        std::vector<float> sorted = d;
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 10), sorted.end());
        t.radius = std::sqrt(sorted[sorted.size() / 10]);
        for (int i = 0; i < int(d.size()); ++i)
            if (d[std::size_t(i)] < t.radius * t.radius)
                t.touched.push_back(i);
        return t;
    }();
    return s;
}

BrushPoint sample(const vec3& position, const Setup& s)
{
    BrushPoint p;
    p.position = position;
    p.normal = s.normal;
    p.radius = s.radius;
    return p;
}

// A mesh of the torus with its buffers made, and a running Clay stroke on it.
class StrokeOnMesh {
public:
    StrokeOnMesh()
    {
        const Setup& s = setup();
        mesh_ = new Mesh;
        element_ = Shared<Element>(mesh_);
        bench::addTorus(*mesh_, s.torus);
        mesh_->rebuild(BoundsMode::BoxOnly);
        mesh_->compile();
        stroke_.Mode = SculptMode::smClay;
        stroke_.Axis = s.normal;
        list_.push_back(&stroke_);
        stroke_.start();
        stroke_.Points.push_back(sample(s.centre, s));
        mesh_->sculpt(list_, element_, nullptr);
        uploadPositions();
        stroke_.update();
    }

    // One frame of the stroke: the pointer moves a little up and back down,
    // so that every step touches the same region.
    void step()
    {
        const Setup& s = setup();
        const float dy = (++steps_ % 2 ? 0.02f : -0.02f) * s.radius;
        stroke_.Points.push_back(sample(s.centre + vec3(0, dy, 0), s));
        mesh_->sculpt(list_, element_, nullptr);
        uploadPositions();
    }

    // The end of the stroke: the write-back and the normals of the mesh.
    void finish()
    {
        stroke_.finish();
        stroke_.Points.push_back(sample(setup().centre, setup()));
        mesh_->sculpt(list_, element_, nullptr);
    }

    Mesh& mesh() { return *mesh_; }

private:
    // The view compiles the element each frame; while a stroke runs every
    // second compile uploads the positions of the stroke copy.
    void uploadPositions()
    {
        mesh_->compile();
        mesh_->compile();
    }

    Mesh* mesh_ = nullptr;
    Shared<Element> element_;
    Sculptor stroke_;
    StrokeList list_;
    int steps_ = 0;
};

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
