#include "OpenGL/GLAtom.h"

#include "util/Assert.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>
#include <QPointer>
#include <QThread>

QOpenGLFunctions_3_3_Core* gl = nullptr;
QOpenGLWidget* mainGLWidget = nullptr;
QOpenGLWidget* currentGLWidget = nullptr;
bool contextLocked = false;

namespace {
// The function table belongs to the context it was taken from; once that
// context is gone the table is too, and the next widget must provide one.
QPointer<QOpenGLContext> tableOwner;
} // namespace

namespace tam {

void GLAtomGroup::add(GLAtom* atom)
{
    if (atom)
        atoms.push_back(atom);
}

bool GLAtomGroup::enable()
{
    if (enabled)
        return true;
    for (GLAtom* a : atoms)
        if (!a->compile())
            return false;
    enabled = true;
    for (GLAtom* a : atoms) {
        if (!a->enable()) {
            disable();
            break;
        }
    }
    return enabled;
}

void GLAtomGroup::disable()
{
    if (!enabled)
        return;
    enabled = false;
    for (auto it = atoms.rbegin(); it != atoms.rend(); ++it)
        (*it)->disable();
    atoms.clear();
}

} // namespace tam

void initGLFunctions(QOpenGLContext* context)
{
    if (gl && tableOwner)
        return;
    gl = nullptr;
    const QSurfaceFormat format = context->format();
    const bool Error = false;
    if (qMakePair(format.majorVersion(), format.minorVersion()) < qMakePair(3, 3))
        TAM_ASSERT("OpenGL 3.3 required!" && Error);
    gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    TAM_ASSERT(gl);
    TAM_ASSERT(gl->initializeOpenGLFunctions());
    tableOwner = context;
}

void initGLFunctions(QOpenGLWidget* widget)
{
    initGLFunctions(widget->context());
}

void setMainGLWidget(QOpenGLWidget* widget)
{
    mainGLWidget = widget;
}

void setCurrentGLWidget(QOpenGLWidget* widget)
{
    currentGLWidget = widget;
}

void makeWidgetContextCurrent(QOpenGLWidget* widget)
{
    currentGLWidget = widget;
    widget->makeCurrent();
}

bool makeMainContextCurrent()
{
    if (contextLocked)
        return true;
    currentGLWidget = mainGLWidget;
    if (!mainGLWidget)
        return false;
    mainGLWidget->makeCurrent();
    return true;
}

void doneContextCurrent()
{
    if (contextLocked || !currentGLWidget)
        return;
    currentGLWidget->doneCurrent();
}

namespace tam {

bool mainContextIsCurrent()
{
    // After the application object no context can be current, and Qt's
    // per-thread context record may already be gone: it is not asked then.
    if (!gl || !QCoreApplication::instance())
        return false;
    const QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current)
        return false;
    return contextLocked || !mainGLWidget || current == mainGLWidget->context();
}

MainContextScope::MainContextScope()
{
    // Background jobs build processor-side data only: what they build and drop
    // again never reached the graphics card, and the context is not theirs.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    if (mainGLWidget && !mainContextIsCurrent())
        switched_ = makeMainContextCurrent();
}

MainContextScope::~MainContextScope()
{
    if (switched_)
        doneContextCurrent();
}

} // namespace tam

void resetGLState()
{
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_STENCIL_TEST);
    gl->glDepthMask(GL_TRUE);
    gl->glDepthFunc(GL_LEQUAL);
    gl->glDisable(GL_MULTISAMPLE);
    gl->glDisable(GL_BLEND);
    gl->glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
}
