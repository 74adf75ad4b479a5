#pragma once
// The set-up shared by the benchmarks that draw: the process prepared as the
// program prepares itself, and the OpenGL 3.3 core context, which a hidden
// widget provides as the viewport does in the program (or the program's own
// main window, for the benchmarks that go through it). Needs a display (run
// under xvfb-run).
#include "BenchMain.h"
#include "MessageHandler.h"
#include "OpenGL/Environment.h"
#include "OpenGL/GLAtom.h"
#include "OpenGL/Rendering.h"
#include "Startup.h"
#include "util/Assert.h"

#include <QApplication>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>

#include <cstdio>

namespace tam {
namespace bench {

class HiddenGLWidget : public QOpenGLWidget {
public:
    bool initialised = false;

protected:
    void initializeGL() override
    {
        initGLFunctions(this);
        setMainGLWidget(this);
        initialised = true;
    }
};

// Opens the context (current, with a vertex array bound and the GL state
// reset) for as long as it lives; `ok()` tells whether it opened, and a
// failure has been reported on standard error under the `program` name.
// Needs the QApplication to exist first.
class BenchGLContext {
public:
    explicit BenchGLContext(const char* program)
    {
        widget_.resize(64, 64);
        widget_.setAttribute(Qt::WA_DontShowOnScreen);
        widget_.show();
        for (int i = 0; i < 100 && !widget_.initialised; ++i)
            QApplication::processEvents();
        if (!widget_.initialised)
            widget_.grabFramebuffer();
        if (!widget_.initialised) {
            std::fprintf(stderr, "%s: no OpenGL 3.3 context (run under xvfb-run)\n", program);
            return;
        }
        makeMainContextCurrent();
        gl->glGenVertexArrays(1, &vao_);
        gl->glBindVertexArray(vao_);
        resetGLState();
    }

    ~BenchGLContext()
    {
        if (!widget_.initialised)
            return;
        makeMainContextCurrent();
        gl->glDeleteVertexArrays(1, &vao_);
        doneContextCurrent();
    }

    BenchGLContext(const BenchGLContext&) = delete;
    BenchGLContext& operator=(const BenchGLContext&) = delete;

    bool ok() const { return widget_.initialised; }

private:
    HiddenGLWidget widget_;
    GLuint vao_ = 0;
};

// The start of every main that draws, before its application object: the
// memory policy and benchmark flags (BenchMain.h), then the process set-up
// of the program with its messages on standard error. False when the command
// line holds arguments nobody knows.
inline bool startDrawingBenchmark(int& argc, char**& argv)
{
    if (!initialize(argc, argv))
        return false;
    prepareProcess();
    setMessagesToStandardError(true);
    return true;
}

// Runs the benchmarks the command line selects, the ratios of pairs last.
inline void runReportingRatios(const RatioPairs& pairs)
{
    RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// What the benchmark draws with besides the context.
enum class DrawingNeeds {
    ContextOnly,
    // The environment map and the BRDF table that a frame of the view samples.
    FrameResources,
};

// The whole main of a benchmark that draws in a hidden context; the exit
// status. The context is closed before the application object goes.
inline int runInHiddenContext(int argc, char** argv, const char* program, const RatioPairs& pairs,
                              DrawingNeeds needs = DrawingNeeds::ContextOnly)
{
    if (!startDrawingBenchmark(argc, argv))
        return 1;
    QApplication app(argc, argv);
    BenchGLContext context(program);
    if (!context.ok())
        return 1;
    if (needs == DrawingNeeds::FrameResources) {
        Rendering& rendering = Rendering::instance();
        TAM_ASSERT(rendering.environment()->compile());
        TAM_ASSERT(rendering.BRDF->compile());
    }
    runReportingRatios(pairs);
    return 0;
}

} // namespace bench
} // namespace tam
