/*
 * Paints the preview of a tool slot only when there is something new to show. setTool() and
 * setTexture() store the subject and raise NeedsDraw; paintGL() then copies a texture, paints an
 * icon or renders the tool, and lowers the flag. Two GL contexts take part: textures are compiled
 * and tools rendered in the main one, and the result is copied to the screen in the widget's own.
 * Rendering a tool borrows the program-wide Rendering settings and the shared visual, so
 * drawTool() saves what it changes for the view and puts it back.
 */
#include "Widgets/Tools/GLToolWidget.h"

#include "OpenGL/GLAtom.h"
#include "OpenGL/Passes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Shader.h"
#include "OpenGL/Texture.h"
#include "Scene/Tool.h"
#include "Viewport/GLLayer.h"
#include "Viewport/GLView.h"
#include "input/CreationKind.h"
#include "util/Log.h"

#include <QImage>
#include <QOpenGLFunctions_3_3_Core>
#include <QPainter>

#include <map>
#include <mutex>

namespace tam {

namespace {

// Decoded once for the whole program, on first use.
const QImage& iconFor(int kind)
{
    static std::once_flag once;
    static std::map<QString, QImage>* icons = nullptr;
    std::call_once(once, [] {
        icons = new std::map<QString, QImage>;
        for (CreationKind drawn : kCreationKinds) {
            if (!isDrawnKind(drawn))
                continue;
            const QString path = GLToolWidget::drawIconPath(static_cast<int>(drawn));
            (*icons)[path] = QImage(path);
        }
    });
    // Kinds without a picture of their own share the path of the default case. A path the loop
    // above did not fill gets an empty image from operator[], which paints nothing.
    return (*icons)[GLToolWidget::drawIconPath(kind)];
}

void checkDrawTarget()
{
    if (!SharedView->enableDraw())
        logLine(QStringLiteral("SharedView->enableDraw() (Widgets/Tools/GLToolWidget)"), LogLevel::Error);
}

} // namespace

GLToolWidget::GLToolWidget(bool large, bool textureMode) : TextureMode(textureMode)
{
    setStyleSheet(QStringLiteral("QWidget { border: none; }"));
    const int s = large ? 128 : 64;
    setFixedSize(s, s);
    // paintGL() returns at once when nothing is new, so the last picture must survive between
    // paints; QOpenGLWidget's default mode may discard it.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

GLToolWidget::~GLToolWidget()
{
    // Vertex arrays belong to one context, so this one has to be deleted with the widget's context
    // current. A widget that was never painted has none to delete.
    if (VertexArray != 0 && gl && context()) {
        makeCurrent();
        gl->glDeleteVertexArrays(1, &VertexArray);
        doneCurrent();
    }
}

QString GLToolWidget::drawIconPath(int kind)
{
    switch (static_cast<CreationKind>(kind)) {
    case CreationKind::tcProfile:
        return QStringLiteral(":/IconsCreate/DrawProfile.png");
    case CreationKind::tcRevolutonDraw:
        return QStringLiteral(":/IconsCreate/DrawRevoluton.png");
    case CreationKind::tcFan:
        return QStringLiteral(":/IconsCreate/DrawFan.png");
    case CreationKind::tcTubeDraw:
        return QStringLiteral(":/IconsCreate/DrawTube.png");
    case CreationKind::tcSolidTubeDraw:
        return QStringLiteral(":/IconsCreate/DrawSolidTube.png");
    case CreationKind::tcSnakeDraw:
        return QStringLiteral(":/IconsCreate/DrawSnake.png");
    case CreationKind::tcSnakeArrayDraw:
        return QStringLiteral(":/IconsCreate/DrawSnakeArray.png");
    case CreationKind::tcSnakeChainDraw:
        return QStringLiteral(":/IconsCreate/DrawSnakeChain.png");
    case CreationKind::tcSnakeZipperDraw:
        return QStringLiteral(":/IconsCreate/DrawSnakeZipper.png");
    case CreationKind::tcHull:
        return QStringLiteral(":/IconsCreate/DrawHull.png");
    case CreationKind::tcSolidDraw:
        return QStringLiteral(":/IconsCreate/DrawSolid.png");
    case CreationKind::tcArrayDraw:
        return QStringLiteral(":/IconsCreate/DrawArray.png");
    case CreationKind::tcChainDraw:
        return QStringLiteral(":/IconsCreate/DrawChain.png");
    case CreationKind::tcZipperDraw:
        return QStringLiteral(":/IconsCreate/DrawZipper.png");
    case CreationKind::tcEnderDraw:
        return QStringLiteral(":/IconsCreate/DrawEnder.png");
    default:
        return QStringLiteral(":/IconsCreate/DrawCurve.png");
    }
}

void GLToolWidget::setTool(Tool* tool, const Camera& view, bool drawIcon)
{
    Instances.clearEntries();
    if (tool)
        Instances.collect(tool);
    PreviewTool = tool;
    View = view;
    NeedsDraw = true;
    DrawIcon = drawIcon;
    // Without the GL functions nothing can be painted yet; NeedsDraw keeps the request for the
    // first paintGL() that can serve it.
    if (gl)
        update();
}

void GLToolWidget::setTexture(Texture* texture, const Camera& view)
{
    PreviewTexture = texture;
    View = view;
    NeedsDraw = true;
    if (gl)
        update();
}

void GLToolWidget::initializeGL()
{
    initGLFunctions(this);
}

void GLToolWidget::resizeGL(int, int)
{
    ViewportStale = true;
}

void GLToolWidget::readViewport()
{
    if (!ViewportStale)
        return;
    // Asked of GL rather than taken from width() and height(): QOpenGLWidget sets the viewport in
    // device pixels, so a 64-pixel widget on a display scaled by 2 gives 128. It must be read
    // before drawTexture() narrows the viewport, and the stored size then holds until the next
    // resize.
    float v[4] = {0, 0, 0, 0};
    gl->glGetFloatv(GL_VIEWPORT, v);
    ViewportWidth = int(v[2]);
    ViewportHeight = int(v[3]);
    ViewportStale = false;
}

void GLToolWidget::paintGL()
{
    if (!NeedsDraw || !gl)
        return;
    if (VertexArray == 0)
        gl->glGenVertexArrays(1, &VertexArray);
    gl->glBindVertexArray(VertexArray);
    if (TextureMode) {
        const float clear[4] = {0, 0, 0, 0};
        // The former picture is still in the buffer, so it is wiped first: a null texture then
        // shows empty, and so do the margins beside an image that is not square.
        gl->glClearBufferfv(GL_COLOR, 0, clear);
        if (PreviewTexture) {
            if (!makeMainContextCurrent())
                return;
            const bool usable = PreviewTexture->compile();
            // Switched back before the result is looked at, so that the drawing and the rest of
            // paintGL() run in the widget's context whether or not the texture compiled.
            makeWidgetContextCurrent(this);
            if (!usable)
                logLine(QStringLiteral("compiled (Widgets/Tools/GLToolWidget)"), LogLevel::Error);
            else
                drawTexture();
        }
    } else if (DrawIcon) {
        drawIcon();
    } else if (!drawTool()) {
        // NeedsDraw stays set, so the next paint tries again.
        return;
    }
    gl->glBindVertexArray(0);
    NeedsDraw = false;
}

void GLToolWidget::drawTexture()
{
    // Only a flat image has a picture to copy; anything else shows none.
    auto* image = dynamic_cast<Texture2D*>(PreviewTexture);
    if (!image)
        return;
    readViewport();
    const int W = ViewportWidth, H = ViewportHeight;
    const float tw = float(PreviewTexture->width()), th = float(PreviewTexture->height());
    // The image keeps its proportions, centred between two equal margins. A 200 x 100 image in a
    // 128 x 128 viewport gives m = (1 - 0.5) * 128 = 64, hence the viewport 0, 32, 128, 64; a 100
    // x 200 one gives 32, 0, 64, 128.
    if (tw == th) {
        gl->glViewport(0, 0, W, H);
    } else if (tw > th) {
        const float m = (1.0f - th / tw) * float(H);
        gl->glViewport(0, int(m * 0.5f), W, int(float(H) - m));
    } else {
        const float m = (1.0f - tw / th) * float(W);
        gl->glViewport(int(m * 0.5f), 0, int(float(W) - m), H);
    }
    copyTextureGreyMax(image, nullptr);
    Shader::unbind();
}

void GLToolWidget::drawIcon()
{
    QPainter painter(this);
    // The kind is read while painting, not when setTool() was called.
    painter.drawImage(0, 0, iconFor(int(creationKind)));
}

bool GLToolWidget::drawTool()
{
    if (!makeMainContextCurrent())
        return false;
    resetGLState();
    Rendering& rendering = Rendering::instance();
    Instances.classify(true, true);
    if (!SharedView)
        SharedView = new GLVisual(128, 128);
    prepareInstances(Instances);
    // Both effects are off for the preview and return to the view's values below. A return added
    // in between would leave the view without them.
    const uint8_t edges = rendering.EdgeDetection, ssao = rendering.SSAO;
    rendering.EdgeDetection = 0;
    rendering.SSAO = 0;
    // The Depth style's range is measured once on the view's picture: a
    // preview drawn first may measure its own, and gives the view's back.
    const uint8_t measureDepth = rendering.ComputeDepthRange;
    const float depthOffset = rendering.DepthMapOffset, depthScale = rendering.DepthMapScale;
    // A frame of its own on the shared visual, as the view starts one.
    rendering.IdBase = 1;
    SharedView->OpaquePasses = SharedView->TransparentPasses = 0;
    SharedView->DrewContent = false;
    SharedView->OpaqueFilled = {false, false};
    SharedView->TransparentFilled = {false, false};
    SharedView->clearLayers();
    gl->glViewport(0, 0, SharedView->Width, SharedView->Height);
    SharedView->setupMatrices(View);
    // Only the sign of the determinant matters. Zoom 2 with a rotation mirrored in x gives 8 * -1
    // = -8; a mirror reverses the winding of triangles, and drawScene() learns of it through its
    // last argument.
    const Matrix3<double> scaled = diagonalMatrix3(dvec3(View.Zoom, View.Zoom, View.Zoom)) * View.Rotation;
    SharedView->drawScene(Instances, true, determinant3x3(scaled) < 0);
    checkDrawTarget();
    SharedView->composite(0.0f);
    SharedView->drawContours();
    SharedView->mixTransparent();
    checkDrawTarget();
    rendering.EdgeDetection = edges;
    rendering.SSAO = ssao;
    rendering.ComputeDepthRange = measureDepth;
    rendering.DepthMapOffset = depthOffset;
    rendering.DepthMapScale = depthScale;
    gl->glDisable(GL_STENCIL_TEST);
    if (rendering.RenderStyle == RenderStyle::rsPBR) {
        // The source is taken before Current flips between 0 and 1, so the tone mapping reads one
        // target and writes the other.
        Texture2D* source = SharedView->currentTarget();
        SharedView->Current = 1 - SharedView->Current;
        tonemapTexture(source, SharedView->currentTarget(), rendering.Exposure, rendering.Gamma);
    }
    // Framebuffers are not shared between contexts, so the finished picture can reach the widget
    // only from the widget's own context.
    makeWidgetContextCurrent(this);
    readViewport();
    if (ViewportWidth != SharedView->Width || ViewportHeight != SharedView->Height)
        gl->glViewport(0, 0, ViewportWidth, ViewportHeight);
    copyTexture(SharedView->currentTarget(), nullptr);
    Shader::unbind();
    Q_EMIT finished_draw();
    return true;
}

} // namespace tam
