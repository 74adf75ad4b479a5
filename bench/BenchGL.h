#pragma once
// The OpenGL 3.3 core context of the benchmarks that draw: a hidden widget
// provides it, as the viewport does in the program. Needs a display (run
// under xvfb-run).
#include "OpenGL/GLAtom.h"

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

} // namespace bench
} // namespace tam
