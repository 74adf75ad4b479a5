#pragma once
#include <deque>

class QOpenGLWidget;
class QOpenGLContext;
class QOpenGLFunctions_3_3_Core;

namespace tam {

// Base of every object that owns something on the graphics card. The GPU
// object is created lazily by compile(), bound by enable(), unbound by
// disable(); subclasses record the outcome of compile() in `Compiled`.
class GLAtom {
public:
    virtual bool compile() = 0;
    virtual bool enable() = 0;
    virtual void disable() = 0;
    virtual ~GLAtom() = default;
};

// The shader, textures and frame buffer of one draw, bound together and
// released in reverse order (texture units are handed out as a stack).
// A group is one-shot: once enabled and disabled it is empty.
class GLAtomGroup {
public:
    std::deque<GLAtom*> atoms;
    bool enabled = false;

    GLAtomGroup() = default;
    GLAtomGroup(const GLAtomGroup&) = delete;
    GLAtomGroup& operator=(const GLAtomGroup&) = delete;
    ~GLAtomGroup() { disable(); }

    void add(GLAtom* atom);
    bool enable();
    void disable();
};

} // namespace tam

// The OpenGL 3.3 core function table of the shared contexts; null until
// initGLFunctions. Every GL call of the system goes through it.
extern QOpenGLFunctions_3_3_Core* gl;
// The viewport widget, in whose context all GPU objects are created.
extern QOpenGLWidget* mainGLWidget;
// The widget whose context was made current last.
extern QOpenGLWidget* currentGLWidget;
// While set, makeMainContextCurrent and doneContextCurrent leave the context alone.
extern bool contextLocked;

void initGLFunctions(QOpenGLWidget* widget);
// The same for a bare context (off-screen tools and tests); the context must be current.
void initGLFunctions(QOpenGLContext* context);
void setMainGLWidget(QOpenGLWidget* widget);
void setCurrentGLWidget(QOpenGLWidget* widget);
void makeWidgetContextCurrent(QOpenGLWidget* widget);
bool makeMainContextCurrent();
void doneContextCurrent();
void resetGLState();

namespace tam {

// Whether GPU work may run now: the viewport's context is the current one
// (with no viewport, as in off-screen tools, any current context is). Between
// frames the toolkit composes the window in a context of its own and leaves
// that one current, so a current context alone does not tell which it is.
bool mainContextIsCurrent();

// Makes the main context current for GPU work outside the frame (undo and
// redo, deletion, read-back) and releases it again at the end; does nothing
// while the main context is current already, as inside the frame.
class MainContextScope {
public:
    MainContextScope();
    ~MainContextScope();
    MainContextScope(const MainContextScope&) = delete;
    MainContextScope& operator=(const MainContextScope&) = delete;

private:
    bool switched_ = false;
};

} // namespace tam
