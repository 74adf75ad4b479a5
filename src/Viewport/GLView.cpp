#include "Viewport/GLView.h"

#include "input/ActionBlock.h"
#include "input/BrushProperties.h"
#include "OpenGL/CurrentContext.h"
#include "OpenGL/Fonts.h"
#include "input/InteractionTypes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/Texture.h"
#include "Viewport/XYZCube.h"
#include "Scene/Scene.h"
#include "platform/MouseState.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cmath>

namespace tam {

bool objectMenuOpen = false;

ViewMode GLView::ModeChosen = ViewMode::vmNone;
ViewMode GLView::Mode = ViewMode::vmNone;
InteractionType GLView::InteractionChosen = InteractionType::itInsert;
InteractionType GLView::Interaction = InteractionType::itInsert;
InteractionType GLView::InteractionRemembered = InteractionType::itInsert;
InteractionType GLView::LastPlacement = InteractionType::itInsert;
InteractionType GLView::LastShapePlacement = InteractionType::itInsert;
int& GLView::BrushId = CurrentBrushId;
float GLView::BrushRadius = StartBrushRadius;
int GLView::DrawStyle = dwStroke;
StrokeProfileKind GLView::StrokeProfile = StrokeProfileKind::spUniform;
int GLView::AlternateAdd = aaMeshBoolean;
bool GLView::BackspaceRequest = false;
bool GLView::HandlesShown = true;
BrushMaterialValues GLView::BrushMaterial;
int GLView::BrushMaterialMask = 0xFFFF;

namespace {

// A target of the view's size: zero sizes never make a complete frame buffer.
int atLeastOne(int size)
{
    return std::max(size, 1);
}

Shared<FBO> colorTarget(DepthStencil type, int width, int height, GLenum internalFormat, GLenum format, GLenum dataType)
{
    Shared<FBO> fbo(new FBO(type, width, height));
    fbo->addColorTexture(internalFormat, format, dataType, GL_NEAREST);
    return fbo;
}

} // namespace

GLView::GLView(int width, int height) : GLVisual(atLeastOne(width), atLeastOne(height))
{
    Shared<Texture2D> selection(
        new Texture2D(SelectionSize, SelectionSize, GL_RG32I, GL_RG_INTEGER, GL_INT, GL_CLAMP_TO_EDGE, GL_NEAREST));
    SelectionWindow = Shared<FBOTexture>(new FBOTexture(selection));

    LayersCopy = Shared<GLLayer>(new GLLayer(Width, Height, ProjectionKind::pkOrthographic, 10.0f, 10000.0f));
    StrokeLayer = Shared<GLLayer>(new GLLayer(Width, Height, ProjectionKind::pkOrthographic, 10.0f, 10000.0f));
    HintsLayer = colorTarget(DepthStencil::dsDepthStencil, Width, Height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    Accumulation = colorTarget(DepthStencil::dsNone, Width, Height, GL_RGBA32F, GL_RGBA, GL_FLOAT);

    Scene::instance().clear(false);

    // The process-wide state starts over: no interaction, the Deform brush.
    setInteraction(InteractionType::itInsert, false);
    setSculptMode(DefaultSculptMode);
    setSelectionMode(ComponentSelection::csElement);
    setSculptorOption(2);
}

GLView::~GLView()
{
    Ready = false;
    Scene::instance().clear(true);
    // The gizmo and the atlas live on until exit; their GPU objects go now,
    // while the context still exists.
    if (GLCube::made())
        GLCube::instance().release();
    if (XYZCube::made())
        XYZCube::instance().deleteMesh();
    if (Fonts::made())
        Fonts::instance().releaseGL();

    // The user's layers go with the view; the lists keep their five switched
    // off layers, so a later view (and the render panel) finds them as at start.
    Rendering::instance().resetShaderLayers();
    // The program table and the texture cache stay: the render settings and
    // the table's members point into them for the rest of the run. The GPU
    // objects of the programs go while the context is current; at exit there
    // is none, and the programs' destructors then make no GL call.
    if (hasCurrentGLContext())
        ShaderManager::instance().releaseGL();
}

void GLView::resize(int width, int height)
{
    Ready = false;
    const float scaledWidth = static_cast<float>(width) * RenderScale;
    const float scaledHeight = static_cast<float>(height) * RenderScale;
    const int w = atLeastOne(static_cast<int>(scaledWidth));
    const int h = atLeastOne(static_cast<int>(scaledHeight));
    if (scaledWidth != static_cast<float>(Width) || scaledHeight != static_cast<float>(Height))
        Dirty = true;
    if ((w != Width || h != Height) && (Compiled || Layers->Compiled))
        FreedMemoryNotice = true;
    // Resized targets lose what they held.
    if (w != Width || h != Height)
        JobBackdrop = nullptr;
    GLVisual::resize(w, h);
    HintsLayer->resize(w, h);
    Accumulation->resize(w, h);
    StrokeLayer->resize(w, h);
    Ready = true;
}

ViewFrame GLView::frame() const
{
    ViewFrame f;
    f.Width = Width;
    f.Height = Height;
    f.Projection = Projection;
    f.Near = Near;
    f.Far = Far;
    return f;
}

void GLView::updateProjection(bool noJitter)
{
    ProjectionSettings settings;
    settings.Frame = frame();
    settings.Fov = Fov;
    settings.PostProcess = PostProcess;
    settings.DofStrength = DofStrength;
    settings.FrameCount = FrameCount;
    settings.FocusDepth = Rendering::instance().Mouse.z;
    settings.Jitter = !noJitter && Accumulating;
    if (settings.Jitter)
        settings.SubPixel = randomSubPixelJitter();
    ImagePlane = updateViewTransforms(settings, ViewCamera);
}

vec3 GLView::pixelVectorAt(float depth, bool useLocked) const
{
    if (useLocked && LockSize)
        return LockedPixelVector;
    return tam::pixelVectorAt(frame(), depth);
}

bool GLView::toggleLockSize()
{
    if (!LockSize) {
        LockedPixelVector = pixelVector(false);
        LockSize = true;
    } else {
        LockSize = false;
    }
    return LockSize;
}

bool GLView::isMouseInside() const
{
    if (TransientInside)
        return true;
    if (MouseOutside)
        return false;
    const float x = mouseState.Current[0], y = mouseState.Current[1];
    return x >= 0 && x < static_cast<float>(Width) && y >= 0 && y < static_cast<float>(Height);
}

bool GLView::wantsFrames() const
{
    if (Dirty || InAction != asIdle || Turntable || (Animate && SceneMoves))
        return true;
    // A held button drives a stroke or a drag even while the cursor rests.
    if (mouseState.Left || mouseState.Middle || mouseState.Right)
        return true;
    // Shader layers see the time and the film grain changes every frame.
    const Rendering& r = Rendering::instance();
    if (r.Noise != 0 || r.shaderLayersEnabled())
        return true;
    // While a job runs, summing the still view's samples would only compete
    // with it; the job line's dots are redrawn without the scene.
    if (PostProcess == PostProcessMode::ppNone || allActionsBlocked)
        return false;
    if (Accumulating)
        return AccumulatedFrames < SummedFramesEnough;
    // Summing starts once nothing changed for half a second, which only a
    // frame sees; a view that marks itself changed every frame (animating,
    // sculpting) never sums.
    return !Animate && Mode != ViewMode::vmSculpt;
}

bool GLView::takeFreedMemoryNotice()
{
    const bool notice = FreedMemoryNotice;
    FreedMemoryNotice = false;
    return notice;
}

int GLView::jobLineDots(double time)
{
    double whole = 0.0;
    return std::max(0, int(std::modf(time, &whole) * 8.0));
}

bool GLView::jobLineDue(double now) const
{
    // Without the heads-up text (switched off, or a scaled view) the dots
    // are not shown at all.
    return allActionsBlocked && DisplayInfo && !isRenderScaled() && jobLineDots(now) != JobDotsShown;
}

Texture2D* GLView::accumulationTexture() const
{
    return Accumulation->texture.front().get();
}

void GLView::hoverHighlightMasks(ivec4& value0, ivec4& mask0, ivec4& value1, ivec4& mask1) const
{
    const int* ids = PickedSample.Ids;
    const int* parts = PickedSample.ComponentIds;
    const int flag = static_cast<int>(0x80000000u);
    if (Mode == ViewMode::vmAssemble) {
        const bool groups = Rendering::instance().Groups != 0;
        mask0 = ivec4{flag, groups ? 0 : -1, 0, 0};
        value0 = ivec4{flag, groups ? 0 : ids[1], 0, 0};
        mask1 = ivec4{0, 0, 0, 0};
        value1 = ivec4{0, 0, 0, 0};
    } else if (Mode == ViewMode::vmSculpt) {
        mask0 = ivec4{0, 0, 0, -1};
        value0 = ivec4{0, 0, 0, ids[3]};
        switch (SelectionMode) {
        case ComponentSelection::csElement:
            mask1 = ivec4{0, 0, 0, 0};
            value1 = ivec4{0, 0, 0, 0};
            break;
        case ComponentSelection::csPatch:
            mask1 = ivec4{-1, -1, 0, 0};
            value1 = ivec4{parts[0], parts[1], 0, 0};
            break;
        case ComponentSelection::csComponent:
            mask1 = ivec4{-1, 0, 0, 0};
            value1 = ivec4{parts[0], 0, 0, 0};
            break;
        default: // All Patches: the caller's values stand
            break;
        }
    }
}

} // namespace tam
