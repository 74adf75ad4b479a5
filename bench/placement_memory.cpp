// What a placed object costs in memory beyond its geometry. The main window
// starts with the sculpt sphere, as a new user does; a small cube (then a
// small sphere) goes into the Tool slot as the palette puts it there, and
// 100 copies of it are added one at a time as an Insert click adds them,
// with a frame of the viewport after every ten. Counted per placement:
//   rss_kib       resident memory of the process
//   heap_kib      bytes the allocator has handed out (mallinfo2)
//   geometry_kib  the geometry the placements added: the records of the
//                 elements that are new in the scene and their vertex
//                 buffers (llvmpipe keeps those in process memory)
//   beyond_kib    rss_kib less geometry_kib, which the bound is about
// Run as a benchmark, it runs under each memory policy; the program's own is
// the one that counts. Needs a display (run under xvfb-run).
#include "BenchGL.h"
#include "BenchWindow.h"
#include "MainWindow/mainwindow.h"
#include "QApp.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/Primitives.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Scene/VertexBuffer.h"
#include "Startup.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Viewport/ToolSlot.h"
#include "Widgets/Tools/ToolView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <functional>
#include <set>
#include <string>

namespace {

using namespace tam;

MainWindow* window = nullptr;
constexpr int kPlacements = 100;

using tam::bench::waitFor;

double frames()
{
    return window->viewport->View->FrameCount;
}

bool nextFrame()
{
    const double before = frames();
    window->viewport->update();
    return waitFor([&] { return frames() > before; });
}

double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

double heapBytes()
{
#ifdef __GLIBC__
    return double(mallinfo2().uordblks);
#else
    return 0.0;
#endif
}

template <class Records>
double recordBytes(const Records& records)
{
    return double(records.capacity()) * double(sizeof(records[0]));
}

// The element's own bytes: its records and its vertex buffers.
double geometryBytes(Element* element)
{
    double bytes = 0.0;
    if (auto* vbo = dynamic_cast<ElementVBO*>(element))
        for (const Shared<VertexBuffer>& buffer : vbo->Buffers)
            if (buffer)
                bytes += double(buffer->Size);
    if (auto* mesh = dynamic_cast<Mesh*>(element))
        bytes += recordBytes(mesh->verts) + recordBytes(mesh->edges) + recordBytes(mesh->faces) +
                 recordBytes(mesh->cornerMaterials) + recordBytes(mesh->cornerValues);
    return bytes;
}

// The geometry of every element the scene shows, each counted once.
double sceneGeometryBytes()
{
    std::set<Element*> seen;
    double bytes = 0.0;
    for (const InstanceEntry& entry : Scene::instance().Main.Entries)
        if (entry.element && seen.insert(entry.element).second)
            bytes += geometryBytes(entry.element);
    return bytes;
}

// The Tool slot takes a plain tool of the mesh, as a palette entry gives it.
void putInToolSlot(Mesh* mesh)
{
    auto* tool = new Tool(Shared<Element>(mesh), mat34(), mat34(), Material());
    ToolView::forKind(ToolSlotKind::skTool)->ReceiveSimpleTool(false, tool, mat34());
}

// One Insert click's placement: a copy of the slot's tool, a tenth of the
// unit size, at its own spot on a grid in front of the sphere.
void placeOne(int index)
{
    mat34 placement = mat34::translation(dvec3(0.2 * (index % 10) - 0.9, 0.2 * (index / 10 % 10) - 0.9, 0.9));
    placement.setLinear(Matrix3<double>(dvec3(0.1, 0, 0), dvec3(0, 0.1, 0), dvec3(0, 0, 0.1)));
    History::instance().push(
        new CommandAddObjects(0, mainSlot().SlotTool, placement, {mat34()}, TreeTarget::ttScene, false, false));
}

void measurePlacements(benchmark::State& state, const std::function<Mesh*()>& make)
{
    for (auto _ : state) {
        window->StartScene(1);
        putInToolSlot(make());
        if (!nextFrame() || !nextFrame()) {
            state.SkipWithError("no frame within a minute");
            return;
        }
        const double rss = residentBytes(), heap = heapBytes(), geometry = sceneGeometryBytes();
        for (int i = 0; i < kPlacements; ++i) {
            placeOne(i);
            // A frame of the sphere takes seconds under llvmpipe: one per
            // ten placements, each drawing all objects placed so far.
            if (i % 10 == 9 && !nextFrame()) {
                state.SkipWithError("no frame within a minute");
                return;
            }
        }
        nextFrame();
        const double kib = 1024.0 * kPlacements;
        const double rssEach = (residentBytes() - rss) / kib;
        const double geometryEach = (sceneGeometryBytes() - geometry) / kib;
        state.counters["rss_kib"] = rssEach;
        state.counters["heap_kib"] = (heapBytes() - heap) / kib;
        state.counters["geometry_kib"] = geometryEach;
        state.counters["beyond_kib"] = rssEach - geometryEach;
    }
    window->ClearScene(false);
    QCoreApplication::processEvents();
}

void BM_PlaceSmallCubes(benchmark::State& state)
{
    measurePlacements(state, [] { return createCube(); });
}
BENCHMARK(BM_PlaceSmallCubes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlaceSmallSpheres(benchmark::State& state)
{
    measurePlacements(state, [] {
        return createIcosahedron()->subdividedSphere(3, SharpMarks::Clear, Subdivision::Smooth, SourceMesh::Delete);
    });
}
BENCHMARK(BM_PlaceSmallSpheres)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!bench::startDrawingBenchmark(argc, argv))
        return 1;
    QApp app(argc, argv);
    setUpApplication();
    // The settings the window writes go to a folder of its own.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 1;
    int status = 0;
    {
        // The start screen would cover the view.
        MainWindow::StartScreenAtFirstPaint = false;
        MainWindow main(nullptr);
        window = &main;
        app.mainWindow = &main;
        main.resize(1280, 720);
        main.show();
        if (!waitFor([] { return window->viewport->View && frames() >= 2; })) {
            std::fprintf(stderr, "placement_memory: the viewport drew no frame (run under xvfb-run)\n");
            status = 1;
        } else {
            bench::runReportingRatios({});
        }
        app.mainWindow = nullptr;
        window = nullptr;
    }
    return status;
}
