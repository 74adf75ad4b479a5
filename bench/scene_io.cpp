// Saving and loading a scene that holds one closed mesh of 2,000,000
// triangles, against writing and reading the same number of bytes raw: the
// physical limit of the file system path. A scene save goes to a temporary
// file that is flushed to the disk and then renamed over the scene, so that
// a crash never leaves a half-written scene; the raw write is measured both
// plain (page cache only) and with the same durability (temporary file,
// fsync, rename). The durable one is the like-for-like peer of the save.
// The ratio is the cost of the record code, the checks and, on loading, of
// rebuilding the mesh from its stored half-edges. The library
// peer is OpenMesh writing and reading the same mesh in its own binary
// format (".om"), rebuilding its half-edges as it reads. The chain from an
// OBJ file of the same torus ("f a b c" lines) to a saved and loaded scene
// is compared with OpenMesh reading that file, writing ".om" and reading it
// back.
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshObj.h"
#include "Scene/Elements/Mesh/Predicates.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"

#include <QTemporaryDir>

// GCC 12 sees OpenMesh's default-constructed points through inlined
// property containers as possibly uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The reader and writer registry must come before the mesh kernel.
#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

#include "BenchMain.h"
#include "Torus.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using OmMesh = OpenMesh::TriMesh_ArrayKernelT<>;

constexpr int kRings = 1000; // 2 n^2 triangles

// A torus of n x n quads, each split into two triangles.
tam::Mesh* torusMesh(const tam::bench::Torus& t)
{
    auto* mesh = new tam::Mesh(tam::AttributeLayout::None);
    tam::bench::addTorus(*mesh, t);
    mesh->rebuild(tam::BoundsMode::Centroid);
    return mesh;
}

// The same torus in OpenMesh's triangle mesh.
void buildOmTorus(OmMesh& mesh, const tam::bench::Torus& t)
{
    mesh.reserve(t.points.size(), t.faces.size() / 2, t.faces.size() / 3);
    std::vector<OmMesh::VertexHandle> handles;
    handles.reserve(t.points.size());
    for (const tam::vec3& p : t.points)
        handles.push_back(mesh.add_vertex(OmMesh::Point(p.x, p.y, p.z)));
    for (std::size_t k = 0; k < t.faces.size(); k += 3)
        mesh.add_face(handles[std::size_t(t.faces[k])], handles[std::size_t(t.faces[k + 1])],
                      handles[std::size_t(t.faces[k + 2])]);
}

// The torus as an OBJ file: positions with six decimals, plain faces.
void writeObj(const tam::bench::Torus& t, const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        return;
    for (const tam::vec3& p : t.points)
        std::fprintf(out, "v %.6f %.6f %.6f\n", double(p.x), double(p.y), double(p.z));
    for (std::size_t k = 0; k < t.faces.size(); k += 3)
        std::fprintf(out, "f %d %d %d\n", t.faces[k] + 1, t.faces[k + 1] + 1, t.faces[k + 2] + 1);
    std::fclose(out);
}

struct Fixture {
    QTemporaryDir dir;
    tam::Scene scene;
    std::string scenePath;
    std::string rawPath;
    std::string omPath;
    std::string objPath;
    std::string chainScenePath;
    std::string chainOmPath;
    std::size_t bytes = 0;
    OmMesh omMesh;

    Fixture()
    {
        tam::exactinit();
        const tam::bench::Torus torus(kRings, 3);
        scene.clear(false);
        scene.RootTool->addChild(
            new tam::Tool(tam::Shared<tam::Element>(torusMesh(torus)), tam::mat34(), tam::mat34(), tam::Material()));
        scenePath = dir.filePath(QStringLiteral("torus.tmv")).toStdString();
        rawPath = dir.filePath(QStringLiteral("raw.bin")).toStdString();
        omPath = dir.filePath(QStringLiteral("torus.om")).toStdString();
        objPath = dir.filePath(QStringLiteral("torus.obj")).toStdString();
        chainScenePath = dir.filePath(QStringLiteral("chain.tmv")).toStdString();
        chainOmPath = dir.filePath(QStringLiteral("chain.om")).toStdString();
        writeObj(torus, objPath);
        scene.writeScene(scenePath);
        std::ifstream in(scenePath, std::ios::binary | std::ios::ate);
        bytes = std::size_t(in.tellg());
        buildOmTorus(omMesh, torus);
        OpenMesh::IO::write_mesh(omMesh, omPath, OpenMesh::IO::Options::Binary);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_SaveScene(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!f.scene.writeScene(f.scenePath))
            state.SkipWithError("writing failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
    state.counters["file_MB"] = double(f.bytes) / 1e6;
}

void BM_WriteRaw(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::vector<char> data(f.bytes, 'x');
    for (auto _ : state) {
        std::ofstream out(f.rawPath, std::ios::binary | std::ios::trunc);
        out.write(data.data(), std::streamsize(data.size()));
        out.close();
        if (!out)
            state.SkipWithError("writing failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

// The raw bytes written as a save writes them: a temporary file next to the
// target, flushed to the disk, then renamed over the target.
void BM_WriteRawDurable(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::vector<char> data(f.bytes, 'x');
    const std::string temporary = f.rawPath + ".saving";
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = fd >= 0;
        std::size_t done = 0;
        while (ok && done < data.size()) {
            const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
            ok = n > 0;
            done += ok ? std::size_t(n) : 0;
        }
        ok = ok && ::fsync(fd) == 0;
        ok = (fd >= 0 && ::close(fd) == 0) && ok;
        ok = ok && std::rename(temporary.c_str(), f.rawPath.c_str()) == 0;
        if (!ok)
            state.SkipWithError("writing failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

void BM_LoadScene(benchmark::State& state)
{
    Fixture& f = fixture();
    tam::bench::FaultMeter faults;
    for (auto _ : state) {
        faults.resume();
        tam::Scene loaded;
        loaded.clear(false);
        if (!loaded.load(f.scenePath) || loaded.RootTool->Children.size() != 1)
            state.SkipWithError("loading failed");
        faults.pause();
        state.PauseTiming(); // deleting the scene is not part of loading
        loaded.clear(true);
        state.ResumeTiming();
    }
    faults.report(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

void BM_ReadRaw(benchmark::State& state)
{
    Fixture& f = fixture();
    {
        std::ofstream out(f.rawPath, std::ios::binary | std::ios::trunc);
        const std::vector<char> data(f.bytes, 'x');
        out.write(data.data(), std::streamsize(data.size()));
    }
    for (auto _ : state) {
        std::ifstream in(f.rawPath, std::ios::binary);
        std::vector<char> data(f.bytes);
        in.read(data.data(), std::streamsize(data.size()));
        benchmark::DoNotOptimize(data.data());
        if (!in)
            state.SkipWithError("reading failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

void BM_OpenMeshWriteOm(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!OpenMesh::IO::write_mesh(f.omMesh, f.omPath, OpenMesh::IO::Options::Binary))
            state.SkipWithError("writing failed");
    }
    std::ifstream in(f.omPath, std::ios::binary | std::ios::ate);
    state.counters["file_MB"] = double(in.tellg()) / 1e6;
}

void BM_OpenMeshReadOm(benchmark::State& state)
{
    Fixture& f = fixture();
    tam::bench::FaultMeter faults;
    for (auto _ : state) {
        faults.resume();
        auto mesh = std::make_unique<OmMesh>();
        OpenMesh::IO::Options options = OpenMesh::IO::Options::Binary;
        if (!OpenMesh::IO::read_mesh(*mesh, f.omPath, options) || mesh->n_faces() != f.omMesh.n_faces())
            state.SkipWithError("reading failed");
        faults.pause();
        state.PauseTiming(); // deleting the mesh is not part of reading
        mesh.reset();
        state.ResumeTiming();
    }
    faults.report(state);
}

// The OBJ file imported, put in a scene, saved and loaded back.
void BM_ImportSaveLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    tam::bench::FaultMeter faults;
    for (auto _ : state) {
        faults.resume();
        auto mesh = std::make_unique<tam::Mesh>();
        bool ok = tam::importObj(*mesh, f.objPath, false);
        auto scene = std::make_unique<tam::Scene>();
        scene->clear(false);
        scene->RootTool->addChild(
            new tam::Tool(tam::Shared<tam::Element>(mesh.release()), tam::mat34(), tam::mat34(), tam::Material()));
        ok = ok && scene->writeScene(f.chainScenePath);
        auto loaded = std::make_unique<tam::Scene>();
        loaded->clear(false);
        ok = ok && loaded->load(f.chainScenePath) && loaded->RootTool->Children.size() == 1;
        if (!ok)
            state.SkipWithError("the chain failed");
        faults.pause();
        state.PauseTiming(); // deleting the scenes is not part of the chain
        scene->clear(true);
        loaded->clear(true);
        scene.reset();
        loaded.reset();
        state.ResumeTiming();
    }
    faults.report(state);
}

void BM_OpenMeshImportSaveLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    tam::bench::FaultMeter faults;
    for (auto _ : state) {
        faults.resume();
        auto mesh = std::make_unique<OmMesh>();
        bool ok = OpenMesh::IO::read_mesh(*mesh, f.objPath);
        ok = ok && OpenMesh::IO::write_mesh(*mesh, f.chainOmPath, OpenMesh::IO::Options::Binary);
        auto loaded = std::make_unique<OmMesh>();
        OpenMesh::IO::Options options = OpenMesh::IO::Options::Binary;
        ok = ok && OpenMesh::IO::read_mesh(*loaded, f.chainOmPath, options) && loaded->n_faces() == f.omMesh.n_faces();
        if (!ok)
            state.SkipWithError("the chain failed");
        faults.pause();
        state.PauseTiming();
        mesh.reset();
        loaded.reset();
        state.ResumeTiming();
    }
    faults.report(state);
}

} // namespace

BENCHMARK(BM_SaveScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRawDurable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMeshWriteOm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMeshReadOm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSaveLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMeshImportSaveLoad)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return tam::bench::runWithRatios(argc, argv,
                                     {{"BM_SaveScene", "BM_WriteRawDurable"},
                                      {"BM_SaveScene", "BM_WriteRaw"},
                                      {"BM_LoadScene", "BM_ReadRaw"},
                                      {"BM_SaveScene+BM_LoadScene", "BM_WriteRawDurable+BM_ReadRaw"},
                                      {"BM_SaveScene", "BM_OpenMeshWriteOm"},
                                      {"BM_LoadScene", "BM_OpenMeshReadOm"},
                                      {"BM_SaveScene+BM_LoadScene", "BM_OpenMeshWriteOm+BM_OpenMeshReadOm"},
                                      {"BM_ImportSaveLoad", "BM_OpenMeshImportSaveLoad"}});
}
