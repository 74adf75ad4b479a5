#include "Viewport/GLWidget.h"

#include "util/Assert.h"
#include "OpenGL/Environment.h"
#include "OpenGL/GLAtom.h"
#include "Viewport/GLView.h"
#include "input/InteractionTypes.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Shader.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/Texture.h"
#include "Scene/Element.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "platform/MouseState.h"
#include "memory/MemoryPolicy.h"

#include <QAction>
#include <QCursor>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QOpenGLFunctions_3_3_Core>
#include <QTabletEvent>
#include <QWheelEvent>

#include <numeric>

const QString GLWidget::ShortHint =
    QStringLiteral("mR (pan)  mR+L (rotate)  mW (zoom)  Ctrl+mR (menu)  L (pick Opaque)");
const QString GLWidget::DrawHint = QStringLiteral(
    "mR (pan)  mR+L (rotate)  mW (zoom)  Ctrl+mR (menu)  L (pick Opaque) |Ctrl (arc)  Shift (sharp)  no key (Bezier) "
    "|BkSp (erase last point)  Enter (finish)  Esc (cancel)");

namespace {

// The timer interval of a frame-rate cap, in whole milliseconds (truncated).
int capInterval(double fps)
{
    return static_cast<int>(1000.0 / fps);
}

tam::MouseButtons heldButtons(Qt::MouseButtons buttons)
{
    tam::MouseButtons held;
    held.Left = buttons & Qt::LeftButton;
    held.Middle = buttons & Qt::MiddleButton;
    held.Right = buttons & Qt::RightButton;
    return held;
}

} // namespace

GLWidget::GLWidget(QWidget* parent) : QOpenGLWidget(parent)
{
    FrameCount = 10;
    FrameIndex = 0;
    VAO = 0;
    TotalTime = 0.0;
    View = new tam::GLView(width(), height());
    LastInAction = false;
    Resized = true;
    ScaleFactor = 1.0f;
    setFocusPolicy(Qt::StrongFocus);
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setHint(ShortHint);
    Clock.restart();
    setAttribute(Qt::WA_TabletTracking);
    FrameTimes.assign(static_cast<size_t>(FrameCount), 1.0);
    Timer.setTimerType(Qt::PreciseTimer);
    // Moves over the viewport arrive as events, so that a resting view can
    // stop drawing and still see the cursor come back to life.
    setMouseTracking(true);
    askFrames();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

GLWidget::~GLWidget()
{
    const bool current = makeMainContextCurrent();
    delete View;
    View = nullptr;
    delete tam::SharedView;
    tam::SharedView = nullptr;
    if (current && VAO != 0) {
        gl->glDeleteVertexArrays(1, &VAO);
        VAO = 0;
    }
    doneContextCurrent();

    // Everything the scene and the view held must be gone now.
    TAM_ASSERT(tam::Tool::COUNT == 0);
    TAM_ASSERT(tam::Element::COUNT == 0);
    // The program table keeps every program it made (their GPU objects went
    // with the view); any other program still alive was leaked. The table is
    // asked first: a viewport that never drew may be the first to make it.
    const int programs = static_cast<int>(tam::ShaderManager::instance().cache.size());
    TAM_ASSERT(tam::Shader::COUNT.load() == programs);

    if (mainGLWidget == this)
        setMainGLWidget(nullptr);
    if (currentGLWidget == this)
        setCurrentGLWidget(nullptr);
}

void GLWidget::initializeGL()
{
    initGLFunctions(this);
    setMainGLWidget(this);
    if (CAP_FPS)
        Timer.start(capInterval(FPS_MAX));
    else
        Timer.stop();
    update();
    connect(&Timer, &QTimer::timeout, this, &GLWidget::frameTick, Qt::UniqueConnection);
}

bool GLWidget::frameWanted() const
{
    if (FramesAsked > 0)
        return true;
    if (!View)
        return false;
    // The time the next frame would show, as paintGL counts it.
    const double now = TotalTime + static_cast<double>(Clock.nsecsElapsed()) * 1e-9;
    return View->wantsFrames() || View->jobLineDue(now);
}

void GLWidget::frameTick()
{
    if (!frameWanted())
        return;
    // Without the cap the timer only waited for a change; the frames run free again.
    if (!CAP_FPS)
        Timer.stop();
    update();
}

bool GLWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
    case QEvent::Drop:
    case QEvent::ActionChanged:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        askFrames();
        break;
    case QEvent::MetaCall:
        // The toolkit's own widget animations (a fading tool tip, a style's
        // hover) start and stop through queued calls; nothing in the view
        // changes with them.
        if (!watched->inherits("QAnimationTimer"))
            askFrames();
        break;
    default:
        break;
    }
    return QOpenGLWidget::eventFilter(watched, event);
}

float GLWidget::inputScale() const
{
    return ScaleFactor * (View ? View->RenderScale : 1.0f);
}

QPoint GLWidget::pointerInWidget() const
{
    const float s = inputScale();
    return QPoint(static_cast<int>(tam::mouseState.Current[0] / s), static_cast<int>(tam::mouseState.Current[1] / s));
}

void GLWidget::pollCursor()
{
    const QPointF p = mapFromGlobal(QCursor::pos());
    const float s = inputScale();
    tam::mouseState.Current[0] = static_cast<float>(p.x()) * s;
    tam::mouseState.Current[1] = static_cast<float>(p.y()) * s;
}

void GLWidget::resizeGL(int, int)
{
    Resized = true;
    pollCursor();
}

void GLWidget::paintGL()
{
    if (!View)
        return;

    // No input, setting or queued call since the last frame, and nothing in
    // the view that changes by itself: only the time moved on.
    const bool timeOnly = FramesAsked == 0 && !Resized;
    if (FramesAsked > 0)
        --FramesAsked;
    const double dt = static_cast<double>(Clock.nsecsElapsed()) * 1e-9;
    TotalTime += dt;
    Clock.restart();
    FrameTimes[static_cast<size_t>(FrameIndex)] = dt;
    FrameIndex = (FrameIndex + 1) % FrameCount;
    tam::Rendering& rendering = tam::Rendering::instance();
    rendering.FPS = static_cast<float>(FrameCount / std::accumulate(FrameTimes.begin(), FrameTimes.end(), 0.0));

    const bool inAction = View->InAction != tam::asIdle;
    if (inAction != LastInAction) {
        LastInAction = inAction;
        emit setInAction(inAction);
    }
    const tam::History& history = tam::History::instance();
    if (UndoAction)
        UndoAction->setEnabled(history.Enabled && history.Current >= 0 && !inAction);
    if (RedoAction)
        RedoAction->setEnabled(history.Enabled && history.Current + 1 < history.count() && !inAction);

    // Qt sets the viewport to the widget's pixel size before each paint; read
    // it before anything else (the first compile of the lighting textures
    // leaves a viewport of its own behind).
    if (Resized) {
        Resized = false;
        GLfloat viewport[4] = {0, 0, 0, 0};
        gl->glGetFloatv(GL_VIEWPORT, viewport);
        ViewportWidth = std::max(static_cast<int>(viewport[2]), 1);
        ViewportHeight = std::max(static_cast<int>(viewport[3]), 1);
        // The real ratio: a fractional one (1.25, 1.5) has no integer quotient
        // of the two sizes.
        ScaleFactor = static_cast<float>(devicePixelRatioF());
    }

    if (VAO == 0)
        gl->glGenVertexArrays(1, &VAO);
    gl->glBindVertexArray(VAO);
    // Qt has made this widget's context current already.
    setCurrentGLWidget(this);

    // The environment waits for the first frame with something to light (the
    // view's composite makes it then); shader layers may sample it anywhere.
    if (rendering.shaderLayersEnabled())
        TAM_ASSERT(rendering.environment()->compile());
    TAM_ASSERT(rendering.BRDF->compile());

    pollCursor();

    resetGLState();
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    View->resize(ViewportWidth, ViewportHeight);
    // While a job runs, a frame for the time alone changes only the job
    // line's dots: the scene is not rendered again for them.
    tam::Texture2D* output = timeOnly && !View->wantsFrames() ? View->redrawJobLine(TotalTime) : nullptr;
    if (!output) {
        output = View->tick(TotalTime, dt);
        if (output)
            releaseHeldButtons();
    }

    setCursor(View->Accumulating ? Qt::BlankCursor : Qt::ArrowCursor);
    TAM_ASSERT(output);
    if (output->width() != ViewportWidth || output->height() != ViewportHeight)
        gl->glViewport(0, 0, ViewportWidth, ViewportHeight);
    tam::copyTexture(output, nullptr);
    tam::Shader::unbind();

    setHint(tam::GLView::Interaction == tam::InteractionType::itDraw ? DrawHint : ShortHint);

    // The allocator keeps freed memory for reuse; what the start-up or a
    // resize freed (llvmpipe keeps the render targets in process memory)
    // goes back once the frames rest.
    const bool wanted = frameWanted();
    if (!wanted && View->takeFreedMemoryNotice())
        tam::giveBackFreedMemory();
    if (CAP_FPS)
        return;
    if (wanted)
        update();
    else
        Timer.start(capInterval(FPS_MAX)); // to see when the next frame is due
}

void GLWidget::setHint(const QString& text)
{
    QString hint = text;
    if (hint.contains(QLatin1Char('|')))
        hint.replace(QLatin1Char('|'), QStringLiteral("\t \t \t \t | \t \t \t \t"));
    hint.replace(QStringLiteral("  "), QStringLiteral(" \t \t "));
    if (hint == statusTip())
        return;
    setStatusTip(hint);
    // The status bar takes a widget's tip when the pointer enters it; a hint
    // that changes under a resting pointer (a key chose Draw, or left it) is
    // handed on at once.
    if (underMouse()) {
        QStatusTipEvent tip(hint);
        QCoreApplication::sendEvent(this, &tip);
    }
}

void GLWidget::setCAP_FPS(bool v)
{
    if (v == CAP_FPS)
        return;
    CAP_FPS = v;
    if (v) {
        Timer.start(capInterval(FPS_MAX));
    } else {
        Timer.stop();
        update();
    }
}

void GLWidget::setFPS_MAX(float v)
{
    if (static_cast<double>(v) == FPS_MAX)
        return;
    if (CAP_FPS) {
        // The next tick keeps the old pace; the new interval starts after it.
        const int delay = std::max(static_cast<int>(1000.0 / FPS_MAX - Timer.remainingTime()), 0);
        QTimer::singleShot(delay, this, [this, v] {
            if (CAP_FPS)
                Timer.start(static_cast<int>(1000.0f / v));
        });
    }
    FPS_MAX = static_cast<double>(v);
}

void GLWidget::setRenderScale(float scale)
{
    if (!View || scale <= 0.0f)
        return;
    const float ratio = scale / View->RenderScale;
    View->RenderScale = scale;
    tam::GLView::BrushRadius *= ratio;
    View->ViewCamera.Pan *= ratio;
    View->Near *= ratio;
    View->Far *= ratio;
}

GLWidget::ButtonRecord GLWidget::buttonRecord(const QMouseEvent* event) const
{
    const float s = inputScale();
    return {static_cast<float>(event->localPos().x()) * s, static_cast<float>(event->localPos().y()) * s,
            event->buttons()};
}

void GLWidget::recordButtons(const ButtonRecord& record)
{
    tam::mouseState.update(record.X, record.Y, heldButtons(record.Buttons));
}

void GLWidget::releaseHeldButtons()
{
    PressUnpolled = false;
    if (!HeldRelease)
        return;
    recordButtons(*HeldRelease);
    HeldRelease.reset();
    askFrames();
}

void GLWidget::mousePressEvent(QMouseEvent* event)
{
    if (HeldRelease) {
        // A second click before any frame: the first one is lost either way.
        recordButtons(*HeldRelease);
        HeldRelease.reset();
    }
    recordButtons(buttonRecord(event));
    PressUnpolled = true;
}

void GLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (PressUnpolled)
        HeldRelease = buttonRecord(event);
    else
        recordButtons(buttonRecord(event));
}

// The position itself is polled by the frame.
void GLWidget::mouseMoveEvent(QMouseEvent*)
{
    askFrames();
}

void GLWidget::wheelEvent(QWheelEvent* event)
{
    float wheel = static_cast<float>(event->angleDelta().y());
    if (View && View->TabletState == tam::GLView::PenDown)
        wheel = -wheel;
    tam::mouseState.Wheel = wheel;
    const float s = inputScale();
    const QPointF p = event->position();
    tam::mouseState.update(static_cast<float>(static_cast<int>(p.x())) * s,
                           static_cast<float>(static_cast<int>(p.y())) * s, heldButtons(event->buttons()));
}

void GLWidget::tabletEvent(QTabletEvent* event)
{
    if (View) {
        const bool pressureSize = View->PressureSize;
        const float pressure = static_cast<float>(event->pressure());
        switch (event->type()) {
        case QEvent::TabletMove:
            if (pressureSize)
                View->Pressure = pressure;
            break;
        case QEvent::TabletPress:
            View->TabletState = tam::GLView::PenDown;
            View->Pressure = pressureSize ? pressure : 1.0f;
            break;
        case QEvent::TabletRelease:
        case QEvent::TabletEnterProximity:
            View->TabletState = tam::GLView::PenNear;
            if (pressureSize)
                View->Pressure = 0.0f;
            break;
        case QEvent::TabletLeaveProximity:
            View->TabletState = tam::GLView::PenAway;
            if (pressureSize)
                View->Pressure = 1.0f;
            break;
        default:
            break;
        }
    }
    // Left unaccepted, so that Qt also delivers the pen as mouse events:
    // pressing and dragging with the pen go through the mouse record.
    event->ignore();
}

// The toolkit drops a move to where it last saw the pointer: coming back
// where it left, the pointer arrives without one. The arrival asks for the
// frames of a move, for the hover that follows.
void GLWidget::enterEvent(QEvent*)
{
    askFrames();
    if (View)
        View->mouseEntered();
}

void GLWidget::leaveEvent(QEvent*)
{
    if (View)
        View->mouseLeft();
}
