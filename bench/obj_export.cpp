// Exporting a large mesh as OBJ against writing the same bytes raw. The mesh
// is the union of the two spheres of about 1,000,000 triangles each of the
// union benchmark (about 1.8M triangles), made once, its normals refreshed
// as drawing it refreshes them. The export formats the
// text and writes it through the safe save; the raw write hands the
// exported file's bytes, read once beforehand, to the same safe save: the
// same temporary file, flush to the disk, rename over an existing file and
// flush of the folder. The difference is the cost of the formatting. The
// export runs on one thread and on four; the load average before and after
// is printed, since the four-thread figure hangs on how many cores are free,
// and the counter "cpu_ms" gives the processor time of the whole process
// (every thread) per run, which a loaded machine disturbs less.
#include "BenchMain.h"
#include "SpherePair.h"

#include "Booleans/MeshBoolean.h"
#include "Scene/Elements/Mesh/MeshObj.h"
#include "io/SafeSave.h"
#include "util/Parallel.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string scratchPath(const char* name)
{
    return "/tmp/tamvoral_bench_" + std::to_string(getpid()) + "_" + name + ".obj";
}

// Null when the union fails.
const tam::Mesh* unionMesh()
{
    static const std::unique_ptr<tam::Mesh> mesh = [] {
        const tam::bench::SpherePair pair(tam::bench::kLargeSegments, tam::bench::kLargeRings);
        std::unique_ptr<tam::Mesh> a = tam::bench::toMesh(pair.a);
        const std::unique_ptr<tam::Mesh> b = tam::bench::toMesh(pair.b);
        if (!tam::meshBoolean(*a, *b, tam::mat34(), tam::mat34(), tam::BooleanOp::Union))
            return std::unique_ptr<tam::Mesh>();
        // The result as the window has it when it is exported: drawn once,
        // so its normals are refreshed.
        a->updateNormals();
        return a;
    }();
    return mesh.get();
}

// The bytes an export of mesh writes; empty when it fails.
std::string exportOf(const tam::Mesh& mesh)
{
    const std::string path = scratchPath("reference");
    std::string text;
    if (tam::exportObj(mesh, path)) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    std::remove(path.c_str());
    return text;
}

// The exported file's bytes, as the raw write hands them over. They must be
// those of a copy, whose normals are worked out again from the positions:
// empty otherwise, which stops both benchmarks.
const std::string& exportedBytes()
{
    static const std::string bytes = [] {
        if (!unionMesh())
            return std::string();
        std::string text = exportOf(*unionMesh());
        if (text != exportOf(tam::Mesh(*unionMesh()))) {
            std::printf("the export of the refreshed mesh differs from that of its copy\n");
            text.clear();
        }
        return text;
    }();
    return bytes;
}

// The exporter's durability without its formatting: the same device, open
// mode and safe save.
bool rawWrite(const std::string& bytes, const std::string& path)
{
    tam::SafeSave save(path);
    QFile file(QString::fromStdString(save.temporaryPath()));
    if (save.temporaryPath().empty() || !file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const bool written = file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    file.close();
    return written && file.error() == QFileDevice::NoError && save.commit();
}

// Processor time of every thread of the process so far, in milliseconds.
double processMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void countBytes(benchmark::State& state)
{
    state.counters["triangles"] = unionMesh() ? double(unionMesh()->TriangleTotal) : 0.0;
    state.counters["MB"] = double(exportedBytes().size()) / 1e6;
}

void BM_ExportObj(benchmark::State& state)
{
    if (!unionMesh()) {
        state.SkipWithError("the union failed");
        return;
    }
    if (exportedBytes().empty()) {
        state.SkipWithError("no exported bytes");
        return;
    }
    const tam::Mesh& mesh = *unionMesh();
    const std::string path = scratchPath("export");
    tam::bench::FaultMeter faults;
    faults.resume();
    const double cpu = processMilliseconds();
    for (auto _ : state)
        tam::withThreads(int(state.range(0)), [&] {
            if (!tam::exportObj(mesh, path))
                state.SkipWithError("export failed");
        });
    state.counters["cpu_ms"] = benchmark::Counter(processMilliseconds() - cpu, benchmark::Counter::kAvgIterations);
    faults.report(state);
    countBytes(state);
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportObj)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawWriteObj(benchmark::State& state)
{
    const std::string& bytes = exportedBytes();
    if (bytes.empty()) {
        state.SkipWithError("no exported bytes");
        return;
    }
    const std::string path = scratchPath("raw");
    tam::bench::FaultMeter faults;
    faults.resume();
    const double cpu = processMilliseconds();
    for (auto _ : state)
        if (!rawWrite(bytes, path))
            state.SkipWithError("raw write failed");
    state.counters["cpu_ms"] = benchmark::Counter(processMilliseconds() - cpu, benchmark::Counter::kAvgIterations);
    faults.report(state);
    countBytes(state);
    std::remove(path.c_str());
}
BENCHMARK(BM_RawWriteObj)->Unit(benchmark::kMillisecond)->UseRealTime();

void printLoad(const char* when)
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    tam::bench::choosePolicy(argc, argv);
    printLoad("before");
    const int result = tam::bench::runWithRatios(
        argc, argv, {{"BM_ExportObj/threads:1", "BM_RawWriteObj"}, {"BM_ExportObj/threads:4", "BM_RawWriteObj"}});
    printLoad("after");
    return result;
}
