// Picking at the cursor: the navigation circle, the common fields of every
// sample, the read-back of the render layers with the search for a curve
// near the cursor (projection 2) and the geometric projections relative to a reference.
#include "Interaction/CursorProjections.h"
#include "Interaction/CurveSearch.h"
#include "OpenGL/GLAtom.h"
#include "OpenGL/ReadPixel.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "input/BrushProperties.h"
#include "input/CreationKind.h"
#include "math/Frames.h"
#include "platform/KeyboardState.h"
#include "util/Assert.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tam {

namespace {

bool keyHeld(char key)
{
    return keyboardState.isDown(key);
}

bool isPlacementType(InteractionType type)
{
    return isObjectAdding(type);
}

} // namespace

bool GLView::inNavigationCircle(PickSample& out)
{
    // The circle of radius 0.9 L about the centre of the axis cube's square
    // (side 2 L) in the top-right corner.
    const float L = axisCubeSize() * 0.5f;
    const float u = (float(out.Pixel[0]) - float(Width) + L) / (0.9f * L);
    const float v = (float(out.Pixel[1]) - float(Height) + L) / (0.9f * L);
    if (u * u + v * v >= 1.0f)
        return false;
    NavigationOffset[0] = u;
    NavigationOffset[1] = v;
    out.Kind = PickSample::AxisCube;
    return true;
}

void GLView::pickCommonFields(PickSample& out)
{
    const InteractionType type = Interaction;
    const bool plainRadius = ControlPoint || type == InteractionType::itInsert ||
                             type == InteractionType::itInsertPaint ||
                             (type == InteractionType::itDraw && (repeatsItem(creationKind) || TabletState != PenDown));
    out.Radius = plainRadius ? BrushRadius : BrushRadius * Pressure;
    out.PixelVector = pixelVector(true);
    out.BrushMaterial = BrushMaterial;
    out.BrushMaterialMask = BrushMaterialMask;
    out.Delta = vec3();
}

PickSample GLView::pickAtMouse(PickProjection projection, const PickSample* reference)
{
    PickSample out = reference ? *reference : PickSample();
    out.Pixel[0] = MouseX;
    out.Pixel[1] = MouseY;
    const bool drawing = Mode == ViewMode::vmAssemble && Interaction == InteractionType::itDraw;
    if ((!reference || drawing) && inNavigationCircle(out))
        return out;
    pickCommonFields(out);

    using PP = PickProjection;
    const PP p = keyHeld('P') ? PP::pjOnObject : projection;
    if (p == PP::pjOnObject) {
        pickOnObject(out, reference);
    } else if (reference &&
               (p == PP::pjSameDepth || p == PP::pjNormalPlane || p == PP::pjTangentPlane || p == PP::pjOnNormal)) {
        CursorView view;
        view.Frame = frame();
        view.ImagePlaneDistance = -ImagePlane;
        view.SnapGrid = SnapGrid;
        view.GridStep = GridStep;
        view.PlaneAxis = PlaneAxis;
        view.PickFrame = PickFrame;
        vec3 stageAxis;
        if (InAction == asAxisFixed && Recorder.Strokes.empty() && Recorder.Samples.size() >= 2) {
            stageAxis = normalized(Recorder.Samples[1].Position - Recorder.Samples[0].Position);
            view.StageAxis = &stageAxis;
        }
        projectCursor(p, view, float(MouseX), float(MouseY), *reference, out);
        PlaneAxis = view.PlaneAxis;
        PickFrame = view.PickFrame;
    }
    return out;
}

GLLayer* GLView::pickLayer(const PickSample* reference)
{
    if (Mode == ViewMode::vmSculpt && reference && !StrokeLayerDirty)
        return StrokeLayer.get();
    if (transparentHasContent() && !keyHeld('L'))
        return Transparent->Layers.get();
    return Layers.get();
}

namespace {

// Marks the window's pixels that carry the curve flag, from the layer's
// normal target (the flags are the bits of its w); whether any does.
bool readCurveFlags(GLLayer& layer, CurveWindow& window)
{
    // Kept between picks, as the depths' below: the pick runs every frame
    // the cursor moves.
    static std::vector<float> texels;
    // A layer that was never drawn into has no normal target, and no curve.
    if (!layer.Normal->Compiled)
        return false;
    const std::size_t count = std::size_t(window.Width) * std::size_t(window.Height);
    texels.resize(4 * count);
    TAM_ASSERT(layer.enableRead());
    gl->glReadBuffer(GLenum(layer.Normal->attachment));
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(window.X0, window.Y0, window.Width, window.Height, GL_RGBA, GL_FLOAT, texels.data());
    window.Curve.assign(count, 0);
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t flags;
        std::memcpy(&flags, &texels[4 * i + 3], sizeof flags);
        window.Curve[i] = (flags & GLLayer::rfCurve) != 0;
        any = any || window.Curve[i];
    }
    return any;
}

// Depth and stencil of one pixel in one read: each read waits for the
// drawing before it, and the pick runs every frame the cursor moves.
struct DepthStencilTexel {
    float Depth;
    uint32_t StencilWord; // the stencil in its low 8 bits
    int stencil() const { return int(StencilWord & 0xffu); }
};

DepthStencilTexel readDepthStencil(const int pixel[2])
{
    return readPixel<DepthStencilTexel>(pixel[0], pixel[1], GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV);
}

// The depths of the window's pixels, from the layer bound for reading. Read
// together with the stencil, in the target's own layout: a read of the
// depths alone converts every pixel and took longer.
void readDepths(CurveWindow& window)
{
    static std::vector<DepthStencilTexel> texels;
    const std::size_t count = std::size_t(window.Width) * std::size_t(window.Height);
    texels.resize(count);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(window.X0, window.Y0, window.Width, window.Height, GL_DEPTH_STENCIL,
                     GL_FLOAT_32_UNSIGNED_INT_24_8_REV, texels.data());
    window.Depth.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        window.Depth[i] = texels[i].Depth;
}

} // namespace

bool GLView::curveNearCursor(GLLayer& layer)
{
    CurveWindow window = curveWindowAround(MouseX, MouseY, SelectionRadius, layer.Width, layer.Height);
    const bool any = readCurveFlags(layer, window);
    FBO::bindDefault(FboBind::Read);
    return any;
}

// The pixel that picking reads: the cursor, or a curve pixel near it that
// lies nearer the viewer. The search runs here on one small read-back of the
// window about the cursor: drawing it on the card cost the driver a wake-up
// of all its threads and a stall on the draw, many times a plain read.
void GLView::growIds(GLLayer& layer, int pixel[2])
{
    pixel[0] = MouseX;
    pixel[1] = MouseY;
    CurveWindow window = curveWindowAround(MouseX, MouseY, SelectionRadius, layer.Width, layer.Height);
    if (readCurveFlags(layer, window)) {
        readDepths(window);
        const PickPixel found = nearestCurvePixel(window, MouseX, MouseY, SelectionRadius);
        pixel[0] = found.X;
        pixel[1] = found.Y;
    }
    FBO::bindDefault(FboBind::Read);
}

void GLView::pickOnObject(PickSample& out, const PickSample* reference)
{
    GLLayer* layer = pickLayer(reference);
    int pixel[2] = {MouseX, MouseY};
    growIds(*layer, pixel);
    if (SnapCurves) {
        out.Pixel[0] = pixel[0];
        out.Pixel[1] = pixel[1];
    }
    // Reads stay on the layer (a navigation drag may leave the view).
    pixel[0] = std::min(std::max(pixel[0], 0), Width - 1);
    pixel[1] = std::min(std::max(pixel[1], 0), Height - 1);

    TAM_ASSERT(layer->enableRead());
    DepthStencilTexel ds = readDepthStencil(pixel);
    if (layer != StrokeLayer.get() && ds.stencil() == 0 && layer != Layers.get()) {
        layer = Layers.get();
        TAM_ASSERT(layer->enableRead());
        ds = readDepthStencil(pixel);
    }
    const int stencil = ds.stencil();
    if (stencil != 0) {
        out.Depth = ds.Depth;
        gl->glReadBuffer(GLenum(layer->Normal->attachment));
        const Floats4 n = readPixel<Floats4>(pixel[0], pixel[1], GL_RGBA, GL_FLOAT);
        vec3 normal(n.v[0], n.v[1], n.v[2]);
        if ((normal.x == 0 && normal.y == 0 && normal.z == 0) || std::isnan(normal.x))
            normal = vec3(0, 0, 1);
        out.Normal = viewToWorldDirection(normal);
    }
    Ints4 ids{{0, 0, 0, 0}};
    if (stencil == 1 && layer != StrokeLayer.get()) {
        gl->glReadBuffer(GLenum(layer->ObjectItemsElement->attachment));
        ids = readPixel<Ints4>(pixel[0], pixel[1], GL_RGBA_INTEGER, GL_INT);
    }
    // The press, the release and the menu pick before the frame is drawn,
    // in the layers of the frame before, where a preview (the drawing in
    // progress, the objects being placed) lies over the scene. The preview
    // is no part of the scene: its pixels pick as a miss at their depth.
    const bool preview = (uint32_t(ids.v[0]) & InstanceList::PreviewIdFlag) != 0;
    out.Hit = stencil == 1 && !preview;
    if (out.Hit)
        placeOnHit(out, *layer, pixel, ids.v, reference);
    else if (layer != StrokeLayer.get())
        placeOnMiss(out, stencil, reference);
    FBO::bindDefault(FboBind::Read);
}

void GLView::placeOnHit(PickSample& out, GLLayer& layer, const int pixel[2], const int ids[4],
                        const PickSample* reference)
{
    const bool fromStrokeLayer = &layer == StrokeLayer.get();
    out.Kind = PickSample::Surface;
    const int id = ids[0] & 0x3fffffff;
    const float e =
        (Mode == ViewMode::vmAssemble && isPlacementType(Interaction)) ? brushProperties(BrushId).Elevation : 0.0f;
    const vec2 at(float(out.Pixel[0]), float(out.Pixel[1]));
    Scene& scene = Scene::instance();
    auto place = [&](Tool* instance, const mat34& instanceTransform) {
        if (keyHeld('P') && instance)
            return vec3(composeTransforms(instance->Offset, instanceTransform).origin());
        const vec3 pv = reference ? out.PixelVector : pixelVectorAt(out.Depth, true);
        return screenToWorld(at, out.Depth) + out.Normal * (pv.length() * BrushRadius * e);
    };
    if (!reference) {
        for (int i = 0; i < 4; ++i)
            out.Ids[i] = ids[i];
        out.Ids[0] = id;
        Ints4 parts{{0, 0, 0, 0}};
        if (!fromStrokeLayer) {
            gl->glReadBuffer(GLenum(layer.ComponentPatchFaces->attachment));
            parts = readPixel<Ints4>(pixel[0], pixel[1], GL_RGBA_INTEGER, GL_INT);
        }
        for (int i = 0; i < 3; ++i)
            out.ComponentIds[i] = parts.v[i];
        out.PixelVector = pixelVectorAt(out.Depth, true);
        scene.lookup(id, out.Object, out.Instance, out.ObjectTransform, out.InstanceTransform, true);
        const Element* element = out.Instance ? out.Instance->ElementRef.get() : nullptr;
        if (element && (element->type() == ElementType::etREVOLUTON || element->type() == ElementType::etTUBE ||
                        element->type() == ElementType::etSOLIDTUBE)) {
            out.SubFace = out.ComponentIds[2] & 0xffff;
            out.ComponentIds[2] >>= 16;
        }
        out.Position = place(out.Instance, out.InstanceTransform);
        out.ViewDirection = viewToWorldDirection(vec3(0, 0, 1));
        PickFrame = mat34(frameFromVectors(dvec3(viewToWorldDirection(vec3(1, 0, 0))), dvec3(out.Normal), false, false),
                          dvec3(out.Position));
        if (!fromStrokeLayer && Mode == ViewMode::vmSculpt && StrokeLayerDirty) {
            // A sculpt stroke reads the surface as it was at its start.
            StrokeLayerDirty = false;
            StrokeLayer->copyFrom(&layer);
            FBO::bindDefault(FboBind::Draw);
            TAM_ASSERT(layer.enableRead());
        }
    } else {
        Tool *object = nullptr, *instance = nullptr;
        mat34 objectTransform, instanceTransform;
        scene.lookup(id, object, instance, objectTransform, instanceTransform, false);
        out.Position = place(instance, instanceTransform);
        out.Delta = out.Position - reference->Position;
    }
}

void GLView::placeOnMiss(PickSample& out, int stencil, const PickSample* reference)
{
    const vec2 at(float(out.Pixel[0]), float(out.Pixel[1]));
    if (reference) {
        out.Position = screenToWorld(at, out.Depth);
        if (stencil == 0)
            out.Normal = viewToWorldDirection(vec3(0, 0, 1));
        out.Delta = out.Position - reference->Position;
        return;
    }
    out.Kind = PickSample::ImagePlane;
    if (stencil == 0) {
        out.Depth = imagePlaneDepth();
        const bool revolution = creationKind == CreationKind::tcRevolutonDraw && Interaction == InteractionType::itDraw;
        out.Normal = viewToWorldDirection(revolution ? vec3(0, -1, 0) : vec3(0, 0, 1));
    }
    out.Position = screenToWorld(at, out.Depth);
    const vec3 x = viewToWorldDirection(vec3(1, 0, 0));
    PickFrame = mat34(Matrix3<double>(dvec3(x), dvec3(cross(out.Normal, x)), dvec3(out.Normal)), dvec3(out.Position));
    Scene::instance().pick(0);
}

} // namespace tam
