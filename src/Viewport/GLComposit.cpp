/*
 * Keeps two on-demand float images and a layer on the composite's own depth-stencil texture, all
 * at one size.
 */
#include "Viewport/GLLayer.h"

#include <algorithm>

namespace tam {

GLComposit::GLComposit(int width, int height)
    : FBO(DepthStencil::dsDepthStencil, std::max(1, width), std::max(1, height))
{
    for (Texture2D*& target : Targets) {
        target = addColorTexture(GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_LINEAR);
        makeOnDemand(target);
    }
    Current = 0;
    Layers = Shared<GLLayer>(new GLLayer(*this, ProjectionKind::pkOrthographic, 10.0f, 10000.0f));
}

GLComposit::~GLComposit()
{
    // Drops this hold on the layer while the depth-stencil texture it shares still exists.
    Layers = Shared<GLLayer>();
}

Texture2D* GLComposit::target(int index)
{
    Texture2D* t = Targets[index];
    need(t);
    return t;
}

void GLComposit::resize(int width, int height)
{
    // Clamped before both calls, so 0 x 600 reaches image and layer alike as 1 x 600.
    width = std::max(1, width);
    height = std::max(1, height);
    FBO::resize(width, height);
    Layers->resize(width, height);
}

} // namespace tam
