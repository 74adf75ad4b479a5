// The feedback of the running interaction, drawn over the finished image:
// markers, the drawing's samples and path, the insert footprint, the ends of
// a placement, the capture rectangle, the transform gizmo, the curve under
// edit and the brush hints of SCULPT.
//
// Hints are drawn with depth into a buffer of their own that starts as a copy
// of the image, and are then mixed in by depth: where the scene lies in front
// of a hint only a fifth of the hint shows, so it stays visible through the
// object without hiding it. A frame without hints never touches that buffer.
//
// The overlays only read what the interaction left in the view.
#include "OpenGL/Fonts.h"
#include "OpenGL/Passes.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/Overlay.h"
#include "input/BrushProperties.h"
#include "input/CreationKind.h"
#include "math/Matrix4.h"
#include "platform/MouseState.h"
#include "util/Assert.h"

#include <QOpenGLFunctions_3_3_Core>

#include <array>
#include <cmath>

namespace tam {

namespace {

using IT = InteractionType;
using SM = SculptMode;

constexpr uint8_t kHint[4] = {0x33, 0xDD, 0xFF, 0xFF};
// The smoothing brushes take a darker blue, so that the person sees at a
// glance that the brush smooths instead of shaping.
constexpr uint8_t kSmoothHint[4] = {0x11, 0x44, 0xFF, 0xFF};
constexpr uint8_t kCurrentSample[4] = {0xEF, 0xBA, 0x00, 0x00};
constexpr uint8_t kGreen[4] = {0x00, 0xFF, 0x00, 0xFF};
constexpr uint8_t kSharpPoint[4] = {0xFF, 0x00, 0x00, 0xFF};
constexpr uint8_t kArcPoint[4] = {0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8_t kBezierPoint[4] = {0x00, 0x00, 0xFF, 0xFF};
constexpr uint8_t kAxis[3][4] = {{0xFF, 0x44, 0x44, 0xFF}, {0x44, 0xFF, 0x44, 0xFF}, {0x44, 0x44, 0xFF, 0xFF}};
constexpr uint8_t kLetter[4] = {0xFF, 0xFF, 0xFF, 0x80};
constexpr uint8_t kOrigin[4] = {0xFF, 0xFF, 0xFF, 0xFF};

constexpr float kPointSize = 7.0f;
constexpr int kCircleSegments = 48;
constexpr int kDottedSegments = 96;
constexpr float kGizmoPixels = 150.0f;
constexpr float kTickPixels = 20.0f;
// How much of a hint shows where the scene lies in front of it.
constexpr float kBehindFraction = 0.2f;

Matrix3<double> scaled(Matrix3<double> m, double factor)
{
    for (double& v : m.m)
        v *= factor;
    return m;
}

// v at the given length; zero stays zero.
dvec3 scaledTo(const dvec3& v, double length)
{
    const double l = v.length();
    return l > 0.0 ? v * (length / l) : dvec3();
}

// The hints buffer and the primitives drawn into it. World geometry goes
// through the view's offset projection, which pulls depth slightly towards
// the viewer, so that a hint lying on a surface wins over that surface.
class Hints {
public:
    Hints(GLView& view, Texture2D* image) : View(view), Image(image)
    {
        World = toFloatMatrix4(WorldToScreenOffset);
        // Pixels (continuous, y from the bottom) to clip space, at the near
        // plane: screen-space hints lie in front of everything.
        Pixels = {2.0f / float(view.Width), 0, 0, 0, 0, 2.0f / float(view.Height), 0, 0, 0, 0, 0, 0, -1, -1, -1, 1};
    }

    GLView& View;
    const uint8_t* Colour = kHint;

    bool begun() const { return Begun; }

    // Binds the hints buffer, the first time with the image copied into its
    // colour and its depth cleared.
    void begin()
    {
        if (Begun)
            return;
        Begun = true;
        // The failure reports name the buffers as the view calls them.
        const Shared<FBO>& HintsLayer = View.HintsLayer;
        const auto enableRead = [this] { return View.enableRead(); };
        TAM_ASSERT(HintsLayer->enableDraw());
        gl->glViewport(0, 0, View.Width, View.Height);
        gl->glDepthMask(GL_TRUE);
        gl->glClearDepth(1.0);
        gl->glClearStencil(0);
        gl->glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl->glDrawBuffer(GLenum(hintsColour()->attachment));
        TAM_ASSERT(enableRead());
        gl->glReadBuffer(GLenum(Image->attachment));
        gl->glBlitFramebuffer(0, 0, Image->width(), Image->height(), 0, 0, View.Width, View.Height, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
        FBO::bindDefault(FboBind::Read);
        // A hint drawn later wins at equal depth: the gizmo's origin point
        // over the ends of its axes.
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthFunc(GL_LEQUAL);
        gl->glDisable(GL_STENCIL_TEST);
    }

    // The hints over the image by depth; the texture holding the result.
    Texture2D* finish()
    {
        if (!Begun)
            return Image;
        gl->glDisable(GL_DEPTH_TEST);
        const auto& Layers = View.Layers;
        TAM_ASSERT(Layers->enableDraw());
        mixTexturesByDepth(Image, View.Layers->depthStencil().get(), hintsColour(),
                           View.HintsLayer->depthStencil().get(), kBehindFraction, View.Layers->Color);
        return View.Layers->Color;
    }

    // The point program takes its position in clip space with w = 1: the
    // projection is divided out here, so that points stay on the lines drawn
    // with them in a perspective view as well.
    void point(const vec3& p, const uint8_t rgba[4]) const
    {
        const vec3 clip = projectPoint(p, WorldToScreenOffset);
        if (!std::isfinite(clip.x) || !std::isfinite(clip.y) || !std::isfinite(clip.z))
            return;
        float at[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, clip.x, clip.y, clip.z, 1};
        drawUnitPoint(at, rgba, kPointSize);
    }

    void segment(const vec3& a, const vec3& b, const uint8_t rgba[4]) const { drawSegment(a, b, World.data(), rgba); }

    // A circle about centre in the plane perpendicular to normal; dotted
    // draws its vertices as points.
    void circle(const vec3& centre, const vec3& normal, float radius, const uint8_t rgba[4], int segments,
                bool dotted) const
    {
        drawCircle(radius, normal, centre, World.data(), rgba, segments, dotted);
    }

    // The unit circle of a frame.
    void unitCircle(const mat34& frame, const uint8_t rgba[4]) const
    {
        const auto m = toFloatMatrix4(transformTimesMatrix4(frame, WorldToScreenOffset));
        drawUnitCircle(m.data(), rgba, kCircleSegments, false);
    }

    void screenSegment(const vec2& a, const vec2& b, const uint8_t rgba[4]) const
    {
        drawSegment(vec3(a.x, a.y, 0), vec3(b.x, b.y, 0), Pixels.data(), rgba);
    }

    vec2 toScreen(const vec3& p) const
    {
        const vec3 s = View.worldToScreen(p);
        return vec2(s.x, s.y);
    }

private:
    Texture2D* hintsColour() const { return View.HintsLayer->texture[1].get(); }

    Texture2D* Image;
    bool Begun = false;
    std::array<float, 16> World{};
    std::array<float, 16> Pixels{};
};

// Nothing is drawn while the cursor rests on the navigation circle, while
// frames are being summed, while the right button navigates, and while a
// brush that reshapes under the cursor runs.
bool overlaysSuppressed(const GLView& view)
{
    if (view.PickedSample.Kind == PickSample::AxisCube || view.Accumulating || viewMouseState.isRightHeld())
        return true;
    return GLView::Mode == ViewMode::vmSculpt && view.InAction != asIdle &&
           hidesOverlaysWhileSculpting(view.SculptMode);
}

const uint8_t* hintColour(const GLView& view)
{
    const bool smoothing = view.SculptMode == SM::smSmooth || view.SculptMode == SM::smSmoothMaterial;
    return GLView::Mode == ViewMode::vmSculpt && smoothing ? kSmoothHint : kHint;
}

bool drawingRuns(const GLView& view)
{
    return GLView::ModeChosen == ViewMode::vmAssemble && GLView::Interaction == IT::itDraw && view.InAction != asIdle;
}

// The axis points placed before the strokes (one or two).
void drawingSamples(Hints& h)
{
    const std::vector<PickSample>& samples = h.View.Recorder.Samples;
    if (!drawingRuns(h.View) || samples.empty())
        return;
    h.begin();
    const vec3 a = samples[0].Position;
    const vec3 b = samples.size() > 1 ? samples[1].Position : a;
    h.point(a, kCurrentSample);
    h.point(b, kCurrentSample);
    h.segment(a, b, kCurrentSample);
}

// Where a recorded sample's brush point lies: the sample carried as the
// drawing carries it (into its element and back), which the path shares.
vec3 brushPointPlace(const PickSample& s)
{
    return vec3(composeTransforms(s.ToLocal, s.PostTransform).transformPoint(dvec3(s.Position)));
}

// Free points are not marked.
const uint8_t* pointKindColour(int kind)
{
    switch (kind) {
    case PickSample::SharpPoint:
        return kSharpPoint;
    case PickSample::ArcPoint:
        return kArcPoint;
    case PickSample::BezierPoint:
        return kBezierPoint;
    default:
        return nullptr;
    }
}

// The path lies in the draw tool's element, in the frame its rebuild
// returned (the axis of a revolution or fan drawn first): both carry it back
// to where the samples were taken.
mat34 strokePathPlace(const GLView& view)
{
    mat34 place = view.DrawTransform;
    if (const Element* element = Tool::DrawTool ? Tool::DrawTool->element() : nullptr)
        place = composeTransforms(element->fromElementMatrix(1.0f), view.DrawTransform);
    return composeTransforms(view.DrawFrame, place);
}

void strokePath(Hints& h)
{
    GLView& view = h.View;
    if (!drawingRuns(view) || view.Recorder.empty() || !isStrokeDrawKind(creationKind))
        return;
    h.begin();
    const std::vector<vec3>& path = view.StrokePath;
    if (creationKind != CreationKind::tcCurve && view.Recorder.sampleCount() > 1 && !path.empty()) {
        const mat34 place = strokePathPlace(view);
        const bool closed = view.DrawClosed || closesDrawnPath(creationKind);
        auto world = [&](size_t i) { return vec3(place.transformPoint(dvec3(path[i]))); };
        for (size_t i = 1; i < path.size(); ++i)
            h.segment(world(i - 1), world(i), kGreen);
        if (closed && path.size() > 2)
            h.segment(world(path.size() - 1), world(0), kGreen);
    }
    for (const AStroke& stroke : view.Recorder.Strokes)
        for (const PickSample& s : stroke.Samples)
            if (const uint8_t* colour = pointKindColour(s.PointKind))
                h.point(brushPointPlace(s), colour);
}

// The outline of the object an insert would drop, half the brush across,
// following the cursor at a constant size on screen.
void insertFootprint(Hints& h)
{
    GLView& view = h.View;
    if (!view.isMouseInside() || GLView::Mode != ViewMode::vmAssemble ||
        !isInsertInteraction(GLView::Interaction, creationKind) || viewMouseState.isAnyHeld())
        return;
    h.begin();
    mat34 frame = view.Placement;
    const PickSample& hover = view.HoverSample;
    const PickSample& picked = view.PickedSample;
    if (hover.isHit()) {
        frame.setOrigin(dvec3(hover.Position));
        const double below = double(picked.PixelVector.length()) * double(picked.Radius);
        const double above = double(hover.PixelVector.length()) * double(hover.Radius);
        if (below > 0.0)
            frame.setLinear(scaled(frame.linear(), above / below));
    }
    frame.setLinear(scaled(frame.linear(), 0.5));
    h.unitCircle(frame, h.Colour);
}

void markers(Hints& h)
{
    const IT t = GLView::Interaction;
    if (!isObjectAdding(t) || t == IT::itMultiply || t == IT::itDistributeOnSurface || h.View.InAction != asIdle ||
        h.View.MarkerFrames.empty())
        return;
    h.begin();
    for (const mat34& m : h.View.MarkerFrames)
        h.point(vec3(m.origin()), h.Colour);
}

// An end of a placement: its point and a circle of the brush radius about it.
void placementEnd(Hints& h, const PickSample& s)
{
    h.point(s.Position, h.Colour);
    h.circle(s.Position, s.Normal, s.PixelVector.length() * GLView::BrushRadius, h.Colour, kCircleSegments, false);
}

// The press fixed the first end; the second follows the cursor.
void placeEnds(Hints& h)
{
    GLView& view = h.View;
    if (GLView::Mode != ViewMode::vmAssemble || view.InAction == asIdle || GLView::Interaction != IT::itPlaceEnds ||
        !view.PickedSample.isHit())
        return;
    h.begin();
    placementEnd(h, view.PickedSample);
    if (!view.HoverSample.isHit())
        return;
    placementEnd(h, view.HoverSample);
    h.segment(view.PickedSample.Position, view.HoverSample.Position, h.Colour);
}

// The rectangle of a capture drag goes straight into the image: it has no
// depth to be mixed by.
void captureRectangle(Hints& h, Texture2D* image)
{
    GLView& view = h.View;
    const IT t = GLView::Interaction;
    if (GLView::Mode != ViewMode::vmAssemble || view.InAction == asIdle ||
        (t != IT::itCaptureMesh && t != IT::itCaptureAlpha))
        return;
    TAM_ASSERT(view.enableDraw());
    gl->glDrawBuffer(GLenum(image->attachment));
    gl->glViewport(0, 0, view.Width, view.Height);
    gl->glDisable(GL_DEPTH_TEST);
    // Through the pixel centres, so that every edge covers the pixels it names.
    const float x0 = float(view.PressPixel[0]) + 0.5f, y0 = float(view.PressPixel[1]) + 0.5f;
    const float x1 = float(view.MouseX) + 0.5f, y1 = float(view.MouseY) + 0.5f;
    h.screenSegment(vec2(x0, y0), vec2(x1, y0), kGreen);
    h.screenSegment(vec2(x1, y0), vec2(x1, y1), kGreen);
    h.screenSegment(vec2(x1, y1), vec2(x0, y1), kGreen);
    h.screenSegment(vec2(x0, y1), vec2(x0, y0), kGreen);
}

// The frame the transforms act in: the element's, the pivot's (Offset
// then the chain above), or the world's axes at the pivot.
mat34 gizmoFrame(const GLView& view, const Tool& object, const mat34& chain)
{
    const mat34 pivot = composeTransforms(object.Offset, chain);
    switch (view.transformFrame()) {
    case FrameKind::fkElement:
        return composeTransforms(object.matrix(), chain);
    case FrameKind::fkObject:
        return pivot;
    default:
        return mat34::translation(pivot.origin());
    }
}

void gizmoLetters(Hints& h, const vec3 ends[3])
{
    TAM_ASSERT(ShaderManager::instance().ShaderDrawLetter->enable());
    TAM_ASSERT(Fonts::instance().enable());
    Fonts& fonts = Fonts::instance();
    const char* letters[3] = {"x", "y", "z"};
    const vec2 size(float(h.View.Width), float(h.View.Height));
    for (int i = 0; i < 3; ++i) {
        const vec2 at = h.toScreen(ends[i]) - fonts.CharSize * 0.5f;
        fonts.drawText(letters[i], at, size, kLetter);
    }
    fonts.disable();
}

void gizmo(Hints& h, Tool* current)
{
    GLView& view = h.View;
    Scene& scene = Scene::instance();
    if (!current || !view.ShowPivots || GLView::Mode != ViewMode::vmAssemble || !view.PickedSample.isHit() ||
        (scene.Main.empty() && scene.Preview.empty()) || !showsGizmo(GLView::Interaction))
        return;
    const bool preview = !scene.Preview.empty();
    Tool* object = preview ? scene.Preview.tool(0) : current;
    if (!object)
        return;
    h.begin();
    const mat34 frame =
        gizmoFrame(view, *object, preview ? scene.Preview.transform(0) : view.PickedSample.InstanceTransform);
    // 150 pixels at the depth of the picked point, where the cursor is.
    const double length = double(kGizmoPixels) * double(view.pixelVectorAt(view.PickedSample.Depth, false).length());
    const dvec3 origin = frame.origin();
    const Matrix3<double> axes = frame.linear();
    const dvec3 rotation = dvec3(object->RotationConstraint) * axes;
    const dvec3 translation = dvec3(object->TranslationConstraint) * axes;
    if (rotation.length() > 0.0 || translation.length() > 0.0) {
        for (const dvec3& c : {rotation, translation})
            if (c.length() > 0.0)
                h.segment(vec3(origin), vec3(origin + scaledTo(c, length)), kCurrentSample);
    } else {
        vec3 ends[3];
        for (int i = 0; i < 3; ++i) {
            ends[i] = vec3(origin + scaledTo(frame.axis(i), length));
            h.segment(vec3(origin), ends[i], kAxis[i]);
        }
        gizmoLetters(h, ends);
    }
    h.point(vec3(origin), kOrigin);
}

void editCurve(Hints& h, Tool* current)
{
    if (!current || !current->isEditing())
        return;
    h.begin();
    current->drawEditCurve(h.View.PickedSample.InstanceTransform, kGreen);
}

// The line a plane brush cuts along, across the whole view; the clipping
// brushes also show which side goes, with a tick along its normal.
void planeLine(Hints& h, bool tick)
{
    const GLView& view = h.View;
    if (view.PickedSample.samePixel(view.HoverSample))
        return;
    const vec2 a = h.toScreen(view.PickedSample.Position), b = h.toScreen(view.HoverSample.Position);
    vec2 d = b - a;
    const float l = std::sqrt(d.x * d.x + d.y * d.y);
    if (!(l > 0.0f))
        return;
    d = d / l;
    const float across = float(view.Width + view.Height);
    h.screenSegment(a - d * across, a + d * across, h.Colour);
    if (tick) {
        const vec2 middle = (a + b) * 0.5f;
        h.screenSegment(middle, middle + vec2(-d.y, d.x) * kTickPixels, h.Colour);
    }
}

void brushCircles(Hints& h)
{
    const GLView& view = h.View;
    if (view.InAction != asIdle || view.CursorSamples.empty())
        return;
    const PickSample& s = view.CursorSamples.front();
    const float r = s.PixelVector.length() * GLView::BrushRadius * 0.5f;
    const float falloff = brushProperties(GLView::BrushId).Falloff;
    h.circle(s.Position, s.Normal, r * falloff, h.Colour, kDottedSegments, true);
    h.circle(s.Position, s.Normal, r, h.Colour, kCircleSegments, false);
}

void sculptHints(Hints& h, Tool* current)
{
    GLView& view = h.View;
    if (!current || GLView::Mode != ViewMode::vmSculpt)
        return;
    h.begin();
    const SM mode = view.SculptMode;
    if (view.InAction == asIdle) {
        for (const PickSample& s : view.CursorSamples) {
            h.point(s.Position, h.Colour);
            if (mode == SM::smPickMaterial)
                break;
        }
    }
    if (showsNoBrushHint(mode))
        return;
    if (showsEndsHint(mode)) {
        const vec3 a = view.PickedSample.Position, b = view.HoverSample.Position;
        if (a != b) {
            h.point(a, h.Colour);
            h.point(b, h.Colour);
            h.segment(a, b, h.Colour);
        }
        return;
    }
    if (showsPlaneLine(mode)) {
        planeLine(h, mode != SM::smCutPlane);
        return;
    }
    brushCircles(h);
}

} // namespace

Texture2D* GLView::drawOverlays(Texture2D* image)
{
    if (!image || overlaysSuppressed(*this))
        return image;
    // Hints follow the cursor exactly: no sub-pixel jitter.
    updateProjection(true);
    Hints h(*this, image);
    h.Colour = hintColour(*this);
    Tool* current = PickedSample.Instance;

    drawingSamples(h);
    strokePath(h);
    insertFootprint(h);
    markers(h);
    placeEnds(h);
    captureRectangle(h, image);
    gizmo(h, current);
    editCurve(h, current);
    sculptHints(h, current);
    return h.finish();
}

} // namespace tam
