#include "Viewport/GLLayer.h"

#include "Viewport/Camera.h"
#include "OpenGL/Passes.h"
#include "Viewport/Projection.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/InstanceList.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>

namespace tam {

GLVisual* SharedView = nullptr;

namespace {

FBO* newPyramidLevel(int width, int height)
{
    FBO* level = new FBO(DepthStencil::dsNone, width, height);
    for (int i = 0; i < 2; ++i)
        level->addColorTexture(GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_LINEAR);
    return level;
}

} // namespace

int GLVisual::pyramidSize(int size, float scale)
{
    // A view under 8 pixels would otherwise give zero-size levels, which no
    // frame buffer accepts.
    return std::max(1, int(float(size) * scale));
}

GLVisual::GLVisual(int width, int height) : GLComposit(width, height)
{
    Projection = ProjectionKind::pkOrthographic;
    Near = 10.0f;
    Far = 10000.0f;
    Transparent = Shared<GLComposit>(new GLComposit(Width, Height));
    for (float scale : PyramidScales)
        Pyramid.push_back(newPyramidLevel(pyramidSize(Width, scale), pyramidSize(Height, scale)));
}

GLVisual::~GLVisual()
{
    Transparent = Shared<GLComposit>();
    LayersCopy = Shared<GLLayer>();
    for (FBO* level : Pyramid)
        delete level;
    Pyramid.clear();
}

void GLVisual::resize(int width, int height)
{
    width = std::max(1, width);
    height = std::max(1, height);
    GLComposit::resize(width, height);
    if (LayersCopy)
        LayersCopy->resize(width, height);
    Transparent->resize(width, height);
    for (size_t i = 0; i < Pyramid.size(); ++i)
        Pyramid[i]->resize(pyramidSize(width, PyramidScales[i]), pyramidSize(height, PyramidScales[i]));
}

void GLVisual::setupMatrices(const Camera& camera)
{
    Far = 1000.0f;
    const double W = Width, H = Height;

    Matrix4 projection;
    projection[0][0] = 2.0 / W;
    projection[1][1] = 2.0 / H;
    projection[2][2] = -0.001;
    ViewToScreen = projection;
    ViewToScreenOffset = projection;
    ViewToScreenOffset[3][2] = -0.0015;
    WorldToView = scaledCamera(camera, std::min(W, H) - 2.0);
    deriveViewTransforms(camera);
    // The ambient-occlusion pass scales its samples by the view's pixel size.
    MinViewSize = float(std::min(Width, Height));
}

void GLVisual::fillPyramidLevels()
{
    for (size_t i = 1; i < 4 && i < Pyramid.size(); ++i) {
        FBO* from = Pyramid[i - 1];
        FBO* to = Pyramid[i];
        TAM_ASSERT(from->enableRead());
        TAM_ASSERT(to->enableDraw());
        blitColor(*from->texture[0], *to->texture[0], GL_LINEAR);
        gl->glViewport(0, 0, to->Width, to->Height);
        blurTexture(*to->texture[0], *to->texture[1], int(i) + 1);
    }
}

void GLVisual::clearLayers()
{
    const bool pbr = Rendering::instance().RenderStyle == RenderStyle::rsPBR;
    Layers->clear(TRenderState(pbr ? rtPBR : rtPLAIN), nullptr);
}

void GLVisual::drawScene(InstanceList& list, bool force, bool mirrored)
{
    const Rendering& r = Rendering::instance();
    const bool opaque = !list.OpaqueGroup.empty();
    const bool transparent = !list.TransparentGroup.empty();
    TRenderState state = TRenderState::forView(rtPBR, r);
    state.mirrored = mirrored;
    DrewContent = DrewContent || opaque || transparent;
    if (r.RenderStyle == RenderStyle::rsPBR) {
        // The see-through layer gets storage (eight targets of the view's
        // size) only once something see-through is drawn: until then it has
        // held nothing since it was made or resized, so the forced clear is
        // left out. A later pass of the frame that does draw see-through
        // first clears it with the depth the earlier passes left, before its
        // own opaque part, exactly as the forced clear would have.
        GLLayer& seeThrough = *Transparent->Layers;
        const bool fresh = !seeThrough.Compiled;
        if (transparent && !force && fresh)
            seeThrough.clear(TRenderState(rtTRANSPARENT), Layers.get());
        if (OpaquePasses < 2)
            OpaqueFilled[size_t(OpaquePasses++)] = opaque;
        Layers->draw(state, false, list, nullptr);
        if (TransparentPasses < 2)
            TransparentFilled[size_t(TransparentPasses++)] = transparent;
        if (transparent || (force && !fresh)) {
            state.type = rtTRANSPARENT;
            seeThrough.draw(state, force, list, Layers.get());
        }
    } else {
        OpaquePasses += int(opaque) + int(transparent);
        state.type = rtPLAIN;
        Layers->draw(state, false, list, nullptr);
    }
}

void GLVisual::computeNormals(const Matrix4& screenToView)
{
    computeNormals(toFloatMatrix4(screenToView));
}

void GLVisual::computeNormals(const std::array<float, 16>& matrix)
{
    const auto run = [&matrix](GLLayer& layer) {
        if (!layer.Drawn)
            return;
        layer.need(layer.Temp);
        TAM_ASSERT(layer.enable());
        // Only where the scene drew: the background keeps its empty normal.
        gl->glEnable(GL_STENCIL_TEST);
        normalsFromDepth(*layer.Normal, *layer.Temp, layer.depthStencil().get(), matrix.data());
        gl->glDisable(GL_STENCIL_TEST);
    };
    if (OpaquePasses != 0)
        run(*Layers);
    // A see-through layer without storage has never been drawn into.
    const bool seeThrough = TransparentPasses != 0 && Transparent->Layers->Compiled;
    if (seeThrough)
        run(*Transparent->Layers);
    if (OpaquePasses != 0 || TransparentPasses != 0)
        bindDefault(FboBind::Read);
}

} // namespace tam
