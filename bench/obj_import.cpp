// Importing a large OBJ file: a closed torus of 2,000,000 triangles, written
// once to a temporary file in two forms: with one normal per vertex
// ("vn" lines, "f a//a b//b c//c") and plain ("f a b c"). The import reads,
// parses and builds the half-edge mesh with its twins, sharp marks,
// components and bounds; tinyobjloader, the peer, parses into flat attribute
// and index arrays. Our import takes only the normal indices, while the peer
// also parses every "vn" coordinate, so the plain file is the like-for-like
// comparison and both are reported.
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

// 1000 rings of 1000 points give 1,000,000 vertices and as many quads, each cut into two
// triangles.
constexpr int kRings = 1000; // 2 n^2 triangles

// Writes one form of the torus and returns its path. Vertices go out ring by ring, so the position
// of a vertex in the file follows from its two grid indices alone, and the faces rely on that
// order.
std::string writeTorusObj(bool withNormals)
{
    // The process id keeps concurrent runs apart, and the suffix keeps the two forms apart.
    const std::string p =
        "/tmp/tamvoral_bench_" + std::to_string(getpid()) + (withNormals ? "_normals" : "_plain") + ".obj";
    std::ofstream out(p);
    const int n = kRings;
    const double step = 6.283185307179586 / n;
    // Must hold the longest text formatted below, the pair of faces with normals: with seven-digit
    // indices that is 106 characters and the terminator. Nine-digit indices would need 130 and be
    // cut short.
    char line[128];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // The distance from the axis stays between 1.3 and 2.7, so the tube never meets
            // itself.
            const double u = i * step, v = j * step, r = 2.0 + 0.7 * std::cos(v);
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", r * std::cos(u), r * std::sin(u), 0.7 * std::sin(v));
            out << line;
        }
    }
    // Runs the same i, j order as the vertices, so normal k belongs to vertex k and a face can
    // give one index for both.
    for (int i = 0; withNormals && i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double u = i * step, v = j * step;
            std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", std::cos(v) * std::cos(u),
                          std::cos(v) * std::sin(u), std::sin(v));
            out << line;
        }
    }
    // The modulo closes the surface in both directions, and the 1 is added because OBJ counts from
    // one: for n = 1000, at(999, 999) is 1000000 and at(1000, 0) is 1 again.
    auto at = [n](int i, int j) { return (i % n) * n + (j % n) + 1; };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Corners of one quad, cut along a-c. The first triangle runs that edge from c to a
            // and the second from a to c, so the two halves can pair as twins. The order turns
            // outward, in agreement with the normals.
            const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (withNormals)
                std::snprintf(line, sizeof line, "f %d//%d %d//%d %d//%d\nf %d//%d %d//%d %d//%d\n", a, a, b, b, c, c,
                              a, a, c, c, d, d);
            else
                std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b, c, a, c, d);
            out << line;
        }
    }
    return p;
}

// The first call writes both files, whichever form it asks for; later calls only return the stored
// path.
const std::string& objPath(bool withNormals)
{
    static const std::string normals = writeTorusObj(true);
    static const std::string plain = writeTorusObj(false);
    return withNormals ? normals : plain;
}

// The mesh is local, so freeing it is timed along with the import.
void importTamvoral(const std::string& path, bool ignoreNormals, benchmark::State& state)
{
    tam::Mesh mesh;
    if (!tam::importObj(mesh, path, ignoreNormals))
        state.SkipWithError("import failed");
    benchmark::DoNotOptimize(mesh.edges[0].twin);
    state.counters["triangles"] = double(mesh.TriangleTotal);
}

void BM_TamvoralImportObj(benchmark::State& state)
{
    tam::bench::FaultMeter faults;
    faults.resume();
    for (auto _ : state)
        importTamvoral(objPath(true), false, state);
    faults.report(state);
}
BENCHMARK(BM_TamvoralImportObj)->Unit(benchmark::kMillisecond);

// Reads the same file as the benchmark above, so the gap between the two is what using the normals
// costs.
void BM_TamvoralImportObjIgnoringNormals(benchmark::State& state)
{
    tam::bench::FaultMeter faults;
    faults.resume();
    for (auto _ : state)
        importTamvoral(objPath(true), true, state);
    faults.report(state);
}
BENCHMARK(BM_TamvoralImportObjIgnoringNormals)->Unit(benchmark::kMillisecond);

void BM_TamvoralImportObjPlain(benchmark::State& state)
{
    tam::bench::FaultMeter faults;
    faults.resume();
    for (auto _ : state)
        importTamvoral(objPath(false), false, state);
    faults.report(state);
}
BENCHMARK(BM_TamvoralImportObjPlain)->Unit(benchmark::kMillisecond);

void importTinyObj(const std::string& path, benchmark::State& state)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str()))
        state.SkipWithError("tinyobjloader failed");
    benchmark::DoNotOptimize(attrib.vertices.data());
    // Each shape holds one entry per face, and the faces are all triangles, so the sizes add up to
    // the triangle count.
    std::size_t triangles = 0;
    for (const tinyobj::shape_t& s : shapes)
        triangles += s.mesh.num_face_vertices.size();
    state.counters["triangles"] = double(triangles);
}

void BM_TinyObjLoaderLoadObj(benchmark::State& state)
{
    tam::bench::FaultMeter faults;
    faults.resume();
    for (auto _ : state)
        importTinyObj(objPath(true), state);
    faults.report(state);
}
BENCHMARK(BM_TinyObjLoaderLoadObj)->Unit(benchmark::kMillisecond);

void BM_TinyObjLoaderLoadObjPlain(benchmark::State& state)
{
    tam::bench::FaultMeter faults;
    faults.resume();
    for (auto _ : state)
        importTinyObj(objPath(false), state);
    faults.report(state);
}
BENCHMARK(BM_TinyObjLoaderLoadObjPlain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = tam::bench::runWithRatios(argc, argv,
                                                 {{"BM_TamvoralImportObj", "BM_TinyObjLoaderLoadObj"},
                                                  {"BM_TamvoralImportObjPlain", "BM_TinyObjLoaderLoadObjPlain"}});
    // Removal comes after the last benchmark, because objPath never writes a file a second time.
    std::remove(objPath(true).c_str());
    std::remove(objPath(false).c_str());
    return result;
}
