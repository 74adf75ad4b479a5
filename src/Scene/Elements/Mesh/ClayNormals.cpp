// The clay's normal passes: face normals from the positions, then corner
// normals from the face normals of each smooth group.
#include "util/Assert.h"
#include "OpenGL/FBO.h"
#include "OpenGL/Passes.h"
#include "OpenGL/ShaderManager.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/ClayGL.h"

#include <QOpenGLFunctions_3_3_Core>

#include <initializer_list>
#include <utility>

namespace tam {

namespace {

// Computes what follows from moved vertices and shields the caller's GL state meanwhile.
// computeFaceNormals has to run before computeCornerNormals, which reads the FacesN it writes.
// Both go through recordPass, which changes viewport, frame buffer and tests without restoring
// them; a DrawStateKeeper around the calls puts back all but the frame buffer. applyDeformations
// instead draws into the frame buffer already bound, so it needs fboV and its viewport, and must
// come before the normals.
constexpr GLenum kTests[3] = {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE};

} // namespace

DrawStateKeeper::DrawStateKeeper() : program_(Shader::CURRENT)
{
    gl->glGetIntegerv(GL_VIEWPORT, viewport_);
    for (int i = 0; i < 3; ++i)
        enabled_[i] = gl->glIsEnabled(kTests[i]);
}

DrawStateKeeper::~DrawStateKeeper()
{
    gl->glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    for (int i = 0; i < 3; ++i) {
        if (enabled_[i])
            gl->glEnable(kTests[i]);
        else
            gl->glDisable(kTests[i]);
    }
    // A null program means none was current when the keeper was made.
    if (program_)
        program_->enable();
    else
        Shader::unbind();
}

void switchOffTests()
{
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    gl->glDisable(GL_CULL_FACE);
}

namespace {

// One full-screen quad of program over target (an attachment of fbo), reading
// the named textures.
void recordPass(FBO* fbo, Texture2D* target, Shader* program,
                std::initializer_list<std::pair<const char*, Texture2D*>> inputs)
{
    // The viewport must cover the target exactly, one fragment per record; fboF and fboE can
    // differ in size from fboV.
    gl->glViewport(0, 0, fbo->Width, fbo->Height);
    TAM_ASSERT(fbo->enableDraw());
    // The draw buffer is state of the bound frame buffer, so it is chosen after enableDraw.
    gl->glDrawBuffer(GLenum(target->attachment));
    GLAtomGroup m;
    m.add(program);
    for (const auto& input : inputs)
        m.add(input.second);
    TAM_ASSERT(m.enable());
    for (const auto& input : inputs)
        Shader::setUniform1i(input.first, input.second->unit);
    switchOffTests();
    drawQuad();
}

} // namespace

void Clay::computeFaceNormals()
{
    recordPass(fboF, FacesN, ShaderManager::instance().ShaderClayFacesNormal,
               {{"Positions", Positions[std::size_t(Current)]}, {"FacesE", FacesE}, {"EdgesVE", EdgesVE}});
}

void Clay::computeCornerNormals()
{
    recordPass(fboE, EdgesNormal, ShaderManager::instance().ShaderClayVertsNormals,
               {{"EdgesHFE", EdgesHFE}, {"EdgesVE", EdgesVE}, {"FacesN", FacesN}});
}

void Clay::applyDeformations()
{
    const ShaderManager& s = ShaderManager::instance();
    GLAtomGroup m;
    if (StampStroke) {
        // Every call re-applies the whole stamp to the shape at stroke start.
        gl->glDrawBuffer(GLenum(Positions[std::size_t(Alternate)]->attachment));
        // The output replaces the texel without blending. Reading Current while writing Alternate
        // also avoids sampling the texture being drawn to, which GL leaves undefined.
        m.add(s.ShaderClayPosition);
        m.add(Deformations);
        m.add(Positions[std::size_t(Current)]);
        TAM_ASSERT(m.enable());
        Shader::setUniform1i("Positions", Positions[std::size_t(Current)]->unit);
        Shader::setUniform1i("Deformations", Deformations->unit);
        drawQuad();
        return;
    }
    // Here blending does the sum in place, so Current need not be sampled: 1.0 in the texel plus a
    // deformation of 0.1 leaves 1.1.
    gl->glDrawBuffer(GLenum(Positions[std::size_t(Current)]->attachment));
    m.add(s.ShaderClayPositionBlend);
    m.add(Deformations);
    TAM_ASSERT(m.enable());
    Shader::setUniform1i("Deformations", Deformations->unit);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE);
    gl->glBlendEquation(GL_FUNC_ADD);
    drawQuad();
    gl->glDisable(GL_BLEND);
}

} // namespace tam
