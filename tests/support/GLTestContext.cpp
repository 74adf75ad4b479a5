#include "GLTestContext.h"

#include "OpenGL/GLAtom.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>

namespace tam {
namespace test {

namespace {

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

HiddenGLWidget* theWidget = nullptr;

} // namespace

QOpenGLWidget* GLTestContext::widget()
{
    if (!theWidget) {
        theWidget = new HiddenGLWidget;
        theWidget->resize(64, 64);
        theWidget->setAttribute(Qt::WA_DontShowOnScreen);
        theWidget->show();
        // A widget that is never shown on screen initialises only when it is
        // asked for an image: ask now rather than wait on the window system.
        if (!theWidget->initialised)
            theWidget->grabFramebuffer();
    }
    return theWidget;
}

void GLTestContext::makeCurrent()
{
    widget();
    makeMainContextCurrent();
}

void GLTestContext::shutdown()
{
    if (theWidget) {
        delete theWidget;
        theWidget = nullptr;
    }
}

void GLTest::SetUp()
{
    GLTestContext::makeCurrent();
    ASSERT_NE(gl, nullptr);
}

std::vector<uint8_t> readPixelsRGBA8(int x, int y, int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace test
} // namespace tam
