// Opening an OBJ file of two million triangles through the main window, as
// File > Open does once the file is chosen: the background load, the scene
// taken over, the settings and recent files written, until the first frame
// of the viewport that shows the mesh. The peer is the bare work: the same
// import on the calling thread, the mesh put in the shown scene, and one
// frame of the same viewport. The ratio is the cost of the road itself.
//
// Both run in one 1280 x 720 main window, with the frame-rate cap on as the
// program starts; the time is the wall clock from the call to the frame.
// Counters per opening: the viewport's frames, the frames among them that
// rendered the scene, the time from the viewport's paint events to the
// frames on screen, and the processor time of the whole process (the
// import's threads, the frames and the driver's).
// Needs a display (run under xvfb-run).
#include "BenchGL.h"
#include "BenchWindow.h"
#include "MainWindow/mainwindow.h"
#include "QApp.h"
#include "MainWindow/FileRoads.h"
#include "OpenGL/GLAtom.h"
#include "Scene/Commands/ToolDeletion.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "Startup.h"
#include "Torus.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace tam;

MainWindow* window = nullptr;
std::string objPath;

// 1000 x 1000 quads of a torus, each split in two: 2,000,000 triangles.
bool writeObj(const std::string& path)
{
    const bench::Torus torus(1000, 3);
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        return false;
    for (const vec3& p : torus.points)
        std::fprintf(out, "v %.6f %.6f %.6f\n", double(p.x), double(p.y), double(p.z));
    for (std::size_t i = 0; i + 2 < torus.faces.size(); i += 3)
        std::fprintf(out, "f %d %d %d\n", torus.faces[i] + 1, torus.faces[i + 1] + 1, torus.faces[i + 2] + 1);
    return std::fclose(out) == 0;
}

using tam::bench::waitFor;

double frames()
{
    return window->viewport->View->FrameCount;
}

bool sceneShown()
{
    const Tool* root = Scene::instance().RootTool;
    return root && !root->Children.empty();
}

// Waits for the first frame drawn once the scene holds the mesh.
bool waitForFrameShowingIt()
{
    if (!waitFor(sceneShown))
        return false;
    const double before = frames();
    return waitFor([&] { return frames() > before; });
}

void clearScene()
{
    window->ClearScene(false);
    QCoreApplication::processEvents();
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The time from each paint event of the viewport to its frame on screen.
class PaintClock : public QObject {
public:
    explicit PaintClock(QOpenGLWidget* viewport) : viewport_(viewport)
    {
        viewport_->installEventFilter(this);
        connect(viewport_, &QOpenGLWidget::frameSwapped, this, [this] {
            if (clock_.isValid())
                seconds += double(clock_.nsecsElapsed()) * 1e-9;
            clock_.invalidate();
        });
    }
    ~PaintClock() override { viewport_->removeEventFilter(this); }
    double seconds = 0.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && event->type() == QEvent::Paint && !clock_.isValid())
            clock_.start();
        return false;
    }

private:
    QOpenGLWidget* viewport_;
    QElapsedTimer clock_;
};

template <class Open>
void timeOpening(benchmark::State& state, Open open)
{
    double drawn = 0, rendered = 0, painting = 0, processor = 0;
    for (auto _ : state) {
        clearScene();
        const GLView& view = *window->viewport->View;
        const double frames0 = frames(), rendered0 = double(view.RenderedFrames), processor0 = processorSeconds();
        PaintClock paints(window->viewport);
        const auto start = std::chrono::steady_clock::now();
        open();
        if (!waitForFrameShowingIt()) {
            state.SkipWithError("the mesh was not shown within a minute");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        drawn += frames() - frames0;
        rendered += double(view.RenderedFrames) - rendered0;
        painting += paints.seconds;
        processor += processorSeconds() - processor0;
    }
    const double n = std::max(1.0, double(state.iterations()));
    state.counters["frames"] = drawn / n;
    state.counters["renders"] = rendered / n;
    state.counters["paint_ms"] = 1000.0 * painting / n;
    state.counters["cpu_s"] = processor / n;
    clearScene();
}

void BM_OpenThroughTheWindow(benchmark::State& state)
{
    timeOpening(state, [] { window->OpenFile(objPath); });
}
BENCHMARK(BM_OpenThroughTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportAndOneFrame(benchmark::State& state)
{
    timeOpening(state, [] {
        std::unique_ptr<LoadResult> result = loadSceneFile(QFileInfo(QString::fromStdString(objPath)), false);
        Scene& scene = Scene::instance();
        const bool current = makeMainContextCurrent();
        if (scene.RootTool)
            deleteTools({scene.RootTool}, false, false);
        scene.RootTool = result->Loaded->RootTool;
        result->Loaded->RootTool = nullptr;
        result->Loaded.reset();
        if (current)
            doneContextCurrent();
        scene.rebuildIdMap();
        window->viewport->update();
    });
}
BENCHMARK(BM_ImportAndOneFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (!bench::startDrawingBenchmark(argc, argv))
        return 1;
    QApp app(argc, argv);
    setUpApplication();
    // The settings and recent files the road writes go to a folder of its own.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 1;
    objPath = folder.filePath(QStringLiteral("torus.obj")).toStdString();
    if (!writeObj(objPath)) {
        std::fprintf(stderr, "window_open_obj: could not write %s\n", objPath.c_str());
        return 1;
    }
    int status = 0;
    {
        MainWindow main(nullptr);
        window = &main;
        app.mainWindow = &main;
        main.resize(1280, 720);
        main.show();
        if (!waitFor([] { return window->viewport->View && frames() >= 2; })) {
            std::fprintf(stderr, "window_open_obj: the viewport drew no frame (run under xvfb-run)\n");
            status = 1;
        } else {
            bench::runReportingRatios({{"BM_OpenThroughTheWindow", "BM_ImportAndOneFrame"}});
        }
        app.mainWindow = nullptr;
        window = nullptr;
    }
    return status;
}
