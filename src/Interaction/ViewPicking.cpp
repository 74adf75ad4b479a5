// Picking at the cursor: the navigation circle, the common fields of every
// sample, the read-back of the render layers through the GrowIDs window
// (projection 2) and the geometric projections relative to a reference.
#include "Interaction/CursorProjections.h"
#include "OpenGL/GLAtom.h"
#include "OpenGL/Passes.h"
#include "OpenGL/ReadPixel.h"
#include "OpenGL/Shader.h"
#include "OpenGL/ShaderManager.h"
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
    const int kind = static_cast<int>(creationKind);
    const bool plainRadius = ControlPoint || type == InteractionType::itInsert ||
                             type == InteractionType::itInsertPaint ||
                             (type == InteractionType::itDraw &&
                              ((kind >= 30 && kind <= 36) || (kind >= 40 && kind <= 46) || TabletState != 2));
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
        if (InAction == 3 && Recorder.Strokes.empty() && Recorder.Samples.size() >= 2) {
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

// Whether any layer pixel the GrowIDs window can reach carries the curve
// flag. Without one the window's centre is the cursor itself, and the draw
// it would take (the driver waking all its threads for one pixel) is saved.
bool GLView::curveNearCursor(GLLayer& layer)
{
    // The GrowIDs program searches as far as the window's half size.
    const int r = SelectionRadius;
    const int x0 = std::clamp(MouseX - r, 0, Width - 1), x1 = std::clamp(MouseX + r, 0, Width - 1);
    const int y0 = std::clamp(MouseY - r, 0, Height - 1), y1 = std::clamp(MouseY + r, 0, Height - 1);
    // Kept between picks: the pick runs every frame the cursor moves.
    static std::vector<float> texels;
    texels.resize(std::size_t(4 * (2 * r + 1) * (2 * r + 1)));
    TAM_ASSERT(layer.enableRead());
    gl->glReadBuffer(GLenum(layer.Normal->attachment));
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(x0, y0, x1 - x0 + 1, y1 - y0 + 1, GL_RGBA, GL_FLOAT, texels.data());
    FBO::bindDefault(FboBind::Read);
    const int count = (x1 - x0 + 1) * (y1 - y0 + 1);
    for (int i = 0; i < count; ++i) {
        uint32_t flags;
        std::memcpy(&flags, &texels[4 * i + 3], sizeof flags);
        if (flags & GLLayer::rfCurve)
            return true;
    }
    return false;
}

// Draws the window of layer pixels around the cursor and reads its centre:
// the pixel that picking reads (a near curve pixel wins).
void GLView::growIds(GLLayer& layer, int pixel[2])
{
    const int r = SelectionRadius;
    if (!curveNearCursor(layer)) {
        pixel[0] = MouseX;
        pixel[1] = MouseY;
        return;
    }
    TAM_ASSERT(SelectionWindow->enableDraw());
    gl->glDrawBuffer(GLenum(SelectionWindow->texture.back()->attachment));
    {
        GLAtomGroup m;
        Texture2D* depth = layer.depthStencil().get();
        m.add(ShaderManager::instance().ShaderGrowIDs);
        m.add(depth);
        m.add(layer.Normal);
        TAM_ASSERT(m.enable());
        gl->glViewport(0, 0, SelectionSize, SelectionSize);
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDisable(GL_STENCIL_TEST);
        Shader::setUniform1i("iDepth", depth->enableUnit());
        Shader::setUniform1i("iNormal", layer.Normal->enableUnit());
        Shader::setUniform2i("iMouse", MouseX - r, MouseY - r);
        // Only the centre is read: every other pixel of the window would
        // cost the driver a search of its own before the read could start.
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(r, r, 1, 1);
        drawQuad();
        gl->glDisable(GL_SCISSOR_TEST);
    }
    Shader::unbind();
    FBO::bindDefault(FboBind::Draw);
    TAM_ASSERT(SelectionWindow->enableRead());
    gl->glReadBuffer(GLenum(SelectionWindow->texture.back()->attachment));
    const Ints4 centre = readPixel<Ints4>(r, r, GL_RG_INTEGER, GL_INT);
    pixel[0] = centre.v[0];
    pixel[1] = centre.v[1];
    FBO::bindDefault(FboBind::Read);
    gl->glViewport(0, 0, Width, Height);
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
    int stencil = readPixel<uint8_t>(pixel[0], pixel[1], GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);
    if (layer != StrokeLayer.get() && stencil == 0 && layer != Layers.get()) {
        layer = Layers.get();
        TAM_ASSERT(layer->enableRead());
        stencil = readPixel<uint8_t>(pixel[0], pixel[1], GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);
    }
    if (stencil != 0) {
        out.Depth = readPixel<float>(pixel[0], pixel[1], GL_DEPTH_COMPONENT, GL_FLOAT);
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
