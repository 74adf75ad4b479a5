// How a clay draws itself: one attribute array of corner texel codes, and
// the clay's textures, from which the vertex stage fetches everything else.
#include "OpenGL/Rendering.h"
#include "OpenGL/Shader.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/Texture.h"
#include "Scene/Elements/Mesh/Clay.h"

#include <QOpenGLFunctions_3_3_Core>

namespace tam {

namespace {

// Gets a clay onto the screen in stages that share state. bindBuffers compiles on demand and
// describes the corner attribute, renderShader or renderSnakeShader picks the program,
// bindTextures collects the textures in Atoms and settles RenderIndex, and render or renderItems
// points the samplers at them before MeshVBO draws. sendSamplers relies on RenderIndex, so
// bindTextures has to run first in a draw. The Sculpting flag selects the fast programs and drops
// EdgesNormal in step.
bool sculpting()
{
    return Rendering::instance().Sculpting != 0;
}

// The corner attributes are read only outside the plain and colour passes.
bool readsCorners(const Clay& c, const TRenderState& state)
{
    return c.EdgesColorLight && c.EdgesMetalRough && state.type != rtPLAIN && state.type != rtCOLOR;
}

void setSampler(const char* name, const Texture2D* t)
{
    // A missing texture leaves the sampler uniform as it was.
    if (t)
        Shader::setUniform1i(name, t->unit);
}

} // namespace

bool Clay::bindBuffers(const TRenderState&)
{
    // Compiling comes first because CornerBuffer is 0 until it has succeeded; a refused clay
    // leaves with nothing bound.
    if (!compile())
        return false;
    if (BuffersBound)
        return true;
    gl->glBindBuffer(GL_ARRAY_BUFFER, CornerBuffer);
    BoundAttributes = 1;
    gl->glEnableVertexAttribArray(0);
    // The integer form hands the codes over bit for bit. Conversion to float would lose low bits,
    // as a float holds 24 significant bits and the flags sit in bits 30 and 31.
    gl->glVertexAttribIPointer(0, 2, GL_INT, 0, nullptr);
    // The attribute remembers its buffer from the pointer call, so clearing the binding does not
    // detach it.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    BuffersBound = true;
    return true;
}

Shader* Clay::renderShader(const TRenderState& state)
{
    const ShaderManager& s = ShaderManager::instance();
    switch (state.type) {
    case rtPBR:
    case rtTRANSPARENT:
        return AttributeKind == AttributeLayout::Materials ? s.ShaderClayRenderMeshPBR : s.ShaderClayRenderPBR;
    case rtPAINT:
    case rtPAINT_ALT:
    case rtPLAIN:
        if (sculpting())
            return s.ShaderClayRenderFast;
        return state.twoSided && state.backface ? s.ShaderClayRenderBack : s.ShaderClayRender;
    default:
        // Other render types have no clay program.
        return nullptr;
    }
}

Shader* Clay::renderSnakeShader(const TRenderState& state)
{
    const ShaderManager& s = ShaderManager::instance();
    switch (state.type) {
    case rtPBR:
    case rtTRANSPARENT:
        return AttributeKind == AttributeLayout::Materials ? s.ShaderClaySnakeRenderMeshPBR
                                                           : s.ShaderClaySnakeRenderPBR;
    case rtPAINT:
    case rtPAINT_ALT:
    case rtPLAIN:
        if (sculpting())
            return s.ShaderClaySnakeRenderFast;
        return state.twoSided && state.backface ? s.ShaderClaySnakeRenderBack : s.ShaderClaySnakeRender;
    default:
        return nullptr;
    }
}

void Clay::bindTextures(const TRenderState& state)
{
    if (!isCompiled())
        return;
    // A stamp stroke shows the stamped shape, which lives in Alternate.
    RenderIndex = StampStroke ? Alternate : Current;
    Atoms.add(Positions[std::size_t(RenderIndex)]);
    Atoms.add(EdgesHFE);
    Atoms.add(FacesE);
    // A stroke recomputes corner normals only when it finishes, so they lag behind the shape while
    // it is being sculpted.
    if (!sculpting())
        Atoms.add(EdgesNormal);
    if (state.type != rtPLAIN && EdgesColorLight && EdgesMetalRough) {
        Atoms.add(EdgesColorLight);
        Atoms.add(EdgesMetalRough);
    }
}

namespace {

void sendSamplers(const Clay& c, const TRenderState& state)
{
    setSampler("Positions", c.Positions[std::size_t(c.RenderIndex)]);
    setSampler("EdgesHalfFaceStart", c.EdgesHFE);
    setSampler("FacesEdgeComponentPatch", c.FacesE);
    if (!sculpting())
        setSampler("EdgesNormal", c.EdgesNormal);
    if (readsCorners(c, state)) {
        setSampler("EdgesColorLight", c.EdgesColorLight);
        setSampler("EdgesMetalRough", c.EdgesMetalRough);
    }
}

} // namespace

void Clay::render(const TRenderState& state, const mat34& world, int objectId, int drawNumber, int item, int elementId,
                  const Material* material, float time)
{
    // Positions is empty before the first compile, and sendSamplers would index past its end.
    if (!isCompiled())
        return;
    sendSamplers(*this, state);
    MeshVBO::render(state, world, objectId, drawNumber, item, elementId, material, time);
}

void Clay::renderItems(const TRenderState& state, const mat34& world, const mat34& itemA, bool twoItems,
                       const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                       const Material* material, float time, int instances)
{
    if (!isCompiled())
        return;
    // The samplers are uniforms of the current program, so they must be set before the base class
    // issues the draw.
    sendSamplers(*this, state);
    MeshVBO::renderItems(state, world, itemA, twoItems, itemB, objectId, drawNumber, item, elementId, material, time,
                         instances);
}

} // namespace tam
