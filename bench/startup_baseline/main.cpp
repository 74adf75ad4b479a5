// An empty window as Tamvoral opens it: the same surface format and context
// sharing, a 1280 x 720 main window holding one GL widget that only clears.
// Its resident memory is what the platform costs before any of our work.
#include <QApplication>
#include <QMainWindow>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>
#include <QSurfaceFormat>

namespace {

class ClearingWidget : public QOpenGLWidget {
protected:
    void paintGL() override
    {
        auto* f = context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
        if (!f || !f->initializeOpenGLFunctions())
            return;
        f->glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);

    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new ClearingWidget);
    window.resize(1280, 720);
    window.setWindowTitle(QStringLiteral("Tamvoral startup baseline"));
    window.showMaximized();
    return app.exec();
}
