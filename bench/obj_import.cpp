// Importing a large OBJ file: a closed torus of 2,000,000 triangles with one
// normal per vertex ("f a//a b//b c//c"), written once to a temporary file.
// The import reads, parses and builds the half-edge mesh with its twins,
// sharp marks, components and bounds; tinyobjloader, the peer, parses into
// flat attribute and index arrays.
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshObj.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRings = 1000; // 2 n^2 triangles

const std::string& objPath()
{
    static const std::string path = [] {
        const std::string p = "/tmp/tamvoral_bench_" + std::to_string(getpid()) + ".obj";
        std::ofstream out(p);
        const int n = kRings;
        const double step = 6.283185307179586 / n;
        char line[128];
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const double u = i * step, v = j * step, r = 2.0 + 0.7 * std::cos(v);
                std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", r * std::cos(u), r * std::sin(u),
                              0.7 * std::sin(v));
                out << line;
            }
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const double u = i * step, v = j * step;
                std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", std::cos(v) * std::cos(u),
                              std::cos(v) * std::sin(u), std::sin(v));
                out << line;
            }
        }
        auto at = [n](int i, int j) { return (i % n) * n + (j % n) + 1; };
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                std::snprintf(line, sizeof line, "f %d//%d %d//%d %d//%d\nf %d//%d %d//%d %d//%d\n", a, a, b, b, c, c,
                              a, a, c, c, d, d);
                out << line;
            }
        }
        return p;
    }();
    return path;
}

void importTamvoral(bool ignoreNormals, benchmark::State* state)
{
    tam::Mesh mesh;
    if (!tam::importObj(mesh, objPath(), ignoreNormals) && state)
        state->SkipWithError("import failed");
    benchmark::DoNotOptimize(mesh.edges[0].twin);
    if (state)
        state->counters["triangles"] = double(mesh.TriangleTotal);
}

// Each benchmark first runs once untimed, so that neither side pays for the
// first touch of fresh memory or of the file in its measurement.
void BM_TamvoralImportObj(benchmark::State& state)
{
    importTamvoral(false, nullptr);
    for (auto _ : state)
        importTamvoral(false, &state);
}
BENCHMARK(BM_TamvoralImportObj)->Unit(benchmark::kMillisecond);

void BM_TamvoralImportObjIgnoringNormals(benchmark::State& state)
{
    importTamvoral(true, nullptr);
    for (auto _ : state)
        importTamvoral(true, &state);
}
BENCHMARK(BM_TamvoralImportObjIgnoringNormals)->Unit(benchmark::kMillisecond);

void importTinyObj(benchmark::State* state)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    const bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, objPath().c_str());
    if (!ok && state)
        state->SkipWithError("tinyobjloader failed");
    benchmark::DoNotOptimize(attrib.vertices.data());
    if (state) {
        std::size_t triangles = 0;
        for (const tinyobj::shape_t& s : shapes)
            triangles += s.mesh.num_face_vertices.size();
        state->counters["triangles"] = double(triangles);
    }
}

void BM_TinyObjLoaderLoadObj(benchmark::State& state)
{
    importTinyObj(nullptr);
    for (auto _ : state)
        importTinyObj(&state);
}
BENCHMARK(BM_TinyObjLoaderLoadObj)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result =
        tam::bench::runKeepingFreedMemory(argc, argv, {{"BM_TamvoralImportObj", "BM_TinyObjLoaderLoadObj"}});
    std::remove(objPath().c_str());
    return result;
}
