// One brush step of each deformer kernel on about a million points, with a
// brush that covers about a tenth of them, against a plain copy of the same
// points (the memory floor: every kernel reads and writes each point once).
// "per_moved" is the time per point the brush moves.
#include "Deformers/Deformers.h"

#include "BenchMain.h"
#include "Torus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tam;

struct Setup {
    std::vector<vec3> points; // the torus' vertices, 1,000,000
    std::vector<vec3> work;   // what the kernels deform, reset before each step
    vec3 centre, normal, drag;
    float radius = 0;
    int inside = 0; // points within the radius
};

// The radius about the centre that holds a tenth of the points.
float tenthRadius(const std::vector<vec3>& points, const vec3& centre)
{
    std::vector<float> d;
    d.reserve(points.size());
    for (const vec3& p : points)
        d.push_back((p - centre).lengthSquared());
    std::nth_element(d.begin(), d.begin() + std::ptrdiff_t(d.size() / 10), d.end());
    return std::sqrt(d[d.size() / 10]);
}

const Setup& setup()
{
    static const Setup s = [] {
        Setup t;
        t.points = bench::Torus(1000, 4).points;
        t.work = t.points;
        t.centre = vec3(2.7f, 0, 0); // on the outer equator
        t.normal = vec3(1, 0, 0);
        t.radius = tenthRadius(t.points, t.centre);
        t.drag = vec3(0, 0.1f, 0.05f) * t.radius;
        for (const vec3& p : t.points)
            t.inside += (p - t.centre).lengthSquared() < t.radius * t.radius;
        return t;
    }();
    return s;
}

class Ramp : public StampImage {
public:
    int width() const override { return 64; }
    int height() const override { return 64; }
    float maxValue() const override { return 255.0f; }
    float sample(float x, float y) const override { return std::min(255.0f, (x + y) * 2.0f); }
};

using Step = std::function<void(int n, vec3* points, const Setup& s)>;

void runStep(benchmark::State& state, const Step& step)
{
    Setup& s = const_cast<Setup&>(setup());
    const int n = int(s.points.size());
    step(n, s.work.data(), s); // first touch of the scratch memory, untimed
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(s.points.begin(), s.points.end(), s.work.begin());
        state.ResumeTiming();
        step(n, s.work.data(), s);
        benchmark::DoNotOptimize(s.work.data());
        benchmark::ClobberMemory();
    }
    state.counters["moved"] = double(s.inside);
    state.counters["per_moved"] = benchmark::Counter(double(s.inside), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

void BM_PlainCopy(benchmark::State& state)
{
    // From the points just reset, as the kernels read them.
    std::vector<vec3> target(setup().points.size());
    runStep(state, [&](int n, vec3* p, const Setup&) { std::copy(p, p + n, target.begin()); });
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_AddSub(benchmark::State& state)
{
    runStep(state, [](int n, vec3* p, const Setup& s) {
        deformerAddSub(n, p, {s.centre}, {s.normal}, s.radius, 0.3f, 0.5f, 0.5f, true);
    });
}
BENCHMARK(BM_AddSub)->Unit(benchmark::kMillisecond);

void BM_AddSubDir(benchmark::State& state)
{
    runStep(state, [](int n, vec3* p, const Setup& s) {
        deformerAddSubDir(n, p, {s.centre}, {s.drag}, {s.normal}, s.radius, 0.0f, 0.5f, 0.5f, true);
    });
}
BENCHMARK(BM_AddSubDir)->Unit(benchmark::kMillisecond);

void BM_AddSubStamp(benchmark::State& state)
{
    static const Ramp image;
    runStep(state, [](int n, vec3* p, const Setup& s) {
        const vec3 span = vec3(0, 0.7071f, 0) * s.radius; // R = the brush radius
        deformerAddSubStamp(n, p, {s.centre}, {span}, {s.normal}, {false}, image, 0.5f, true, true);
    });
}
BENCHMARK(BM_AddSubStamp)->Unit(benchmark::kMillisecond);

void BM_Crease(benchmark::State& state)
{
    runStep(state, [](int n, vec3* p, const Setup& s) {
        deformerCrease(n, p, {s.centre}, {s.drag}, {s.normal}, s.radius, 0.3f, 0.5f, false);
    });
}
BENCHMARK(BM_Crease)->Unit(benchmark::kMillisecond);

void BM_Deform(benchmark::State& state)
{
    runStep(state, [](int n, vec3* p, const Setup& s) { deformerDeform(n, p, {s.centre}, {s.drag}, s.radius, 0.3f); });
}
BENCHMARK(BM_Deform)->Unit(benchmark::kMillisecond);

void BM_DeformVolume(benchmark::State& state)
{
    runStep(state, [](int n, vec3* p, const Setup& s) {
        deformerDeformVolume(n, p, {s.centre}, {frameFromNormal(s.drag, false)}, s.drag.length(), s.radius);
    });
}
BENCHMARK(BM_DeformVolume)->Unit(benchmark::kMillisecond);

void BM_Pinch(benchmark::State& state)
{
    runStep(state, [](int n, vec3* p, const Setup& s) { deformerPinch(n, p, {s.centre}, 0.1f, s.radius); });
}
BENCHMARK(BM_Pinch)->Unit(benchmark::kMillisecond);

void BM_Twist(benchmark::State& state)
{
    runStep(state, [](int n, vec3* p, const Setup& s) {
        deformerTwist(n, p, {s.centre}, {s.normal}, s.radius, std::cos(0.1f), std::sin(0.1f));
    });
}
BENCHMARK(BM_Twist)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::RatioPairs pairs;
    for (const char* k : {"BM_AddSub", "BM_AddSubDir", "BM_AddSubStamp", "BM_Crease", "BM_Deform", "BM_DeformVolume",
                          "BM_Pinch", "BM_Twist"})
        pairs.emplace_back(k, "BM_PlainCopy");
    return bench::runWithRatios(argc, argv, pairs);
}
