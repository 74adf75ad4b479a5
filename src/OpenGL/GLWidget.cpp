/*
 * Hooks up the GL functions at initialisation and, on each paint, announces itself as current,
 * resets GL state and clears to dark grey.
 */
#include "OpenGL/GLWidget.h"

#include "OpenGL/GLAtom.h"

#include <QOpenGLFunctions_3_3_Core>

GLWidget::GLWidget(QWidget* parent) : QOpenGLWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

GLWidget::~GLWidget()
{
    // A destroyed widget must not stay reachable through either shared pointer.
    if (mainGLWidget == this)
        setMainGLWidget(nullptr);
    if (currentGLWidget == this)
        setCurrentGLWidget(nullptr);
}

void GLWidget::initializeGL()
{
    initGLFunctions(this);
    setMainGLWidget(this);
}

void GLWidget::paintGL()
{
    setCurrentGLWidget(this);
    resetGLState();
    const float grey = 34.0f / 255.0f;
    gl->glClearColor(grey, grey, grey, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
